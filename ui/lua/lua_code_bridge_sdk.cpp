// The scripts' door to the ad manager, the maker's account SDK, the analytics adapters, Android
// permissions and the device helpers. Several entries answer fixed values: the services they
// stood for are not part of this client.
#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>

#include "foundation/config/dev_config.h"
#include "foundation/logging/debug_helper.h"
#include "platform/ads/ad_mgr.h"
#include "platform/sdk/brask_sdk.h"
#include "platform/sdk/gt_push_binding.h"
#include "platform/sdk/h_permission_utils.h"
#include "platform/sdk/native_api.h"
#include "platform/sdk/sdk_butt_joint.h"
#include "platform/sdk/tt_applog.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"
#include "runtime/lua/lua_stack.h"
#include "runtime/lua/lua_variant.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

// Upper bound for the permission numbers scripts may pass. A permission added to the enum after
// this one is refused until the constant is moved along.
constexpr int32_t kLastPermission = int32_t(HPermissionUtils::ePermission::READ_CELL_BROADCASTS);

// The caller passes its own name as what, so the log shows which script entry got the bad number.
bool KnownPermission(int32_t permission, const char* what) {
  if (permission >= 0 && permission <= kLastPermission) return true;
  rt::Debug::LogError(fmt::format("{}: {} is no permission of the list (0 to {})", what, permission, kLastPermission));
  return false;
}

// A key or value of the ad configuration as text; false for a kind that has none.
bool ConfigText(const rt::lua::LuaValue& v, std::string& out) {
  const auto& s = v.storage();
  if (const auto* t = std::get_if<std::string>(&s)) return out = *t, true;
  // Whole numbers and fractions are separate kinds in the storage, so 3 becomes "3" and never
  // picks up a decimal part on the way through a double.
  if (const auto* i = std::get_if<int64_t>(&s)) return out = std::to_string(*i), true;
  if (const auto* d = std::get_if<double>(&s)) return out = fmt::format("{}", *d), true;
  // Written with a capital, unlike Lua's own true and false; whatever reads the configuration gets
  // "True" or "False".
  if (const auto* b = std::get_if<bool>(&s)) return out = *b ? "True" : "False", true;
  // Nil, tables and host values end here, with out left untouched.
  return false;
}

// Used for error texts only. The case numbers follow the order of the alternatives in the storage
// variant, so reordering that variant would give wrong names without a compile error.
std::string KindOf(const rt::lua::LuaValue& v) {
  switch (v.storage().index()) {
    case 0:
      return "nil";
    case 1:
      return "boolean";
    case 2:
    case 3:
      return "number";
    case 4:
      return "string";
    default:
      return "host value or table";
  }
}

bool IsTouTiaoBuild() {
  // Shared by IsTouTiaoPlatform and SDKTryBindedAccountTouTiao, so the answer scripts get and the
  // guard on the account call cannot drift apart.
  const int source = DevConfig::_DownloadSourcesLua();
  return source == 15 || source == 20;
}

}  // namespace

// ---- ads ----

