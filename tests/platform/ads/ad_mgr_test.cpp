/*
 * Runs the ad manager through whole requests on simulated time and checks which adapter gets
 * shown, skipped or refused. Each scenario row carries a function that receives the fixture,
 * configures the manager, lets frames or seconds pass and then reads the fake networks' counters
 * or the recorded events. The plain fixture tests after the table feed in configuration text and
 * type lists, then exercise the listener's reward queue and its delayed retry. The manager keeps
 * its registry and its configured flag in static members, and the first accepted configuration
 * closes the door to later ones, so the order of calls within a test matters.
 */
#include <functional>

#include <gmock/gmock.h>

#include "platform/ads/csj_ad_adapters.h"
#include "platform/ads/dy_ad_adapters.h"
#include "platform/ads/gdt_ad_adapters.h"
#include "platform/ads/meta_ad_adapters.h"
#include "tests/platform/ads/ads_fixture.h"
#include "tests/support/log_capture.h"

using adstest::AdsTest;
using fakeads::FakeAdNetworks;
using testing::ElementsAre;

namespace {

// One scenario of the manager on the injected clocks; it checks its own outcome.
struct ManagerRow {
  // Also becomes the test's name, so it must be unique and consist of letters, digits and
  // underscores.
  const char* name;
  std::function<void(AdsTest&)> run;
};

// GoogleTest finds this by argument lookup; failure messages then show the row's name instead of
// raw bytes.
void PrintTo(const ManagerRow& row, std::ostream* os) { *os << row.name; }

// AdsTest is a fixture already, so only the parameter interface is added; TestWithParam would
// bring in a second testing::Test base.
class ManagerScenario : public AdsTest, public testing::WithParamInterface<ManagerRow> {};

TEST_P(ManagerScenario, Runs) { GetParam().run(*this); }

const ManagerRow kManagerRows[] = {
    {"SecondConfigurationIgnored",
     [](AdsTest& t) {
       t.Configure({{"GDTBannerADMgr", {}}});
       // The second call changes neither the order list nor the registry.
       t.Configure({{"CSJRewardADMgr", {}}});
       EXPECT_THAT(t.mgr->mAllADType, ElementsAre(703));
       EXPECT_FALSE(ADMgr::mAdMgrDic.count(EADSDKType::CSJReward));
     }},
    {"EmptyConfigurationNotAccepted",
     [](AdsTest& t) {
       // An empty configuration leaves the flag clear, so the next one is still accepted.
       t.Configure({});
       EXPECT_FALSE(ADMgr::mHasInitSDK);
       t.Configure({{"GDTBannerADMgr", {}}});
       EXPECT_TRUE(ADMgr::mHasInitSDK);
       EXPECT_TRUE(ADMgr::IsConfigAD());
     }},
    {"UnknownClassSkipped",
     [](AdsTest& t) {
       testsupport::LogCapture log;
       // ADMgr is a real class but no adapter, so it is refused like the unknown name. The classes
       // around both keep their configured order.
       t.Configure({{"GDTBannerADMgr", {}}, {"NoSuchADMgr", {}}, {"ADMgr", {}}, {"CSJRewardADMgr", {}}});
       EXPECT_THAT(t.mgr->mAllADType, ElementsAre(703, 401));
       EXPECT_TRUE(log.Contains("\"NoSuchADMgr\""));
       EXPECT_TRUE(log.Contains("\"ADMgr\""));
       EXPECT_EQ(rt::GameObject::Find("NoSuchADMgr"), nullptr);
     }},
    {"OneTypeTwiceLaterAdapterVisitedTwice",
     [](AdsTest& t) {
       t.Configure({{"MetaAdVideoADMgr", {}}, {"MPGCMRewardADMgr", {}}});
       // Both classes report type 1201. The order list keeps both entries, while the registry has
       // one slot per type and the later adapter holds it.
       EXPECT_THAT(t.mgr->mAllADType, ElementsAre(1201, 1201));
       EXPECT_NE(dynamic_cast<MPGCMRewardADMgr*>(ADMgr::mAdMgrDic.at(EADSDKType::MetaAdVideo).adapter()), nullptr);
       // The MPGCM start answers "success" on the next frame: ready, and the walk shows it once.
       t.Seconds(0.1);
       t.mgr->ADShowReward();
       t.Seconds(1.1);
       EXPECT_EQ(FakeAdNetworks::CountsFor("MPGCMRewardADMgr").shows, 1);
       // The earlier adapter lost its slot and is never asked to load.
       EXPECT_EQ(FakeAdNetworks::CountsFor("MetaAdVideoADMgr").loads, 0);
     }},
    {"TwoReadyBannersEarlierShown",
     [](AdsTest& t) {
       t.Configure({{"GDTBannerADMgr", {}}, {"CSJBannerADMgr", {}}});
       t.mgr->ADShowBanner();
       t.Seconds(1.1);
       EXPECT_EQ(FakeAdNetworks::CountsFor("GDTBannerADMgr").shows, 1);
       EXPECT_EQ(FakeAdNetworks::CountsFor("CSJBannerADMgr").shows, 0);
       // A walk that showed at its first run is not run again.
       t.Seconds(2);
       EXPECT_EQ(FakeAdNetworks::CountsFor("GDTBannerADMgr").shows + FakeAdNetworks::CountsFor("CSJBannerADMgr").shows,
                 1);
     }},
    {"ForceCloseTakesTheBannerDown",
     [](AdsTest& t) {
       t.Configure({{"GDTBannerADMgr", {}}});
       t.mgr->ADShowBanner();
       t.Seconds(1.1);
       EXPECT_TRUE(t.EventsOf("Close").empty());
       // Closing goes by ad type, not by style; the close event is there one frame later.
       t.mgr->ADForceClose(EADSDKType::GDTBanner);
       t.Frames(1);
       EXPECT_THAT(t.EventsOf("Close"), ElementsAre("Close:703:ADVIDEO_CLOSE"));
     }},
    {"BannerShowFalseNextTried",
     [](AdsTest& t) {
       t.Configure({{"DYBanner", {}}, {"GDTBannerADMgr", {}}});
       // Calling the callback directly makes the banner ready without a network answer.
       DYBanner::Instance()->OnBannerLoaded();
       t.mgr->ADShowBanner();
       t.Seconds(1.1);
       // The DY banner fires its show trigger and answers false; the GDT banner is shown in the same walk.
       EXPECT_EQ(t.EventsOf("Show").front(), "Show:412:ADVIDEO_SHOW");
       // The answer of the show call decides whether the walk goes on, not the show event, which
       // the DY banner fires although it answers false.
       EXPECT_EQ(FakeAdNetworks::CountsFor("GDTBannerADMgr").shows, 1);
       EXPECT_FALSE(DYBanner::Instance()->HasCached());
     }},
    {"FullScreenReadyAt6_5ShownAtSeventhCheck",
     [](AdsTest& t) {
       // Set before the configuration so that the first load is already subject to the delay.
       FakeAdNetworks::ScriptFor("CSJFullscreenADMgr").fillDelay = 6.5f;
       t.Configure({{"CSJFullscreenADMgr", {}}});
       t.mgr->ADShowFullScreen();
       // Checks fall on whole seconds. At 6.9 s six have passed and the ad, ready at 6.5 s, waits
       // for the seventh at 7 s, which the next 0.2 s reach.
       t.Seconds(6.9);
       EXPECT_EQ(FakeAdNetworks::CountsFor("CSJFullscreenADMgr").shows, 0);
       t.Seconds(0.2);
       EXPECT_EQ(FakeAdNetworks::CountsFor("CSJFullscreenADMgr").shows, 1);
       t.Seconds(5);
       EXPECT_EQ(FakeAdNetworks::CountsFor("CSJFullscreenADMgr").shows, 1);
     }},
    {"RewardReadyAt6_5EndsAfterFifthCheck",
     [](AdsTest& t) {
       FakeAdNetworks::ScriptFor("CSJRewardADMgr").fillDelay = 6.5f;
       t.Configure({{"CSJRewardADMgr", {}}});
       t.mgr->ADShowReward();
       t.Seconds(5.5);
       // One query by the load at the request, then one per check.
       EXPECT_EQ(FakeAdNetworks::CountsFor("CSJRewardADMgr").readyQueries, 6);
       t.Seconds(6);
       // Still six at 11.5 s: one query at the request and five checks at 1 to 5 s. The routine
       // had ended before the ad became ready at 6.5 s, so it is not shown.
       EXPECT_EQ(FakeAdNetworks::CountsFor("CSJRewardADMgr").readyQueries, 6);
       EXPECT_EQ(FakeAdNetworks::CountsFor("CSJRewardADMgr").shows, 0);
     }},
    {"NewRequestStopsAnotherStylesRoutine",
     [](AdsTest& t) {
       FakeAdNetworks::ScriptFor("CSJFullscreenADMgr").fillDelay = 2.5f;
       t.Configure({{"CSJFullscreenADMgr", {}}, {"GDTBannerADMgr", {}}});
       // Without a fill the banner can never show, so the new request alone must account for the
       // missing full-screen show.
       FakeAdNetworks::ScriptFor("GDTBannerADMgr").fill = false;
       t.mgr->ADShowFullScreen();
       t.Seconds(0.5);
       // Comes at 0.5 s, while the full-screen request still waits for its fill at 2.5 s. The
       // later request replaces the waiting one even though the style differs.
       t.mgr->ADShowBanner();
       t.Seconds(8);
       EXPECT_EQ(FakeAdNetworks::CountsFor("CSJFullscreenADMgr").shows, 0);
     }},
    {"CompletionFrom701AgainstFrom401",
     [](AdsTest& t) {
       t.Configure({{"GDTRewardADMgr", {}}, {"CSJRewardADMgr", {}}});
       t.Seconds(1);
       // Read after a second has passed, so that loads made at the start are in the base value and
       // only the reload raises it.
       const int gdtLoads = FakeAdNetworks::CountsFor("GDTRewardADMgr").loads;
       GDTRewardADMgr::Instance()->OnADComplete();
       EXPECT_EQ(t.AdShowFinish(), 0);
       EXPECT_GT(FakeAdNetworks::CountsFor("GDTRewardADMgr").loads, gdtLoads);  // it reloads
       // Only the completion from type 401 raises the finish counter; the one from 701 above left
       // it at 0.
       CSJRewardADMgr::Instance()->TTADVideoComplete();
       EXPECT_EQ(t.AdShowFinish(), 1);
     }},
    {"StyleOfUnregisteredTypeAndQueriesBeforeConfiguration",
     [](AdsTest& t) {
       // RewardVideo is the fallback for a type that is not registered, so this answer alone does
       // not prove that an adapter exists.
       EXPECT_EQ(t.mgr->GetADStyle(EADSDKType::GADBanner), EADStyle::RewardVideo);
       EXPECT_FALSE(t.mgr->HasCached(int32_t(EADStyle::Banner)));
       EXPECT_FALSE(t.mgr->ShowADByADType(EADSDKType::GDTBanner));
       EXPECT_FALSE(ADMgr::IsConfigAD());
     }},
};

INSTANTIATE_TEST_SUITE_P(Edges, ManagerScenario, testing::ValuesIn(kManagerRows),
                         [](const testing::TestParamInfo<ManagerRow>& i) { return std::string(i.param.name); });

// ---- configuration as outside input ----

TEST_F(AdsTest, ConfigurationTakesOnlyAdapterClassesAndTheirTextSetters) {
  testsupport::LogCapture log;
  mgr->InitSDK(R"({"GDTBannerADMgr": {"SetAPPKEY": "42", "SetPOSID": 7, "Destroy": "x", "SetAPPKEY2": "y"},
                   "CSJRewardADMgr": {"SetPOSID": {"nested": 1}, "SetAPPKEY": true},
                   "DYReward": "not an object", "rt.GameObject": {}})");
  ASSERT_TRUE(ADMgr::mHasInitSDK);
  auto* gdt = GDTBannerADMgr::Instance();
  EXPECT_EQ(gdt->APPID, "42");
  EXPECT_EQ(gdt->POSID, "7");  // an integer is taken as its decimal text
  // A nested object is refused, not turned into text. The class itself still registers, as 401 in
  // the next check shows.
  EXPECT_EQ(CSJRewardADMgr::Instance()->ADUINTREWARD, "");
  EXPECT_THAT(mgr->mAllADType, ElementsAre(703, 401));
  for (const char* named : {"\"Destroy\" of \"GDTBannerADMgr\"", "\"SetAPPKEY2\"", "\"SetPOSID\" of \"CSJRewardADMgr\"",
                            "\"SetAPPKEY\" of \"CSJRewardADMgr\"", "\"DYReward\"", "\"rt.GameObject\""})
    EXPECT_TRUE(log.Contains(named)) << named;
  // "Destroy" names a real operation; the object being active shows that configuration text cannot
  // invoke it.
  EXPECT_TRUE(gdt->gameObject()->activeSelf());
}

