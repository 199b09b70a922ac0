// The maker SDK bridge over the stand-in library: each operation's entry point, arguments and
// result; missing entry points; the result texts and the events they raise; the helpers.
#include <gmock/gmock.h>

#include <functional>

#include "platform/sdk/brask_sdk.h"
#include "platform/sdk/qxsdk_records.h"
#include "runtime/android/native_library.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/log_capture.h"
#include "tools/fake_sdk/fake_brask_sdk.h"

namespace {

using fakesdk::FakeBraskSDK;
using fakesdk::SdkCall;
using ::testing::ElementsAre;

class BraskSDKTest : public enginetest::EngineTest {
 protected:
  // The engine comes up first because Instance() needs it to create its game object. The fake
  // library is in place before a test can make its first native call.
  void SetUp() override {
    EngineTest::SetUp();
    FakeBraskSDK::Install();
    // Instance() gives the facade's base type, while the tests also call BraskSDKListener on the
    // concrete class. The cast isn't checked at run time, so it relies on the facade being a
    // BraskSDK.
    sdk = static_cast<BraskSDK*>(BraskSDKEngine::Instance());
    Record();
  }
  // Every event as "Name(args)".
  void Record() {
    BraskSDKEngine::OnInitComplete.Add([this](int c) { raised.push_back("Init(" + std::to_string(c) + ")"); });
    BraskSDKEngine::OnLogoutComplete.Add([this](int c) { raised.push_back("Logout(" + std::to_string(c) + ")"); });
    BraskSDKEngine::OnQuitGameButtonComplete.Add(
        [this](int c) { raised.push_back("Quit(" + std::to_string(c) + ")"); });
    // Makes a handler for the events that carry a code and a text. The name is captured as a
    // pointer, which stays valid because the callers pass string literals.
    auto two = [this](const char* name) {
      return [this, name](int c, const std::string& j) {
        raised.push_back(std::string(name) + "(" + std::to_string(c) + "," + j + ")");
      };
    };
    BraskSDKEngine::OnLoginComplete.Add(two("Login"));
    BraskSDKEngine::OnOfflineLoginComplete.Add(two("Offline"));
    BraskSDKEngine::OnMobileCodeComplete.Add(two("Mobile"));
    BraskSDKEngine::OnCallFunctionComplete.Add(two("Call"));
    BraskSDKEngine::OnShareComplete.Add(two("Share"));
    BraskSDKEngine::OnPushComplete.Add(two("Push"));
  }
  BraskSDK* sdk = nullptr;
  // Holds the events in the order they were raised. Tests compare the whole list, so an unexpected
  // event fails them just as a missing one does.
  std::vector<std::string> raised;
};

// ---- the calls ----

struct CallCase {
  const char* name;
  std::function<std::string(IBraskSDK&)> call;  // the operation's result as text ("" for none)
  // The native calls in order, each as an entry point name and its arguments as text. An empty
  // list means that the operation must not reach the library, as with PushBindAccount and an empty
  // account.
  std::vector<SdkCall> expected;
  std::string result;
};

// The second value contains both separators on purpose: joined, the map reads type=12&k=a&b=c,
// which shows that values go to the library unescaped.
const BraskSDKUtil::Maps kTwo = {{"type", "12"}, {"k", "a&b=c"}};

// The expected arguments show how values cross the bridge: true and false become 1 and 0, numbers
// become decimal text such as -7, and a null map becomes an empty string. InitQXSDK is the one
// case with two native calls. It registers the receiving object and method before it starts the
// library, so that the init result has somewhere to go.
std::vector<CallCase> CallCases() {
  using M = BraskSDKUtil::Maps;
  // Wraps an operation without a result so that it fits CallCase::call and gives an empty string.
  // The operation is captured by value because the returned cases outlive this function.
  auto none = [](auto f) {
    return [f](IBraskSDK& s) {
      f(s);
      return std::string();
    };
  };
  auto yes = [](bool b) { return std::string(b ? "true" : "false"); };
  return {
      {"InitQXSDK",
       none([](IBraskSDK& s) { s.InitQXSDK("g1", "Game", true); }),
       {{"BraskSDK_nativeRegister", {"__BraskSDK(Singleton)", "BraskSDKListener"}},
        {"BraskSDK_nativeInit", {"g1", "Game", "1"}}},
       ""},
      {"EnableDebugQX", none([](IBraskSDK& s) { s.EnableDebugQX(); }), {{"BraskSDK_nativeDebugMode", {}}}, ""},
      {"Login",
       none([](IBraskSDK& s) { s.Login(false, "a=1&b=2"); }),
       {{"BraskSDK_nativeLogin", {"0", "a=1&b=2"}}},
       ""},
      {"SwitchUser", none([](IBraskSDK& s) { s.SwitchUser(); }), {{"BraskSDK_nativeSwitchUser", {}}}, ""},
      {"UserCenter", none([](IBraskSDK& s) { s.UserCenter(); }), {{"BraskSDK_nativeUserCenter", {}}}, ""},
      {"ScanCodeLogin", none([](IBraskSDK& s) { s.ScanCodeLogin(); }), {{"BraskSDK_nativeScanCodeLogin", {}}}, ""},
      {"IsLogined", [yes](IBraskSDK& s) { return yes(s.IsLogined()); }, {{"BraskSDK_nativeIsLogined", {}}}, "false"},
      {"HasOfflineLogin",
       [yes](IBraskSDK& s) { return yes(s.HasOfflineLogin()); },
       {{"BraskSDK_nativeHasOffelineLogin", {}}},
       "false"},
      {"OfflineLogin", none([](IBraskSDK& s) { s.OfflineLogin(); }), {{"BraskSDK_nativeOfflineLogin", {}}}, ""},
      {"GetUserInfo",
       [](IBraskSDK& s) { return s.GetUserInfo(); },
       {{"BraskSDK_nativeGetUserInfo", {}}},
       R"({"loggedIn":false})"},
      {"ShowToolBar", none([](IBraskSDK& s) { s.ShowToolBar(); }), {{"BraskSDK_nativeShowToolbar", {}}}, ""},
      {"HideToolBar", none([](IBraskSDK& s) { s.HideToolBar(); }), {{"BraskSDK_nativeHideToolbar", {}}}, ""},
      {"GetPlatformId",
       [](IBraskSDK& s) { return std::to_string(s.GetPlatformId()); },
       {{"BraskSDK_nativeGetPlatformId", {}}},
       "1"},
      {"SetZoneId", none([](IBraskSDK& s) { s.SetZoneId("z9"); }), {{"BraskSDK_nativeSetZoneId", {"z9"}}}, ""},
      {"SetActivity", none([](IBraskSDK& s) { s.SetActivity(); }), {{"BraskSDK_nativeSetActivity", {}}}, ""},
      {"OnQXEvent",
       none([](IBraskSDK& s) { s.OnQXEvent("g1", "1001", "{}", -7, false); }),
       {{"BraskSDK_nativeOnEvent", {"g1", "1001", "{}", "-7", "0"}}},
       ""},
      {"HasUserCenter",
       [yes](IBraskSDK& s) { return yes(s.HasUserCenter()); },
       {{"BraskSDK_nativeHasUserCenter", {}}},
       "true"},
      {"HasSwitchUser",
       [yes](IBraskSDK& s) { return yes(s.HasSwitchUser()); },
       {{"BraskSDK_nativeHasSwitchUser", {}}},
       "true"},
      {"HasQuitDialog",
       [yes](IBraskSDK& s) { return yes(s.HasQuitDialog()); },
       {{"BraskSDK_nativeHasQuitDialog", {}}},
       "true"},
      {"QuitGameBtn", none([](IBraskSDK& s) { s.QuitGameBtn(); }), {{"BraskSDK_nativeQuitGameBtn", {}}}, ""},
      {"LoginOkMorvel",
       none([](IBraskSDK& s) { s.LoginOkMorvel("r1", "Ann", "3", "z1", "Zone", &kTwo); }),
       {{"BraskSDK_nativeLoginOkMorvel", {"r1", "Ann", "3", "z1", "Zone", "type=12&k=a&b=c"}}},
       ""},
      {"CreateRoleMorvel",
       none([](IBraskSDK& s) { s.CreateRoleMorvel("r1", "", "1", "z1", "Zone", nullptr); }),
       {{"BraskSDK_nativeCreateRoleMorvel", {"r1", "", "1", "z1", "Zone", ""}}},
       ""},
      {"RoleLevelUpMorvel",
       none([](IBraskSDK& s) {
         // Built inside the lambda because the call runs after CallCases() has returned; a pointer
         // to a map local to that function would dangle by then.
         M m = {{"x", "1"}};
         s.RoleLevelUpMorvel("r1", "Ann", "z1", "Zone", "4", &m);
       }),
       {{"BraskSDK_nativeRoleLevelUpMorvel", {"r1", "Ann", "z1", "Zone", "4", "x=1"}}},
       ""},
      {"LoginExtend",
       none([](IBraskSDK& s) { s.LoginExtend(12, nullptr); }),
       {{"BraskSDK_nativeLoginExtend", {"12", ""}}},
       ""},
      {"SendMobileCode",
       none([](IBraskSDK& s) { s.SendMobileCode("138", &kTwo); }),
       {{"BraskSDK_nativeSendMobileCode", {"138", "type=12&k=a&b=c"}}},
       ""},
      {"GetQxAccountList",
       [](IBraskSDK& s) { return s.GetQxAccountList(); },
       {{"BraskSDK_nativeGetQxAccountList", {}}},
       "[]"},
      {"CallFunction known",
       [yes](IBraskSDK& s) {
         M m = {{"type", "12"}};
         return yes(s.CallFunction("bindGupType", &m));
       },
       {{"BraskSDK_nativeCallFunction", {"bindGupType", "type=12"}}},
       "true"},
      {"CallFunction unknown",
       [yes](IBraskSDK& s) { return yes(s.CallFunction("nope", nullptr)); },
       {{"BraskSDK_nativeCallFunction", {"nope", ""}}},
       "false"},
      {"Share",
       none([](IBraskSDK& s) { s.Share(3, "{\"text\":\"hi\"}", 2); }),
       {{"BraskSDK_nativeShare", {"3", "{\"text\":\"hi\"}", "2"}}},
       ""},
      {"ShareWithUI",
       none([](IBraskSDK& s) { s.ShareWithUI("p", -1); }),
       {{"BraskSDK_nativeShareWithUI", {"p", "-1"}}},
       ""},
      {"PushBindAccount",
       none([](IBraskSDK& s) { s.PushBindAccount("open-1"); }),
       {{"BraskSDK_nativePushBindAccount", {"open-1"}}},
       ""},
      {"PushBindAccount empty", none([](IBraskSDK& s) { s.PushBindAccount(""); }), {}, ""},
      {"FunLogin",
       none([](IBraskSDK& s) { s.FunLogin(&kTwo); }),
       {{"BraskSDK_nativeFunLogin", {"type=12&k=a&b=c"}}},
       ""},
      {"SetLocalLanguage",
       none([](IBraskSDK& s) { s.SetLocalLanguage("zh-CN"); }),
       {{"BraskSDK_nativeSetLocalLanguage", {"zh-CN"}}},
       ""},
      {"OpenBaseWeb",
       none([](IBraskSDK& s) { s.OpenBaseWeb("https://x/y?z=1"); }),
       {{"BraskSDK_nativeOpenBaseWeb", {"https://x/y?z=1"}}},
       ""},
      {"BindLocalNotification",
       none([](IBraskSDK& s) { s.BindLocalNotification(nullptr); }),
       {{"BraskSDK_nativeBindLocalNotification", {""}}},
       ""},
  };
}

TEST_F(BraskSDKTest, EachOperationCallsItsEntryPointWithItsArgumentsAndGivesItsResult) {
  for (const CallCase& c : CallCases()) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's calls, so the exact comparison below sees just what this
    // operation did.
    FakeBraskSDK::ClearCalls();
    // This line makes the call, so it has to come before the check of the recorded calls.
    EXPECT_EQ(c.call(*sdk), c.result);
    EXPECT_EQ(FakeBraskSDK::calls(), c.expected);
  }
  // Results of calls such as InitQXSDK come from the library's own thread, so the test lets that
  // thread finish before the fixture is torn down.
  FakeBraskSDK::WaitIdle();
}

