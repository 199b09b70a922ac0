// The start of play on a level: the "loaded" report and the start (local offline, the server's
// online), queued messages for another level, crowns, placement and revival, the host changes.
#include <gmock/gmock.h>

#include <limits>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "editor_panels/gallery/gallery_menus.h"
#include "editor_panels/gallery/map_service.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/core/game_sharing_data.h"
#include "game/core/global_error.h"
#include "tests/game/level_flow_fixture.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/ui/canvas.h"
#include "ui/widgets/ui_count_down.h"

namespace leveltest {
namespace {

using ::testing::ElementsAre;

// A countdown widget whose animator has the count-in states.
template <class W>
W* CountDownWidget(rt::AnimatorController* controller) {
  // Both components are added while the object is inactive, so the animator already has its
  // controller when activation brings the widget to life. Activating earlier would wake a widget
  // without states to play.
  auto* go = rt::GameObject::Create("CountDown");
  go->SetActive(false);
  go->AddComponent<rt::Animator>()->SetRuntimeAnimatorController(controller);
  W* w = go->AddComponent<W>();
  go->SetActive(true);
  return w;
}

// Fixture in which level 101 is the loaded one and play is outside the lobby. Countdown and start
// messages that name 101 can therefore act at once, while a message for 102 or 103 has to wait in
// the queue. Tests about the lobby switch IsInLobby back on themselves.
class MatchStartTest : public LevelFlowTest {
 protected:
  void SetUp() override {
    LevelFlowTest::SetUp();
    // The first field is mapIndex and the last one customsId. The crown test uses the middle field
    // to name the carrier's seat.
    mgr->mLoadMapInfo = {101, 0, 0};
    mgr->IsInLobby = false;
  }
  // A level of `points` start points (seat i + 1 at z = 6 - 4 i), loaded and newest.
  SceneLevelInfo* Level(int points) {
    rt::GameObject* go = rt::GameObject::Create("TestLevel");
    go->SetActive(false);
    auto* level = go->AddComponent<SceneLevelInfo>();
    for (int i = 0; i < points; ++i) {
      rt::GameObject* p = rt::GameObject::Create("P" + std::to_string(i + 1), go->transform());
      p->transform()->SetPosition({0, 1, 6.0f - 4.0f * float(i)});
      level->playerInitedPos.emplace_back(p->transform());
    }
    // Activation comes after the list is filled, so the level already has its start points when it
    // wakes.
    go->SetActive(true);
    return level;
  }
  // The first rigidbody that differs decides the answer. A character without rigidbodies passes
  // for either value, so the check says something only about characters that have them.
  static bool AllKinematic(PlayerRootScript* p, bool kinematic) {
    for (auto* rb : p->gameObject()->GetComponentsInChildren<rt::Rigidbody>(true))
      if (rb->isKinematic() != kinematic) return false;
    return true;
  }
};

// Walks the offline path through the two Send calls. Each refusal is tried before the accepted
// start, because once GameHasStartForMap is true a wrongly accepted call could no longer be
// noticed.
TEST_F(MatchStartTest, OfflineTheReportRunsTheCountdownAndTheStartPlaysAtOnce) {
  mgr->ShowTime = 1;
  // Time is slowed first so that the later check for 1 proves the report restores normal speed.
  rt::Time::SetTimeScale(0.3f);
  mgr->SendPlayCountDown({101, 0, 0}, true);
  EXPECT_FALSE(mgr->isShowTeam) << "ignoreSelf leaves the countdown to the caller";
  mgr->SendPlayCountDown({101, 0, 0}, false);
  EXPECT_TRUE(mgr->isShowTeam);
  EXPECT_EQ(rt::Time::timeScale(), 1);
  // A second is 60 frames here, so 61 frames end just after the 1 s of ShowTime.
  Frames(61);
  EXPECT_FALSE(mgr->isShowTeam) << "the team intro lasts ShowTime seconds";
  // The intro is raised again and no frames run after this, so when isShowTeam is false at the
  // end, the start must have cleared it and not the timer.
  mgr->SendPlayCountDown({101, 0, 0}, false);
  mgr->SendStartGame({101, 0, 0}, false, true);
  EXPECT_FALSE(mgr->GameHasStartForMap()) << "ignoreSelf";
  mgr->has_run_game_round_over = true;
  mgr->SendStartGame({101, 0, 0}, false, false);
  EXPECT_FALSE(mgr->GameHasStartForMap()) << "the round is over";
  mgr->has_run_game_round_over = false;
  // Both flags are raised beforehand, since checking for false would prove nothing if they had
  // been false all along.
  mgr->KillLocking = true;
  mgr->IsWaitingGameStart = true;
  mgr->SendStartGame({101, 0, 0}, false, false);
  EXPECT_TRUE(mgr->GameHasStartForMap());
  EXPECT_FALSE(mgr->KillLocking);
  EXPECT_FALSE(mgr->IsWaitingGameStart);
  EXPECT_FALSE(mgr->isShowTeam) << "the start ends the team intro";
}

// Both widgets exist at the same time and the map's mode picks which one plays. Only the race
// countdown also resets the racer's progress: num_final_point goes from 2 to 0 and the revive
// point from 9 to -1, which means no checkpoint. The ordinary countdown leaves the 2 alone.
TEST_F(MatchStartTest, TheCountdownPlaysTheFightCountInOnOrdinaryMapsAndTheGoOneOnRaces) {
  auto* controller = rt::Object::New<rt::AnimatorController>();
  rt::AnimatorLayerDef layer;
  // A widget that was not chosen is still in "empty", which lets the checks tell it from one that
  // played its count-in.
  for (const char* name : {"empty", "321fight_op", "321go_op"}) {
    rt::AnimatorStateDef state;
    state.name = name;
    layer.states.push_back(state);
  }
  controller->layers.push_back(layer);
  UICountDown* fight = CountDownWidget<UICountDown>(controller);
  UICountDownGo* go = CountDownWidget<UICountDownGo>(controller);
  PlayerRootScript* racer = Seat(1);
  racer->info->num_final_point = 2;
  racer->info->parkour_revive_point_id = 9;
  mgr->SyncPlayDountDown({101, 0, 0});
  EXPECT_TRUE(fight->ani->GetCurrentAnimatorStateInfo(0).IsName("321fight_op"));
  EXPECT_TRUE(go->ani->GetCurrentAnimatorStateInfo(0).IsName("empty"));
  EXPECT_EQ(racer->info->num_final_point, 2);
  GameSelector::map_game_mode = MapGameMode::Parkour;
  mgr->SyncPlayDountDown({101, 0, 0});
  EXPECT_TRUE(go->ani->GetCurrentAnimatorStateInfo(0).IsName("321go_op"));
  EXPECT_EQ(racer->info->num_final_point, 0);
  EXPECT_EQ(racer->info->parkour_revive_point_id, -1);
}

TEST_F(MatchStartTest, NetworkedTheReportGoesToTheServerAndOnlyItsStartPlays) {
  // This client is the host, and even so its own Send calls neither show the intro nor start play.
  // The Sync calls further down stand for the server's messages and do both.
  auto session = Network(true);
  mgr->ShowTime = 1;
  mgr->SendPlayCountDown({101, 0, 0}, false);
  EXPECT_THAT(Custom(*session, CustomMsgType::game_state_load_done),
              ElementsAre(RecordingBattleSession::Bytes{1, 7, 23}));
  EXPECT_FALSE(mgr->isShowTeam);
  mgr->SendStartGame({101, 0, 0}, true, false);
  EXPECT_FALSE(mgr->GameHasStartForMap());
  // The server's countdown, then its start.
  mgr->SyncPlayDountDown({101, 0, 0});
  EXPECT_TRUE(mgr->isShowTeam);
  mgr->SyncStartGame({101, 0, 0}, false);
  EXPECT_TRUE(mgr->GameHasStartForMap());
}

TEST_F(MatchStartTest, ACountdownOrStartForAnotherLevelIsQueuedNeverApplied) {
  mgr->SyncPlayDountDown({102, 0, 5});
  ASSERT_EQ(mgr->needLoadMapIndexQueue.size(), 1u);
  EXPECT_EQ(mgr->needLoadMapIndexQueue.back().mapIndex, 102);
  EXPECT_FALSE(mgr->isShowTeam);
  // The queue holds one entry, so 103 replaces the waiting 102 instead of lining up behind it.
  mgr->SyncStartGame({103, 2, 6}, false);
  ASSERT_EQ(mgr->needLoadMapIndexQueue.size(), 1u) << "only the newest waits";
  EXPECT_EQ(mgr->needLoadMapIndexQueue.back().mapIndex, 103);
  EXPECT_EQ(mgr->needLoadMapIndexQueue.back().customsId, 6);
  EXPECT_FALSE(mgr->GameHasStartForMap());
  ASSERT_NE(mgr->mapStatistic, nullptr) << "the level's clocks were reset all the same";
  // A late joiner's confirmation: the loaded level confirms at once, another one is a full start.
  mgr->needLoadMapIndexQueue.clear();
  mgr->SyncStartGame({101, 0, 0}, true);
  EXPECT_TRUE(mgr->GameHasStartForMap());
  // The queue was emptied above, so its single entry can only come from this call. The
  // confirmation flag does not let a level that is not loaded skip the queue.
  mgr->SyncStartGame({102, 0, 0}, true);
  ASSERT_EQ(mgr->needLoadMapIndexQueue.size(), 1u);
  EXPECT_EQ(mgr->needLoadMapIndexQueue.front().mapIndex, 102);
}

// Seats 1, 2 and 3 begin with counts 2, 1 and 0, and two starts name seat 2 as the carrier. Where
// crowns count, seat 2 goes from 1 to 3 and its total from 5 to 7, while the other seats drop to 0
// and keep their total of 5. In 2v2 and in the 3v1 boss mode all numbers stay as they were.
TEST_F(MatchStartTest, TheCrownCarrierCountsLevelsInARowAndTheOthersStartAgain) {
  struct Case {
    BattleMode mode;
    BossType boss;
    bool counts;
  };
  for (const Case& c :
       {Case{BattleMode::RandomJoinOrCreate, BossType::_None, true}, Case{BattleMode::Team2V2, BossType::_None, false},
        Case{BattleMode::Team1, BossType::_3V1, false}}) {
    SetUp();
    GameMgr::mode = c.mode;
    mgr->_BossType = c.boss;
    std::vector<PlayerRootScript*> seats;
    for (int s = 1; s <= 3; ++s) {
      seats.push_back(Seat(s));
      seats.back()->info->king_ids_num = 3 - s;
      seats.back()->info->king_ids_num_total = 5;
    }
    mgr->SyncStartGame({101, 2, 0}, false);
    mgr->SyncStartGame({101, 2, 0}, false);
    for (int s = 1; s <= 3; ++s) {
      PlayerInfo* in = seats[size_t(s - 1)]->info.get();
      EXPECT_EQ(in->king_ids_num, c.counts ? (s == 2 ? 3 : 0) : 3 - s) << "mode " << int(c.mode) << " seat " << s;
      EXPECT_EQ(in->king_ids_num_total, c.counts && s == 2 ? 7 : 5);
    }
    TearDown();
  }
}

// Three starts in a row: a good start point, one with an infinite coordinate, and a seat beyond
// the end of the list. The last two latch different error codes, which tells a bad position from a
// missing one.
TEST_F(MatchStartTest, TheLocalCharacterLandsOnItsSeatsStartPointAndBadPointsLatch) {
  SceneLevelInfo* level = Level(2);
  PlayerRootScript* remote = Seat(1);
  PlayerRootScript* me = Seat(2, true);
  const rt::Vector3 remoteHip = Hip(remote);
  mgr->SyncStartGame({101, 0, 0}, false);
  EXPECT_LT((Hip(me) - StartPoint(level, 2)).magnitude(), 1e-3f);
  EXPECT_LT((Hip(remote) - remoteHip).magnitude(), 1e-3f) << "remote characters place themselves";
  EXPECT_EQ(GlobalError::_ErrorCodePhysicsNow, GlobalError::ErrorCode::None);

  // A start point that is no place: nothing moves and 10006 is latched.
  level->playerInitedPos[1]->SetPosition({0, std::numeric_limits<float>::infinity(), 0});
  const rt::Vector3 before = Hip(me);
  mgr->SyncStartGame({101, 0, 0}, false);
  EXPECT_EQ(Hip(me), before);
  EXPECT_EQ(GlobalError::_ErrorCodePhysicsNow, GlobalError::ErrorCode::ErrorCodePhysics_GameMgrForceSync2);

  // A seat the level has no start point for: 10005 and the placement stops.
  GlobalError::SetIsErrorPhysicsCharacter(false, GlobalError::ErrorCode::None);
  // The point is made finite again so that the missing seat is the only thing left to fail. Seats
  // count from 1, and seat 3 asks for a third point where the level has two.
  level->playerInitedPos[1]->SetPosition({0, 1, 2});
  me->syncPlayer->id = 3;
  mgr->SyncStartGame({101, 0, 0}, false);
  EXPECT_EQ(GlobalError::_ErrorCodePhysicsNow, GlobalError::ErrorCode::ErrorCodePhysics_GameMgrForceSync1);
}

// Every field a start should reset is first given a value it must not keep, and the list of living
// characters is emptied. Finding two entries afterwards shows that the start refills it for the
// local and the remote character alike.
TEST_F(MatchStartTest, StartingPlayRevivesEveryCharacter) {
  Level(2);
  PlayerRootScript* a = Seat(1, true);
  PlayerRootScript* b = Seat(2);
  for (PlayerRootScript* p : {a, b}) {
    p->health->SetHp(0);
    p->health->timeFromAwake = 9;
    p->info->isNotAlive = true;
    p->info->CanTakeDamage = false;
    p->info->timeForPlayerDropFromSky = 0;
    p->SetLastTakeDamager(p == a ? b : a);
    for (auto* rb : p->gameObject()->GetComponentsInChildren<rt::Rigidbody>(true)) rb->SetIsKinematic(true);
  }
  mgr->characterWhoIsNotDeath.clear();
  mgr->SyncStartGame({101, 0, 0}, false);
  ASSERT_EQ(mgr->characterWhoIsNotDeath.size(), 2u);
  for (PlayerRootScript* p : {a, b}) {
    EXPECT_EQ(p->health->hp(), 100);
    EXPECT_EQ(p->health->timeFromAwake, 0);
    EXPECT_FALSE(p->info->isNotAlive);
    EXPECT_TRUE(p->info->CanTakeDamage);
    EXPECT_EQ(p->info->timeForPlayerDropFromSky, 2);
    EXPECT_EQ(p->lastTakeDamager(), nullptr);
    EXPECT_TRUE(AllKinematic(p, false));
  }
  // In a custom room's lobby nobody can be hurt.
  GameMgr::mode = BattleMode::CreateOrJoinRoom;
  // The start above left CanTakeDamage true, so a false value now comes from this second start.
  mgr->IsInLobby = true;
  mgr->SyncStartGame({101, 0, 0}, false);
  EXPECT_FALSE(a->info->CanTakeDamage);
}

TEST_F(MatchStartTest, ALateCharacterGoesToItsStartPointOnlyWhenTheLevelHasOne) {
  SceneLevelInfo* level = Level(1);
  PlayerRootScript* me = Seat(1, true);
  mgr->ForceSyncPlayerStatus(me);
  EXPECT_LT((Hip(me) - StartPoint(level, 1)).magnitude(), 1e-3f);
  // This placement leaves the bodies kinematic, whereas a start of play sets them free.
  EXPECT_TRUE(AllKinematic(me, true));
  PlayerRootScript* late = Seat(2, true);
  const rt::Vector3 before = Hip(late);
  mgr->ForceSyncPlayerStatus(late);
  EXPECT_EQ(Hip(late), before);
  EXPECT_TRUE(AllKinematic(late, false)) << "no start point, nothing done";
}

TEST_F(MatchStartTest, LosingTheHostWhileTheLevelWaitsStartsPlayLocally) {
  auto session = Network(false);
  // No start message arrives in this test, so play can begin only through OnKickHost acting on the
  // waiting level.
  mgr->IsWaitingGameStart = true;
  mgr->OnKickHost();
  EXPECT_TRUE(mgr->GameHasStartForMap());
  EXPECT_FALSE(mgr->IsWaitingGameStart);
}

// OnHost runs three times with different state: networked with a waiting level, networked with a
// pending room start, and offline. While the network is up, play never begins locally; the pending
// room start is sent as a message and its flag cleared, so it is not left set for a later call.
TEST_F(MatchStartTest, BecomingHostWhileNetworkedStartsNothingButSendsAPendingRoomStart) {
  auto session = Network(true);
  mgr->IsWaitingGameStart = true;
  mgr->OnHost();
  EXPECT_FALSE(mgr->GameHasStartForMap());
  EXPECT_TRUE(session->sent.empty());
  mgr->WaitingJoinOrCreateStart = true;
  mgr->OnHost();
  EXPECT_FALSE(mgr->WaitingJoinOrCreateStart);
  EXPECT_THAT(Custom(*session, CustomMsgType::load_scene_level),
              ElementsAre(RecordingBattleSession::Bytes{1, 7, 10, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(mgr->GameHasStartForMap());
  // Offline the waiting level starts.
  session->disposed = true;
  mgr->OnHost();
  EXPECT_TRUE(mgr->GameHasStartForMap());
}

TEST_F(MatchStartTest, ACustomRoomsLobbyOwnerDropsTheRulesAndTellsTheScripts) {
  RecordScriptEvents();
  GameMgr::mode = BattleMode::CreateOrJoinRoom;
  mgr->IsInLobby = true;
  mgr->IsWaitingGameStart = false;
  // Settings must exist beforehand, or the null check after OnHost would pass without anything
  // being dropped.
  GameSharingData::ins()->_GamingNormalSettings = std::make_shared<GamingNormalSettings>();
  mgr->OnHost();
  EXPECT_EQ(GameSharingData::ins()->_GamingNormalSettings, nullptr);
  EXPECT_THAT(FiredStarting("battle|"), ElementsAre("battle|JoinOrCreateRoomSelfHost"));
}

TEST_F(MatchStartTest, TwoAgainstTwoReportsEachStartedMatch) {
  RecordScriptEvents();
  GameMgr::mode = BattleMode::Team2V2;
  // The two starts yield two reports, numbered 1 and 2, and both carry customsId 55.
  mgr->SyncStartGame({101, 0, 55}, false);
  mgr->mLoadMapInfo = {101, 0, 55};
  mgr->SyncStartGame({101, 0, 55}, false);
  EXPECT_THAT(FiredStarting("data|"), ElementsAre("data|_Team2V2ReportData|1|55|0", "data|_Team2V2ReportData|2|55|0"));
  EXPECT_TRUE(GameMgr::CanEnterWatchMode);
  EXPECT_TRUE(mgr->team2V2StartReportData);
  EXPECT_THAT(FiredStarting("ui|BattleMapComment_SetMapId"),
              ElementsAre("ui|BattleMapComment_SetMapId|55|2", "ui|BattleMapComment_SetMapId|55|2"));
}

TEST_F(MatchStartTest, APlayerLeavingACustomRoomsLobbyIsRemovedWithoutAKill) {
  RecordScriptEvents();
  GameMgr::mode = BattleMode::CreateOrJoinRoom;
  mgr->IsInLobby = true;
  PlayerRootScript* a = Seat(1);
  Seat(2);
  mgr->characterWhoIsNotDeath = mgr->characterAllList;
  mgr->RemoveCharacter(1);
  EXPECT_THAT(FiredStarting("ui|GameMgr_PlayerOut"), ElementsAre("ui|GameMgr_PlayerOut|1001"));
  ASSERT_EQ(mgr->characterAllList.size(), 1u);
  // The character has left the list, but the pointer still reads its state: leaving did not mark
  // it dead.
  EXPECT_FALSE(a->info->isNotAlive);
  mgr->RemoveCharacter(1);
  EXPECT_EQ(mgr->characterAllList.size(), 1u) << "a second leave of the seat does nothing";
}

TEST_F(MatchStartTest, TheCustomMapPanelFollowsTheStartedLevel) {
  std::vector<std::string> sent;
  MapService::textSender = [&](const std::string& service, const std::string& method, const std::string& json,
                               RpcCallback) { sent.push_back(service + "/" + method + "/" + json); };
  rt::GameObject* hud = rt::GameObject::Create("LobbyCustoms");
  rt::GameObject* shown = rt::GameObject::Create("Root", hud->transform());
  // The panel stays inactive until txt_like is set, so it does not wake with that field empty.
  hud->SetActive(false);
  auto* panel = hud->AddComponent<UIPanelLobbyCustoms>();
  panel->txt_like = rt::GameObject::Create("like", shown->transform())->AddComponent<rt::Text>();
  hud->SetActive(true);
  struct Case {
    LoadMapInfo level;
    bool shown;
    std::vector<std::string> asked;
  };
  // A shown level, then customsId 0, then another shown level. The middle case must hide the child
  // and ask the service nothing, and the last one proves that a hidden panel comes back.
  for (const Case& c : {Case{{101, 0, 42}, true, {"map/map_info_public/uuid:42,"}}, Case{{101, 0, 0}, false, {}},
                        Case{{101, 0, 7}, true, {"map/map_info_public/uuid:7,"}}}) {
    SCOPED_TRACE(c.level.customsId);
    sent.clear();
    panel->hasLike = true;
    // The loaded level is set to the one being started, so that the start is applied and not
    // queued as another level's.
    mgr->mLoadMapInfo = c.level;
    mgr->SyncStartGame(c.level, false);
    EXPECT_EQ(shown->activeSelf(), c.shown);
    EXPECT_EQ(sent, c.asked);
    EXPECT_FALSE(panel->hasLike) << "a new showing allows one like or hate";
    if (c.shown) {
      EXPECT_EQ(panel->current, c.level.customsId);
    }
  }
  // The sender is static and its lambda refers to the local list, so it must be dropped before the
  // list goes out of scope.
  MapService::textSender = nullptr;
}

}  // namespace
}  // namespace leveltest
