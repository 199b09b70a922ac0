/*
 * Turns each facade method into a call of a C function that is looked up by name in the native
 * library. Texts go over as temporary NUL-terminated copies, flags as 0 or 1, and maps as one
 * text. Results take the opposite way: BraskSDKListener parses a message and hands it to
 * BraskSDKEngine, which raises the matching event. The resolved functions, the facade references
 * and the event handlers are static state, and one reset clears them together.
 */
#include "platform/sdk/brask_sdk.h"

#include <map>

#include "runtime/android/native_library.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

// The registered text must equal the one InitQXSDK gives to SetListener, because that text is all
// the library is told about the method.
RT_TYPE(BraskSDK, rt::ScriptBehaviour) { t.Method("BraskSDKListener", &BraskSDK::BraskSDKListener); }

namespace {

// Entry points resolved so far; a failed lookup is not kept, so the next call tries again.
std::map<std::string, void (*)(), std::less<>>& Resolved() {
  // std::less<> lets find take a string_view without building a std::string. The pointers are
  // stored under one common type and cast back to their own before use.
  static std::map<std::string, void (*)(), std::less<>> m;
  return m;
}

// F must be the real signature of the library function: the lookup goes by name alone, and the
// compiler cannot check the cast. For the same reason one name has to be asked for with the same F
// everywhere.
template <class F>
F* Entry(std::string_view name) {
  auto& m = Resolved();
  if (auto it = m.find(name); it != m.end()) return reinterpret_cast<F*>(it->second);
  F* fn = rt::NativeLibrary::Get<F>(BraskSDKUtil::BRASKSDK_PLATFORM, name);
  // Reached only when Get returns, so an exception from it leaves no entry behind.
  m.emplace(std::string(name), reinterpret_cast<void (*)()>(fn));
  return fn;
}

// A NUL-terminated copy that lives for the one call.
class CText {
 public:
  // An empty string gives a single NUL byte, not a null pointer, and "AB" gives three bytes. A
  // reader of C text stops at the first NUL, even one inside the string.
  explicit CText(const std::string& s) : buf_(s.begin(), s.end()) { buf_.push_back('\0'); }
  // The pointer is valid as long as this object. A temporary in an argument list lives until the
  // whole call expression ends, so the library has to copy what it wants to keep.
  operator const char*() const { return buf_.data(); }  // NOLINT

 private:
  std::vector<char> buf_;
};

// Null becomes an empty string, so callers cannot tell the two apart. The text is copied, and the
// library's pointer is not freed here.
std::string TextOf(const char* p) { return p ? std::string(p) : std::string(); }
int32_t B(bool v) { return v ? 1 : 0; }

using V0 = void();
using V1 = void(const char*);
using V2 = void(const char*, const char*);
using B0 = int32_t();
using T0 = const char*();

void Call0(std::string_view name) { Entry<V0>(name)(); }
bool CallB0(std::string_view name) { return Entry<B0>(name)() != 0; }
std::string CallT0(std::string_view name) { return TextOf(Entry<T0>(name)()); }

}  // namespace

// A friend of the singleton and the engine class, because the references it empties are not
// public.
struct BraskSDKStatics {
  static void Reset() {
    Resolved().clear();
    // This reference and _instance name the same component, so both must be emptied; otherwise
    // Instance() would go on returning the old one. The game object itself is not destroyed here.
    BraskSDKEngine::_basePlatform = nullptr;
    BraskSDKSingletonForMono<BraskSDK>::_instance = nullptr;
    BraskSDKSingletonForMono<BraskSDK>::_gameObject = nullptr;
    // Subscribers are dropped as well and have to add their handlers again after a reset.
    BraskSDKEngine::OnInitComplete.Clear();
    BraskSDKEngine::OnLogoutComplete.Clear();
    BraskSDKEngine::OnQuitGameButtonComplete.Clear();
    BraskSDKEngine::OnLoginComplete.Clear();
    BraskSDKEngine::OnOfflineLoginComplete.Clear();
    BraskSDKEngine::OnMobileCodeComplete.Clear();
    BraskSDKEngine::OnCallFunctionComplete.Clear();
    BraskSDKEngine::OnShareComplete.Clear();
    BraskSDKEngine::OnPushComplete.Clear();
  }
};
RT_STATIC_RESET(BraskSDK, { BraskSDKStatics::Reset(); });

IBraskSDK* BraskSDKEngine::Instance() {
  BraskSDK* sdk = _basePlatform.get();
  if (!sdk) {
    sdk = BraskSDKSingletonForMono<BraskSDK>::Instance();
    _basePlatform = sdk;
  }
  return sdk;
}

void BraskSDK::SetListener(const std::string& functionName) {
  // The library gets the object's name as it is at this moment; a later rename reaches it only if
  // SetListener runs again.
  Entry<V2>("BraskSDK_nativeRegister")(CText(gameObject()->name()), CText(functionName));
}