TEST_F(AdsTest, JsonFormRefusesNoObjectAndAcceptsAnEmptyObject) {
  // Each refused text leaves the flag clear, so one manager can try them all. The empty object has
  // to come last, because accepting it ends configuration.
  for (const char* bad : {"", "[]", "{", "\"text\"", "12"}) {
    mgr->InitSDK(std::string(bad));
    EXPECT_FALSE(ADMgr::mHasInitSDK) << bad;
  }
  mgr->InitSDK(std::string("{}"));
  EXPECT_TRUE(ADMgr::mHasInitSDK);
  // Accepted, but with no adapter registered: the two flags answer different questions.
  EXPECT_FALSE(ADMgr::IsConfigAD());
}

TEST_F(AdsTest, ConfigurationBeforeTheStartIsNotAccepted) {
  // A second manager on a fresh object: it is refused as a duplicate, and a manager whose start has
  // not run takes no configuration.
  rt::GameObject* other = rt::GameObject::Create("Other");
  // Switched off before the component is added, so that the component's start does not run.
  other->SetActive(false);
  ADMgr* early = other->AddComponent<ADMgr>();
  testsupport::LogCapture log;
  early->InitSDK(ADMgr::Config{{"GDTBannerADMgr", {}}});
  EXPECT_FALSE(ADMgr::mHasInitSDK);
  EXPECT_TRUE(log.Contains("before the manager's start"));
  // The refusal left the shared flag clear, so the started manager can still take the same
  // configuration.
  mgr->InitSDK(ADMgr::Config{{"GDTBannerADMgr", {}}});
  EXPECT_TRUE(ADMgr::mHasInitSDK);
}

