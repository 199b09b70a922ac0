// Push and insight bridges, the alias binding, the analytics host with a recording agent, the
// attribution adapter and the crash reporter's ids.
#include <gmock/gmock.h>

#include "foundation/config/dev_config.h"
#include "platform/sdk/customs_event_reporter.h"
#include "platform/sdk/debuger.h"
#include "platform/sdk/gt_push_binding.h"
#include "platform/sdk/tt_applog.h"
#include "platform/sdk/umeng_sdk_host.h"
#include "runtime/android/android_java.h"
#include "runtime/android/java_fakes.h"
#include "tests/platform/sdk/sdk_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using fakesdk::FakeDeviceServices;
using GTPush::GTPushBinding;
using ::testing::ElementsAre;

// Adds nothing to the shared fixture; the separate type gives these tests a suite name of their
// own.
class PushTest : public sdktest::SdkTest {};

// Only the last bound id is remembered. A, A, B, A therefore binds A, B and A again, and only the
// direct repeat is skipped. An empty id is ignored without clearing the memory, so A, empty, A
// binds once.
TEST_F(PushTest, BindUUIDBindsEachNewIdOnce) {
  const struct {
    std::vector<std::string> ids;
    std::vector<std::string> bound;
  } cases[] = {
      {{""}, {}},
      {{"A", "A"}, {"A"}},
      {{"A", "A", "B", "A"}, {"A", "B", "A"}},
      {{"A", "", "A"}, {"A"}},
  };
  for (const auto& c : cases) {
    // Without fresh statics the remembered id would leak between rows: the third ends on A, so the
    // fourth, which starts with A, would bind nothing. The fake device is installed again
    // afterwards, with no recorded bindings.
    rt::Statics::ResetAll();
    FakeDeviceServices::Install();
    for (const auto& id : c.ids) QMVSDKMgr::BindUUID(id);
    std::vector<std::string> bound;
    for (const auto& call : rt::JavaFakes::CallsTo("bindAlias")) bound.push_back(call.args.at(0).as<std::string>());
    EXPECT_EQ(bound, c.bound);
  }
}

// The id is remembered even if the service turns it down, so the second attempt with the same id
// makes no Java call and the alias stays unbound.
TEST_F(PushTest, ARefusedAliasIsNotRetried) {
  FakeDeviceServices::script().aliasAccepted = false;
  QMVSDKMgr::BindUUID("A");
  QMVSDKMgr::BindUUID("A");
  EXPECT_EQ(rt::JavaFakes::CallsTo("bindAlias").size(), 1u);
  EXPECT_TRUE(FakeDeviceServices::aliases().empty());
}

TEST_F(PushTest, TheBridgeAnswersAndTheAdapterTurnsThemIntoResults) {
  // The Java side answers a tag request with a code: 0 becomes true and another value, here 20001,
  // becomes false.
  FakeDeviceServices::script().setTagAnswer = 0;
  EXPECT_TRUE(GTPushBinding::setTag("t"));
  FakeDeviceServices::script().setTagAnswer = 20001;
  EXPECT_FALSE(GTPushBinding::setTag("t"));
  EXPECT_EQ(GTPushBinding::getClientId(), "fake-push-client");
  EXPECT_EQ(GTPushBinding::getVersion(), "fake-push-1.0");
  EXPECT_TRUE(GTPushBinding::isPushTurnOn());
  EXPECT_TRUE(GTPushBinding::bindAlias("u1"));
  EXPECT_TRUE(GTPushBinding::unBindAlias("u1"));
  // The alias was already removed by the line before, so the second removal is refused.
  EXPECT_FALSE(GTPushBinding::unBindAlias("u1"));
  // Cleared after the first calls have fetched the bridge. The list below then holds just the
  // three calls that follow, and the missing getInstance shows that the stored handle is reused.
  rt::JavaFakes::ClearCalls();
  GTPushBinding::resume();
  GTPushBinding::setPushMode(true);
  GTPushBinding::initPush("PushReceiver");
  std::vector<std::string> calls;
  for (const auto& c : rt::JavaFakes::calls()) calls.push_back(c.method);
  // There is no resume call on the Java side: resume goes out as turnOnPush.
  EXPECT_THAT(calls, ElementsAre("turnOnPush", "setPushMode", "initPush"));
  EXPECT_EQ(rt::JavaFakes::CallsTo("initPush")[0].args.at(1).as<std::string>(), "PushReceiver");
  // The bridge instance was fetched once.
  EXPECT_EQ(rt::JavaFakes::CallsTo("getInstance").size(), 0u);
}

