/*
 * Reads the clipboard through a Java helper that needs the player's current activity, then filters
 * the text. A static initializer stores the reader in Utils::clipboardReader, so code that calls
 * through Utils needs no direct link to this class.
 */
#include "platform/sdk/clipboard_manager.h"

#include "foundation/util/utils.h"
#include "runtime/android/android_java.h"

std::string ClipboardManager::GetSystemCopyBuffer() {
  std::string text;
  try {
    rt::AndroidJavaClass player(rt::kJavaPlayerClass);
    rt::AndroidJavaObject activity = player.GetStatic<rt::AndroidJavaObject>("currentActivity");
    rt::AndroidJavaObject tool("com.brask.qmv.tool.ClipboardTool");
    if (activity && tool) text = tool.CallStatic<std::string>("getTextFromClipboard", activity);
  } catch (...) {
    // No helper, no activity or a failing call: nothing to read.
    text.clear();
  }
  return CheckClipBoardBuffer(text);
}

std::string ClipboardManager::CheckClipBoardBuffer(const std::string& input) {
  std::string out;
  // Bytes of multi-byte UTF-8 characters lie outside these ranges and drop out with the
  // punctuation: "a-b 1" gives "ab1".
  for (char c : input)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += c;
  return out;
}

namespace {
// Utils.GetSystemCopyBuffer forwards here.
[[maybe_unused]] const bool kInstalled = (Utils::clipboardReader = &ClipboardManager::GetSystemCopyBuffer, true);
}  // namespace
