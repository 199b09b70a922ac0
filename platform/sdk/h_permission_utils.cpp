/*
 * Asks the Android activity about runtime permissions, requests them by manifest name and starts
 * the update query. The Java calls share one cached activity handle; the permission calls check it
 * with LiveActivity, the others throw and catch their own exception when it is null. The update
 * query is answered later by another path: PT_ThirdNoticer delivers a message to OnLebianAck,
 * which stores a number in LebianResult.
 */
#include "platform/sdk/h_permission_utils.h"

#include <array>
#include <optional>

#include "platform/sdk/android_activity.h"
#include "platform/sdk/pt_third_noticer.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

namespace {

// Indexed by the numeric value of ePermission, so both lists must keep the same order and length:
// CAMERA is 12 and finds the entry at index 12. A permission added in the middle of one list must
// go to the same place in the other.
constexpr std::array<const char*, 25> kNames = {
    "android.permission.READ_CONTACTS",
    "android.permission.WRITE_CONTACTS",
    "android.permission.GET_ACCOUNTS",
    "android.permission.READ_PHONE_STATE",
    "android.permission.READ_CALL_LOG",
    "android.permission.WRITE_CALL_LOG",
    "android.permission.CALL_PHONE",
    "android.permission.USE_SIP",
    "android.permission.PROCESS_OUTGOING_CALLS",
    "com.android.voicemail.permission.ADD_VOICEMAIL",
    "android.permission.READ_CALENDAR",
    "android.permission.WRITE_CALENDAR",
    "android.permission.CAMERA",
    "android.permission.BODY_SENSORS",
    "android.permission.ACCESS_FINE_LOCATION",
    "android.permission.ACCESS_COARSE_LOCATION",
    "android.permission.READ_EXTERNAL_STORAGE",
    "android.permission.WRITE_EXTERNAL_STORAGE",
    "android.permission.RECORD_AUDIO",
    "android.permission.READ_SMS",
    "android.permission.RECEIVE_WAP_PUSH",
    "android.permission.RECEIVE_MMS",
    "android.permission.RECEIVE_SMS",
    "android.permission.SEND_SMS",
    "android.permission.READ_CELL_BROADCASTS",
};

// The activity, read once on first use.
std::optional<rt::AndroidJavaObject>& Activity() {
  static std::optional<rt::AndroidJavaObject> activity;
  if (!activity) activity.emplace(sdkdetail::CurrentActivity());
  return activity;
}

rt::AndroidJavaObject* LiveActivity() {
  auto& a = Activity();
  if (!*a) {
    rt::Debug::LogError("HPermissionUtils android activity is null.");
    return nullptr;
  }
  return &*a;
}

void WarnTrace(const std::exception& e) {
  rt::Debug::LogWarning(std::string(e.what()) + "\n" + rt::Debug::CurrentStackTrace());
}

PT_ThirdNoticer::Callback& LebianAck() {
  // One static callback serves both registry calls in CallLebianCheckVersion, because
  // unregistering searches the list for a callback equal to the one passed.
  static PT_ThirdNoticer::Callback cb =
      MakePCallback<const std::string&>([](const std::string& data) { HPermissionUtils::OnLebianAck(data); });
  return cb;
}

constexpr const char* kLebianMessage = "lebian_queryupdate_callback";

}  // namespace

RT_STATIC_RESET(HPermissionUtils, {
  Activity().reset();
  HPermissionUtils::LebianResult = 0;
});

std::string HPermissionUtils::GetPermissionManifest(ePermission permission) {
  const auto i = int32_t(permission);
  // The range check also covers the integer overload, where any number can be cast to the enum: -1
  // and 25 both give an empty name.
  return i >= 0 && i < int32_t(kNames.size()) ? kNames[size_t(i)] : "";
}

bool HPermissionUtils::HasGetPermission(ePermission permission) {
  rt::AndroidJavaObject* activity = LiveActivity();
  if (!activity) return false;
  try {
    return activity->Call<bool>("hasGetPermission", GetPermissionManifest(permission));
  } catch (const std::exception& e) {
    WarnTrace(e);
    return false;
  }
}

bool HPermissionUtils::RequestPermissionSequence(const std::vector<ePermission>& permissions) {
  rt::AndroidJavaObject* activity = LiveActivity();
  if (!activity) return false;
  if (permissions.empty()) return false;
  std::string names;
  // CAMERA and RECORD_AUDIO give "android.permission.CAMERA,android.permission.RECORD_AUDIO".
  for (size_t i = 0; i < permissions.size(); ++i) names += (i ? "," : "") + GetPermissionManifest(permissions[i]);
  try {
    return activity->Call<bool>("requestGetPermission", names, kRequestCode);
  } catch (const std::exception& e) {
    WarnTrace(e);
    return false;
  }
}

bool HPermissionUtils::RequestPermissionSequence(const std::vector<int32_t>& permissions) {
  if (permissions.empty()) return false;
  std::vector<ePermission> values;
  values.reserve(permissions.size());
  for (int32_t p : permissions) values.push_back(ePermission(p));
  return RequestPermissionSequence(values);
}

void HPermissionUtils::SetNoRemind(bool ignoreNoRemind) {
  try {
    auto& activity = *Activity();
    // Throwing here sends a missing activity through the same warning and stack trace as a failing
    // Java call, and the caller sees neither.
    if (!activity) throw rt::AndroidJavaException("java.lang.NullPointerException: no activity");
    activity.Call("setNoRemind", ignoreNoRemind);
  } catch (const std::exception& e) {
    WarnTrace(e);
  }
}

void HPermissionUtils::QuitGame() { rt::Application::Quit(); }

void HPermissionUtils::CallLebianCheckVersion() {
  LebianResult = 0;
  // Taking out an earlier registration first keeps a single entry however often this runs, so one
  // message is acknowledged once. On the first run there is nothing to remove.
  PT_ThirdNoticer::UnRegisterMessageCallback(kLebianMessage, LebianAck());
  PT_ThirdNoticer::RegisterMessageCallback(kLebianMessage, LebianAck());
  rt::Debug::Log("call lebian query update");
  try {
    auto& activity = *Activity();
    if (!activity) throw rt::AndroidJavaException("java.lang.NullPointerException: no activity");
    activity.Call("LebianQueryUpdate");
  } catch (const std::exception& e) {
    WarnTrace(e);
  }
}

void HPermissionUtils::OnLebianAck(const std::string& data) {
  int32_t v = 0;
  // A whole decimal number, nothing else.
  size_t used = 0;
  bool ok = !data.empty();
  try {
    long long parsed = std::stoll(data, &used, 10);
    // `used` counts the characters stoll consumed, so "12abc" is refused with 2 of 5, and
    // "3000000000" is refused by the 32-bit range.
    ok = ok && used == data.size() && parsed >= INT32_MIN && parsed <= INT32_MAX;
    v = int32_t(parsed);
  } catch (const std::exception&) {
    ok = false;
  }
  // A refused text counts as 1: "0" stores 0, "7" stores 7, and an empty text stores 1.
  LebianResult = ok ? v : 1;
  rt::Debug::Log("on lebian result ack:" + data);
}