TEST_F(PushTest, FailingCallsAreLoggedAndNeutralExceptTheSwitchesWhichPassThemOn) {
  // Fetches the bridge before its methods are made to fail, so the errors below come from the
  // calls and not from a failed construction.
  ASSERT_TRUE(GTPushBinding::plugin());
  rt::FakeJavaClass& bridge = *rt::JavaFakes::Find(FakeDeviceServices::kPushBridge);
  for (const char* m : {"setTag", "bindAlias", "isPushTurnOn", "getClientId", "turnOnPush", "turnOffPush"})
    bridge.InstanceThrows(m, "java.lang.IllegalStateException: not started");
  testsupport::LogCapture log;
  EXPECT_FALSE(GTPushBinding::setTag("t"));
  EXPECT_FALSE(GTPushBinding::bindAlias("a"));
  EXPECT_FALSE(GTPushBinding::isPushTurnOn());
  EXPECT_EQ(GTPushBinding::getClientId(), "");
  // The switches log the failure and then throw it on, unlike the calls above, which log it and
  // return false or an empty string.
  EXPECT_THROW(GTPushBinding::turnOnPush(), rt::AndroidJavaException);
  EXPECT_THROW(GTPushBinding::turnOffPush(), rt::AndroidJavaException);
  EXPECT_THROW(GTPushBinding::resume(), rt::AndroidJavaException);
  const auto errors = log.Texts(rt::LogType::Error);
  // Four neutral calls and three switches give seven lines. Resume fails through the scripted
  // turnOnPush but adds a single line under its own name, so it does not go through the logging of
  // the turnOnPush wrapper.
  ASSERT_EQ(errors.size(), 7u);
  EXPECT_EQ(errors[0], "[GTPushBinding] setTag() error : java.lang.IllegalStateException: not started");
  EXPECT_EQ(errors[6], "[GTPushBinding] resume() error : java.lang.IllegalStateException: not started");
}

TEST_F(PushTest, WithoutABridgeEveryCallIsNeutralWithoutAnErrorLine) {
  // Drops whatever handles the set-up left behind, so the bridges are looked up again and found
  // missing. The script is filled in before Install receives it.
  rt::Statics::ResetAll();
  fakesdk::DeviceScript script;
  script.pushMissing = script.insightMissing = true;
  FakeDeviceServices::Install(script);
  testsupport::LogCapture log;
  EXPECT_EQ(GTPushBinding::getClientId(), "");
  EXPECT_FALSE(GTPushBinding::isPushTurnOn());
  EXPECT_FALSE(GTPushBinding::bindAlias("a"));
  // Without a bridge this returns quietly; it throws only when a bridge exists and its call fails.
  GTPushBinding::turnOnPush();
  GInsightBinding::init();
  EXPECT_TRUE(log.Texts(rt::LogType::Error).empty());
  const auto warnings = log.Texts(rt::LogType::Warning);
  ASSERT_EQ(warnings.size(), 2u);  // each handle is fetched once
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix
  // and leaves the exception text open.
  EXPECT_EQ(warnings[0].rfind("GTPushBinding ctor fail: ", 0), 0u);
  EXPECT_EQ(warnings[1].rfind("GInsightBinding ", 0), 0u);
}

TEST_F(PushTest, InsightStartsWithTheActivityAndTheApplicationId) {
  GInsightBinding::init();
  const auto calls = rt::JavaFakes::CallsTo("init");
  ASSERT_EQ(calls.size(), 1u);
  // CallsTo selects by method name alone, and init is a common one, so the class is checked as
  // well.
  EXPECT_EQ(calls[0].className, FakeDeviceServices::kInsightBridge);
  EXPECT_EQ(calls[0].args.at(1).as<std::string>(), GInsightBinding::appId);
  EXPECT_EQ(GInsightBinding::appId.size(), 22u);
}