TEST_F(BraskSDKTest, EveryEntryPointIsLookedUpOnceAndAMissingOneFailsOnlyItsCallUntilItIsThere) {
  const char* lib = BraskSDKUtil::BRASKSDK_PLATFORM;
  sdk->SetZoneId("a");
  sdk->SetZoneId("b");
  // Two calls but one resolve: the entry point found by the first call is kept and used again by
  // the second.
  EXPECT_EQ(rt::NativeLibrary::resolveCount(lib, "BraskSDK_nativeSetZoneId"), 1);

  FakeBraskSDK::RemoveEntry("BraskSDK_nativeIsLogined");
  EXPECT_THROW(sdk->IsLogined(), rt::EntryPointNotFoundException);
  // The second failure shows that a missing entry point throws on each attempt, not just the
  // first.
  EXPECT_THROW(sdk->IsLogined(), rt::EntryPointNotFoundException);
  // The other entry points still answer.
  EXPECT_TRUE(sdk->HasUserCenter());

  // The failed lookups were not kept: once the entry point is there, the next call finds it.
  FakeBraskSDK::Install();
  EXPECT_FALSE(sdk->IsLogined());
  EXPECT_FALSE(sdk->IsLogined());
  // One resolve serves both calls made after the entry point came back, so a lookup that succeeds
  // after failures is kept like any other.
  EXPECT_EQ(rt::NativeLibrary::resolveCount(lib, "BraskSDK_nativeIsLogined"), 1);
  // Both calls still reached the library: what is kept is the entry point, not its answer.
  EXPECT_EQ(FakeBraskSDK::CallsTo("BraskSDK_nativeIsLogined").size(), 2u);

  // With the whole library gone the exception is a different one. GetQxAccountList is used because
  // this test hasn't called it yet, so no entry point kept from an earlier call here can answer.
  rt::NativeLibrary::Remove(lib);
  EXPECT_THROW(sdk->GetQxAccountList(), rt::DllNotFoundException);
}

