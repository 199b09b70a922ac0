/*
 * Calls static methods of two Java helper classes, handing them the current activity, which is
 * looked up on each call.
 */
#include "platform/sdk/native_api.h"

#include "platform/sdk/android_activity.h"
#include "runtime/engine/log.h"

bool NativeApi::InstallApk(const std::string& path) {
  if (!PlatfromTools::IsAndroid()) return true;
  rt::AndroidJavaObject activity = sdkdetail::CurrentActivity();
  rt::AndroidJavaClass installer("com.brask.qmvsdk.common.InstallApk");
  return installer.CallStatic<bool>("install", activity, path);
}

std::string NativeApi::getIMEI() {
  // The activity lookup is inside the try as well, so its exceptions also end in the error line
  // and the empty text.
  try {
    rt::AndroidJavaObject activity = sdkdetail::CurrentActivity();
    rt::AndroidJavaClass info("com.brask.qmvsdk.common.MobileInfoUtil");
    return info.CallStatic<std::string>("getIMEI", activity);
  } catch (const std::exception& e) {
    rt::Debug::LogError(std::string("getIMEI error: ") + e.what());
    return {};
  }
}
