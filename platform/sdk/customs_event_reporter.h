#pragma once
// The analytics facade the scripts and the tutorial call; each report goes to the analytics host.
#include <cstdint>
#include <string>

class CustomsEventReporter {
 public:
  // An empty label sends the event without one.
  static void ReportEvent(const std::string& id, const std::string& label);
  static void ReportLv(const std::string& lv);
  // No crash reporter runs: the text goes to the error log.
  static void ReportBugly(const std::string& str);
  static void StartLevel(const std::string& levelName);
  static void FinishLevel(const std::string& levelName);
  static void FailLevel(const std::string& levelName);
  static void UseItem(const std::string& itemId, int32_t itemCount, double price);
};
