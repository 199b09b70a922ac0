// A death offline on a parkour level in story play: the race's death panel follows 2 s later and
// the run clock stops, unless the run's time is already up; nobody is revived automatically.
// Outside story play the racer is revived as online.
#include <gmock/gmock.h>

#include "app/resources/effects_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "game/core/game_mgr.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/modes/sync_map_object_parkour_revive_point.h"
#include "game/modes/ui_offline_mode_battle.h"
#include "maps/serializable/serializable.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/ui/canvas.h"
#include "ui/widgets/ui_count_down.h"
#include "tests/game/level_flow_fixture.h"

namespace leveltest {
namespace {

class StoryRunDeathTest : public LevelFlowTest {
 protected:
  void SetUp() override {
    LevelFlowTest::SetUp();
    services->AddComponent<EffectsLoader>();
    mgr->mLoadMapInfo = {101, 0, 0};
    mgr->IsInLobby = false;
    race = mgr->gameObject()->AddComponent<ParkourGameMgr>();
    RaceLevel();
    RecordScriptEvents();
  }
  void TearDown() override {
    // The battle mode is set through a static call and would otherwise carry over from a story
    // test into the next one.
    BattleServer::SetBattleMode(BattleServer::BattleGameMode::Normal);
    LevelFlowTest::TearDown();
  }
  // A parkour level with one start point, loaded and newest.
  void RaceLevel() {
    rt::GameObject* go = rt::GameObject::Create("RaceLevel");
    // The object stays inactive while its level info is filled in, so that activation finds the
    // start point, the mode and the map already set.
    go->SetActive(false);
    auto* info = go->AddComponent<SceneLevelInfo>();
    rt::GameObject* p = rt::GameObject::Create("P1", go->transform());
    p->transform()->SetPosition({0, 1, 6});
    info->playerInitedPos.emplace_back(p->transform());
    info->mode = MapGameMode::Parkour;
    info->CurrentSerializeMap = std::make_shared<Serializable::Map>();
    info->CurrentSerializeMap->MapInfoMode = int(MapGameMode::Parkour);
    go->SetActive(true);
  }
  // Sets the dead state by hand and then calls the manager's death handling directly, so no damage
  // rule or protection can get in the way.
  void Kill(PlayerRootScript* p) {
    p->health->SetHp(0);
    p->info->isNotAlive = true;
    mgr->KillPlayer(p, false);
  }
  // Holds every death panel event recorded so far, so a test with several deaths compares against
  // an earlier count.
  std::vector<std::string> DeathPanels() const { return FiredStarting("ParkourGameMgr|StoryModePlayerDeath"); }