// ---- the results ----

struct ResultCase {
  const char* name;
  std::string message;
  // Empty when the text must be dropped without raising an event.
  std::vector<std::string> raised;
};

// The number after what= selects the event, and several numbers can share one: 1, 25, 33 and 38
// all raise Login. Logout and quit pass on that number in place of the code, so what=7&code=3
// gives Logout(7) and not Logout(3).
TEST_F(BraskSDKTest, ResultTextsRaiseTheirKindsEvent) {
  const std::string longPayload(100000, 'x');
  // The what part runs to the last &code= on its line. In the shifted JSON case it becomes
  // 82&code=0&msg={"a":"x, which is no number, so nothing is raised. A line break ends that reach,
  // while the msg part runs on over later lines, so the same text placed after a line break still
  // gives a Share event. 4294967304 is 2^32 + 8: cut to 32 bits it would be 8 and raise Init, so
  // the expected empty list shows that out-of-range numbers are refused and not wrapped.
  const std::vector<ResultCase> cases = {
      {"init 0", "what=8&code=0&msg=", {"Init(0)"}},
      {"init with white space and sign", "what= +8 &code=-3 &msg=", {"Init(-3)"}},
      {"login with JSON",
       R"(what=1&code=0&msg={"account":"a1","n":[1,2]})",
       {R"(Login(0,{"account":"a1","n":[1,2]}))"}},
      {"scan-code, bind and third-party logins", "what=25&code=2&msg=s", {"Login(2,s)"}},
      {"account bind", "what=33&code=0&msg=b", {"Login(0,b)"}},
      {"third party", "what=38&code=0&msg=t", {"Login(0,t)"}},
      {"logout passes 7", "what=7&code=3&msg=", {"Logout(7)"}},
      {"quit passes 4", "what=4&code=3&msg=", {"Quit(4)"}},
      {"offline", "what=32&code=1&msg=o", {"Offline(1,o)"}},
      {"mobile code", "what=53&code=0&msg=m", {"Mobile(0,m)"}},
      {"call function", "what=81&code=0&msg=f", {"Call(0,f)"}},
      {"multi-line share", "what=82&code=0&msg=line one\nline two\n", {"Share(0,line one\nline two\n)"}},
      {"push", "what=97&code=5&msg=p", {"Push(5,p)"}},
      {"text before what is ignored", "junk\nxxwhat=8&code=1&msg=", {"Init(1)"}},
      {"a line without the form before one with it", "what=8&code=\nwhat=8&code=4&msg=", {"Init(4)"}},
      {"&code= inside the payload shifts the split", R"(what=82&code=0&msg={"a":"x&code=1&msg=y"})", {}},
      {"the shift on the first line only", "what=82&code=0&msg=\na&code=1&msg=y", {"Share(0,\na&code=1&msg=y)"}},
      {"no form", "hello", {}},
      {"empty", "", {}},
      {"what 2", "what=2&code=0&msg=", {}},
      {"what out of 32 bits", "what=4294967304&code=0&msg=", {}},
      {"code no number", "what=8&code=zero&msg=", {}},
      {"long payload", "what=1&code=0&msg=" + longPayload, {"Login(0," + longPayload + ")"}},
      {"many starts on a long line", std::string(20000, 'w') + std::string(20000, '&') + "what=what=", {}},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    raised.clear();
    // Called directly and not through an engine message, so the events are raised before it
    // returns and no frame is needed.
    sdk->BraskSDKListener(c.message);
    EXPECT_EQ(raised, c.raised);
  }
}

