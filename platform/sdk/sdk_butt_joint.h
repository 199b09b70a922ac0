#pragma once
// The scripts' door to the maker's account SDK: role reports once per role id, analytics event
// types once until cleared, a login that first initialises the SDK, and the SDK's results turned
// into script calls and "sdk" events.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/qxsdk_records.h"

class SDKButtJoint {
 public:
  // The single instance, made on first use with its result handlers subscribed and the game's
  // identity read from the built-in "__SDK_GAME_INFO__".
  static SDKButtJoint& Instance();

  std::shared_ptr<QXSDK::LoginRet> m_loginRet;
  std::shared_ptr<QXSDK::GameInfo> m_gameInfo;
  std::optional<std::string> m_lastUUID;
  int32_t m_initCode = -1;
  std::vector<std::string> m_sendEvents;
  bool m_hasRegister = false;

  // Every event type may be sent again.
  void ClearCached() { m_sendEvents.clear(); }
  static bool IsLogEnable();
  int32_t InitCode() const { return m_initCode; }
  int32_t ChannelId();

  // "BRASKSDK_INITCOMPLETE"(0); the arguments are not used.
  void Init(const std::vector<std::string>& args = {});
  void EnableDebugQX();
  // Logs in once the SDK reported its init as 0; before that, initialises it (landscape).
  void Login(bool isAutoLogin, const std::string& extra);
  bool IsLogined();
  bool HasUserCenter();
  void UserCenter();
  bool HasSwitchUser();
  void SwitchUser();
  bool HasQuitDialog();
  void QuitGame();
  void Share(int32_t platform, const std::string& shareParams, int32_t type);
  void ShareWithUI(const std::string& shareParams, int32_t type);
  void LoginOkMorvel(const std::string& roleId, const std::string& roleName, const std::string& roleLv,
                     int64_t loginOk_time);
  void CreateRoleMorvel(const std::string& roleId, const std::string& roleName, const std::string& roleLv,
                        int64_t loginOk_time);
  void RoleLevelUpMorvel(const std::string& roleId, const std::string& roleName, const std::string& roleLv,
                         int64_t loginOk_time);
  void OnQXEvent(const std::string& eventType, const std::string& eventData, int32_t policyType,
                 bool isCollectBaseData);
  bool CallFunction(const std::string& functionName);
  bool IsAllowPCLogin() const { return false; }
  void RegisterSDKCallBack();
  void UnRegisterSDKCallBack();
  void SwitchAccountTouTiao();

  // The result handlers.
  void BraskSDKEngine_OnInitComplete(int retCode);
  void BraskSDKEngine_OnLoginComplete(int retCode, const std::string& json);
  void BraskSDKEngine_OnLogoutComplete(int retCode);
  void BraskSDKEngine_OnShareComplete(int retCode, const std::string& json);
  void BraskSDKEngine_OnQuitGameButtonComplete(int retCode);

  // A login payload for a log line: token and sign masked.
  static std::string MaskedPayload(const std::string& json);

 private:
  bool HasGameInfo(const char* what) const;
  std::vector<int> tokens_;
  static inline std::unique_ptr<SDKButtJoint> _instance;
  friend struct SDKButtJointReset;
};