  ParkourGameMgr* race = nullptr;
};

TEST_F(StoryRunDeathTest, ADeathStopsTheClockAndShowsTheDeathPanelTwoSecondsLaterUnlessTimeIsUp) {
  struct Case {
    const char* name;
    bool story;
    // The limit itself counts as time up: 119.9 still brings the panel, 120 does not.
    float clock;      // the run clock at the death, of a 120 s run
    bool panel;       // "StoryModePlayerDeath" follows
    // With the time already up, the death leaves the clock as it was, here running.
    bool clockAfter;  // the clock still runs
    bool revived;     // the racer comes back by itself
  } cases[] = {
      {"story, time left", true, 100, true, false, false},
      {"story, just before the end", true, 119.9f, true, false, false},
      {"story, time up", true, 120, false, true, false},
      {"story, past the end", true, 125, false, true, false},
      {"normal offline play", false, 100, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleServer::SetBattleMode(c.story ? BattleServer::BattleGameMode::StoryMode
                                        : BattleServer::BattleGameMode::Normal);
    PlayerRootScript* me = Seat(1, true);
    race->OfflineTime = c.clock;
    race->EnableTimeCount = true;
    // The recorded events pile up over the cases, so each case checks only what it adds.
    const size_t panelsBefore = DeathPanels().size();
    Kill(me);
    EXPECT_EQ(race->EnableTimeCount, c.clockAfter);
    // Read before any frame has run, so even a clock that is still running must hold exactly the
    // value it was given.
    EXPECT_EQ(race->OfflineTime, c.clock) << "the handler does not touch the clock's value";
    EXPECT_EQ(rt::Time::timeScale(), 1.0f) << "stopping the clock leaves the time scale";
    // Two seconds of scaled time: not before, once after.
    Frames(119);
    EXPECT_EQ(DeathPanels().size(), panelsBefore);
    Frames(3);
    EXPECT_EQ(DeathPanels().size(), panelsBefore + (c.panel ? 1 : 0));
    // Where no revival is due this wait simply runs out, and the next check judges both outcomes.
    RunUntil([&] { return !me->info->isNotAlive; }, 4);
    EXPECT_EQ(!me->info->isNotAlive, c.revived);
    EXPECT_EQ(DeathPanels().size(), panelsBefore + (c.panel ? 1 : 0)) << "one panel per death";
    // The racer is removed and the player list checked again before the next case puts a new one
    // on seat 1.
    rt::Object::DestroyImmediate(me->gameObject());
    mgr->CheckAllPlayer();
  }
}

TEST_F(StoryRunDeathTest, TheDeathPanelWaitsOnScaledTimeAndNeedsTheSameLiveRaceManager) {
  BattleServer::SetBattleMode(BattleServer::BattleGameMode::StoryMode);
  PlayerRootScript* me = Seat(1, true);
  race->OfflineTime = 30;
  race->EnableTimeCount = true;
  rt::Time::SetTimeScale(0.5f);
  Kill(me);
  Frames(200);
  EXPECT_TRUE(DeathPanels().empty()) << "3.3 s of real time are 1.67 s of game time";
  // 250 frames at half speed make 2.08 s of game time, just past the 2 s wait.
  Frames(50);
  EXPECT_EQ(DeathPanels().size(), 1u);
  rt::Time::SetTimeScale(1);

  // A race manager that goes before the 2 s are over shows no panel, nor does its successor.
  me->info->isNotAlive = false;
  Kill(me);
  // One second, half the wait, so the panel is still pending when its manager is destroyed.
  Frames(60);
  rt::Object::DestroyImmediate(race);
  race = mgr->gameObject()->AddComponent<ParkourGameMgr>();
  // Three seconds since the death in all, well past the moment the panel was due; the count stays
  // at the one from the first death.
  Frames(120);
  EXPECT_EQ(DeathPanels().size(), 1u);
  EXPECT_FALSE(race->EnableTimeCount);

  // Without a race manager nothing takes over and nothing revives.
  rt::Object::DestroyImmediate(race);
  me->info->isNotAlive = false;
  Kill(me);
  // Three seconds, longer than the panel's wait, so a late panel would be seen.
  Frames(180);
  EXPECT_TRUE(me->info->isNotAlive);
  EXPECT_EQ(DeathPanels().size(), 1u);
}

// Runs without the level fixture, so it resets the statics itself, at the start for a known state
// and at the end because it changes OfflineModeEndTime.
TEST(ParkourGameMgrClock, SettingTheClockMovesTheTimeScaleOnlyWithAWay) {
  rt::Statics::ResetAll();
  EXPECT_EQ(ParkourGameMgr::OfflineModeEndTime, 120);
  rt::GameObject* go = rt::GameObject::Create("Race");
  auto* race = go->AddComponent<ParkourGameMgr>();
  struct Case {
    bool cancount;
    // At 0 the time scale is left alone, be it 1 or 0.5. Any other value tried, 1 or -1, sets the
    // scale to 1 when the clock starts and to 0 when it stops.
    int way;
    float scaleBefore, scaleAfter;
  } cases[] = {{false, 0, 1, 1}, {true, 0, 0.5f, 0.5f}, {false, 1, 1, 0}, {true, 1, 0, 1}, {false, -1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cancount << " way " << c.way);
    rt::Time::SetTimeScale(c.scaleBefore);
    // Starts from the opposite value, so the call has to change the flag for the check to pass.
    race->EnableTimeCount = !c.cancount;
    race->SetOfflineEnableTimeCount(c.cancount, c.way);
    EXPECT_EQ(race->EnableTimeCount, c.cancount);
    EXPECT_EQ(rt::Time::timeScale(), c.scaleAfter);
  }
  race->OfflineTime = 60;
  ParkourGameMgr::OfflineModeEndTime = 60.5f;
  EXPECT_FALSE(race->HasEndOfflineMode());
  // Reaching the end time is enough: at 60 of 60.5 the run goes on, at exactly 60.5 it has ended.
  race->OfflineTime = 60.5f;
  EXPECT_TRUE(race->HasEndOfflineMode());
  rt::Statics::ResetAll();
  EXPECT_EQ(ParkourGameMgr::OfflineModeEndTime, 120) << "program start value again";
}

TEST_F(StoryRunDeathTest, TheRunClockStartsASecondAfterGoAndFeedsTheOfflineHud) {
  BattleServer::SetBattleMode(BattleServer::BattleGameMode::StoryMode);
  Seat(1, true);
  auto* hudObject = rt::GameObject::Create("UIOfflineModeBattle");
  auto* hud = hudObject->AddComponent<UIOfflineModeBattle>();
  hud->CurrTime = rt::GameObject::Create("CurrTime", hudObject->transform())->AddComponent<rt::Text>();
  rt::GameObject::Create("CountDownGo")->AddComponent<UICountDownGo>()->Play();
  // 59 frames are 0.98 s and the two after them make 1.02 s, so the start falls between the
  // checks.
  Frames(59);
  EXPECT_FALSE(race->EnableTimeCount) << "not before 1 s";
  Frames(2);
  EXPECT_TRUE(race->EnableTimeCount);
  const float startedAt = race->OfflineTime;
  // The clock starts from zero; the margin allows for the few frames it may have run already.
  EXPECT_LT(startedAt, 0.05f);
  // Empties the script's event list so that the count below covers just the next 30 frames, which
  // give three events.
  lua->state()->Eval("fired = {}");
  Frames(30);
  EXPECT_NEAR(race->OfflineTime - startedAt, 0.5f, 1e-3f);
  EXPECT_EQ(FiredStarting("ui|TimeToDriveUI").size(), 3u) << "every tenth frame";
  std::string left;
  // The HUD counts down while OfflineTime counts up, so the expected text is built from the
  // difference, about 119.5 s here.
  UIOfflineModeBattle::ConvertFloatToTime(ParkourGameMgr::OfflineModeEndTime - race->OfflineTime, left);
  EXPECT_EQ(hud->CurrTime->text(), left) << "the HUD shows the time left";
}

TEST_F(StoryRunDeathTest, TimeUpKillsTheRacerWithOnlyTheUnfinishedEvent) {
  BattleServer::SetBattleMode(BattleServer::BattleGameMode::StoryMode);
  PlayerRootScript* me = Seat(1, true);
  Frames(40);
  // Half a second before the limit of 120, so the time runs out about 30 frames into the next 60.
  race->OfflineTime = 119.5f;
  race->EnableTimeCount = true;
  Frames(60);
  EXPECT_TRUE(me->info->isNotAlive) << "20000 damage passes the protection";
  // A death panel would come 2 s after the death; waiting 3 s more shows that this death brings
  // none.
  Frames(180);
  EXPECT_THAT(FiredStarting("ParkourGameMgr|"), testing::ElementsAre("ParkourGameMgr|StoryModeUnfinished"));
}

TEST_F(StoryRunDeathTest, ARewindToTheCheckpointAndARevivalResumeTheClockThere) {
  BattleServer::SetBattleMode(BattleServer::BattleGameMode::StoryMode);
  PlayerRootScript* me = Seat(1, true);
  Frames(40);
  // The checkpoint at 40 s, taken as a revive point's command.
  race->OfflineTime = 40;
  auto* point = rt::GameObject::Create("RevivePoint")->AddComponent<SyncMapObjectParkourRevivePoint>();
  // The command stores the current run time in lastOfflineTime, which the rewind below goes back
  // to.
  point->OnSyncMapCustomCmd(1);
  EXPECT_EQ(race->lastOfflineTime, 40);
  race->OfflineTime = 70;
  race->EnableTimeCount = true;
  Kill(me);
  EXPECT_FALSE(race->EnableTimeCount);
  // The rewind puts the clock back from 70 to 40, and after the revival it runs again, so one
  // second later it reads 41; without the rewind it would read 71.
  race->BackToLastOfflineTime();
  race->RevivePlayerForce();
  EXPECT_FALSE(me->info->isNotAlive);
  EXPECT_TRUE(race->EnableTimeCount);
  Frames(60);
  EXPECT_NEAR(race->OfflineTime, 41, 1e-3f) << "the clock resumes from the checkpoint";
}

TEST_F(StoryRunDeathTest, OnlyTheLocalRacerFinishesTheRunAndNotInItsFirstTenSeconds) {
  BattleServer::SetBattleMode(BattleServer::BattleGameMode::StoryMode);
  PlayerRootScript* me = Seat(1, true);
  Frames(40);
  rt::Collider* mine = me->GetComponentInChildren<rt::Collider>();
  auto* crate = rt::GameObject::Create("Crate")->AddComponent<rt::BoxCollider>();
  ASSERT_NE(mine, nullptr);
  // The run clock is far past ten seconds, yet the first case must fail: the limit is measured
  // from time_start, not from OfflineTime.
  race->OfflineTime = 52.1f;
  race->EnableTimeCount = true;
  // The finishing case has to stay last, because HasShowFinished remains set and the events add up
  // over the cases.
  struct Case {
    const char* name;
    float since;  // seconds since the level start
    rt::Collider* who;
    bool finishes;
  } cases[] = {{"8 s after the start", 8, mine, false}, {"a crate", 11, crate, false}, {"the racer", 11, mine, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Moving the start back in real time gives the wanted age at once, without running frames.
    race->time_start = rt::Time::realtimeSinceStartup() - c.since;
    race->ReachFinalPoint(c.who);
    EXPECT_EQ(race->HasShowFinished, c.finishes);
    EXPECT_EQ(race->EnableTimeCount, !c.finishes);
    EXPECT_EQ(FiredStarting("ParkourGameMgr|StoryModeFinished").size(), c.finishes ? 1u : 0u);
  }
  // Once finished, the racer can no longer be hurt.
  EXPECT_FALSE(me->info->CanTakeDamage);
  race->ReachFinalPoint(mine);
  EXPECT_EQ(FiredStarting("ParkourGameMgr|StoryModeFinished").size(), 1u) << "once";
}

TEST(OfflineHud, TheClockNeverShowsBelowZeroAndGaugesTakeOnlyTheirIndexes) {
  rt::Statics::ResetAll();
  auto* go = rt::GameObject::Create("UIOfflineModeBattle");
  auto* hud = go->AddComponent<UIOfflineModeBattle>();
  hud->CurrTime = rt::GameObject::Create("CurrTime", go->transform())->AddComponent<rt::Text>();
  // The text is minutes, seconds and hundredths: 75.5 s reads 01:15:50. A negative time is shown
  // as zero.
  struct Time {
    float seconds;
    const char* text;
  } times[] = {{-3, "00:00:00"}, {0, "00:00:00"}, {75.5f, "01:15:50"}, {600, "10:00:00"}};
  for (const Time& t : times) {
    hud->SetCurrTime(t.seconds);
    EXPECT_EQ(hud->CurrTime->text(), t.text) << t.seconds;
  }
  for (int i = 0; i < 2; ++i) {
    auto* img = rt::GameObject::Create("star", go->transform())->AddComponent<rt::Image>();
    // A start value that no fill below uses, so an untouched gauge can be told from a changed one.
    img->SetFillAmount(0.25f);
    hud->imgups.emplace_back(img);
  }
  // Indexes count from 1: with two gauges, 0 and 3 change nothing, 2 fills the second and 1 the
  // first. An amount of 1.7 reads back as 1. The gauges are not reset between rows, so the last
  // row still expects the second one full.
  struct Fill {
    int index;
    float precent;
    float first, second;
  } fills[] = {{0, 0.5f, 0.25f, 0.25f}, {3, 0.5f, 0.25f, 0.25f}, {2, 1.7f, 0.25f, 1}, {1, 0.4f, 0.4f, 1}};
  for (const Fill& f : fills) {
    SCOPED_TRACE(f.index);
    hud->SetImgupsFillamount(f.index, f.precent);
    EXPECT_FLOAT_EQ(hud->imgups[0]->fillAmount(), f.first);
    EXPECT_FLOAT_EQ(hud->imgups[1]->fillAmount(), f.second);
  }
  rt::Statics::ResetAll();
}

}  // namespace
}  // namespace leveltest