void BraskSDK::InitQXSDK(const std::string& gameId, const std::string& gameName, bool isLandScape) {
  // Registered before the init call, so that a result sent during initialisation already has a
  // receiver.
  SetListener("BraskSDKListener");
  Entry<void(const char*, const char*, int32_t)>("BraskSDK_nativeInit")(CText(gameId), CText(gameName), B(isLandScape));
}

void BraskSDK::EnableDebugQX() { Call0("BraskSDK_nativeDebugMode"); }

void BraskSDK::Login(bool isAutologin, const std::string& extra) {
  Entry<void(int32_t, const char*)>("BraskSDK_nativeLogin")(B(isAutologin), CText(extra));
}

void BraskSDK::SwitchUser() { Call0("BraskSDK_nativeSwitchUser"); }
void BraskSDK::UserCenter() { Call0("BraskSDK_nativeUserCenter"); }
void BraskSDK::ScanCodeLogin() { Call0("BraskSDK_nativeScanCodeLogin"); }
bool BraskSDK::IsLogined() { return CallB0("BraskSDK_nativeIsLogined"); }
// The entry point is looked up exactly as spelled in the text, so a changed letter would show only
// when the call is made, not at build time.
bool BraskSDK::HasOfflineLogin() { return CallB0("BraskSDK_nativeHasOffelineLogin"); }
void BraskSDK::OfflineLogin() { Call0("BraskSDK_nativeOfflineLogin"); }
std::string BraskSDK::GetUserInfo() { return CallT0("BraskSDK_nativeGetUserInfo"); }
void BraskSDK::ShowToolBar() { Call0("BraskSDK_nativeShowToolbar"); }
void BraskSDK::HideToolBar() { Call0("BraskSDK_nativeHideToolbar"); }
int32_t BraskSDK::GetPlatformId() { return Entry<int32_t()>("BraskSDK_nativeGetPlatformId")(); }
void BraskSDK::SetZoneId(const std::string& id) { Entry<V1>("BraskSDK_nativeSetZoneId")(CText(id)); }
void BraskSDK::SetActivity() { Call0("BraskSDK_nativeSetActivity"); }

void BraskSDK::OnQXEvent(const std::string& gameId, const std::string& eventType, const std::string& eventData,
                         int32_t policyType, bool isCollectBaseData) {
  Entry<void(const char*, const char*, const char*, int32_t, int32_t)>("BraskSDK_nativeOnEvent")(
      CText(gameId), CText(eventType), CText(eventData), policyType, B(isCollectBaseData));
}

bool BraskSDK::HasUserCenter() { return CallB0("BraskSDK_nativeHasUserCenter"); }
bool BraskSDK::HasSwitchUser() { return CallB0("BraskSDK_nativeHasSwitchUser"); }
bool BraskSDK::HasQuitDialog() { return CallB0("BraskSDK_nativeHasQuitDialog"); }
void BraskSDK::QuitGameBtn() { Call0("BraskSDK_nativeQuitGameBtn"); }

namespace {
using Role6 = void(const char*, const char*, const char*, const char*, const char*, const char*);
// The five texts go over by position, in the order the entry point expects. They all have the same
// type, so swapped arguments would still compile.
void Role(std::string_view entry, const std::string& a, const std::string& b, const std::string& c,
          const std::string& d, const std::string& e, const BraskSDKUtil::Maps* maps) {
  Entry<Role6>(entry)(CText(a), CText(b), CText(c), CText(d), CText(e), CText(BraskSDKUtil::dictionaryToString(maps)));
}
}  // namespace

void BraskSDK::LoginOkMorvel(const std::string& roleId, const std::string& roleName, const std::string& roleLevel,
                             const std::string& zoneId, const std::string& zoneName, const Maps* maps) {
  Role("BraskSDK_nativeLoginOkMorvel", roleId, roleName, roleLevel, zoneId, zoneName, maps);
}

void BraskSDK::CreateRoleMorvel(const std::string& roleId, const std::string& roleName, const std::string& roleLevel,
                                const std::string& zoneId, const std::string& zoneName, const Maps* maps) {
  Role("BraskSDK_nativeCreateRoleMorvel", roleId, roleName, roleLevel, zoneId, zoneName, maps);
}

void BraskSDK::RoleLevelUpMorvel(const std::string& roleId, const std::string& roleName, const std::string& zoneId,
                                 const std::string& zoneName, const std::string& level, const Maps* maps) {
  // The order differs from the two methods above: zone first, level last. Level "12" in zone "3"
  // goes over as role id, role name, "3", zone name, "12".
  Role("BraskSDK_nativeRoleLevelUpMorvel", roleId, roleName, zoneId, zoneName, level, maps);
}

void BraskSDK::LoginExtend(int32_t type, const Maps* maps) {
  Entry<void(int32_t, const char*)>("BraskSDK_nativeLoginExtend")(type, CText(BraskSDKUtil::dictionaryToString(maps)));
}

