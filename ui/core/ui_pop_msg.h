#pragma once
// Short pop-up texts: the scripts draw them; game code asks with one script event.
#include <string>

class UIPopMsg {
 public:
  // ("ui", "pop_msg", msg) to the scripts when the script host exists; otherwise nothing.
  static void Show(const std::string& msg);
};