TEST_F(BraskSDKTest, TheLibrarysResultsArriveAsEngineMessagesFromItsThreadOnceRegistered) {
  // Before the register call the library has no receiver.
  sdk->QuitGameBtn();
  // Waits until the library's thread has nothing left to do. Without this, the empty list checked
  // below could just mean that the answer was still on its way.
  ASSERT_TRUE(FakeBraskSDK::WaitIdle());
  Frames(1);
  EXPECT_TRUE(raised.empty());

  // This call registers the receiver and then starts the library, so its result is the first that
  // can be delivered.
  sdk->InitQXSDK("g1", "Game", true);
  ASSERT_TRUE(FakeBraskSDK::WaitIdle());
  EXPECT_TRUE(raised.empty());  // delivered on the game thread, at the next frame
  Frames(1);
  // Init(0) stands alone, so the result of the earlier QuitGameBtn was not held back and delivered
  // after registration.
  EXPECT_THAT(raised, ElementsAre("Init(0)"));

  // From here on the library answers with texts that don't parse. The list isn't cleared, so the
  // Init(0) expected below is the earlier one and SwitchUser adds nothing.
  FakeBraskSDK::script().malformedResults = true;
  sdk->SwitchUser();
  ASSERT_TRUE(FakeBraskSDK::WaitIdle());
  Frames(1);
  EXPECT_THAT(raised, ElementsAre("Init(0)"));
}

