/*
 * Runs snakes through a live battle: a spawn point, the room or a bullet asks for one, the snake
 * takes hold of a character, bites it and in the end lets it go. The fixture starts a battle
 * before each test, and Character() enters players in the manager's lists. The networked test runs
 * the host first and records its messages frame by frame, then restarts as a client and replays
 * them, so both runs can be compared by snake id and seat. Characters have to be made again after
 * the restart and before the replay, because the target messages name them by seat.
 */
#include <gmock/gmock.h>

#include "app/resources/old_res_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "combat/weapons/snake_bullet_spawner.h"
#include "game/core/game_mgr.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/map_scene_root.h"
#include "maps/level/scene_level_info.h"
#include "maps/objects/snake_robot_controller.h"
#include "maps/objects/snake_spawn_point.h"
#include "net/battle/syncable_player.h"
#include "net/battle/syncable_snake.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"
#include "tests/maps/level_object_fixture.h"

namespace {

// Battle messages of one type in a recording: (frame, bytes).
std::vector<std::pair<size_t, leveltest::Bytes>> OfType(const leveltest::Recording& r, MsgType type) {
  // The size check keeps the read of the type byte, b[1], in bounds. Messages keep their sending
  // order, also within one frame, and the target test relies on that.
  std::vector<std::pair<size_t, leveltest::Bytes>> out;
  for (size_t f = 0; f < r.size(); ++f)
    for (const auto& b : r[f])
      if (b.size() > 1 && b[1] == uint8_t(type)) out.emplace_back(f, b);
  return out;
}

// Copied with memcpy because the offset need not be aligned: a target message has its first number
// at byte 2. The caller must see to it that four bytes exist from `at` on.
int32_t Int32At(const leveltest::Bytes& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

class SnakeTest : public leveltest::LevelObjectTest {
 protected:
  void SetUp() override {
    LevelObjectTest::SetUp();
    Battle();
  }
  void OnBattle() override { mgr = GameMgr::ins(); }
  // A living character of `seat` whose hip (a kinematic body) stands at `at`.
  PlayerRootScript* Character(int seat, rt::Vector3 at) {
    auto* go = rt::GameObject::Create("character" + std::to_string(seat));
    auto* hub = go->AddComponent<PlayerRootScript>();
    auto* hip = rt::GameObject::Create("hip");
    hip->transform()->SetParent(go->transform());
    hip->transform()->SetPosition(at);
    auto* body = hip->AddComponent<rt::Rigidbody>();
    // Kinematic, so gravity does not move the hip and the distances a test sets up stay as they
    // are.
    body->SetIsKinematic(true);
    hub->hip = hip->AddComponent<TagPlayerHip>();
    hub->hipRig = body;
    hub->info = go->AddComponent<PlayerInfo>();
    hub->info->controller = hub;
    hub->health = go->AddComponent<PlayerHealth>();
    auto* sync = go->AddComponent<SyncablePlayer>();
    // The seat doubles as the sync id, which is the number a target message carries.
    sync->id = seat;
    sync->controller = hub;
    hub->syncPlayer = sync;
    mgr->characterAllList.emplace_back(hub);
    mgr->characterWhoIsNotDeath.emplace_back(hub);
    return hub;
  }
  GameMgr* mgr = nullptr;
};

TEST_F(SnakeTest, ASpawnPointSpawnsOnceAfterItsDelayAndOnlyOncePlayHasStarted) {
  SceneLevelInfo* level = MapLevelTemplates::CreateLevel();
  ASSERT_NE(level, nullptr);
  auto* pointGo = rt::GameObject::Create("snake point");
  pointGo->transform()->SetParent(level->transform());
  pointGo->transform()->SetPosition({0, 3, -4});
  auto* point = pointGo->AddComponent<SnakeSpawnPoint>();
  // Collects the level's spawn points, so the point has to be parented to the level before this
  // call.
  level->GetComponent<MapSceneRoot>()->AutoLoadSyncable(mgr);
  ASSERT_EQ(level->ThisMapSpawnSnakePoints.size(), 1u);
  MultiPlayerMgr* r = MultiPlayerMgr::ins();
  auto spawned = [&] { return rt::FindObjectsOfType<SnakeRobotController>().size(); };

  Frames(60 * 4);  // ready after 3 s, but play has not started
  EXPECT_TRUE(point->CanSpawn);
  EXPECT_EQ(spawned(), 0u);
  // The delay has already run out, so the snake appears on the very next frame.
  mgr->GameHasStartForMap(true);
  Frames(1);
  EXPECT_EQ(spawned(), 1u);
  EXPECT_TRUE(point->isSpawn);
  EXPECT_FALSE(point->CanSpawn);
  Frames(60 * 5);
  EXPECT_EQ(spawned(), 1u);
  ASSERT_EQ(r->mSyncSnakes.size(), 1u);
  SyncableSnake* snake = r->mSyncSnakes.begin()->second.get();
  ASSERT_NE(snake, nullptr);
  // The room numbers its own snakes above the range kept for spawners, so the two cannot clash.
  EXPECT_GT(snake->id, MultiPlayerMgr::kSpawnerIdRange);
  EXPECT_EQ(snake->owner_uuid, 0);
  EXPECT_EQ(snake->transform()->position(), rt::Vector3(0, 3, -4));
  EXPECT_LT(rt::Vector3::Angle(snake->transform()->forward(), rt::Vector3::forward), 0.01f);

  // A new level load starts the registry afresh.
  r->ClearWhenLoadScene();
  EXPECT_TRUE(r->mSyncSnakes.empty());
}

TEST_F(SnakeTest, TwoCharactersInRangeGiveTwoTargetsInOneFrameAndTheLaterWinsOnEveryClient) {
  Online(true);
  // The snake starts at (0, 2, 0), so seats 1 and 2 are both about 3.2 away (the root of 1 + 9)
  // and seat 3 about 30.
  Character(1, {0, 1, 3});
  Character(2, {0, 1, -3});
  Character(3, {0, 1, 30});  // out of range
  ASSERT_NE(room->RequestSpawnSnake(SnakeSpawnType::Normal, {0, 2, 0}, {0, 0, 1}, 0, 0), nullptr);
  SnakeRobotController* snake = rt::FindObjectOfType<SnakeRobotController>();
  ASSERT_NE(snake, nullptr);
  ASSERT_EQ(session->sent.size(), 1u);
  // Sent before the recording begins, so it is kept apart here and put in front of the replay
  // later.
  const leveltest::Bytes spawn = session->sent[0];
  EXPECT_EQ(spawn[1], uint8_t(MsgType::GAME_SNAKE_SPAWN));
  const leveltest::Recording sent = RecordFrames(60);
  const auto targets = OfType(sent, MsgType::GAME_SNAKE_NEW_TARGET);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0].first, targets[1].first);  // one frame, once the snake is past its inert 0.5 s
  EXPECT_NEAR(double(targets[0].first), 30, 2);
  const int snakeId = snake->syncSnake->id;
  // After two leading bytes the message holds the snake id at byte 2 and the seat at byte 6.
  EXPECT_EQ(Int32At(targets[0].second, 2), snakeId);
  EXPECT_EQ(Int32At(targets[0].second, 6), 1);
  EXPECT_EQ(Int32At(targets[1].second, 6), 2);
  ASSERT_TRUE(snake->eatedPlayer);
  EXPECT_EQ(snake->eatedPlayer->syncPlayer->id, 2);
  EXPECT_EQ(snake->ateRigidbody.get(), snake->eatedPlayer->hipRig.get());