void LuaCodeBridge::InitSDKByConfig(const rt::lua::LuaTable& luaTable) {
  // Turns a table of tables into a list of names, each with its pairs of setter and value, all as
  // text. A malformed entry throws before InitSDK is reached, so the ad manager never receives
  // half a configuration.
  ADMgr::Config config;
  for (const auto& [key, value] : luaTable.Entries()) {
    std::string name;
    // Number and boolean keys pass as text too: an entry under key 7 is named "7".
    if (!ConfigText(key, name)) throw std::invalid_argument("InitSDKByConfig: a key of kind " + KindOf(key));
    const auto* inner = std::get_if<std::shared_ptr<rt::lua::LuaRef>>(&value.storage());
    // Covers both a value of another kind and an empty reference, so the dereference on the next
    // line is sound.
    if (!inner || !*inner) throw std::invalid_argument("InitSDKByConfig: the entry " + name + " is not a table");
    // The wrapper gets its own clone of the reference, leaving the one held by the outer table's
    // value in place.
    rt::lua::LuaTable table((*inner)->Clone());
    std::vector<std::pair<std::string, std::string>> setters;
    for (const auto& [k, v] : table.Entries()) {
      std::string setter, text;
      // The setter name is converted first, then its value. Tables nested one level deeper have no
      // text and are refused here.
      if (!ConfigText(k, setter) || !ConfigText(v, text))
        throw std::invalid_argument("InitSDKByConfig: the entry " + name + " holds a " + KindOf(v));
      setters.emplace_back(std::move(setter), std::move(text));
    }
    // A script table has no order of its own: sorted, the same table always configures alike.
    std::sort(setters.begin(), setters.end());
    config.emplace_back(std::move(name), std::move(setters));
  }
  // The outer list needs the same treatment as the setters. The order is that of text, not of
  // numbers, so an entry "10" comes before "9".
  std::sort(config.begin(), config.end());
  // Without an ad manager the table has still been checked, and may have thrown, but the result is
  // dropped.
  if (ADMgr* ads = ADMgr::Instance()) ads->InitSDK(config);
}

bool LuaCodeBridge::IsConfigAD() { return ADMgr::IsConfigAD(); }
// Like the three show calls after it, this does nothing when there is no ad manager, and the
// script gets no sign of that.
void LuaCodeBridge::ADShowReward() {
  if (ADMgr* ads = ADMgr::Instance()) ads->ADShowReward();
}
void LuaCodeBridge::ADShowFullScreen() {
  if (ADMgr* ads = ADMgr::Instance()) ads->ADShowFullScreen();
}
void LuaCodeBridge::ADShowBanner() {
  if (ADMgr* ads = ADMgr::Instance()) ads->ADShowBanner();
}
void LuaCodeBridge::ADShowInterstitial() {
  if (ADMgr* ads = ADMgr::Instance()) ads->ADShowInterstitial();
}
// Answers false whatever text it gets; configuration that takes effect goes through
// InitSDKByConfig.
bool LuaCodeBridge::InitADConfig(const std::string&) { return false; }
void LuaCodeBridge::InitSDK() {}
void LuaCodeBridge::VideoADLoad(int) {}
// False fits VideoADLoad, which loads nothing.
bool LuaCodeBridge::VideoADHasCached() { return false; }
bool LuaCodeBridge::VideoADHasCachedByType(int) { return false; }
void LuaCodeBridge::VideoADShow(int) {}
void LuaCodeBridge::ShowRewardAd() {}
void LuaCodeBridge::IntelligentLoad(bool, int) {}

// ---- maker SDK, analytics and sharing ----

void LuaCodeBridge::SetGameInfo(const std::string&, const std::string&, const std::string&, const std::string&) {}

void LuaCodeBridge::LoginOKMorvel(const std::string& roleId, const std::string& roleName, const std::string& roleLv,
                                  int64_t loginOk_time) {
  SDKButtJoint::Instance().LoginOkMorvel(roleId, roleName, roleLv, loginOk_time);
}

void LuaCodeBridge::CreateRoleMorvel(const std::string& roleId, const std::string& roleName,
                                     const std::string& roleLv, int64_t loginOk_time) {
  SDKButtJoint::Instance().CreateRoleMorvel(roleId, roleName, roleLv, loginOk_time);
}

// Accepted and ignored, while the login and role creation calls above do reach SDKButtJoint.
void LuaCodeBridge::RoleLevelUpMorvel(const std::string&, const std::string&, int, int64_t) {}
void LuaCodeBridge::OnUserLogin(int, const std::string&, const std::string&, int) {}

void LuaCodeBridge::OnQXEvent(const std::string& eventType, const std::string& eventData, int policyType,
                              bool isCollectBaseData) {
  SDKButtJoint::Instance().OnQXEvent(eventType, eventData, policyType, isCollectBaseData);
}

// Reports through OnQXEvent with an empty JSON object as data: event "1002" for a first launch and
// "1001" for a later one.
void LuaCodeBridge::Launch(bool isFirst) { OnQXEvent(isFirst ? "1002" : "1001", "{}", 0, true); }

