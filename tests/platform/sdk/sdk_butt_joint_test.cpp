// The scripts' SDK facade over the bridge and the stand-in library: the once-only policies, the
// login fallback, the handlers and what reaches the scripts.
#include <gmock/gmock.h>

#include "platform/sdk/brask_sdk.h"
#include "platform/sdk/gt_push_binding.h"
#include "platform/sdk/sdk_butt_joint.h"
#include "runtime/engine/application.h"
#include "tests/platform/sdk/sdk_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using fakesdk::FakeBraskSDK;
using fakesdk::SdkCall;
using ::testing::ElementsAre;

// Works on the one shared facade instance, with its game information replaced by fixed values. The
// "z2" and "Zone Two" in the expected calls come from here, not from the arguments a test passes,
// and "g7" and "Brawl" reach the event and init calls the same way.
class SDKButtJointTest : public sdktest::SdkTest {
 protected:
  void SetUp() override {
    SdkTest::SetUp();
    joint = &SDKButtJoint::Instance();
    joint->m_gameInfo = std::make_shared<QXSDK::GameInfo>("g7", "Brawl", "z2", "Zone Two");
  }
  // Cuts the 15 characters of the common prefix, so "BraskSDK_nativeInit" becomes "Init". A
  // recorded name shorter than the prefix would make substr throw.
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    for (const auto& c : FakeBraskSDK::calls()) out.push_back(c.entry.substr(std::string("BraskSDK_native").size()));
    return out;
  }
  SDKButtJoint* joint = nullptr;
};

