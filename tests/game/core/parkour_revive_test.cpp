// The parkour revive: where a dead racer comes back (its checkpoint or the level start), when (the
// rules' revive time on real time), what it comes back with (health, the shield for 5 s, the
// effects), what refuses a revive, and how checkpoints become a racer's revive point.
#include <gmock/gmock.h>

#include <limits>

#include "app/resources/effects_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/core/game_sharing_data.h"
#include "game/core/global_error.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/modes/sync_map_object_parkour_revive_point.h"
#include "tests/game/level_flow_fixture.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"

namespace leveltest {
namespace {

class ParkourReviveTest : public LevelFlowTest {
 protected:
  void SetUp() override {
    LevelFlowTest::SetUp();
    services->AddComponent<EffectsLoader>();
    mgr->mLoadMapInfo = {101, 0, 0};
    mgr->IsInLobby = false;
    race = mgr->gameObject()->AddComponent<ParkourGameMgr>();
    level = ParkourLevel();
  }
  // A parkour level with start points at (0, 1, 6) and (0, 1, 2), loaded and newest.
  SceneLevelInfo* ParkourLevel() {
    rt::GameObject* go = rt::GameObject::Create("RaceLevel");
    go->SetActive(false);
    auto* info = go->AddComponent<SceneLevelInfo>();
    for (int i = 0; i < 2; ++i) {
      rt::GameObject* p = rt::GameObject::Create("P" + std::to_string(i + 1), go->transform());
      p->transform()->SetPosition({0, 1, 6.0f - 4.0f * float(i)});
      info->playerInitedPos.emplace_back(p->transform());
    }
    info->mode = MapGameMode::Parkour;
    info->CurrentSerializeMap = std::make_shared<Serializable::Map>();
    info->CurrentSerializeMap->MapInfoMode = int(MapGameMode::Parkour);
    go->SetActive(true);
    return info;
  }
  // A checkpoint of synced id `id` at `at`, with its marker child and a trigger box; registered
  // once its start ran.
  SyncMapObjectParkourRevivePoint* Checkpoint(int id, rt::Vector3 at, bool trigger = true) {
    rt::GameObject* go = rt::GameObject::Create("RevivePoint" + std::to_string(id));
    go->SetActive(false);
    go->transform()->SetPosition(at);
    rt::GameObject::Create("Marker", go->transform());
    if (trigger) go->AddComponent<rt::BoxCollider>()->SetIsTrigger(true);
    auto* point = go->AddComponent<SyncMapObjectParkourRevivePoint>();
    point->id = id;
    go->SetActive(true);
    Frames(1);
    return point;
  }
  static void Kill(PlayerRootScript* p) {
    p->health->SetHp(0);
    p->info->isNotAlive = true;
  }
  // Seconds of real time until `p` is alive again (at most 10); negative when it never is.
  double SecondsToRevive(PlayerRootScript* p) {
    const double t0 = Now();
    return RunUntil([p] { return !p->info->isNotAlive; }, 10) ? Now() - t0 : -1;
  }
  static bool AllKinematic(PlayerRootScript* p, bool kinematic) {
    for (auto* rb : p->gameObject()->GetComponentsInChildren<rt::Rigidbody>(true))
      if (rb->isKinematic() != kinematic) return false;
    return true;
  }
  static rt::GameObject* Find(const std::string& name) {
    for (rt::Transform* t : rt::FindObjectsOfType<rt::Transform>())
      if (t->gameObject()->name().rfind(name, 0) == 0) return t->gameObject();
    return nullptr;
  }
  static bool Near(rt::Vector3 a, rt::Vector3 b) { return (a - b).magnitude() < 1e-3f; }