int LuaCodeBridge::GetPlatformID() { return SDKButtJoint::Instance().ChannelId(); }

std::string LuaCodeBridge::ShareParams(const std::string& title, const std::string& text,
                                       const std::string& targetUrl, const std::string& imgUrl) {
  // The ordered type writes the keys as inserted: text, image, title, targetUrl. The plain json
  // type would sort them by name.
  nlohmann::ordered_json j;
  j["text"] = text;
  // An empty image address falls back to the default picture, so the image key is never left blank
  // by a script that gives none.
  j["image"] = imgUrl.empty() ? share_default_image : imgUrl;
  j["title"] = title;
  j["targetUrl"] = targetUrl;
  // Broken UTF-8 from a script becomes U+FFFD instead of failing the share.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The content is packed into one JSON string by ShareParams; platName and type travel beside it,
// not inside.
void LuaCodeBridge::Share(int platName, const std::string& title, const std::string& text,
                          const std::string& targetUrl, const std::string& imgUrl, int type) {
  SDKButtJoint::Instance().Share(platName, ShareParams(title, text, targetUrl, imgUrl), type);
}

bool LuaCodeBridge::IsTouTiaoPlatform() { return IsTouTiaoBuild(); }
bool LuaCodeBridge::IsOfficialAPP() { return DevConfig::__IS_OFFICIAL_APP; }

void LuaCodeBridge::SDKTryBindedAccountTouTiao() {
  // On other builds the SDK is not touched at all, so scripts may call this without asking
  // IsTouTiaoPlatform first.
  if (!IsTouTiaoBuild()) return;
  try {
    const BraskSDKUtil::Maps maps = {{"type", "12"}};
    BraskSDKEngine::Instance()->CallFunction(kBindAccountTypeFunction, &maps);
  } catch (const std::exception& e) {
    // A failure in the SDK call ends as a warning here and does not travel on into the script that
    // made the call.
    rt::Debug::LogWarning(std::string("SDKTryBindedAccountTouTiao: ") + e.what());
  }
}

void LuaCodeBridge::TTSD_Init() {
  auto& applog = QMV::Client::SDK::TTApplog::Instance();
  // Init comes before setRegister, on the same single instance that the other TTSD calls use.
  applog.Init();
  applog.setRegister();
}
void LuaCodeBridge::TTSD_SetUserUniqueID(const std::string& uuid) {
  QMV::Client::SDK::TTApplog::Instance().setUserUniqueID(uuid);
}
void LuaCodeBridge::TTSD_SetPurchase(int payAmount) { QMV::Client::SDK::TTApplog::Instance().setPurchase(payAmount); }
// A fixed answer, as is IsInstallWX: the device is not asked which apps it has.
bool LuaCodeBridge::IsInstallQQ() { return true; }
bool LuaCodeBridge::IsInstallWX() { return true; }

// ---- device, push and logging ----

void LuaCodeBridge::BindUUID(const std::string& uuid) { QMVSDKMgr::BindUUID(uuid); }

bool LuaCodeBridge::HasGetPermission(int permission) {
  // The number is checked before it is cast to the enum. An unknown one, such as -1, gives false,
  // which a script sees as the same answer as a permission not granted.
  if (!KnownPermission(permission, "HasGetPermission")) return false;
  return HPermissionUtils::HasGetPermission(HPermissionUtils::ePermission(permission));
}

bool LuaCodeBridge::RequestPermissionSequence(const std::vector<int32_t>& permissions) {
  // The whole list is checked before anything is requested, so one bad number refuses all of it:
  // for 0 and -1 not even 0 is asked for. An empty list passes the loop and goes on to
  // HPermissionUtils.
  for (int32_t p : permissions)
    if (!KnownPermission(p, "RequestPermissionSequence")) return false;
  return HPermissionUtils::RequestPermissionSequence(permissions);
}

void LuaCodeBridge::InstallApk(const std::string& fullPath) {
  // Other platforms return before the native call, without a log line.
  if (!PlatfromTools::IsAndroid()) return;
  try {
    NativeApi::InstallApk(fullPath);
  } catch (const std::exception& e) {
    rt::Debug::LogError(std::string("InstallApk: ") + e.what());
  }
}

std::string LuaCodeBridge::GetDeciveID() { return NativeApi::getIMEI(); }

void LuaCodeBridge::SetLogEnabel(bool value) {
  QMVSDKMgr::IsLogEnable = value;
  // Runs Init on each call with true, even when logging was already on. Passing false only clears
  // the flag and leaves the helper as it is.
  if (value) DebugHelper::Instance()->Init();
}

// ShareParams is left out of the list, being a helper for Share only. The names are the ones
// scripts use, so GetDeciveID and SetLogEnabel must keep their spelling.
void LuaCodeBridge::DescribeSdk(rt::TypeBuilder<LuaCodeBridge>& t) {
  using B = LuaCodeBridge;
  t.Method("InitSDKByConfig", &B::InitSDKByConfig);
  t.Method("IsConfigAD", &B::IsConfigAD);
  t.Method("ADShowReward", &B::ADShowReward);
  t.Method("ADShowFullScreen", &B::ADShowFullScreen);
  t.Method("ADShowBanner", &B::ADShowBanner);
  t.Method("ADShowInterstitial", &B::ADShowInterstitial);
  t.Method("InitADConfig", &B::InitADConfig);
  t.Method("InitSDK", &B::InitSDK);
  // The default stands in for the argument a script leaves out, so a bare VideoADLoad() arrives as
  // 0.
  t.Method("VideoADLoad", &B::VideoADLoad).Defaults({rt::Variant(0)});
  t.Method("VideoADHasCached", &B::VideoADHasCached);
  t.Method("VideoADHasCachedByType", &B::VideoADHasCachedByType);
  t.Method("VideoADShow", &B::VideoADShow).Defaults({rt::Variant(0)});
  t.Method("ShowRewardAd", &B::ShowRewardAd);
  t.Method("IntelligentLoad", &B::IntelligentLoad);
  t.Method("SetGameInfo", &B::SetGameInfo);
  t.Method("LoginOKMorvel", &B::LoginOKMorvel);
  t.Method("CreateRoleMorvel", &B::CreateRoleMorvel);
  t.Method("RoleLevelUpMorvel", &B::RoleLevelUpMorvel);
  t.Method("OnUserLogin", &B::OnUserLogin).Defaults({rt::Variant(1)});
  t.Method("OnQXEvent", &B::OnQXEvent);
  t.Method("Launch", &B::Launch);
  t.Method("GetPlatformID", &B::GetPlatformID);
  // The two defaults fill the last two parameters. A call with four arguments gets an empty
  // imgUrl, which ShareParams replaces with the default picture, and type 3.
  t.Method("Share", &B::Share).Defaults({rt::Variant(std::string()), rt::Variant(3)});
  t.Method("IsTouTiaoPlatform", &B::IsTouTiaoPlatform);
  t.Method("IsOfficialAPP", &B::IsOfficialAPP);
  t.Method("SDKTryBindedAccountTouTiao", &B::SDKTryBindedAccountTouTiao);
  t.Method("TTSD_Init", &B::TTSD_Init);
  t.Method("TTSD_SetUserUniqueID", &B::TTSD_SetUserUniqueID);
  t.Method("TTSD_SetPurchase", &B::TTSD_SetPurchase);
  t.Method("IsInstallQQ", &B::IsInstallQQ);
  t.Method("IsInstallWX", &B::IsInstallWX);
  t.Method("BindUUID", &B::BindUUID);
  t.Method("HasGetPermission", &B::HasGetPermission);
  t.Method("RequestPermissionSequence", &B::RequestPermissionSequence);
  t.Method("InstallApk", &B::InstallApk);
  t.Method("GetDeciveID", &B::GetDeciveID);
  t.Method("SetLogEnabel", &B::SetLogEnabel);
}
