#include "platform/sdk/photo_manager.h"

#include "platform/sdk/android_activity.h"
#include "runtime/android/java_value.h"

namespace {
// A Java String[]: the elements as fields "0".."n-1" and "length".
std::shared_ptr<rt::JavaInstance> StringArray(const std::vector<std::string>& items) {
  auto a = std::make_shared<rt::JavaInstance>();
  a->className = "java.lang.String[]";
  a->fields["length"] = rt::JavaValue(int32_t(items.size()));
  for (size_t i = 0; i < items.size(); ++i) a->fields[std::to_string(i)] = rt::JavaValue(items[i]);
  return a;
}
}  // namespace

void PhotoManager::SavePicToPhoto(const std::string& fileFullPath) { ScanFile({fileFullPath}); }

void PhotoManager::ScanFile(const std::vector<std::string>& paths) {
  try {
    rt::AndroidJavaObject activity = sdkdetail::CurrentActivity();
    rt::AndroidJavaObject scanner("android.media.MediaScannerConnection", activity, nullptr);
    scanner.CallStatic("scanFile", activity, StringArray(paths), nullptr, nullptr);
  } catch (...) {
    // No scanner, no activity or a failing call: the picture stays where it is.
  }
}