// Runs each list of steps against the shared facade and compares the whole call log with the
// expected one, so an extra call fails as surely as a missing one. The second login of "r1"
// carries another time (5) and is still dropped: the role id decides, not the time.
TEST_F(SDKButtJointTest, ReportsAndEventsAreSentOnceAsThePoliciesSay) {
  using Step = std::function<void(SDKButtJoint&)>;
  const struct {
    const char* name;
    // Steps take the facade as a parameter, so the table can be built without touching it.
    std::vector<Step> steps;
    std::vector<SdkCall> sent;
  } cases[] = {
      {"the same role login twice, then another",
       {[](auto& j) { j.LoginOkMorvel("r1", "Ann", "3", 1700000000123); },
        [](auto& j) { j.LoginOkMorvel("r1", "Ann", "3", 5); }, [](auto& j) { j.LoginOkMorvel("r2", "Bo", "1", 6); }},
       {{"BraskSDK_nativeLoginOkMorvel",
         {"r1", "Ann", "3", "z2", "Zone Two", "login_ok_create_roletime=1700000000123"}},
        {"BraskSDK_nativeLoginOkMorvel", {"r2", "Bo", "1", "z2", "Zone Two", "login_ok_create_roletime=6"}}}},
      {"an empty role id",
       {[](auto& j) { j.LoginOkMorvel("", "Ann", "3", 1); }, [](auto& j) { j.CreateRoleMorvel("", "A", "1", 1); },
        [](auto& j) { j.RoleLevelUpMorvel("", "A", "1", 1); }},
       {}},
      {"creation of the last login's role is skipped; a new one does not count as a login",
       {[](auto& j) { j.LoginOkMorvel("r1", "Ann", "3", 1); }, [](auto& j) { j.CreateRoleMorvel("r1", "Ann", "3", 2); },
        [](auto& j) { j.CreateRoleMorvel("r3", "Cy", "1", 3); }, [](auto& j) { j.LoginOkMorvel("r3", "Cy", "1", 4); }},
       {{"BraskSDK_nativeLoginOkMorvel", {"r1", "Ann", "3", "z2", "Zone Two", "login_ok_create_roletime=1"}},
        {"BraskSDK_nativeCreateRoleMorvel", {"r3", "Cy", "1", "z2", "Zone Two", "login_ok_create_roletime=3"}},
        {"BraskSDK_nativeLoginOkMorvel", {"r3", "Cy", "1", "z2", "Zone Two", "login_ok_create_roletime=4"}}}},
      {"level-ups every time, the level after the zone",
       {[](auto& j) { j.LoginOkMorvel("r1", "Ann", "3", 1); },
        [](auto& j) { j.RoleLevelUpMorvel("r1", "Ann", "4", 9); },
        [](auto& j) { j.RoleLevelUpMorvel("r1", "Ann", "5", 10); }},
       {{"BraskSDK_nativeLoginOkMorvel", {"r1", "Ann", "3", "z2", "Zone Two", "login_ok_create_roletime=1"}},
        {"BraskSDK_nativeRoleLevelUpMorvel", {"r1", "Ann", "z2", "Zone Two", "4", "login_ok_role_uptime=9"}},
        {"BraskSDK_nativeRoleLevelUpMorvel", {"r1", "Ann", "z2", "Zone Two", "5", "login_ok_role_uptime=10"}}}},
      {"an event type once until cleared",
       {[](auto& j) { j.OnQXEvent("1001", "{}", 0, true); },
        [](auto& j) { j.OnQXEvent("1001", "{\"x\":1}", 2, false); },
        [](auto& j) { j.OnQXEvent("1002", "{}", 0, true); }, [](auto& j) { j.ClearCached(); },
        [](auto& j) { j.OnQXEvent("1001", "{}", 3, false); }},
       {{"BraskSDK_nativeOnEvent", {"g7", "1001", "{}", "0", "1"}},
        {"BraskSDK_nativeOnEvent", {"g7", "1002", "{}", "0", "1"}},
        {"BraskSDK_nativeOnEvent", {"g7", "1001", "{}", "3", "0"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The remembered role and event types live in the shared instance. Without these two resets a
    // case could lose a call because an earlier one had already sent it.
    joint->m_lastUUID.reset();
    joint->ClearCached();
    // Cleared before the steps run, so the comparison sees the calls of this case alone.
    FakeBraskSDK::ClearCalls();
    for (const Step& s : c.steps) s(*joint);
    EXPECT_EQ(FakeBraskSDK::calls(), c.sent);
  }
}

// An event type may be remembered only after its call has returned. Remembering it before the call
// would lose the event for good when the call throws.
TEST_F(SDKButtJointTest, AnEventWhoseCallFailedIsSentAgain) {
  // With the entry gone, the facade's call throws before anything is recorded.
  FakeBraskSDK::RemoveEntry("BraskSDK_nativeOnEvent");
  EXPECT_ANY_THROW(joint->OnQXEvent("1001", "{}", 0, true));
  EXPECT_TRUE(joint->m_sendEvents.empty());
  FakeBraskSDK::Install();
  joint->OnQXEvent("1001", "{}", 0, true);
  joint->OnQXEvent("1001", "{}", 0, true);
  // Of the three attempts the first threw, the second was sent and the third was dropped as a
  // repeat, which leaves one.
  EXPECT_EQ(FakeBraskSDK::CallsTo("BraskSDK_nativeOnEvent").size(), 1u);
}

TEST_F(SDKButtJointTest, WithoutGameInformationReportsAreSkippedWithALogLine) {
  // Undoes what SetUp put in place; the instance itself stays registered.
  joint->m_gameInfo.reset();
  testsupport::LogCapture log;
  joint->LoginOkMorvel("r1", "Ann", "1", 1);
  joint->OnQXEvent("1001", "{}", 0, true);
  // Login needs the game information too: without it not even Register or Init is called.
  joint->Login(false, "");
  EXPECT_TRUE(FakeBraskSDK::calls().empty());
  // Three calls were made above, and the capture must hold exactly two lines of this type.
  EXPECT_EQ(log.Texts(rt::LogType::Log).size(), 2u);
  // Skipped reports are not remembered as sent.
  EXPECT_FALSE(joint->m_lastUUID.has_value());
  EXPECT_TRUE(joint->m_sendEvents.empty());
}

// The first Login finds the SDK not initialised, so it registers and initialises and sends no
// login. The caller has to call Login again once the result 0 has arrived.
TEST_F(SDKButtJointTest, LoginInitialisesFirstThenLogsInOnceTheInitSaidZero) {
  joint->Login(false, "x=1");
  EXPECT_THAT(Entries(), ElementsAre("Register", "Init"));
  EXPECT_EQ(FakeBraskSDK::CallsTo("BraskSDK_nativeInit")[0].args, (std::vector<std::string>{"g7", "Brawl", "1"}));
  // The init result is posted by a worker and delivered on a frame, so the code can be read only
  // after this.
  Settle();
  EXPECT_EQ(joint->InitCode(), 0);
  // One init result produces two script events, the global function first and then the "sdk"
  // event.
  EXPECT_THAT(Fired(), ElementsAre("BRASKSDK_INITCOMPLETE|0", "sdk|OnInitCompleteResult|0"));

  FakeBraskSDK::ClearCalls();
  joint->Login(false, "");
  EXPECT_EQ(FakeBraskSDK::calls(), (std::vector<SdkCall>{{"BraskSDK_nativeLogin", {"0", ""}}}));
  Settle();
  // No account server: the login result is a failure, which the scripts receive as it is.
  const auto login = Fired("BRASKSDK_LOGINCOMPLETE");
  ASSERT_EQ(login.size(), 1u);
  // rfind with start position 0 can match only at the beginning, so this is a "starts with" check;
  // the JSON after the code is left open.
  EXPECT_EQ(login[0].rfind("BRASKSDK_LOGINCOMPLETE|2|", 0), 0u);
  ASSERT_TRUE(joint->m_loginRet);
  EXPECT_EQ(joint->m_loginRet->retCode, 2);
  EXPECT_EQ(joint->m_loginRet->account, "");
}

// Any code but 0 counts as not initialised: after a 5 the next Login goes through Register and
// Init again and never gets to the login entry.
TEST_F(SDKButtJointTest, ANonZeroInitKeepsTheLoginOnTheFallback) {
  FakeBraskSDK::script().initCode = 5;
  joint->Login(true, "");
  Settle();
  EXPECT_EQ(joint->InitCode(), 5);
  FakeBraskSDK::ClearCalls();
  joint->Login(true, "");
  EXPECT_THAT(Entries(), ElementsAre("Register", "Init"));
}

TEST_F(SDKButtJointTest, UserCenterFallsBackToLoginWhenNotLoggedIn) {
  // Set directly to skip the init round; otherwise the fallback Login would initialise first.
  joint->m_initCode = 0;
  joint->UserCenter();
  EXPECT_THAT(Entries(), ElementsAre("IsLogined", "Login"));
  // The fallback passes true as Login's first argument, recorded as "1".
  EXPECT_EQ(FakeBraskSDK::CallsTo("BraskSDK_nativeLogin")[0].args, (std::vector<std::string>{"1", ""}));
}

// The handler lists are static and outlive a single registration, so registering has to replace
// the earlier subscription. With two subscriptions, one init result would reach the scripts twice.
TEST_F(SDKButtJointTest, RegisteringTwiceLeavesOneSubscriptionOfEachHandler) {
  joint->RegisterSDKCallBack();
  joint->RegisterSDKCallBack();
  EXPECT_EQ(BraskSDKEngine::OnInitComplete.size(), 1u);
  EXPECT_EQ(BraskSDKEngine::OnLoginComplete.size(), 1u);
  EXPECT_EQ(BraskSDKEngine::OnLogoutComplete.size(), 1u);
  EXPECT_EQ(BraskSDKEngine::OnShareComplete.size(), 1u);
  EXPECT_EQ(BraskSDKEngine::OnQuitGameButtonComplete.size(), 1u);
  BraskSDKEngine::InitResult(0);
  EXPECT_EQ(Fired("BRASKSDK_INITCOMPLETE").size(), 1u);
  joint->UnRegisterSDKCallBack();
  EXPECT_FALSE(joint->m_hasRegister);
  EXPECT_EQ(BraskSDKEngine::OnInitComplete.size(), 0u);
  // Nobody listens any more, so the code stays at the 0 delivered before and does not become 3.
  BraskSDKEngine::InitResult(3);
  EXPECT_EQ(joint->InitCode(), 0);
}

// Raises the results directly, with no worker between, so no Settle is needed before the events
// are read.
TEST_F(SDKButtJointTest, ResultsReachTheScriptsAndTheQuitResultQuits) {
  BraskSDKEngine::LogoutResult(7);
  BraskSDKEngine::ShareResult(1, "{\"a\":1}");
  // Init reports code 0 to the scripts at once, and only through the global function; the "sdk"
  // event of a real init result is absent from the list below.
  joint->Init({"unused"});
  EXPECT_THAT(Fired(),
              ElementsAre("sdk|OnLogoutComplete|7", "SDK|BRASKSDK_SHARE|1|{\"a\":1}", "BRASKSDK_INITCOMPLETE|0"));
  // Checked before the quit result, so the request seen afterwards can only come from that result.
  EXPECT_FALSE(rt::Application::quitRequested());
  BraskSDKEngine::QuitGameResult(123);
  EXPECT_TRUE(rt::Application::quitRequested());
}

// The account switch depends on the platform id: with 15 it sends one extended login, with 3 it
// sends none.
TEST_F(SDKButtJointTest, TheChannelTheTouTiaoSwitchAndTheFixedAnswers) {
  FakeBraskSDK::script().platformId = 15;
  EXPECT_EQ(joint->ChannelId(), 15);
  FakeBraskSDK::ClearCalls();
  joint->SwitchAccountTouTiao();
  EXPECT_EQ(FakeBraskSDK::CallsTo("BraskSDK_nativeLoginExtend"),
            (std::vector<SdkCall>{{"BraskSDK_nativeLoginExtend", {"12", ""}}}));
  FakeBraskSDK::script().platformId = 3;
  FakeBraskSDK::ClearCalls();
  joint->SwitchAccountTouTiao();
  EXPECT_TRUE(FakeBraskSDK::CallsTo("BraskSDK_nativeLoginExtend").empty());
  EXPECT_FALSE(joint->IsAllowPCLogin());
  EXPECT_TRUE(joint->CallFunction("bindGupType"));
  EXPECT_FALSE(joint->CallFunction("other"));
  QMVSDKMgr::IsLogEnable = true;
  EXPECT_TRUE(SDKButtJoint::IsLogEnable());
  // Lets the library's workers finish before the test ends.
  FakeBraskSDK::WaitIdle();
}

// The payload reaches the scripts whole, but the debug lines must hide its secrets. Text that
// cannot be parsed cannot be masked field by field, so it must not be echoed at all.
TEST_F(SDKButtJointTest, DebugLinesMaskTheTokenAndTheSign) {
  // The debug lines depend on this switch; the check for the masked token below proves that they
  // were written, so the search does not pass on an empty log.
  QMVSDKMgr::IsLogEnable = true;
  testsupport::LogCapture log;
  BraskSDKEngine::LoginResult(0, R"({"account":"a1","token":"SECRET-T","sign":"SECRET-S","accid":"9"})");
  BraskSDKEngine::LoginResult(0, "SECRET-X not json");
  for (const auto& line : log.All()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
  EXPECT_THAT(log.Texts(rt::LogType::Log)[0], ::testing::HasSubstr(R"("token":"***")"));
  // The unreadable payload replaces the earlier result: account "a1" is gone, not kept.
  EXPECT_EQ(joint->m_loginRet->account, "");  // the second payload was no JSON
}

}  // namespace

namespace {

// Uses no fixture, because it needs the instance as its own construction leaves it. The first
// reset forces a new one, and the last keeps it from reaching later tests.
TEST(SDKButtJointStart, TheInstanceReadsTheGameInformationAndSubscribesItsHandlers) {
  rt::Statics::ResetAll();
  SDKButtJoint& joint = SDKButtJoint::Instance();
  ASSERT_TRUE(joint.m_gameInfo);  // the package's built-in __SDK_GAME_INFO__
  EXPECT_EQ(joint.m_gameInfo->gameId, "10321");
  EXPECT_EQ(joint.m_gameInfo->zoneName, "S1");
  EXPECT_TRUE(joint.m_hasRegister);
  EXPECT_EQ(BraskSDKEngine::OnInitComplete.size(), 1u);
  EXPECT_EQ(&SDKButtJoint::Instance(), &joint);
  rt::Statics::ResetAll();
}

}  // namespace
