#pragma once
// A stand-in for the maker's account SDK library "BraskSDKProtocol": its C entry points,
// installed through rt::NativeLibrary. Every call is recorded with its arguments. Results come
// as the library sends them: "what=..&code=..&msg=.." posted from a worker thread to the object
// and method given to the register entry point. Login asks the local account server over
// loopback for an account, a token and an account id; without one, or when refused, the login
// result carries a failure code, never a success.
#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace fakesdk {

struct SdkScript {
  // The account server's SDK login address ("http://127.0.0.1:port/sdk/login"); "" for none.
  std::string loginUrl;
  // The device the login names.
  std::string device = "sdk-device";
  bool refuseLogin = false;       // the SDK's own login screen says no (code 1)
  bool malformedResults = false;  // every result text comes without the what/code/msg form
  int32_t platformId = 1;
  int32_t initCode = 0;
  bool hasUserCenter = true;
  bool hasSwitchUser = true;
  bool hasQuitDialog = true;
  bool hasOfflineLogin = false;
  // Function names CallFunction accepts (it answers false for others).
  std::set<std::string> functions = {"bindGupType"};
};

// One call as the library saw it: texts as they arrived ("<null>" for a null pointer), integers
// in decimal.
struct SdkCall {
  std::string entry;
  std::vector<std::string> args;
  bool operator==(const SdkCall&) const = default;
};

class FakeBraskSDK {
 public:
  // Installs every entry point (replacing an earlier install) with `script`.
  static void Install(SdkScript script = {});
  static SdkScript& script();
  // Takes one entry point out, as a library built without it.
  static void RemoveEntry(const std::string& entry);
  static std::vector<SdkCall> calls();
  static std::vector<SdkCall> CallsTo(const std::string& entry);
  static void ClearCalls();
  // Result texts the library sent (or dropped for want of a receiver), in order.
  static std::vector<std::string> sent();
  // Waits (real time, bounded) until every worker finished and posted its result.
  static bool WaitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Whether a login succeeded since the install (IsLogined).
  static bool loggedIn();
  // Every entry point name, in the bridge's order.
  static const std::vector<std::string>& Entries();
};

}  // namespace fakesdk