void BraskSDK::SendMobileCode(const std::string& mobile, const Maps* maps) {
  Entry<V2>("BraskSDK_nativeSendMobileCode")(CText(mobile), CText(BraskSDKUtil::dictionaryToString(maps)));
}

std::string BraskSDK::GetQxAccountList() { return CallT0("BraskSDK_nativeGetQxAccountList"); }

bool BraskSDK::CallFunction(const std::string& functionName, const Maps* maps) {
  // Any nonzero answer counts as true. It is just the immediate answer; a result message of kind
  // 81 is delivered separately through OnCallFunctionComplete.
  return Entry<int32_t(const char*, const char*)>("BraskSDK_nativeCallFunction")(
             CText(functionName), CText(BraskSDKUtil::dictionaryToString(maps))) != 0;
}

void BraskSDK::Share(int32_t platName, const std::string& shareParams, int32_t type) {
  Entry<void(int32_t, const char*, int32_t)>("BraskSDK_nativeShare")(platName, CText(shareParams), type);
}

void BraskSDK::ShareWithUI(const std::string& shareParams, int32_t type) {
  Entry<void(const char*, int32_t)>("BraskSDK_nativeShareWithUI")(CText(shareParams), type);
}

void BraskSDK::PushBindAccount(const std::string& openId) {
  // An empty id is logged and does not reach the library.
  if (openId.empty()) {
    rt::Debug::Log("openId is null ");
    return;
  }
  Entry<V1>("BraskSDK_nativePushBindAccount")(CText(openId));
}

void BraskSDK::FunLogin(const Maps* maps) {
  Entry<V1>("BraskSDK_nativeFunLogin")(CText(BraskSDKUtil::dictionaryToString(maps)));
}
void BraskSDK::SetLocalLanguage(const std::string& language) {
  Entry<V1>("BraskSDK_nativeSetLocalLanguage")(CText(language));
}
void BraskSDK::OpenBaseWeb(const std::string& url) { Entry<V1>("BraskSDK_nativeOpenBaseWeb")(CText(url)); }
void BraskSDK::BindLocalNotification(const Maps* maps) {
  Entry<V1>("BraskSDK_nativeBindLocalNotification")(CText(BraskSDKUtil::dictionaryToString(maps)));
}

// The "what" number picks the event, and "code" and "msg" are its usual arguments: what 82 with
// code 0 becomes ShareResult(0, msg) and reaches the OnShareComplete handlers. They run inside
// this call and get a reference into dict, so a handler that needs the text later must copy it.
void BraskSDK::BraskSDKListener(const std::string& message) {
  const auto dict = BraskSDKUtil::stringToDictionary(message);
  const auto code = BraskSDKUtil::ParseInt32(dict.at("code"));
  // This tests whether a number could be read, not its value, so a code of 0 goes on. A message
  // with an unreadable number is dropped without an event.
  if (!code) return;
  const auto what = BraskSDKUtil::ParseInt32(dict.at("what"));
  if (!what) return;
  const std::string& msg = dict.at("msg");
  // The enum has a fixed underlying type, so casting a number it does not list is well defined and
  // ends in the default case.
  switch (BraskSDKType(*what)) {
    // Kinds 1, 25, 33 and 38 share the login event, and the kind itself is not passed on as an
    // argument.
    case BraskSDKType::MORVEL_LOGIN:
    case BraskSDKType::MORVEL_SCANCODE_LOGIN:
    case BraskSDKType::MORVEL_ACCOUNT_BIND:
    case BraskSDKType::MORVEL_THIRD_PARY_LOGIN:
      BraskSDKEngine::LoginResult(*code, msg);
      break;
    case BraskSDKType::MORVEL_QUIT:
      // Quit and logout pass on the kind in place of the code, so their handlers receive 4 and 7.
      BraskSDKEngine::QuitGameResult(*what);
      break;
    case BraskSDKType::MORVEL_LOGOUT:
      BraskSDKEngine::LogoutResult(*what);
      break;
    case BraskSDKType::MORVEL_INIT:
      BraskSDKEngine::InitResult(*code);
      break;
    case BraskSDKType::MORVEL_OFFLINE_LOGIN:
      BraskSDKEngine::OfflineLoginResult(*code, msg);
      break;
    case BraskSDKType::MORVEL_QX_SENDMOBILE_CODE:
      BraskSDKEngine::MobileCodeResult(*code, msg);
      break;
    case BraskSDKType::MORVEL_CALL_FUNCTION:
      BraskSDKEngine::CallFunctionResult(*code, msg);
      break;
    case BraskSDKType::MORVEL_SHARE:
      BraskSDKEngine::ShareResult(*code, msg);
      break;
    case BraskSDKType::MORVEL_XG_PUSH:
      BraskSDKEngine::PushResult(*code, msg);
      break;
    default:
      break;
  }
}