TEST_F(AdsTest, ParseConfigSkipsPartsThatAreNoIntegers) {
  testsupport::LogCapture log;
  EXPECT_FALSE(mgr->ParseConfig(""));
  // The blank before 703 is tolerated and -1 is kept. The letter, the empty part and the number
  // beyond the 32-bit range are dropped without failing the whole list.
  EXPECT_TRUE(mgr->ParseConfig("401, 703,x,,99999999999,-1"));
  EXPECT_THAT(mgr->mAllADType, ElementsAre(401, 703, -1));
  EXPECT_TRUE(log.Contains("\"x\""));
  EXPECT_TRUE(log.Contains("\"99999999999\""));
}

TEST_F(AdsTest, InitSDKByTypeTakesTheSingleInstanceWithoutChangingTheOrder) {
  testsupport::LogCapture log;
  mgr->InitSDKByType(EADSDKType::GDTBanner);
  mgr->InitSDKByType(EADSDKType::HuaweiBanner);
  EXPECT_EQ(ADMgr::mAdMgrDic.at(EADSDKType::GDTBanner).adapter(), GDTBannerADMgr::Instance());
  // Registering by type fills the registry only; the order list stays as it was.
  EXPECT_TRUE(mgr->mAllADType.empty());
  EXPECT_FALSE(ADMgr::mAdMgrDic.count(EADSDKType::HuaweiBanner));
  EXPECT_TRUE(log.Has("other ad sdk"));
}