TEST_F(BraskSDKTest, RemovedHandlersAreNotCalledAndAddingFromManyThreadsKeepsEveryHandler) {
  int calls = 0;
  // The handler refers to the local counter, so it must be removed before the test returns. Add
  // gives back the token that Remove needs.
  const int token = BraskSDKEngine::OnPushComplete.Add([&](int, const std::string&) { ++calls; });
  BraskSDKEngine::PushResult(0, "");
  BraskSDKEngine::OnPushComplete.Remove(token);
  BraskSDKEngine::PushResult(0, "");
  // The first result was counted and the second, raised after the removal, was not.
  EXPECT_EQ(calls, 1);

  // Taken as a baseline because the fixture's own push handler is already in the list.
  const size_t before = BraskSDKEngine::OnPushComplete.size();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      // These handlers capture nothing, so they may stay in the event after the test has ended.
      for (int i = 0; i < 50; ++i) BraskSDKEngine::OnPushComplete.Add([](int, const std::string&) {});
    });
  for (auto& t : threads) t.join();
  // Four threads adding 50 handlers each make 200. An addition lost to a race would leave a
  // smaller number. The size is read after the joins, so no thread is still adding.
  EXPECT_EQ(BraskSDKEngine::OnPushComplete.size(), before + 200);
}