  ParkourGameMgr* race = nullptr;
  SceneLevelInfo* level = nullptr;
};

TEST_F(ParkourReviveTest, ADeadRacerComesBackAtItsCheckpointOrTheFirstStartPoint) {
  Checkpoint(7, {0, 3, -2});
  SyncMapObjectParkourRevivePoint* gone = Checkpoint(8, {0, 5, -6});
  rt::Object::Destroy(gone->gameObject());
  Frames(1);
  PlayerRootScript* me = Seat(1, true);
  PlayerRootScript* other = Seat(2);
  const rt::Vector3 startTarget(0, 1, 6), pointTarget(0, 3 + 1.8f, -2);
  struct Case {
    const char* name;
    int pointId;
    int reviveType;  // 0: no parkour rules; 1 checkpoints on; 2 off
    rt::Vector3 target;
    float effectY;
  } cases[] = {
      {"no point", -1, 0, startTarget, 1 - 1.2f},     {"live point", 7, 0, pointTarget, 3},
      {"live point, rules on", 7, 1, pointTarget, 3}, {"destroyed point", 8, 0, startTarget, 1 - 1.2f},
      {"unknown id", 99, 0, startTarget, 1 - 1.2f},   {"rules switch points off", 7, 2, startTarget, 1 - 1.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameSharingData::ins()->Clear();
    if (c.reviveType) {
      auto rules = std::make_shared<GamingParkourSettings>();
      rules->EnableRevivePoint = c.reviveType == 1;
      rules->ReviveTime = 1;
      GameSharingData::ins()->SetParkour(rules);
    }
    me->info->parkour_revive_point_id = c.pointId;
    me->SetLastTakeDamager(other);
    Kill(me);
    mgr->characterWhoIsNotDeath.clear();
    mgr->KillPlayer(me, false);
    const double waited = SecondsToRevive(me);
    EXPECT_NEAR(waited, 1.0, 1.5 / 60);
    EXPECT_TRUE(Near(Hip(me), c.target)) << Hip(me).z << " " << Hip(me).y;
    EXPECT_EQ(me->health->hp(), 100);
    EXPECT_EQ(me->lastTakeDamager(), nullptr);
    EXPECT_EQ(me->info->timeForPlayerDropFromSky, 2);
    EXPECT_TRUE(AllKinematic(me, false));
    EXPECT_FALSE(me->info->CanTakeDamage) << "the shield is up";
    EXPECT_EQ(std::count(mgr->characterWhoIsNotDeath.begin(), mgr->characterWhoIsNotDeath.end(),
                         rt::Ref<PlayerRootScript>(me)),
              1);
    rt::Ref<rt::GameObject> effect(Find("Effects_revive"));
    ASSERT_TRUE(effect);
    EXPECT_TRUE(Near(effect->transform()->position(), rt::Vector3(-11, c.effectY, c.target.z)));
    // The revive effect goes after 1 s, the shield after 5 s of real time.
    Frames(62);
    EXPECT_FALSE(effect);
    EXPECT_FALSE(me->info->CanTakeDamage);
    Frames(5 * 60 + 2 - 62);
    EXPECT_TRUE(me->info->CanTakeDamage);
    EXPECT_EQ(me->info->parkour_revive_point_id, c.pointId) << "a revive keeps the racer's checkpoint";
  }
}

TEST_F(ParkourReviveTest, TheRulesReviveTimeRunsOnRealTimeAndOnlinePlayersLeavingAreNotRevived) {
  auto rules = std::make_shared<GamingParkourSettings>();
  rules->ReviveTime = 3;
  GameSharingData::ins()->SetParkour(rules);
  PlayerRootScript* me = Seat(1, true);
  rt::Time::SetTimeScale(0.3f);
  Kill(me);
  mgr->KillPlayer(me, false);
  EXPECT_NEAR(SecondsToRevive(me), 3.0, 1.5 / 60) << "slow motion does not stretch the wait";
  rt::Time::SetTimeScale(1);

  // Online: a death revives, a player who left (forced) does not.
  auto session = Network(true);
  PlayerRootScript* other = Seat(2);
  Kill(other);
  mgr->KillPlayer(other, true);
  EXPECT_LT(SecondsToRevive(other), 0);
  Kill(me);
  me->syncPlayer->SetActive(false);
  mgr->KillPlayer(me, false);
  EXPECT_NEAR(SecondsToRevive(me), 3.0, 1.5 / 60);
  EXPECT_TRUE(me->syncPlayer->act);
}

TEST_F(ParkourReviveTest, RevivesAreRefusedWithoutARunningRaceOrAStartPoint) {
  PlayerRootScript* me = Seat(1, true);
  struct Case {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"result processed", [&] { race->_has_process_game_result = true; }},
      {"no race manager", [&] { rt::Object::DestroyImmediate(race); }},
      {"no start points", [&] { level->playerInitedPos.clear(); }},
      {"first start point gone", [&] { rt::Object::DestroyImmediate(level->playerInitedPos[0]->gameObject()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mgr->ParkourRevivePlayer(me);
    ASSERT_FALSE(me->info->isNotAlive) << "the arranged level revives first";
    Kill(me);
    c.arrange();
    mgr->ParkourRevivePlayer(me);
    EXPECT_TRUE(me->info->isNotAlive);
    EXPECT_EQ(me->health->hp(), 0);
    // Back to a running race on a fresh level.
    if (!ParkourGameMgr::ins()) race = mgr->gameObject()->AddComponent<ParkourGameMgr>();
    race->_has_process_game_result = false;
    level = ParkourLevel();
  }
  // A racer killed after the result is in is not even counted.
  auto session = Network(true);
  GameSelector::map_game_mode = MapGameMode::Parkour;
  race->_has_process_game_result = true;
  mgr->characterWhoIsNotDeath = mgr->characterAllList;
  mgr->KillPlayer(me, false);
  EXPECT_EQ(mgr->characterWhoIsNotDeath.size(), 1u);
}

TEST_F(ParkourReviveTest, ANonFiniteTargetLatchesTheErrorAndLeavesTheRacerFrozenInPlace) {
  PlayerRootScript* me = Seat(1, true);
  Checkpoint(7, {0, std::numeric_limits<float>::infinity(), 0}, false);
  me->info->parkour_revive_point_id = 7;
  Kill(me);
  const rt::Vector3 before = Hip(me);
  mgr->ParkourRevivePlayer(me);
  EXPECT_EQ(GlobalError::_ErrorCodePhysicsNow, GlobalError::ErrorCode::ErrorCodePhysics_GameMgrParkour);
  EXPECT_EQ(Hip(me), before);
  EXPECT_TRUE(AllKinematic(me, true));
  EXPECT_EQ(Find("Effects_revive"), nullptr);

  // A start point that is no place: the same latch.
  GlobalError::SetIsErrorPhysicsCharacter(false, GlobalError::ErrorCode::None);
  me->info->parkour_revive_point_id = -1;
  level->playerInitedPos[0]->SetPosition({0, std::numeric_limits<float>::quiet_NaN(), 6});
  mgr->ParkourRevivePlayer(me);
  EXPECT_EQ(GlobalError::_ErrorCodePhysicsNow, GlobalError::ErrorCode::ErrorCodePhysics_GameMgrParkour);
  EXPECT_TRUE(AllKinematic(me, true));
}

TEST_F(ParkourReviveTest, TheShieldFollowsTheHipAndADeathDuringItKeepsDamageOffUntilTheNextShieldEnds) {
  PlayerRootScript* me = Seat(1, true);
  mgr->ParkourCanDamageFalse(me);
  rt::Ref<rt::GameObject> first = me->parkour_effect_defense;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->transform()->parent(), me->hip->transform());
  EXPECT_TRUE(Near(first->transform()->position(), Hip(me)));
  Frames(60);
  // A second shield replaces the first effect.
  mgr->ParkourCanDamageFalse(me);
  Frames(1);
  EXPECT_FALSE(first);
  ASSERT_NE(me->parkour_effect_defense.get(), nullptr);
  // Dead when the first shield runs out (4 s later): damage stays off.
  Kill(me);
  Frames(4 * 60);
  EXPECT_FALSE(me->info->CanTakeDamage);
  me->info->isNotAlive = false;
  Frames(62);
  EXPECT_TRUE(me->info->CanTakeDamage) << "the second shield's routine ends it";
  EXPECT_FALSE(me->parkour_effect_defense) << "the effect goes with its 5 s";

  // The start of play on a parkour level shields everyone.
  PlayerRootScript* other = Seat(2);
  mgr->SyncStartGame({101, 0, 0}, false);
  EXPECT_FALSE(me->info->CanTakeDamage);
  EXPECT_FALSE(other->info->CanTakeDamage);
  Frames(5 * 60 + 2);
  EXPECT_TRUE(me->info->CanTakeDamage);
  EXPECT_TRUE(other->info->CanTakeDamage);
}

TEST_F(ParkourReviveTest, ANewGamePutsEveryoneAtTheStartAndForgetsTheirCheckpoints) {
  Checkpoint(7, {0, 3, -2});
  PlayerRootScript* a = Seat(1, true);
  PlayerRootScript* b = Seat(2);
  a->info->parkour_revive_point_id = 7;
  b->info->parkour_revive_point_id = 7;
  Kill(b);
  mgr->ParkourAllPlayerNewGame();
  for (PlayerRootScript* p : {a, b}) {
    EXPECT_TRUE(Near(Hip(p), rt::Vector3(0, 1, 6)));
    EXPECT_EQ(p->info->parkour_revive_point_id, -1);
    EXPECT_FALSE(p->info->isNotAlive);
    EXPECT_EQ(p->health->hp(), 100);
  }
  EXPECT_EQ(mgr->characterWhoIsNotDeath.size(), 2u);
  // Nothing after the result.
  race->_has_process_game_result = true;
  Kill(a);
  mgr->ParkourAllPlayerNewGame();
  EXPECT_TRUE(mgr->characterWhoIsNotDeath.empty());
  EXPECT_TRUE(a->info->isNotAlive);
}

TEST_F(ParkourReviveTest, TouchingACheckpointMakesItTheRacersPointAndMovesTheLocalMarker) {
  SyncMapObjectParkourRevivePoint* a = Checkpoint(7, {0, 3, -2});
  SyncMapObjectParkourRevivePoint* b = Checkpoint(9, {0, 3, -6});
  EXPECT_FALSE(a->part->activeSelf()) << "markers start hidden";
  PlayerRootScript* me = Seat(1, true);
  PlayerRootScript* other = Seat(2);
  rt::Collider* myPart = me->hipRig->GetComponent<rt::Collider>();
  rt::Collider* otherPart = other->hipRig->GetComponent<rt::Collider>();
  ASSERT_NE(myPart, nullptr);

  // Offline this client decides: the contact is the command.
  a->OnTriggerEnter(myPart);
  EXPECT_EQ(me->info->parkour_revive_point_id, 7);
  EXPECT_TRUE(a->part->activeSelf());
  b->OnTriggerEnter(myPart);
  EXPECT_EQ(me->info->parkour_revive_point_id, 9);
  EXPECT_FALSE(a->part->activeSelf());
  EXPECT_TRUE(b->part->activeSelf());
  a->OnTriggerEnter(otherPart);
  EXPECT_EQ(other->info->parkour_revive_point_id, 7);
  EXPECT_TRUE(b->part->activeSelf()) << "another racer's point shows no marker here";
  EXPECT_FALSE(a->part->activeSelf());

  // Dead racers, objects without a character and rules without checkpoints change nothing.
  Kill(other);
  b->OnTriggerEnter(otherPart);
  EXPECT_EQ(other->info->parkour_revive_point_id, 7);
  rt::GameObject* ball = rt::GameObject::Create("Ball");
  b->OnTriggerEnter(ball->AddComponent<rt::SphereCollider>());
  auto rules = std::make_shared<GamingParkourSettings>();
  rules->EnableRevivePoint = false;
  GameSharingData::ins()->SetParkour(rules);
  a->OnTriggerEnter(myPart);
  EXPECT_EQ(me->info->parkour_revive_point_id, 9);
  GameSharingData::ins()->Clear();

  // Online only the host's contact counts, and it goes to the room.
  auto session = Network(false);
  a->OnTriggerEnter(myPart);
  EXPECT_EQ(me->info->parkour_revive_point_id, 9);
  EXPECT_TRUE(session->sent.empty());
  server->ishost = true;
  mgr->characterWhoIsNotDeath = {rt::Ref<PlayerRootScript>(me)};
  a->OnTriggerEnter(myPart);
  EXPECT_EQ(me->info->parkour_revive_point_id, 7);
  EXPECT_EQ(session->sent.size(), 1u);

  // A destroyed point leaves the list on the next search.
  rt::Object::Destroy(a->gameObject());
  Frames(1);
  EXPECT_EQ(mgr->GetSyncMapObjectParkourRevivePoint(7), nullptr);
  EXPECT_EQ(mgr->GetSyncMapObjectParkourRevivePoint(9), b);
  EXPECT_EQ(mgr->_parkour_revive_points.size(), 1u);
}

}  // namespace
}  // namespace leveltest

namespace leveltest {
namespace {

// The game manager's calls into the race: a level start re-arms the race while rounds remain, a
// decided race keeps its characters when players leave, and a level change on a parkour map brings
// the race manager.
TEST_F(ParkourReviveTest, TheGameManagerHandsTheLevelFlowToTheRace) {
  const struct {
    const char* name;
    int round;
    bool armed;
  } starts[] = {{"rounds remain", 3, true}, {"past the last round", 6, false}};
  for (const auto& c : starts) {
    SCOPED_TRACE(c.name);
    race->RoundNum = c.round;
    race->_has_process_game_result = true;
    ParkourLevel();
    Frames(1);
    EXPECT_EQ(race->_has_process_game_result, !c.armed) << "a level's start re-arms the race only while rounds remain";
  }
  race->RoundNum = 1;
  race->_has_process_game_result = false;
  ParkourLevel();
  Frames(1);

  Seat(1, true);
  Seat(2);
  Seat(3);
  race->_has_process_game_result = true;
  mgr->RemoveCharacter(2);
  EXPECT_EQ(mgr->characterAllList.size(), 3u) << "the decided race keeps the leaver";
  race->_has_process_game_result = false;
  mgr->RemoveCharacter(2);
  EXPECT_EQ(mgr->characterAllList.size(), 2u);

  rt::Object::DestroyImmediate(race);
  ASSERT_EQ(ParkourGameMgr::ins(), nullptr);
  GameSelector::map_game_mode = MapGameMode::Parkour;
  mgr->KillLocking = false;
  mgr->ChangeSceneLevel({101, 0, 0});
  ASSERT_NE(ParkourGameMgr::ins(), nullptr) << "a level change on a parkour map brings the race";
  EXPECT_EQ(ParkourGameMgr::ins()->gameObject(), mgr->gameObject());
}

}  // namespace
}  // namespace leveltest
