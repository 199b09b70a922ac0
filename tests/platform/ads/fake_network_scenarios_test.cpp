// Whole shows against the scripted fake networks: the manager asks, the fake answers by posting
// callbacks, the adapter fires the triggers and the reward requests.
#include <functional>

#include <gmock/gmock.h>

#include "platform/ads/csj_ad_adapters.h"
#include "platform/ads/dy_ad_adapters.h"
#include "runtime/android/java_fakes.h"
#include "tests/platform/ads/ads_fixture.h"
#include "tests/support/log_capture.h"

using adstest::AdsTest;
using fakeads::FakeAdNetworks;
using fakeads::Script;
using fakeads::Watch;

namespace {

// The rows in kRows fill this struct by position, so a new member belongs at the end with a
// default value, as logPart and noActivity have; inserting one earlier would shift the values of
// the existing rows.
struct FakeRow {
  const char* name;
  const char* adapter;
  EADStyle style;
  // Changes the fake's script in place. Runs calls it without checking for an empty function, so a
  // row with nothing to change passes kFill.
  std::function<void(Script&)> script;
  // Compared as one exact string with single spaces between events, so a missing, extra or
  // reordered event fails the row. An empty string means that no event other than load-ok was
  // raised, a load failure included.
  const char* triggers;  // the manager's events but load-ok, in order
  // The length of the listener's queue about 1.6 s after the configure call, not a running total:
  // the queue empties again as requests leave.
  int rewards;           // reward requests made
  int adShowFinish;
  const char* logPart = nullptr;  // a log line holding this text
  bool noActivity = false;
};

const auto kFill = [](Script&) {};

// The two counts are set separately from the triggers. LostClose completes without closing and
// expects AdShowFinish once but no reward request, while the ADUnion and LG rows expect a request
// and no AdShowFinish, and GDTReward raises Complete and expects neither. A change to one adapter
// family should therefore not be copied into the counts of another.
const FakeRow kRows[] = {
    {"Fill", "CSJRewardADMgr", EADStyle::RewardVideo, kFill,
     "Show:401:ADVIDEO_SHOW Complete:401:ADVideoComplete Close:401:ADVIDEO_CLOSE", 1, 1},
    {"NoFill", "CSJRewardADMgr", EADStyle::RewardVideo, [](Script& s) { s.fill = false; }, "", 0, 0},
    {"FillAfterTheLastCheck", "CSJRewardADMgr", EADStyle::RewardVideo, [](Script& s) { s.fillDelay = 5.5f; }, "", 0, 0},
    {"ThrowingLoad", "CSJRewardADMgr", EADStyle::RewardVideo, [](Script& s) { s.throwOnLoad = true; }, "", 0, 0,
     "CSJRewardADMgrADLoad Error: java.lang.IllegalStateException: load failed"},
    {"ShowFalse", "CSJRewardADMgr", EADStyle::RewardVideo, [](Script& s) { s.showAnswersFalse = true; }, "", 0, 0},
    {"ThrowingShow", "CSJRewardADMgr", EADStyle::RewardVideo, [](Script& s) { s.throwOnShow = true; }, "", 0, 0,
     "CSJRewardADMgr ADShow Error:java.lang.IllegalStateException: show failed"},
    {"ThrowingReadyQuery", "CSJRewardADMgr", EADStyle::RewardVideo, [](Script& s) { s.throwOnReady = true; }, "", 0, 0,
     "[CSJ Reward HasCachedAll] error: java.lang.IllegalStateException: query failed"},
    {"CloseWithoutComplete", "CSJRewardADMgr", EADStyle::RewardVideo, [](Script& s) { s.watch = Watch::ClosedEarly; },
     "Show:401:ADVIDEO_SHOW Close:401:ADVIDEO_CLOSE", 0, 0},
    {"CompleteTwice", "CSJRewardADMgr", EADStyle::RewardVideo, [](Script& s) { s.repeatedComplete = true; },
     "Show:401:ADVIDEO_SHOW Complete:401:ADVideoComplete Close:401:ADVIDEO_CLOSE", 1, 1},
    {"SkipThenComplete", "CSJFullscreenADMgr", EADStyle::FullScreenVideo,
     [](Script& s) { s.watch = Watch::SkipThenComplete; },
     "Show:402:ADVIDEO_SHOW Complete:402:ADVideoComplete Close:402:ADVIDEO_CLOSE", 1, 1},
    {"FullScreenSkipCounts", "CSJFullscreenADMgr", EADStyle::FullScreenVideo, [](Script& s) { s.watch = Watch::Skip; },
     "Show:402:ADVIDEO_SHOW Complete:402:ADVideoComplete Close:402:ADVIDEO_CLOSE", 1, 1},
    {"LostClose", "CSJRewardADMgr", EADStyle::RewardVideo, [](Script& s) { s.lostClose = true; },
     "Show:401:ADVIDEO_SHOW Complete:401:ADVideoComplete", 0, 1},
    {"NoActivity", "CSJRewardADMgr", EADStyle::RewardVideo, kFill, "", 0, 0,
     "CSJRewardADMgr: no current activity; the ad network stays unbound", true},
    // The other families, watched to the end.
    {"MetaAdVideo", "MetaAdVideoADMgr", EADStyle::RewardVideo, kFill,
     "Show:1201:ADVIDEO_SHOW Complete:1201:ADVideoComplete Close:1201:ADVIDEO_CLOSE", 1, 1},
    {"MetaAdFullHasNoCompletion", "MetaAdFullscreenMgr", EADStyle::FullScreenVideo,
     [](Script& s) { s.watch = Watch::Skip; },
     "Show:1202:ADVIDEO_SHOW Skiped:1202:ADVIDEO_SKIP Close:1202:ADVIDEO_CLOSE", 0, 0},
    {"MPGCM", "MPGCMRewardADMgr", EADStyle::RewardVideo, kFill,
     "Show:1201:ADVIDEO_SHOW Complete:1201:ADVideoComplete Close:1201:ADVIDEO_CLOSE", 1, 1},
    {"ADUnionVideo", "ADUnionVideoADMgr", EADStyle::RewardVideo, kFill,
     "Show:502:ADVIDEO_SHOW Complete:502:ADVideoComplete Close:502:ADVIDEO_CLOSE", 1, 0},
    {"ADUnionInterstitial", "ADUnionInterstitialADMgr", EADStyle::FullScreenVideo, kFill,
     "Show:501:ADVIDEO_SHOW Complete:501:ADVideoComplete Close:501:ADVIDEO_CLOSE", 1, 0},
    {"LGRewardSkipCounts", "LGRewardADMgr", EADStyle::RewardVideo, [](Script& s) { s.watch = Watch::Skip; },
     "Show:201:ADVIDEO_SHOW Complete:201:ADVideoComplete Close:201:ADVIDEO_CLOSE", 1, 0},
    {"LGFullscreen", "LGFullscreenADMgr", EADStyle::FullScreenVideo, kFill,
     "Show:202:ADVIDEO_SHOW Complete:202:ADVideoComplete Close:202:ADVIDEO_CLOSE", 1, 0},
    {"GDTReward", "GDTRewardADMgr", EADStyle::RewardVideo, kFill, "Show:701: Complete:701: Close:701:ADVIDEO_CLOSE", 0,
     0},
    {"GDTInterIsFullScreen", "GDTInterADMgr", EADStyle::FullScreenVideo, kFill,
     "Show:702: Complete:702: Close:702:ADVIDEO_CLOSE", 0, 0},
    {"HuaweiReward", "HuaweiRewardADMgr", EADStyle::RewardVideo, kFill,
     "Show:1001: Complete:1001: Close:1001:ADVIDEO_CLOSE", 0, 0},
    {"OPPOInter", "OPPOInterADMgr", EADStyle::FullScreenVideo, kFill, "Show:902: Complete:902: Close:902:ADVIDEO_CLOSE",
     0, 0},
    {"VivoReward", "VivoRewardADMgr", EADStyle::RewardVideo, kFill, "Show:801: Complete:801: Close:801:ADVIDEO_CLOSE",
     0, 0},
    {"XiaomiBannerStaysUp", "XiaomiBannerADMgr", EADStyle::Banner, kFill, "Show:1103:", 0, 0},
    {"MetaAdInterstitialOnlyForInterstitials", "MetaAdInterstitialADMgr", EADStyle::Interstitial,
     [](Script& s) { s.watch = Watch::ClosedEarly; }, "Show:1204:ADVIDEO_SHOW Close:1204:ADVIDEO_CLOSE", 0, 0},
};

// googletest finds this overload through the type's namespace and prints the row's name in failure
// messages in place of the raw bytes of the struct.
void PrintTo(const FakeRow& row, std::ostream* os) { *os << row.name; }

class FakeNetworkScenario : public AdsTest, public testing::WithParamInterface<FakeRow> {};

TEST_P(FakeNetworkScenario, Runs) {
  const FakeRow& row = GetParam();
  // Set before Configure, so that whatever the fake does from InitSDK on already follows the row.
  // The fakes themselves were installed by the fixture's SetUp, which has run by now.
  row.script(FakeAdNetworks::ScriptFor(row.adapter));
  if (row.noActivity) rt::JavaFakes::ClearCurrentActivity();
  // Starts before Configure because a row may expect a line logged while the adapter is being set
  // up, such as the one about the missing activity.
  testsupport::LogCapture log;
  // The row's adapter is the sole entry, so no other network can answer the show request below.
  Configure({{row.adapter, {}}});
  Seconds(0.1);  // start answers (MPGCM)
  // The style picks which of the manager's show calls is made. RewardVideo has no case of its own
  // and takes the default branch.
  switch (row.style) {
    case EADStyle::Banner:
      mgr->ADShowBanner();
      break;
    case EADStyle::FullScreenVideo:
      mgr->ADShowFullScreen();
      break;
    case EADStyle::Interstitial:
      mgr->ADShowInterstitial();
      break;
    default:
      mgr->ADShowReward();
      break;
  }
  // The show comes at the first check, its callbacks a frame later; requests leave 0.7 s after.
  Seconds(1.5);
  // Has to be read before the long wait below, since by then the queue may have drained and a
  // correct row would read 0.
  EXPECT_EQ(Rewards(), row.rewards);
  // Ten seconds are 600 frames. That takes the run past the 5.5 s fill of FillAfterTheLastCheck,
  // so its empty trigger list shows that a late fill starts no show.
  Seconds(10);
  std::string triggers;
  for (const std::string& e : events)
    if (e.rfind("LoadOk:", 0) != 0) triggers += (triggers.empty() ? "" : " ") + e;
  EXPECT_EQ(triggers, row.triggers);
  EXPECT_EQ(AdShowFinish(), row.adShowFinish);
  if (row.logPart) {
    EXPECT_TRUE(log.Contains(row.logPart)) << row.logPart;
  }
}

// The row name becomes the end of the test's name, as in Rows/FakeNetworkScenario.Runs/NoFill, so
// names must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, FakeNetworkScenario, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<FakeRow>& i) { return std::string(i.param.name); });

// A completion whose close never came, then a second show closed unwatched: one reward request
// for the completed ad, one "AdShowFinish", and none for the unwatched one.
TEST_F(AdsTest, LostCloseThenUnwatchedShowGrantsOnce) {
  // Kept as a reference, so the changes made between the two shows reach the fake's own script.
  Script& script = FakeAdNetworks::ScriptFor("CSJRewardADMgr");
  script.lostClose = true;
  Configure({{"CSJRewardADMgr", {}}});
  mgr->ADShowReward();
  Seconds(1.2);
  ASSERT_EQ(AdShowFinish(), 1);
  EXPECT_EQ(Rewards(), 0);
  // Without a close the completion flag stays up, and it is still up when the second show starts.
  EXPECT_TRUE(CSJRewardADMgr::Instance()->m_IsCompleted);
  script.lostClose = false;
  script.watch = Watch::ClosedEarly;
  mgr->ADShowReward();
  Seconds(1.2);
  // Proves that the second show really ran; otherwise the unchanged AdShowFinish count below would
  // say nothing.
  EXPECT_EQ(FakeAdNetworks::CountsFor("CSJRewardADMgr").shows, 2);
  EXPECT_EQ(AdShowFinish(), 1);
  // The request of the first ad was made at the second show and is still queued.
  EXPECT_EQ(Rewards(), 1);
  // The flag is down again after the second show, so the first completion can't be paid for a
  // second time.
  EXPECT_FALSE(CSJRewardADMgr::Instance()->m_IsCompleted);
  Seconds(3);
  EXPECT_EQ(Rewards(), 0);
  EXPECT_EQ(AdShowFinish(), 1);
}

TEST_F(AdsTest, DYRewardCompletionCalledByNameRaisesAdShowFinishOnce) {
  Configure({{"DYReward", {}}});
  mgr->ADShowReward();
  Seconds(6);
  EXPECT_TRUE(EventsOf("Show").empty());  // it never shows
  // The completion and the close are addressed by object and method name as plain text, so
  // renaming either in the adapter breaks this path without a compile error. Both are posted
  // before the single frame below, which delivers them.
  rt::Engine::PostObjectMessage("DYReward", "OnADComplete", "");
  rt::Engine::PostObjectMessage("DYReward", "OnADClose", "");
  Frames(1);
  EXPECT_EQ(AdShowFinish(), 1);
  EXPECT_EQ(Rewards(), 1);
}

}  // namespace