  // The other client: the spawn message makes the same snake under the same id, and the two
  // target messages leave it on seat 2 as well. It never picks a target itself.
  leveltest::Recording withSpawn = sent;
  // Adds one frame holding only the spawn, so the snake exists before the first target message
  // names it.
  withSpawn.insert(withSpawn.begin(), {spawn});
  Restart();
  Online(false);
  Character(1, {0, 1, 3});
  Character(2, {0, 1, -3});
  Character(3, {0, 1, 30});
  ReplayFrames(withSpawn);
  SyncableSnake* copy = room->GetSyncSnake(snakeId);
  ASSERT_NE(copy, nullptr);
  SnakeRobotController* guest = copy->GetComponent<SnakeRobotController>();
  ASSERT_TRUE(guest->eatedPlayer);
  EXPECT_EQ(guest->eatedPlayer->syncPlayer->id, 2);
  // The client's id counter has moved up to at least the received id, although the client did not
  // number this snake itself.
  EXPECT_GT(room->_AutoGenSpawnIdBaseOnThisMap, snakeId - 1);
  EXPECT_TRUE(session->sent.empty());
}

TEST_F(SnakeTest, AHeldCharacterIsBittenFiveEveryFourTenthsOfASecondOnlyWithinReach) {
  PlayerRootScript* near = Character(1, {0, 2, 0});
  // This test does not call Online(), so the room is taken from the singleton by hand.
  room = MultiPlayerMgr::ins();
  room->RequestSpawnSnake(SnakeSpawnType::Normal, {0, 2, 0}, {0, 0, 1}, 0, 0);
  SnakeRobotController* snake = rt::FindObjectOfType<SnakeRobotController>();
  ASSERT_NE(snake, nullptr);
  rt::Rigidbody* centre = snake->rigidbodyOfCenterInThisGameObject.get();
  ASSERT_NE(centre, nullptr);
  // The centre is pinned on the hip, so the hold stays within reach.
  centre->SetIsKinematic(true);
  // 31 frames are just over 0.5 s, one frame past the inert time.
  Frames(31);  // inert for 0.5 s, then the offline search takes the character
  ASSERT_EQ(snake->eatedPlayer.get(), near);
  // 2 s of holding: a bite of 5 each time the clock, counted on frames of 1/60 s, passes 0.4 s.
  std::vector<int> biteFrames;
  std::vector<float> bites;
  float hp = near->health->hp();
  for (int f = 0; f < 120; ++f) {
    Frames(1);
    if (near->health->hp() != hp) {
      biteFrames.push_back(f);
      bites.push_back(hp - near->health->hp());
      hp = near->health->hp();
    }
  }
  // 120 frames at 24 a bite leave room for about five. Four is the floor because the first bite's
  // place in the window is not fixed.
  ASSERT_GE(biteFrames.size(), 4u);
  for (float b : bites) EXPECT_EQ(b, 5);
  for (size_t i = 1; i < biteFrames.size(); ++i) {
    const int gap = biteFrames[i] - biteFrames[i - 1];
    // 0.4 s is 24 frames of 1/60 s; a rounding remainder in the float clock can cost one frame
    // more.
    EXPECT_TRUE(gap == 24 || gap == 25) << "bite " << i << " after " << gap << " frames";
  }
  EXPECT_EQ(snake->ownner.get(), nullptr);

  // Out of reach the bite clock runs down instead of biting.
  hp = near->health->hp();
  // The z component is the bite clock. Ten frames take about 0.17 s off it, leaving about 0.13,
  // which is inside the bounds checked below.
  snake->autoGenableV3.z = 0.3f;
  near->hip->transform()->SetPosition({0, 2, snake->affectWildFactor + 0.5f});
  Frames(10);
  EXPECT_EQ(near->health->hp(), hp);
  EXPECT_LT(snake->autoGenableV3.z, 0.3f);
  EXPECT_GT(snake->autoGenableV3.z, 0.1f);
}

