/*
 * Passes script requests to the account SDK and its results back to the scripts, through one
 * lazily made SDKButtJoint. Creating it reads the game's identity and subscribes five handlers to
 * the engine's events. The init handler stores the code that Login looks at, and the login handler
 * keeps the parsed record. Role and analytics reports are filtered first by what was already sent
 * and by whether the game's identity is known.
 */
#include "platform/sdk/sdk_butt_joint.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "foundation/core/events.h"
#include "platform/sdk/brask_sdk.h"
#include "platform/sdk/gt_push_binding.h"
#include "platform/sdk/h_permission_utils.h"
#include "runtime/assets/resources.h"
#include "runtime/assets/text_asset.h"
#include "runtime/engine/log.h"
#include "runtime/engine/record_reader.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_mgr.h"

RT_TYPE(QXSDK::GameInfo) {
  using T = QXSDK::GameInfo;
  t.Field("gameId", &T::gameId);
  t.Field("appName", &T::appName);
  t.Field("zoneId", &T::zoneId);
  t.Field("zoneName", &T::zoneName);
}

struct SDKButtJointReset {
  static void Run() { SDKButtJoint::_instance.reset(); }
};
RT_STATIC_RESET(SDKButtJoint, { SDKButtJointReset::Run(); });

namespace {

// The game's identity at the SDK, a build setting shipped as a built-in text; none when it is
// missing or unreadable.
std::shared_ptr<QXSDK::GameInfo> ReadGameInfo() {
  auto* asset = rt::Resources::Load<rt::TextAsset>("__SDK_GAME_INFO__");
  if (!asset) return nullptr;
  // Copied out before the asset is unloaded, since the parsing below still needs the text.
  const std::string text(asset->text());
  rt::Resources::UnloadAsset(asset);
  auto info = std::make_shared<QXSDK::GameInfo>();
  std::string error;
  if (!rt::ReadRecordInPlace(text, *info, error)) {
    rt::Debug::LogWarning("__SDK_GAME_INFO__ unreadable: " + error);
    // Without an identity the object still works, but role reports and analytics events are
    // skipped and Login cannot start the SDK.
    return nullptr;
  }
  return info;
}

IBraskSDK& Sdk() { return *BraskSDKEngine::Instance(); }

}  // namespace

SDKButtJoint& SDKButtJoint::Instance() {
  if (!_instance) {
    _instance = std::make_unique<SDKButtJoint>();
    // Read once per instance; nothing in this class loads it again later.
    _instance->m_gameInfo = ReadGameInfo();
    _instance->RegisterSDKCallBack();
  }
  return *_instance;
}

bool SDKButtJoint::IsLogEnable() { return QMVSDKMgr::IsLogEnable; }

int32_t SDKButtJoint::ChannelId() { return Sdk().GetPlatformId(); }

// Only tells the scripts that init succeeded. It neither starts the SDK nor changes m_initCode, so
// a Login right after it still takes the path that initialises.
void SDKButtJoint::Init(const std::vector<std::string>&) {
  if (LuaMgr* lua = LuaMgr::ins()) lua->CallGlobalFunction("BRASKSDK_INITCOMPLETE", {rt::Variant(int32_t(0))});
}

void SDKButtJoint::EnableDebugQX() { Sdk().EnableDebugQX(); }

// One call does one step. m_initCode starts at -1, so the first call only asks for init, and its
// two arguments are dropped, not queued. After the SDK reports 0 the caller must call again to log
// in. With any other code each call asks for init again.
void SDKButtJoint::Login(bool isAutoLogin, const std::string& extra) {
  if (m_initCode == 0) return Sdk().Login(isAutoLogin, extra);
  if (m_gameInfo) Sdk().InitQXSDK(m_gameInfo->gameId, m_gameInfo->appName, true);
}

bool SDKButtJoint::IsLogined() { return Sdk().IsLogined(); }
bool SDKButtJoint::HasUserCenter() { return Sdk().HasUserCenter(); }

void SDKButtJoint::UserCenter() {
  if (IsLogined())
    Sdk().UserCenter();
  else
    Login(true, "");
}

bool SDKButtJoint::HasSwitchUser() { return Sdk().HasSwitchUser(); }
void SDKButtJoint::SwitchUser() { Sdk().SwitchUser(); }
bool SDKButtJoint::HasQuitDialog() { return Sdk().HasQuitDialog(); }
void SDKButtJoint::QuitGame() { Sdk().QuitGameBtn(); }
void SDKButtJoint::Share(int32_t platform, const std::string& shareParams, int32_t type) {
  Sdk().Share(platform, shareParams, type);
}
void SDKButtJoint::ShareWithUI(const std::string& shareParams, int32_t type) { Sdk().ShareWithUI(shareParams, type); }

