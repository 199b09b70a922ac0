#pragma once
// The analytics facade the scripts and the tutorial call.
#include <string>

class CustomsEventReporter {
 public:
  // An empty label sends the event without one.
  static void ReportEvent(const std::string& id, const std::string& label);
};