TEST_F(SnakeTest, ATargetNotBittenForTenSecondsIsLetGo) {
  // As a client the snake never searches by itself, so SyncNewTarget() alone sets the target and
  // nothing takes the character again after the release.
  Online(false);
  PlayerRootScript* c = Character(1, {0, 1, 5});
  room->SyncSpawnSnake(40, 2, {0, 1, 0}, {0, 0, 1}, 0, 0);
  SyncableSnake* sync = room->GetSyncSnake(40);
  ASSERT_NE(sync, nullptr);
  SnakeRobotController* snake = sync->GetComponent<SnakeRobotController>();
  snake->rigidbodyOfCenterInThisGameObject->SetIsKinematic(true);
  snake->affectWildFactor = 0.1f;  // never close enough to bite
  Frames(1);
  sync->SyncNewTarget(1);
  ASSERT_EQ(snake->eatedPlayer.get(), c);
  // 595 frames are about 9.9 s, still within the limit; the ten frames after that carry the hold
  // past 10 s.
  Frames(60 * 10 - 5);
  EXPECT_EQ(snake->eatedPlayer.get(), c);
  Frames(10);
  EXPECT_FALSE(snake->eatedPlayer);
  EXPECT_FALSE(snake->ateRigidbody);
  // A message naming nobody alive leaves the target alone; an unknown snake id is dropped.
  sync->SyncNewTarget(1);
  sync->SyncNewTarget(9);
  EXPECT_EQ(snake->eatedPlayer.get(), c);
  auto msg = MsgStream::Create(MsgType::GAME_SNAKE_NEW_TARGET, CustomMsgType::none);
  // The same layout as a real target message, but for snake 41, while the room only has 40.
  msg->WriteInt32(41).WriteInt32(1);
  session->Receive(*msg);
  Frames(1);
  EXPECT_EQ(snake->eatedPlayer.get(), c);
}

TEST_F(SnakeTest, TheSnakeWeaponsBulletAsksForOneSnakeOwnedByTheShooterAndGoes) {
  PlayerRootScript* shooter = Character(1, {0, 1, 8});
  shooter->info->SetLuuid(77);
  shooter->info->id_in_room = 1;
  auto* bullet = rt::GameObject::Create("bullet");
  bullet->transform()->SetPosition({0, 2, 1});
  auto* spawner = bullet->AddComponent<SnakeBulletSpawner>();
  spawner->type = SnakeSpawnType::Small;
  spawner->ownner = shooter;
  // A Ref turns false once its object is destroyed, which a raw pointer could not show.
  const rt::Ref<SnakeBulletSpawner> alive = spawner;
  Frames(1);
  EXPECT_FALSE(alive);
  MultiPlayerMgr* r = MultiPlayerMgr::ins();
  ASSERT_EQ(r->mSyncSnakes.size(), 1u);
  SyncableSnake* snake = r->mSyncSnakes.begin()->second.get();
  EXPECT_EQ(snake->owner_uuid, 77);
  EXPECT_EQ(snake->ownner_id_in_room, 1);
  // rfind() from position 0 matches only at the start, so the name may carry a suffix.
  EXPECT_EQ(snake->gameObject()->name().rfind("SmallSnake", 0), 0u);
  EXPECT_EQ(snake->transform()->position(), rt::Vector3(0, 2, 1));
  // A type the room does not know makes nothing.
  EXPECT_EQ(r->SyncSpawnSnake(90, 3, {}, {}, 0, 0), nullptr);
}

}  // namespace