// Every use of m_gameInfo in the reports below sits behind this check, as the pointer may be null.
// The text in what only completes the log line.
bool SDKButtJoint::HasGameInfo(const char* what) const {
  if (m_gameInfo) return true;
  rt::Debug::Log(fmt::format("SDKButtJoint: no game information, {} skipped", what));
  return false;
}

void SDKButtJoint::LoginOkMorvel(const std::string& roleId, const std::string& roleName, const std::string& roleLv,
                                 int64_t loginOk_time) {
  // Only the latest id is remembered: the roles A, A, B, A give three reports, for the first A,
  // for B and for the last A. An unset m_lastUUID equals no string, so the first role passes.
  if (roleId.empty() || m_lastUUID == roleId) return;
  if (!HasGameInfo("the role login report")) return;
  // Stored after the identity check, so a report skipped there can still go out on a later call.
  m_lastUUID = roleId;
  const BraskSDKUtil::Maps maps = {{"login_ok_create_roletime", std::to_string(loginOk_time)}};
  Sdk().LoginOkMorvel(roleId, roleName, roleLv, m_gameInfo->zoneId, m_gameInfo->zoneName, &maps);
}

void SDKButtJoint::CreateRoleMorvel(const std::string& roleId, const std::string& roleName, const std::string& roleLv,
                                    int64_t loginOk_time) {
  // Reads m_lastUUID but does not set it. A creation report therefore has to come before
  // LoginOkMorvel for the same role, because afterwards the id matches and the report is dropped.
  if (roleId.empty() || m_lastUUID == roleId) return;
  if (!HasGameInfo("the role creation report")) return;
  const BraskSDKUtil::Maps maps = {{"login_ok_create_roletime", std::to_string(loginOk_time)}};
  Sdk().CreateRoleMorvel(roleId, roleName, roleLv, m_gameInfo->zoneId, m_gameInfo->zoneName, &maps);
}

void SDKButtJoint::RoleLevelUpMorvel(const std::string& roleId, const std::string& roleName, const std::string& roleLv,
                                     int64_t loginOk_time) {
  // No comparison with m_lastUUID here, since one role can rise many levels and each rise is
  // reported.
  if (roleId.empty()) return;
  if (!HasGameInfo("the role level-up report")) return;
  const BraskSDKUtil::Maps maps = {{"login_ok_role_uptime", std::to_string(loginOk_time)}};
  Sdk().RoleLevelUpMorvel(roleId, roleName, m_gameInfo->zoneId, m_gameInfo->zoneName, roleLv, &maps);
}

void SDKButtJoint::OnQXEvent(const std::string& eventType, const std::string& eventData, int32_t policyType,
                             bool isCollectBaseData) {
  // The type alone decides: a second event of the same type is dropped even when its eventData
  // differs, until ClearCached empties the list.
  if (std::find(m_sendEvents.begin(), m_sendEvents.end(), eventType) != m_sendEvents.end()) return;
  if (!HasGameInfo("the analytics event")) return;
  Sdk().OnQXEvent(m_gameInfo->gameId, eventType, eventData, policyType, isCollectBaseData);
  // Marked once the call went through: a failed call leaves the type to be sent again.
  m_sendEvents.push_back(eventType);
}

bool SDKButtJoint::CallFunction(const std::string& functionName) { return Sdk().CallFunction(functionName, nullptr); }

void SDKButtJoint::RegisterSDKCallBack() {
  // Old subscriptions go first, otherwise a second registration would have each SDK result handled
  // twice.
  if (m_hasRegister) UnRegisterSDKCallBack();
  m_hasRegister = true;
  // The braces are evaluated left to right, so the tokens stand in the order of the Add calls.
  // UnRegisterSDKCallBack removes them by index and depends on that order.
  tokens_ = {
      BraskSDKEngine::OnInitComplete.Add([this](int c) { BraskSDKEngine_OnInitComplete(c); }),
      BraskSDKEngine::OnLoginComplete.Add(
          [this](int c, const std::string& j) { BraskSDKEngine_OnLoginComplete(c, j); }),
      BraskSDKEngine::OnLogoutComplete.Add([this](int c) { BraskSDKEngine_OnLogoutComplete(c); }),
      BraskSDKEngine::OnShareComplete.Add(
          [this](int c, const std::string& j) { BraskSDKEngine_OnShareComplete(c, j); }),
      BraskSDKEngine::OnQuitGameButtonComplete.Add([this](int c) { BraskSDKEngine_OnQuitGameButtonComplete(c); }),
  };
}