TEST_F(PushTest, ThePushReceiverLogsOnlyInDebugAndTheManagerIsOneHiddenPersistentObject) {
  auto* demo = rt::GameObject::Create("PushReceiver")->AddComponent<GetuiPushDemo>();
  {
    // The inner scope ends this capture before the next one is opened. The five messages stay
    // silent because isDebug is off by default.
    testsupport::LogCapture log;
    demo->onReceiveClientId("c");
    demo->onReceiveMessage("m");
    demo->onNotificationMessageArrived("a");
    demo->onNotificationMessageClicked("k");
    demo->onReceiveGiuid("g");
    EXPECT_TRUE(log.All().empty());
  }
  demo->isDebug = true;
  testsupport::LogCapture log;
  demo->onReceiveClientId("c");
  demo->onReceiveGiuid("g");
  EXPECT_THAT(log.Texts(rt::LogType::Log), ElementsAre("GeTuiSdkDidRegisterClient clientId : c", "onReceiveGiuid : g"));

  QMVSDKMgr* mgr = QMVSDKMgr::Instance();
  // Both accessors must hand out the same object, or the remembered id could be split between two
  // managers.
  EXPECT_EQ(QMVSDKMgr::GetInstance(), mgr);
  EXPECT_EQ(mgr->gameObject()->name(), "QMVSDKMgr");
  EXPECT_EQ(mgr->gameObject()->scene().name(), "KeepAcrossScenes");
  EXPECT_EQ(BindAliasActionType::kGtResponseBindType, "bindAlias");
  EXPECT_EQ(BindAliasActionType::kGtResponseUnBindType, "unbindAlias");
}

// ---- analytics ----

class RecordingAgent : public UmengAgent {
 public:
  void Start(const std::string& key, const std::string& channel) override {
    calls.push_back("Start " + key + " " + channel);
  }
  void SetLogEnabled(bool on) override { calls.push_back(std::string("Log ") + (on ? "on" : "off")); }
  void Event(const std::string& id) override { calls.push_back("Event " + id); }
  // A separate overload for a labelled event, so the recorded line shows which of the two the
  // reporter chose.
  void Event(const std::string& id, const std::string& label) override { calls.push_back("Event " + id + " " + label); }
  void SetUserLevel(const std::string& lv) override { calls.push_back("Level " + lv); }
  void StartLevel(const std::string& l) override { calls.push_back("StartLevel " + l); }
  void FinishLevel(const std::string& l) override { calls.push_back("FinishLevel " + l); }
  void FailLevel(const std::string& l) override { calls.push_back("FailLevel " + l); }
  void Use(const std::string& item, int32_t n, double price) override {
    // The price is printed in its shortest form: 2.5 stays 2.5 and a whole price of 1 reads as 1.
    calls.push_back(fmt::format("Use {} {} {}", item, n, price));
  }
  // A single list shared by the recording methods, so a test can check the order across different
  // kinds of report.
  std::vector<std::string> calls;
};

// Built on the plain engine fixture, so a test that needs the fake Java side has to install it
// itself.
class AnalyticsTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    agent = std::make_shared<RecordingAgent>();
    // Set before a host is created, because the host starts its agent when it comes up. The test
    // keeps a shared reference so it can read the recorded calls afterwards.
    UmengSDKHost::agent = agent;
  }
  void Host() {
    rt::GameObject::Create("Analytics")->AddComponent<UmengSDKHost>();
    // Gives the new component a frame to start before a report is made.
    Frames(1);
  }
  // Makes the same twelve reports in each test, including empty level names and an empty label, so
  // that the tests differ only in channel and host.
  void ReportAll() {
    CustomsEventReporter::ReportEvent("guide_1", "");
    CustomsEventReporter::ReportEvent("buy", "shop");
    CustomsEventReporter::ReportLv("7");
    CustomsEventReporter::StartLevel("");
    CustomsEventReporter::StartLevel("L1");
    CustomsEventReporter::FinishLevel("");
    CustomsEventReporter::FinishLevel("L1");
    CustomsEventReporter::FailLevel("");
    CustomsEventReporter::FailLevel("L2");
    CustomsEventReporter::UseItem("gem", 3, 2.5);
    UmengSDKHost::StartLevel(3);
    UmengSDKHost::EndLevel(3);
  }
  std::shared_ptr<RecordingAgent> agent;
};

TEST_F(AnalyticsTest, AStartedHostSendsEachReportAsTheServiceWantsIt) {
  DevConfig::__download_sources = 1;
  Host();
  ReportAll();
  // Start and logging come first. An empty label selects the event form without one, and empty
  // level names send nothing, nor do the host's own StartLevel and EndLevel with 3. The 测试道具 line
  // belongs to the level reports; the UseItem call produces only the last line.
  EXPECT_THAT(agent->calls, ElementsAre("Start " + UmengSDKHost::appKey + " App_Android", "Log on", "Event guide_1",
                                        "Event buy shop", "Level 7", "Use 测试道具 1 1", "StartLevel L1",
                                        "FinishLevel L1", "FailLevel L2", "Use gem 3 2.5"));
}

