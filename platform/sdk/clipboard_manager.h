#pragma once
// The system clipboard through the Android clipboard helper.
#include <string>

class ClipboardManager {
 public:
  // The clipboard text, letters and digits only; "" when it cannot be read.
  static std::string GetSystemCopyBuffer();
  // Keeps the ASCII letters and digits of `input`, in order.
  static std::string CheckClipBoardBuffer(const std::string& input);
};