void SDKButtJoint::UnRegisterSDKCallBack() {
  // Before any registration the list is empty and the indexing is skipped. A new event needs its
  // Add, its Remove and this count changed together, or nothing at all is removed.
  if (tokens_.size() == 5) {
    BraskSDKEngine::OnInitComplete.Remove(tokens_[0]);
    BraskSDKEngine::OnLoginComplete.Remove(tokens_[1]);
    BraskSDKEngine::OnLogoutComplete.Remove(tokens_[2]);
    BraskSDKEngine::OnShareComplete.Remove(tokens_[3]);
    BraskSDKEngine::OnQuitGameButtonComplete.Remove(tokens_[4]);
  }
  tokens_.clear();
  m_hasRegister = false;
}

void SDKButtJoint::SwitchAccountTouTiao() {
  const int32_t channel = ChannelId();
  if (channel == 15 || channel == 20) Sdk().LoginExtend(12, nullptr);
}

std::string SDKButtJoint::MaskedPayload(const std::string& json) {
  // With exceptions turned off, bad text gives a discarded value instead of a throw. The ordered
  // type keeps the payload's key order in the log line.
  auto j = nlohmann::ordered_json::parse(json, nullptr, false);
  // Text that is not an object has no keys to mask, so only its size is shown, never its content.
  if (j.is_discarded() || !j.is_object()) return fmt::format("<{} bytes, not a JSON object>", json.size());
  // Works on top-level keys, and the contains test keeps an absent one from being added:
  // {"account":"a","token":"t"} becomes {"account":"a","token":"***"}.
  for (const char* secret : {"token", "sign"})
    if (j.contains(secret)) j[secret] = "***";
  return j.dump();
}

void SDKButtJoint::BraskSDKEngine_OnInitComplete(int retCode) {
  if (IsLogEnable()) rt::Debug::Log(fmt::format("BraskSDKEngine_OnInitComplete {}", retCode));
  // Set before the scripts are told, so a script that answers by calling Login already gets the
  // new code and goes on to log in.
  m_initCode = retCode;
  if (LuaMgr* lua = LuaMgr::ins()) lua->CallGlobalFunction("BRASKSDK_INITCOMPLETE", {rt::Variant(int32_t(retCode))});
  Base::Events::fire2Lua("OnInitCompleteResult", {rt::Variant(int32_t(retCode))});
}

void SDKButtJoint::BraskSDKEngine_OnLoginComplete(int retCode, const std::string& json) {
  if (IsLogEnable()) rt::Debug::Log(fmt::format("BraskSDKEngine_OnLoginComplete {} {}", retCode, MaskedPayload(json)));
  // Replaced before the script call, so scripts reading m_loginRet there see this login. Its
  // retCode member comes from the JSON, not from the retCode argument, and the masking applies to
  // the log line alone: the scripts get the full text.
  m_loginRet = QXSDK::LoginRet::ParseJson(json);
  if (LuaMgr* lua = LuaMgr::ins())
    lua->CallGlobalFunction("BRASKSDK_LOGINCOMPLETE", {rt::Variant(int32_t(retCode)), rt::Variant(json)});
}

void SDKButtJoint::BraskSDKEngine_OnLogoutComplete(int retCode) {
  if (IsLogEnable()) rt::Debug::Log(fmt::format("BraskSDKEngine_OnLogoutComplete {}", retCode));
  Base::Events::fire2Lua("OnLogoutComplete", {rt::Variant(int32_t(retCode))});
}

void SDKButtJoint::BraskSDKEngine_OnShareComplete(int retCode, const std::string& json) {
  if (IsLogEnable()) rt::Debug::Log(fmt::format("BraskSDKEngine_OnShareComplete {} {}", retCode, json));
  if (LuaMgr* lua = LuaMgr::ins())
    lua->CallGlobalEvent("SDK", "BRASKSDK_SHARE", {rt::Variant(int32_t(retCode)), rt::Variant(json)});
}

void SDKButtJoint::BraskSDKEngine_OnQuitGameButtonComplete(int retCode) {
  if (IsLogEnable()) rt::Debug::Log(fmt::format("BraskSDKEngine_OnQuitGameButtonComplete {}", retCode));
  // Runs whatever retCode is; the code only reaches the log.
  HPermissionUtils::QuitGame();
}
