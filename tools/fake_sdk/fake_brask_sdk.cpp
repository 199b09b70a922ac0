/*
 * Stands in for a native SDK by installing plain functions under the library's entry names. Each
 * entry records its call; queries answer at once from the script, while entries with a result
 * start a worker through Later, which reports by Send as a text message to the registered
 * receiver. Calls, results, script and login state share one State, guarded by its mutex. WaitIdle
 * lets a caller wait until the workers are done before looking at what was sent.
 */
#include "tools/fake_sdk/fake_brask_sdk.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "runtime/android/native_library.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/statics.h"
#include "runtime/web/http_client.h"

namespace fakesdk {
namespace {

// Install, Put and RemoveEntry all address the library by this name.
constexpr const char* kLibrary = "BraskSDKProtocol";

struct State {
  // Destroying a thread that is still joinable ends the program, so the workers are joined here.
  // This body runs before the members go, so a worker can still use the mutex and the lists while
  // it finishes.
  ~State() {
    for (auto& t : workers)
      if (t.joinable()) t.join();
  }
  // Not recursive: helpers that lock it, such as Record, ScriptCopy, Send and Later, must be
  // called without holding it.
  std::mutex mutex;
  // Signalled each time a worker finishes; WaitIdle waits on it for busy to reach 0.
  std::condition_variable idle;
  SdkScript script;
  std::vector<SdkCall> calls;
  // Keeps every result text that Send builds, whether or not a receiver was there to get it.
  std::vector<std::string> sent;
  std::string receiverObject, receiverMethod;
  bool loggedIn = false;
  // Works started and not yet finished. It drops only after the work has returned, so 0 means that
  // each started work has also sent its result.
  int busy = 0;
  // Finished threads stay in the list until JoinWorkers or the destructor joins them.
  std::vector<std::thread> workers;
  // Texts handed out as results stay owned by the library.
  std::string userInfo, accountList;
};

State& St() {
  static State s;
  return s;
}

// Building a std::string from null is undefined, and the marker also lets a recorded call tell
// null from an empty text.
std::string Text(const char* p) { return p ? std::string(p) : std::string("<null>"); }

// Takes the lock itself, which is why entries record first and lock afterwards.
void Record(std::string entry, std::vector<std::string> args = {}) {
  std::lock_guard lock(St().mutex);
  St().calls.push_back({std::move(entry), std::move(args)});
}

// Gives a snapshot: a worker that was handed a copy isn't affected by later changes to the script.
SdkScript ScriptCopy() {
  std::lock_guard lock(St().mutex);
  return St().script;
}

// Posts one result to the registered receiver; without one it goes nowhere, as on a device.
void Send(int what, int code, const std::string& msg) {
  std::string text;
  std::string object, method;
  {
    // The text is built and the receiver copied under the lock, but the post happens after it is
    // released, so the engine is never called with the mutex held. Code 0 for what 8 gives
    // "what=8&code=0&msg=", or "result 8 0" when malformed results are asked for. msg goes in
    // unescaped and last, so it may itself contain '&' or '='.
    std::lock_guard lock(St().mutex);
    text = St().script.malformedResults ? fmt::format("result {} {}", what, code)
                                        : fmt::format("what={}&code={}&msg={}", what, code, msg);
    St().sent.push_back(text);
    object = St().receiverObject;
    method = St().receiverMethod;
  }
  // The object name is empty before nativeRegister, and also after registering null.
  if (!object.empty()) rt::Engine::PostObjectMessage(object, method, text);
}

// Runs `work` on a thread of its own, as the library answers.
void Later(std::function<void()> work) {
  // The lock is held while the thread is created. A very quick worker therefore can't lower busy
  // or be joined before it has been counted and stored.
  std::lock_guard lock(St().mutex);
  ++St().busy;
  St().workers.emplace_back([work = std::move(work)] {
    // Runs without the lock, so the work is free to call Send and the other helpers that take it.
    work();
    std::lock_guard lock(St().mutex);
    // Changed under the lock that WaitIdle holds while testing it, so the wake-up can't fall
    // between its test and its wait.
    --St().busy;
    St().idle.notify_all();
  });
}

std::string Escape(const std::string& s) {
  std::string out;
  // Going through unsigned char keeps bytes above 127 from turning negative, which isalnum doesn't
  // allow. "a b" becomes "a%20b", and a UTF-8 letter of two bytes becomes two escapes.
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
      out += char(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

std::string Failure(int code, const std::string& why) {
  // ordered_json keeps the keys as written: code 1 with "login refused" gives
  // {"retCode":1,"error":"login refused"}.
  return nlohmann::ordered_json{{"retCode", code}, {"error", why}}.dump();
}

// The login result: an account from the account server, or why there is none.
void LoginWork(SdkScript script) {
  // Each outcome goes out as what 1. The failure codes tell the cause: 1 refused by the script, 2
  // no server set, 3 trouble with the server or its answer. The same number is in the message's
  // code and in the JSON's retCode.
  if (script.refuseLogin) return Send(1, 1, Failure(1, "login refused"));
  if (script.loginUrl.empty()) return Send(1, 2, Failure(2, "no account server"));
  nlohmann::ordered_json answer;
  try {
    rt::HttpGetOptions o;
    // The query is appended with its own "?", so loginUrl must not already carry one.
    o.url = script.loginUrl + "?device=" + Escape(script.device);
    auto response = rt::HttpResponse::Get(o);
    if (response->status() != 200)
      return Send(1, 3, Failure(3, fmt::format("account server status {}", response->status())));
    answer = nlohmann::ordered_json::parse(response->ReadAll(64 << 10));
    // A missing key yields a null value, which is not a string, so absent fields and fields of
    // another type are refused alike. The object test comes first because value() throws on
    // anything else.
    if (!answer.is_object() || !answer.value("account", nlohmann::ordered_json()).is_string() ||
        !answer.value("token", nlohmann::ordered_json()).is_string() ||
        !answer.value("accid", nlohmann::ordered_json()).is_string())
      return Send(1, 3, Failure(3, "the account server's answer lacks account, token or accid"));
  } catch (const std::exception& e) {
    // Takes in failed requests as well as answers that don't parse as JSON; an exception leaving
    // the thread would end the program.
    return Send(1, 3, Failure(3, e.what()));
  }
  // The channel comes from the script, the same number nativeGetPlatformId returns, and not from
  // the server's answer.
  nlohmann::ordered_json ret = {{"retCode", 0},
                                {"account", answer["account"]},
                                {"token", answer["token"]},
                                {"accid", answer["accid"]},
                                {"channel", script.platformId},
                                {"type", 0},
                                {"sign", answer.value("sign", std::string())}};
  {
    // Set before the result is sent, so a receiver that asks nativeIsLogined on getting it is told
    // 1. The inner block frees the lock that Send needs.
    std::lock_guard lock(St().mutex);
    St().loggedIn = true;
  }
  Send(1, 0, ret.dump());
}

// ---- entry points ----

void nativeRegister(const char* object, const char* method) {
  // Null is recorded as "<null>" but stored as empty, which stops delivery. A second registration
  // replaces the first.
  Record("BraskSDK_nativeRegister", {Text(object), Text(method)});
  std::lock_guard lock(St().mutex);
  St().receiverObject = object ? object : "";
  St().receiverMethod = method ? method : "";
}
void nativeInit(const char* gameId, const char* gameName, int32_t landscape) {
  Record("BraskSDK_nativeInit", {Text(gameId), Text(gameName), std::to_string(landscape)});
  // Read on the calling thread, so the result reflects the script at the time of the call, even if
  // it changes before the worker runs.
  const int code = ScriptCopy().initCode;
  Later([code] { Send(8, code, ""); });
}
// Entries that consist only of a Record call change no state and send no result; a test sees them
// through calls().
void nativeDebugMode() { Record("BraskSDK_nativeDebugMode"); }
void nativeLogin(int32_t autoLogin, const char* extra) {
  // Both arguments are only recorded: the outcome depends on the script and the account server.
  Record("BraskSDK_nativeLogin", {std::to_string(autoLogin), Text(extra)});
  Later([script = ScriptCopy()] { LoginWork(script); });
}
void nativeSwitchUser() {
  Record("BraskSDK_nativeSwitchUser");
  // The login state is cleared on the worker, just before its message. Right after the call
  // nativeIsLogined may therefore still answer 1.
  Later([] {
    {
      std::lock_guard lock(St().mutex);
      St().loggedIn = false;
    }
    Send(7, 0, "");
  });
}
void nativeUserCenter() { Record("BraskSDK_nativeUserCenter"); }
void nativeScanCodeLogin() { Record("BraskSDK_nativeScanCodeLogin"); }
int32_t nativeIsLogined() {
  Record("BraskSDK_nativeIsLogined");
  // loggedIn() takes the mutex, which Record has released by now. Flags cross the native boundary
  // as 0 or 1.
  return FakeBraskSDK::loggedIn() ? 1 : 0;
}
int32_t nativeHasOffelineLogin() {
  Record("BraskSDK_nativeHasOffelineLogin");
  return ScriptCopy().hasOfflineLogin ? 1 : 0;
}
void nativeOfflineLogin() { Record("BraskSDK_nativeOfflineLogin"); }
const char* nativeGetUserInfo() {
  Record("BraskSDK_nativeGetUserInfo");
  std::lock_guard lock(St().mutex);
  // The caller gets a pointer into this member, not a copy, so the text holds only until the next
  // call of this entry rewrites it.
  St().userInfo = nlohmann::ordered_json{{"loggedIn", St().loggedIn}}.dump();
  return St().userInfo.c_str();
}
void nativeShowToolbar() { Record("BraskSDK_nativeShowToolbar"); }
void nativeHideToolbar() { Record("BraskSDK_nativeHideToolbar"); }
int32_t nativeGetPlatformId() {
  Record("BraskSDK_nativeGetPlatformId");
  return ScriptCopy().platformId;
}
void nativeSetZoneId(const char* id) { Record("BraskSDK_nativeSetZoneId", {Text(id)}); }
void nativeSetActivity() { Record("BraskSDK_nativeSetActivity"); }
void nativeOnEvent(const char* gameId, const char* type, const char* data, int32_t policy, int32_t base) {
  // Numbers are recorded as decimal text, so a test compares all five arguments as strings, in the
  // order of the parameters.
  Record("BraskSDK_nativeOnEvent",
         {Text(gameId), Text(type), Text(data), std::to_string(policy), std::to_string(base)});
}
int32_t nativeHasUserCenter() {
  Record("BraskSDK_nativeHasUserCenter");
  return ScriptCopy().hasUserCenter ? 1 : 0;
}
int32_t nativeHasSwitchUser() {
  Record("BraskSDK_nativeHasSwitchUser");
  return ScriptCopy().hasSwitchUser ? 1 : 0;
}
int32_t nativeHasQuitDialog() {
  Record("BraskSDK_nativeHasQuitDialog");
  // Only answers the query; nativeQuitGameBtn doesn't look at this setting.
  return ScriptCopy().hasQuitDialog ? 1 : 0;
}
void nativeQuitGameBtn() {
  Record("BraskSDK_nativeQuitGameBtn");
  // Quitting is reported as code 0 each time, with an empty message.
  Later([] { Send(4, 0, ""); });
}
// Shared by the three role entries, which differ only in the name they record. It is not installed
// as an entry itself.
void role(const char* entry, const char* a, const char* b, const char* c, const char* d, const char* e, const char* f) {
  Record(entry, {Text(a), Text(b), Text(c), Text(d), Text(e), Text(f)});
}
void nativeLoginOkMorvel(const char* a, const char* b, const char* c, const char* d, const char* e, const char* f) {
  role("BraskSDK_nativeLoginOkMorvel", a, b, c, d, e, f);
}
void nativeCreateRoleMorvel(const char* a, const char* b, const char* c, const char* d, const char* e, const char* f) {
  role("BraskSDK_nativeCreateRoleMorvel", a, b, c, d, e, f);
}
void nativeRoleLevelUpMorvel(const char* a, const char* b, const char* c, const char* d, const char* e, const char* f) {
  role("BraskSDK_nativeRoleLevelUpMorvel", a, b, c, d, e, f);
}
void nativeLoginExtend(int32_t type, const char* extra) {
  Record("BraskSDK_nativeLoginExtend", {std::to_string(type), Text(extra)});
}
void nativeSendMobileCode(const char* mobile, const char* extra) {
  Record("BraskSDK_nativeSendMobileCode", {Text(mobile), Text(extra)});
}
const char* nativeGetQxAccountList() {
  Record("BraskSDK_nativeGetQxAccountList");
  std::lock_guard lock(St().mutex);
  // An empty JSON list, kept in the state because the caller receives a pointer to it.
  St().accountList = "[]";
  return St().accountList.c_str();
}
int32_t nativeCallFunction(const char* name, const char* extra) {
  Record("BraskSDK_nativeCallFunction", {Text(name), Text(extra)});
  // The null test comes first, so a null name is answered with 0 and never looked up.
  const bool known = name && ScriptCopy().functions.count(name);
  // The name is copied because the caller's pointer may be gone by the time the worker runs. A
  // known function returns 1 now and sends its result later; an unknown one returns 0 and sends
  // nothing.
  if (known) Later([fn = std::string(name)] { Send(81, 0, nlohmann::ordered_json{{"function", fn}}.dump()); });
  return known ? 1 : 0;
}
void nativeShare(int32_t plat, const char* params, int32_t type) {
  // The platform, parameters and type are recorded but don't change the result.
  Record("BraskSDK_nativeShare", {std::to_string(plat), Text(params), std::to_string(type)});
  // Nothing is shared on this host: the result says so.
  Later([] { Send(82, 1, Failure(1, "no share target on this host")); });
}
void nativeShareWithUI(const char* params, int32_t type) {
  Record("BraskSDK_nativeShareWithUI", {Text(params), std::to_string(type)});
  // Sends the same failure as nativeShare, so a receiver can't tell from the result which of the
  // two was called.
  Later([] { Send(82, 1, Failure(1, "no share target on this host")); });
}
void nativePushBindAccount(const char* openId) { Record("BraskSDK_nativePushBindAccount", {Text(openId)}); }
void nativeFunLogin(const char* extra) { Record("BraskSDK_nativeFunLogin", {Text(extra)}); }
void nativeSetLocalLanguage(const char* l) { Record("BraskSDK_nativeSetLocalLanguage", {Text(l)}); }
void nativeOpenBaseWeb(const char* url) { Record("BraskSDK_nativeOpenBaseWeb", {Text(url)}); }
void nativeBindLocalNotification(const char* extra) { Record("BraskSDK_nativeBindLocalNotification", {Text(extra)}); }

void JoinWorkers() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(St().mutex);
    // The list is taken over under the lock and joined without it. A worker needs the mutex to
    // lower busy, so joining while holding it would wait forever. Threads started meanwhile go
    // into the now empty list and are left for the next join.
    workers.swap(St().workers);
  }
  for (auto& t : workers) t.join();
}

// Deduces the function's type from the pointer, so the entry is installed with its own signature
// and needs no cast.
template <class F>
void Put(const char* name, F* fn) {
  rt::NativeLibrary::Install(kLibrary, name, fn);
}

}  // namespace

// Workers are joined before anything is cleared; one still running could otherwise add a result or
// set loggedIn after the reset. The join also has to come before the lock, which JoinWorkers takes
// itself. Installed entries and the texts handed out as results stay as they are.
RT_STATIC_RESET(FakeBraskSDK, {
  JoinWorkers();
  std::lock_guard lock(St().mutex);
  St().script = SdkScript();
  St().calls.clear();
  St().sent.clear();
  St().receiverObject.clear();
  St().receiverMethod.clear();
  St().loggedIn = false;
  St().busy = 0;
});

void FakeBraskSDK::Install(SdkScript script) {
  {
    // The script is in place before any entry is installed, so the first call already follows it.
    // Recorded calls, sent results and the receiver are kept from before; only the statics reset
    // drops them all.
    std::lock_guard lock(St().mutex);
    St().script = std::move(script);
    St().loggedIn = false;
  }
  rt::NativeLibrary::InstallLibrary(kLibrary);
  // The names from here on must match those in Entries(): RemoveEntry rebuilds the library from
  // that list, and a name missing there would vanish with the first removal.
  Put("BraskSDK_nativeRegister", nativeRegister);
  Put("BraskSDK_nativeInit", nativeInit);
  Put("BraskSDK_nativeDebugMode", nativeDebugMode);
  Put("BraskSDK_nativeLogin", nativeLogin);
  Put("BraskSDK_nativeSwitchUser", nativeSwitchUser);
  Put("BraskSDK_nativeUserCenter", nativeUserCenter);
  Put("BraskSDK_nativeScanCodeLogin", nativeScanCodeLogin);
  Put("BraskSDK_nativeIsLogined", nativeIsLogined);
  Put("BraskSDK_nativeHasOffelineLogin", nativeHasOffelineLogin);
  Put("BraskSDK_nativeOfflineLogin", nativeOfflineLogin);
  Put("BraskSDK_nativeGetUserInfo", nativeGetUserInfo);
  Put("BraskSDK_nativeShowToolbar", nativeShowToolbar);
  Put("BraskSDK_nativeHideToolbar", nativeHideToolbar);
  Put("BraskSDK_nativeGetPlatformId", nativeGetPlatformId);
  Put("BraskSDK_nativeSetZoneId", nativeSetZoneId);
  Put("BraskSDK_nativeSetActivity", nativeSetActivity);
  Put("BraskSDK_nativeOnEvent", nativeOnEvent);
  Put("BraskSDK_nativeHasUserCenter", nativeHasUserCenter);
  Put("BraskSDK_nativeHasSwitchUser", nativeHasSwitchUser);
  Put("BraskSDK_nativeHasQuitDialog", nativeHasQuitDialog);
  Put("BraskSDK_nativeQuitGameBtn", nativeQuitGameBtn);
  Put("BraskSDK_nativeLoginOkMorvel", nativeLoginOkMorvel);
  Put("BraskSDK_nativeCreateRoleMorvel", nativeCreateRoleMorvel);
  Put("BraskSDK_nativeRoleLevelUpMorvel", nativeRoleLevelUpMorvel);
  Put("BraskSDK_nativeLoginExtend", nativeLoginExtend);
  Put("BraskSDK_nativeSendMobileCode", nativeSendMobileCode);
  Put("BraskSDK_nativeGetQxAccountList", nativeGetQxAccountList);
  Put("BraskSDK_nativeCallFunction", nativeCallFunction);
  Put("BraskSDK_nativeShare", nativeShare);
  Put("BraskSDK_nativeShareWithUI", nativeShareWithUI);
  Put("BraskSDK_nativePushBindAccount", nativePushBindAccount);
  Put("BraskSDK_nativeFunLogin", nativeFunLogin);
  Put("BraskSDK_nativeSetLocalLanguage", nativeSetLocalLanguage);
  Put("BraskSDK_nativeOpenBaseWeb", nativeOpenBaseWeb);
  Put("BraskSDK_nativeBindLocalNotification", nativeBindLocalNotification);
}

// Hands out the live script without the lock. Change it while no worker is running, for instance
// after WaitIdle, because Send reads it on the worker threads.
SdkScript& FakeBraskSDK::script() { return St().script; }

void FakeBraskSDK::RemoveEntry(const std::string& entry) {
  // The library stays; only this entry point goes.
  std::vector<std::pair<std::string, void (*)()>> keep;
  // Entries removed earlier fail the HasFunction test and stay gone, so several removals add up.
  // An unknown name removes nothing, and everything is put back. The pointers are held as void()
  // only to be reinstalled, never to be called.
  for (const std::string& name : Entries())
    if (name != entry && rt::NativeLibrary::HasFunction(kLibrary, name))
      keep.emplace_back(name, rt::NativeLibrary::Get<void()>(kLibrary, name));
  // The library is dropped whole and installed again empty, then the kept entries return under
  // their old names.
  rt::NativeLibrary::Remove(kLibrary);
  rt::NativeLibrary::InstallLibrary(kLibrary);
  for (auto& [name, fn] : keep) rt::NativeLibrary::Install(kLibrary, name, fn);
}

std::vector<SdkCall> FakeBraskSDK::calls() {
  std::lock_guard lock(St().mutex);
  // Returns a copy, so the caller can go through it while further calls are being recorded.
  return St().calls;
}

std::vector<SdkCall> FakeBraskSDK::CallsTo(const std::string& entry) {
  std::vector<SdkCall> out;
  // Works on the copy from calls(), so no lock is held here, and matches keep the order in which
  // they were made. The name must be the full one, with its "BraskSDK_" prefix.
  for (auto& c : calls())
    if (c.entry == entry) out.push_back(c);
  return out;
}

void FakeBraskSDK::ClearCalls() {
  std::lock_guard lock(St().mutex);
  // Leaves the sent results alone; those go only with the statics reset.
  St().calls.clear();
}

std::vector<std::string> FakeBraskSDK::sent() {
  std::lock_guard lock(St().mutex);
  // Holds the texts exactly as posted, malformed ones included, in the order the workers sent
  // them.
  return St().sent;
}

bool FakeBraskSDK::WaitIdle(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(St().mutex);
    // On a timeout nothing is joined, since that could block well past the limit. With no work
    // outstanding it succeeds at once.
    if (!St().idle.wait_for(lock, timeout, [] { return St().busy == 0; })) return false;
  }
  // Called after the block has released the lock, which JoinWorkers takes again. The works are
  // done by now, so the joins only wait for threads to return.
  JoinWorkers();
  return true;
}