// ---- the listener ----

TEST_F(AdsTest, RewardRequestsLeaveOneEvery0_7Seconds) {
  const float start = rt::Time::realtimeSinceStartup();
  for (auto t : {EADSDKType::CSJReward, EADSDKType::LGReward, EADSDKType::DYReward}) listener->RequestReward(t);
  std::vector<float> left;
  size_t size = listener->_requestQueue.size();
  // 200 frames at 60 per second are about 3.3 s, enough for the last request at about 2.1 s.
  for (int i = 0; i < 200 && size > 0; ++i) {
    Frames(1);
    // Notes one time per drop in size. Two requests leaving in the same frame would give one
    // entry, and the count of three below would fail.
    if (listener->_requestQueue.size() < size) left.push_back(rt::Time::realtimeSinceStartup() - start);
    size = listener->_requestQueue.size();
  }
  ASSERT_EQ(left.size(), 3u);
  // Each leaves on the first frame past its limit, so each is up to one frame later than the last.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(left[i], 0.7f * float(i + 1), 2.5f / 60) << i;
  EXPECT_GT(left[0], 0.7f);
}

TEST_F(AdsTest, WalkRetriesOnce1SecondAfterTheLastRegister) {
  int runs = 0;
  listener->Register([&] { ++runs; });
  Seconds(0.5);
  // Replaces the first callback and restarts the second of waiting. Adding 10 tells the two apart:
  // nothing has run at 1.4 s, and by 1.6 s the second has.
  listener->Register([&] { runs += 10; });
  Seconds(0.9);
  EXPECT_EQ(runs, 0);
  Seconds(0.2);
  EXPECT_EQ(runs, 10);
  Seconds(3);
  EXPECT_EQ(runs, 10);
  EXPECT_FALSE(ADMgrListener::m_ShowADCallback);
}