// Covers two separate reasons for silence. The first round has no host; the second has one, but
// channel 4 keeps it from even starting the agent.
TEST_F(AnalyticsTest, OnChannel4OrWithoutAHostNothingIsSent) {
  ReportAll();
  EXPECT_TRUE(agent->calls.empty());
  // Set before the host is created, since the channel decides whether it starts the agent at all.
  DevConfig::__download_sources = 4;
  Host();
  ReportAll();
  EXPECT_TRUE(agent->calls.empty());
}

TEST_F(AnalyticsTest, CrashReportsGoToTheErrorLog) {
  testsupport::LogCapture log;
  CustomsEventReporter::ReportBugly("stack");
  EXPECT_THAT(log.Texts(rt::LogType::Error), ElementsAre("-->Reporter CS:stack"));
}

// Platform 2 takes the test ids on both systems and platform 1 the release ids. Platforms 3, 4 and
// 6 keep the release id for iOS but use the default one for Android.
TEST_F(AnalyticsTest, CrashReporterIdsFollowTheServerPlatform) {
  const struct {
    int platform;
    std::string ios, android;
  } cases[] = {
      {1, Debuger::kReleaseIOS, Debuger::kReleaseAndroid}, {2, Debuger::kTestIOS, Debuger::kTestAndroid},
      {3, Debuger::kReleaseIOS, Debuger::kDefaultAndroid}, {4, Debuger::kReleaseIOS, Debuger::kDefaultAndroid},
      {6, Debuger::kReleaseIOS, Debuger::kDefaultAndroid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.platform);
    // Clears the ids and the hasInit flag left by the previous row. The platform is set after this
    // and before InitSDK, which picks the ids from it.
    rt::Statics::ResetAll();
    DevConfig::_server_Platform = c.platform;
    Debuger::InitSDK();
    EXPECT_EQ(Debuger::BuglyAppIDForiOS, c.ios);
    EXPECT_EQ(Debuger::BuglyAppIDForAndroid, c.android);
    EXPECT_TRUE(Debuger::hasInit);
  }
  // If the default id equalled one of the others, the last three rows could not show which was
  // chosen. Wrapping one side in a string compares the text and not the pointers.
  EXPECT_NE(std::string(Debuger::kDefaultAndroid), Debuger::kReleaseAndroid);
  EXPECT_NE(std::string(Debuger::kDefaultAndroid), Debuger::kTestAndroid);
}

// Until an init code of 0 is present the adapter drops each report without a Java call, and the
// register code stays at -1. Afterwards the first registration sets it to 0 and a repeat is
// skipped.
TEST_F(AnalyticsTest, TheAttributionAdapterReportsOnlyAfterAStartAndRegistersOnce) {
  fakesdk::FakeDeviceServices::Install();
  auto& tt = QMV::Client::SDK::TTApplog::Instance();
  tt.Init();
  tt.setRegister();
  tt.setUserUniqueID("u");
  tt.setPurchase(6);
  EXPECT_EQ(tt.m_registerCode, -1);
  EXPECT_TRUE(rt::JavaFakes::calls().empty());

  // The started state is put in place by hand, as Init did not bring it about here: both the
  // plugin object and the init code are supplied.
  tt.m_plugin.emplace(fakesdk::FakeDeviceServices::kAttribution);
  tt.m_initCode = 0;
  tt.setRegister();
  tt.setRegister();
  tt.setUserUniqueID("u");
  tt.setPurchase(6);
  EXPECT_EQ(tt.m_registerCode, 0);
  std::vector<std::string> calls;
  // Flattens each call to its method and arguments. The quotes from ToString keep text apart from
  // numbers, so the amount 6 is seen to arrive as a number in last place, after fixed filler
  // values.
  for (const auto& c : rt::JavaFakes::calls()) {
    std::string line = c.method;
    for (const auto& a : c.args) line += " " + a.ToString();
    calls.push_back(line);
  }
  EXPECT_THAT(calls, ElementsAre(R"(setRegister "weixin" true)", R"(setUserUniqueID "u")",
                                 R"(setPurchase "" "" "" 0 "" "" true 6)"));
}

}  // namespace