bool FakeBraskSDK::loggedIn() {
  std::lock_guard lock(St().mutex);
  return St().loggedIn;
}

const std::vector<std::string>& FakeBraskSDK::Entries() {
  // Built once and returned by reference, so callers may hold on to it.
  static const std::vector<std::string> names = {"BraskSDK_nativeRegister",
                                                 "BraskSDK_nativeInit",
                                                 "BraskSDK_nativeDebugMode",
                                                 "BraskSDK_nativeLogin",
                                                 "BraskSDK_nativeSwitchUser",
                                                 "BraskSDK_nativeUserCenter",
                                                 "BraskSDK_nativeScanCodeLogin",
                                                 "BraskSDK_nativeIsLogined",
                                                 "BraskSDK_nativeHasOffelineLogin",
                                                 "BraskSDK_nativeOfflineLogin",
                                                 "BraskSDK_nativeGetUserInfo",
                                                 "BraskSDK_nativeShowToolbar",
                                                 "BraskSDK_nativeHideToolbar",
                                                 "BraskSDK_nativeGetPlatformId",
                                                 "BraskSDK_nativeSetZoneId",
                                                 "BraskSDK_nativeSetActivity",
                                                 "BraskSDK_nativeOnEvent",
                                                 "BraskSDK_nativeHasUserCenter",
                                                 "BraskSDK_nativeHasSwitchUser",
                                                 "BraskSDK_nativeHasQuitDialog",
                                                 "BraskSDK_nativeQuitGameBtn",
                                                 "BraskSDK_nativeLoginOkMorvel",
                                                 "BraskSDK_nativeCreateRoleMorvel",
                                                 "BraskSDK_nativeRoleLevelUpMorvel",
                                                 "BraskSDK_nativeLoginExtend",
                                                 "BraskSDK_nativeSendMobileCode",
                                                 "BraskSDK_nativeGetQxAccountList",
                                                 "BraskSDK_nativeCallFunction",
                                                 "BraskSDK_nativeShare",
                                                 "BraskSDK_nativeShareWithUI",
                                                 "BraskSDK_nativePushBindAccount",
                                                 "BraskSDK_nativeFunLogin",
                                                 "BraskSDK_nativeSetLocalLanguage",
                                                 "BraskSDK_nativeOpenBaseWeb",
                                                 "BraskSDK_nativeBindLocalNotification"};
  return names;
}

}  // namespace fakesdk
