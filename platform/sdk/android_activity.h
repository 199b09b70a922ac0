#pragma once
// The running Android activity, read from the engine's player class; null when there is none.
#include "runtime/android/android_java.h"

namespace sdkdetail {

inline rt::AndroidJavaObject CurrentActivity() {
  try {
    rt::AndroidJavaClass player(rt::kJavaPlayerClass);
    return player.GetStatic<rt::AndroidJavaObject>("currentActivity");
  } catch (const rt::AndroidJavaException&) {
    return rt::AndroidJavaObject();
  }
}

}  // namespace sdkdetail