TEST_F(AdsTest, ListenerLogsEveryEventByTypeName) {
  testsupport::LogCapture log;
  mgr->TriggerADClose(EADSDKType::GDTBanner, "ADVIDEO_CLOSE");
  // A number without a type name is logged as the number itself.
  mgr->TriggerADSkiped(EADSDKType(1500), "x");
  EXPECT_TRUE(log.Has("OnADClose:GDTBanner Msg:ADVIDEO_CLOSE", rt::LogType::Log));
  EXPECT_TRUE(log.Has("OnADSkiped:1500 Msg:x"));
}

TEST_F(AdsTest, ListenerStartedWithoutManagerLogsNothing) {
  // From here on the fixture's two pointers refer to destroyed objects and must not be used.
  rt::Object::DestroyImmediate(listener);
  rt::Object::DestroyImmediate(mgr);
  auto* lone = rt::GameObject::Create("Lone")->AddComponent<ADMgrListener>();
  // Lets the lone listener start while no manager exists. Creating the manager first would let it
  // subscribe.
  Frames(1);
  auto* later = rt::GameObject::Create("Later")->AddComponent<ADMgr>();
  Frames(1);
  testsupport::LogCapture log;
  later->TriggerADShow(EADSDKType::GDTBanner, "");
  EXPECT_FALSE(log.Contains("OnADShow:"));
  EXPECT_EQ(ADMgrListener::Instance(), lone);
}

}  // namespace
