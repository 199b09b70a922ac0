#pragma once
// Android runtime permissions through the activity, quitting, and the incremental-update query.
#include <cstdint>
#include <string>
#include <vector>

class HPermissionUtils {
 public:
  enum class ePermission : int32_t {
    READ_CONTACTS = 0,
    WRITE_CONTACTS,
    GET_ACCOUNTS,
    READ_PHONE_STATE,
    READ_CALL_LOG,
    WRITE_CALL_LOG,
    CALL_PHONE,
    USE_SIP,
    PROCESS_OUTGOING_CALLS,
    ADD_VOICEMAIL,
    READ_CALENDAR,
    WRITE_CALENDAR,
    CAMERA,
    BODY_SENSORS,
    ACCESS_FINE_LOCATION,
    ACCESS_COARSE_LOCATION,
    READ_EXTERNAL_STORAGE,
    WRITE_EXTERNAL_STORAGE,
    RECORD_AUDIO,
    READ_SMS,
    RECEIVE_WAP_PUSH,
    RECEIVE_MMS,
    RECEIVE_SMS,
    SEND_SMS,
    READ_CELL_BROADCASTS,
  };

  // The manifest name of a permission; "" for a value outside the list.
  static std::string GetPermissionManifest(ePermission permission);
  static std::string GetPermissionManifest(int32_t permission) {
    return GetPermissionManifest(ePermission(permission));
  }
  static bool HasGetPermission(ePermission permission);
  // The names joined with "," with the request code 999; false for none.
  static bool RequestPermissionSequence(const std::vector<ePermission>& permissions);
  static bool RequestPermissionSequence(const std::vector<int32_t>& permissions);
  static void SetNoRemind(bool ignoreNoRemind);
  static void QuitGame();
  static void CallLebianCheckVersion();
  static void OnLebianAck(const std::string& data);

  static inline int32_t LebianResult = 0;
  static constexpr int32_t kRequestCode = 999;
};