// ---- the singleton ----

class CountingSDK : public BraskSDKSingletonForMono<CountingSDK> {
 public:
  void Initialise() override { ++initialised; }
  // Static, so it outlives the instances; the test sets it back to 0 before it counts.
  static inline int initialised = 0;
};

TEST_F(BraskSDKTest, TheFacadeIsOneComponentOnOnePersistentObject) {
  EXPECT_EQ(BraskSDKEngine::Instance(), BraskSDKEngine::Instance());
  // InitQXSDK registers this same name with the library as the receiver of its results, so
  // changing the object's name in one place would cut the results off.
  EXPECT_EQ(rt::GameObject::Find("__BraskSDK(Singleton)"), sdk->gameObject());

  CountingSDK::initialised = 0;
  CountingSDK* made = CountingSDK::Instance();
  // Instance() created the component and ran Initialise once. The second Instance() call below
  // returns the same component and leaves the count at 1.
  EXPECT_EQ(CountingSDK::initialised, 1);
  EXPECT_EQ(made->gameObject()->name(), "__BraskSDK(Singleton)");
  EXPECT_EQ(CountingSDK::Instance(), made);
  EXPECT_EQ(CountingSDK::initialised, 1);

  // A component already on the object is taken as it is.
  rt::GameObject* holder = made->gameObject();
  // Destroys the component but keeps its object. The holder was read beforehand because the
  // component can't be used after this.
  rt::Object::DestroyImmediate(made);
  CountingSDK* placed = holder->AddComponent<CountingSDK>();
  EXPECT_EQ(CountingSDK::Instance(), placed);
  // Still 1 from the first creation: Initialise belongs to the path where Instance() creates the
  // component and doesn't run for one that was added by hand.
  EXPECT_EQ(CountingSDK::initialised, 1);

  // The object survives scene loads.
  EXPECT_EQ(holder->scene().name(), "KeepAcrossScenes");
}

// ---- the helpers ----

TEST(BraskSDKUtilTest, ParameterMapsAndBase64) {
  using M = BraskSDKUtil::Maps;
  const M one = {{"type", "12"}}, empty;
  EXPECT_EQ(BraskSDKUtil::dictionaryToString(&one), "type=12");
  // The pairs come out in the order they were given, not sorted by key, so b stays ahead of a.
  EXPECT_EQ(BraskSDKUtil::dictionaryToString(M{{"b", "2"}, {"a", "1"}}), "b=2&a=1");
  EXPECT_EQ(BraskSDKUtil::dictionaryToString(kTwo), "type=12&k=a&b=c");  // not escaped: the library's form
  // A null map and an empty one both give an empty string, so callers may pass null when they have
  // no extra parameters.
  EXPECT_EQ(BraskSDKUtil::dictionaryToString(nullptr), "");
  EXPECT_EQ(BraskSDKUtil::dictionaryToString(&empty), "");

  // One, two and three bytes cover two, one and no padding characters. The last pair is UTF-8 text
  // of three bytes per character: six bytes become eight base64 characters, which shows that bytes
  // are encoded and not characters.
  const struct {
    std::string text, base64;
  } b64[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"登录", "55m75b2V"}};
  for (const auto& c : b64) {
    EXPECT_EQ(BraskSDKUtil::Base64Encode(c.text), c.base64);
    EXPECT_EQ(BraskSDKUtil::Base64Decode(c.base64), c.text);
  }
  // The asterisk is outside the base64 alphabet; bad input throws and does not yield a partial
  // result.
  EXPECT_THROW(BraskSDKUtil::Base64Decode("*not base64*"), std::invalid_argument);
}

