// The scripts' platform SDK functions over the stand-in SDK library and Java side: the once-only
// analytics event, the share parameters, the permission list's bounds, the ad configuration and
// the fixed answers.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "foundation/config/dev_config.h"
#include "platform/ads/ad_mgr.h"
#include "platform/sdk/sdk_butt_joint.h"
#include "tests/ui/lua_host_fixture.h"
#include "tools/fake_sdk/fake_brask_sdk.h"
#include "tools/fake_sdk/fake_device_services.h"
#include "ui/lua/lua_code_bridge.h"

namespace uitest {
namespace {

using fakesdk::FakeBraskSDK;
using fakesdk::SdkCall;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class SdkFacadeTest : public ScriptFacadeTest {
 protected:
  void SetUp() override {
    ScriptFacadeTest::SetUp();
    FakeBraskSDK::Install();
    fakesdk::DeviceScript device;
    // Just these two are granted, so a query for another permission, such as 17 below, is answered
    // false although its number is valid.
    device.grants = {"android.permission.RECORD_AUDIO", "android.permission.CAMERA"};
    fakesdk::FakeDeviceServices::Install(device);
    // The game's identity as the test's settings give it.
    SDKButtJoint::Instance().m_gameInfo = std::make_shared<QXSDK::GameInfo>("g7", "Brawl", "z2", "Zone Two");
  }
};

// Sent events are remembered by type. Launch(true) sends 1002 and Launch(false) sends 1001, so
// three calls leave two records: the repeated 1002 is held back, while 1001 still passes.
TEST_F(SdkFacadeTest, LaunchSendsEachEventTypeOnceUntilTheSentListIsCleared) {
  Run("LuaCodeBridge.Launch(true) LuaCodeBridge.Launch(true) LuaCodeBridge.Launch(false)");
  EXPECT_EQ(FakeBraskSDK::CallsTo("BraskSDK_nativeOnEvent"),
            (std::vector<SdkCall>{{"BraskSDK_nativeOnEvent", {"g7", "1002", "{}", "0", "1"}},
                                  {"BraskSDK_nativeOnEvent", {"g7", "1001", "{}", "0", "1"}}}));
  // Type 1002 has already gone out above, so the list is cleared before it is sent again, this
  // time with its own data, number and flag.
  SDKButtJoint::Instance().ClearCached();
  Run("LuaCodeBridge.OnQXEvent('1002', '{\"a\":1}', 2, false)");
  // The two earlier records are still kept, hence the look at the last one. The flag false arrives
  // as the text "0", where Launch sent "1".
  EXPECT_EQ(FakeBraskSDK::CallsTo("BraskSDK_nativeOnEvent").back(),
            (SdkCall{"BraskSDK_nativeOnEvent", {"g7", "1002", "{\"a\":1}", "2", "0"}}));
}

// The JSON keys come in a fixed order, text, image, title, targetUrl, which is not the order of
// the script's arguments. The whole text is compared, so a changed order or an added space fails
// the test.
TEST_F(SdkFacadeTest, ShareParametersAreCompactJsonInTheirOrderAndSurviveQuotes) {
  // A known default picture. It fills in both when the argument is left out (first row) and when
  // it is given as an empty text (third row).
  LuaCodeBridge::share_default_image = "https://img.example/share.png";
  // Mind the escape levels. In the first row Lua reads the two backslashes as one, and JSON
  // doubles it again. In the second the C++ literal hands Lua \n, so the text is "line", a newline
  // and "one", which JSON writes as \n once more. When the type is left out, 3 is sent.
  struct Case {
    const char* call;
    std::string params;
    const char* type;
  } cases[] = {
      {R"(LuaCodeBridge.Share(2, 'Say "hi" \\ now', 'body', 'https://t.example/x'))",
       R"({"text":"body","image":"https://img.example/share.png","title":"Say \"hi\" \\ now","targetUrl":"https://t.example/x"})",
       "3"},
      {"LuaCodeBridge.Share(5, 'T', 'line\\none', 'u', 'https://i.example/p.jpg', 1)",
       R"({"text":"line\none","image":"https://i.example/p.jpg","title":"T","targetUrl":"u"})", "1"},
      {"LuaCodeBridge.Share(1, 'T', '', 'u', '', 3)",
       R"({"text":"","image":"https://img.example/share.png","title":"T","targetUrl":"u"})", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    FakeBraskSDK::ClearCalls();
    Run(c.call);
    const auto calls = FakeBraskSDK::CallsTo("BraskSDK_nativeShare");
    // This must stop the test on failure, because the lines below index the first record.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[1], c.params);
    EXPECT_EQ(calls[0].args[2], c.type);
    // With exceptions turned off, the parser reports bad text as a discarded value, so this checks
    // that quotes and backslashes left valid JSON.
    EXPECT_FALSE(nlohmann::json::parse(calls[0].args[1], nullptr, false).is_discarded());
  }
}

// The rows depend on their order: the first requests 12 and 18, the frame at the end of the pass
// delivers the answer, and the next two rows then find both granted. Numbers 0 to 24 are inside
// the list, so 24 is merely not granted while 25 and -1 are logged. One bad number refuses the
// whole request, as {12, 25} shows, and an empty request is false without a log line.
TEST_F(SdkFacadeTest, PermissionNumbersOutsideTheListAreRefusedWithALogLine) {
  struct Case {
    const char* call;
    bool answer;
    bool logged;
  } cases[] = {
      {"LuaCodeBridge.RequestPermissionSequence({12, 18})", true, false},
      {"LuaCodeBridge.HasGetPermission(18)", true, false},   // RECORD_AUDIO, granted when asked
      {"LuaCodeBridge.HasGetPermission(12)", true, false},   // CAMERA
      {"LuaCodeBridge.HasGetPermission(17)", false, false},  // WRITE_EXTERNAL_STORAGE, not granted
      {"LuaCodeBridge.HasGetPermission(0)", false, false},
      {"LuaCodeBridge.HasGetPermission(24)", false, false},
      {"LuaCodeBridge.HasGetPermission(25)", false, true},
      {"LuaCodeBridge.HasGetPermission(-1)", false, true},
      {"LuaCodeBridge.RequestPermissionSequence({12, 25})", false, true},
      {"LuaCodeBridge.RequestPermissionSequence({})", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    Logs log;
    // In Lua, parentheses around a call cut its results down to exactly one value.
    EXPECT_EQ(Flag(std::string("(") + c.call + ")"), c.answer);
    EXPECT_EQ(log.Count(rt::LogType::Error, "is no permission of the list"), c.logged ? 1 : 0);
    Frames(1);  // the answer to a request arrives
  }
}

TEST_F(SdkFacadeTest, TheAdConfigurationIsATableOfTablesOfTexts) {
  rt::GameObject* holder = rt::GameObject::Create("AdHolder");
  ADMgr* ads = holder->AddComponent<ADMgr>();
  Frames(1);
  // A value that is no table is refused before anything reaches the manager.
  EXPECT_THAT(ErrorOf("LuaCodeBridge.InitSDKByConfig({GDTBannerADMgr = {SetAPPKEY = '42'}, CSJRewardADMgr = 3})"),
              HasSubstr("CSJRewardADMgr is not a table"));
  // The refused call also held a well-formed GDTBannerADMgr entry. The flag staying false shows
  // that all entries are checked before the first is applied.
  EXPECT_FALSE(ADMgr::mHasInitSDK);
  EXPECT_FALSE(Flag("LuaCodeBridge.IsConfigAD()"));
  // The key is given as the number 42 here and as a text in the call above; a number is accepted
  // in place of a text.
  Run("LuaCodeBridge.InitSDKByConfig({GDTBannerADMgr = {SetAPPKEY = 42, SetPOSID = 'p7'}})");
  ASSERT_TRUE(ADMgr::mHasInitSDK);
  EXPECT_TRUE(Flag("LuaCodeBridge.IsConfigAD()"));
  EXPECT_THAT(ads->mAllADType, ElementsAre(703));
  // An argument that is no table at all already fails when the call is matched to the method, so
  // the message differs from the one for a bad entry.
  EXPECT_THAT(ErrorOf("LuaCodeBridge.InitSDKByConfig('x')"), HasSubstr("invalid arguments to method: LuaCodeBridge.InitSDKByConfig"));
}

TEST_F(SdkFacadeTest, FixedAnswersAndBuildSwitches) {
  struct Case {
    const char* expr;
    bool answer;
  } cases[] = {
      {"LuaCodeBridge.EnableMic(true)", false},       {"LuaCodeBridge.VideoADHasCached()", false},
      {"LuaCodeBridge.VideoADHasCachedByType(3)", false}, {"LuaCodeBridge.InitADConfig('{}')", false},
      {"LuaCodeBridge.IsInstallQQ()", true},          {"LuaCodeBridge.IsInstallWX()", true},
      {"LuaCodeBridge.IsOfficialAPP()", true},        {"LuaCodeBridge.IsTouTiaoPlatform()", false},
  };
  // The last row holds only while the download source is neither 15 nor 20; the loop further down
  // sets those two values.
  for (const Case& c : cases) EXPECT_EQ(Flag(c.expr), c.answer) << c.expr;
  // Both forms of the video ad calls exist and do nothing.
  Run("LuaCodeBridge.VideoADLoad() LuaCodeBridge.VideoADLoad(2) LuaCodeBridge.VideoADShow() LuaCodeBridge.VideoADShow(1)");
  // The loop leaves the source at 20, and the bind call below relies on that to count as a TouTiao
  // build.
  for (int source : {15, 20}) {
    DevConfig::__download_sources = source;
    EXPECT_TRUE(Flag("LuaCodeBridge.IsTouTiaoPlatform()")) << source;
  }
  // A TouTiao build asks the SDK to bind the account type 12; another build does not.
  FakeBraskSDK::ClearCalls();
  Run("LuaCodeBridge.SDKTryBindedAccountTouTiao()");
  // The count is asserted first because the two lines after it read the first record.
  ASSERT_EQ(FakeBraskSDK::CallsTo("BraskSDK_nativeCallFunction").size(), 1u);
  EXPECT_EQ(FakeBraskSDK::CallsTo("BraskSDK_nativeCallFunction")[0].args[0], LuaCodeBridge::kBindAccountTypeFunction);
  EXPECT_THAT(FakeBraskSDK::CallsTo("BraskSDK_nativeCallFunction")[0].args[1], HasSubstr("12"));
  DevConfig::__download_sources = 0;
  // The record of the first bind call has to go, or the list could not be empty after the second.
  FakeBraskSDK::ClearCalls();
  Run("LuaCodeBridge.SDKTryBindedAccountTouTiao()");
  EXPECT_THAT(FakeBraskSDK::CallsTo("BraskSDK_nativeCallFunction"), IsEmpty());
}

}  // namespace
}  // namespace uitest