TEST(BraskSDKUtilTest, ResultTextsSplitIntoThreeParts) {
  // The msg part takes the rest of the text, so separators inside it are kept as they are.
  auto d = BraskSDKUtil::stringToDictionary("what=1&code=0&msg=a=b&c");
  EXPECT_EQ(d["what"], "1");
  EXPECT_EQ(d["code"], "0");
  EXPECT_EQ(d["msg"], "a=b&c");
  d = BraskSDKUtil::stringToDictionary("what=1&code=0&msg=x&msg=y");
  EXPECT_EQ(d["code"], "0&msg=x");  // the code group runs to the line's last "&msg="
  EXPECT_EQ(d["msg"], "y");
  d = BraskSDKUtil::stringToDictionary("nothing here");
  // Text without the form still gives all three keys, filled with defaults. The listener has no
  // event for 1000, which fits the test above, where such texts raise nothing.
  EXPECT_EQ(d, (std::map<std::string, std::string>{{"code", "1000"}, {"msg", "default1000"}, {"what", "1000"}}));
}

TEST(LoginRetTest, ParseJsonReadsMembersByNameAndFallsBackToDefaults) {
  testsupport::LogCapture log;
  // The outer object and entity both have account and type, with different values (acc and ea, 2
  // and 4), so a mix-up of the two levels would show. The unknown member must be skipped without a
  // log line.
  auto full = QXSDK::LoginRet::ParseJson(
      R"({"retCode":3,"account":"acc","token":"tok","accid":"77","channel":15,"mobile_type":"m","imei":"i","ip":"1.2.3.4",)"
      R"("mac":"aa","type":2,"sign":"sg","entity":{"open_id":"o","account":"ea","account_type":1,"type":4,"time":99},)"
      R"("extra_data":{"createtime":5,"is_bind_mobile":1,"original_type":6},"unknown":true})");
  EXPECT_EQ(full->retCode, 3);
  EXPECT_EQ(full->account, "acc");
  EXPECT_EQ(full->token, "tok");
  EXPECT_EQ(full->accid, "77");
  EXPECT_EQ(full->channel, 15);
  EXPECT_EQ(full->mobile_type, "m");
  EXPECT_EQ(full->imei, "i");
  EXPECT_EQ(full->ip, "1.2.3.4");
  EXPECT_EQ(full->mac, "aa");
  EXPECT_EQ(full->type, 2);
  EXPECT_EQ(full->sign, "sg");
  // Stops the test here if the nested record is missing, since the lines below read through the
  // pointer.
  ASSERT_TRUE(full->entity);
  EXPECT_EQ(full->entity->open_id, "o");
  EXPECT_EQ(full->entity->account, "ea");
  EXPECT_EQ(full->entity->account_type, 1);
  EXPECT_EQ(full->entity->type, 4);
  EXPECT_EQ(full->entity->time, 99);
  ASSERT_TRUE(full->extra_data);
  EXPECT_EQ(full->extra_data->createtime, 5);
  EXPECT_EQ(full->extra_data->is_bind_mobile, 1);
  EXPECT_EQ(full->extra_data->original_type, 6);
  EXPECT_TRUE(log.Texts(rt::LogType::Log).empty());

  // An empty object is valid and gives the defaults silently; the other texts fail. In the 1e40
  // case the account comes before a number too large for retCode, and the account is still
  // expected to be empty, so one bad member discards the whole record and not just its own value.
  for (const char* bad : {"{}", "not json", "[1]", R"({"channel":"x"})", R"({"account":"a","retCode":1e40})", ""}) {
    SCOPED_TRACE(bad);
    // A fresh capture for each text, so the line count below covers this parse alone.
    testsupport::LogCapture lines;
    auto r = QXSDK::LoginRet::ParseJson(bad);
    // Even a failed parse gives a record, so callers get defaults and not a null pointer.
    ASSERT_TRUE(r);
    // The default channel is 1, unlike the other numbers, which start at 0 as retCode does below.
    EXPECT_EQ(r->channel, 1);
    EXPECT_EQ(r->account, "");
    EXPECT_EQ(r->retCode, 0);
    EXPECT_FALSE(r->entity);
    const auto logged = lines.Texts(rt::LogType::Log);
    if (std::string(bad) == "{}") {
      EXPECT_TRUE(logged.empty());
    } else {
      ASSERT_EQ(logged.size(), 1u);
      // Finding the text at position 0 makes this a test of the line's beginning. The prefix must
      // match the logged spelling exactly.
      EXPECT_EQ(logged[0].rfind("errro:", 0), 0u);
    }
  }
}

}  // namespace
