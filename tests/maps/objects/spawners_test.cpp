/*
 * Checks level objects that work to a clock: a timed spawner, a shooter and an animator timetable,
 * along with the crates a spawner makes. On the host the clock decides when to act and a map
 * command goes out; OnSyncMapCustomCmd() carries a command out, its number picking the entry for
 * the spawner and the timetable. The tests therefore either record a host's commands and replay
 * them on a client, or call OnSyncMapCustomCmd() directly and skip the clock. Spawned parts take
 * their ids from the level root's counter, so host and client agree only if both build the level
 * in the same order.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "app/resources/old_res_loader.h"
#include "game/core/game_mgr.h"
#include "maps/level/auto_destroy_map_object_spawn.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/map_scene_root.h"
#include "maps/objects/map_object_move.h"
#include "maps/objects/map_object_play_animator.h"
#include "maps/objects/map_object_shooter.h"
#include "maps/objects/map_object_spawn.h"
#include "net/battle/syncable_object.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/animator.h"
#include "tests/maps/level_object_fixture.h"

namespace {

using leveltest::MapCommand;
using leveltest::MapCommands;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Spawn commands and the frames they were sent in.
std::vector<std::pair<int64_t, size_t>> Sends(const leveltest::Recording& r, int id) {
  // Filtering by id keeps the commands of other level objects out. Each pair is the command
  // number, which for a spawner is the entry index, and the frame it went out in.
  std::vector<std::pair<int64_t, size_t>> out;
  for (size_t f = 0; f < r.size(); ++f)
    for (const auto& b : r[f])
      if (leveltest::IsMapCommand(b) && leveltest::ReadMapCommand(b).id == id)
        out.emplace_back(leveltest::ReadMapCommand(b).cmd, f);
  return out;
}

class SpawnersTest : public leveltest::LevelObjectTest {
 protected:
  void SetUp() override {
    LevelObjectTest::SetUp();
    Battle();
  }
  // Each battle gets a level root.
  void OnBattle() override {
    level = rt::GameObject::Create("level");
    maps = level->AddComponent<MapSceneRoot>();
  }
  rt::Transform* Point(float z) {
    auto* go = rt::GameObject::Create("point");
    go->transform()->SetParent(level->transform());
    go->transform()->SetPosition({0, 2, z});
    return go->transform();
  }
  // A timed spawner under the level with three crate entries 1 s, 2 s and 1 s apart.
  MapObjectSpawnByTime* Spawner(bool loop) {
    auto* go = rt::GameObject::Create("spawner");
    // Kept inactive while it is filled, so that the component starts with its entries already in
    // place.
    go->SetActive(false);
    go->transform()->SetParent(level->transform());
    auto* s = go->AddComponent<MapObjectSpawnByTime>();
    s->isLoop = loop;
    // Each interval is the wait before its own entry: 3 s before entry 0, 2 s before entry 1 and 1
    // s before entry 2, so a full cycle takes 6 s.
    const float intervals[] = {3, 2, 1};
    const float z[] = {0, -3, 3};
    for (int i = 0; i < 3; ++i) {
      SpawnData d;
      d.themeID = 4;
      d.templateID = "drifting_crate";
      d.spawnTransform = Point(z[i]);
      d.spawnIntervalTime = intervals[i];
      d.spawnForce = 0;
      s->mSpawnDatas.push_back(d);
    }
    go->SetActive(true);
    // Numbers the synced objects under the level, so the spawner must already be parented there.
    // It gets id 6, and the tests look for its commands under that number.
    maps->AutoLoadSyncable(GameMgr::ins());
    EXPECT_EQ(s->id, 6);
    // Switched on last, once the id that its commands carry is set.
    s->IsActive = true;
    return s;
  }
  // Every synced part under the level but the spawner itself, in hierarchy order: (id, z).
  std::vector<std::pair<int, int>> Parts() const {
    std::vector<std::pair<int, int>> out;
    for (auto* o : level->GetComponentsInChildren<SyncableObjectBase>())
      if (!dynamic_cast<MapObjectSpawn*>(o))
        out.emplace_back(o->id, int(std::lround(o->transform()->position().z * 10)));
    return out;
  }

  rt::GameObject* level = nullptr;
  MapSceneRoot* maps = nullptr;
};

TEST_F(SpawnersTest, TheFirstTimedSpawnIsAtSevenSecondsAndBothRunsNumberThePartsAlike) {
  Online(true);
  Spawner(true);
  // 14 s cover the sends at 7, 9, 10 and 13 s; the next one would be due at 15 s.
  const leveltest::Recording sent = RecordFrames(60 * 14);
  const auto sends = Sends(sent, 6);
  // 4 s start delay plus the first entry's 3 s, then 2 s and 1 s, then 3 s again.
  ASSERT_EQ(sends.size(), 4u);
  EXPECT_EQ(sends[0].first, 0);
  EXPECT_NEAR(double(sends[0].second), 60 * 7, 2);
  EXPECT_EQ(sends[1].first, 1);
  EXPECT_NEAR(double(sends[1].second - sends[0].second), 60 * 2, 2);
  EXPECT_EQ(sends[2].first, 2);
  EXPECT_NEAR(double(sends[2].second - sends[1].second), 60 * 1, 2);
  EXPECT_EQ(sends[3].first, 0);
  EXPECT_NEAR(double(sends[3].second - sends[2].second), 60 * 3, 2);
  const auto host = Parts();
  // Three synced parts a crate (its body, its rider, the rider's mover), numbered on from the root.
  ASSERT_EQ(host.size(), 12u);
  // Four crates of three parts each take ids 7 to 18, directly after the spawner's 6, and the
  // root's counter ends on the last of them.
  for (size_t i = 0; i < host.size(); ++i) EXPECT_EQ(host[i].first, int(7 + i)) << i;
  EXPECT_EQ(maps->id, 18);
  MultiPlayerMgr* hostRoom = MultiPlayerMgr::ins();
  // The first crate shows that bodies and movers are looked up separately: 7 is its body, 9 its
  // rider's mover.
  EXPECT_NE(hostRoom->GetSyncObject(7), nullptr);
  EXPECT_NE(hostRoom->GetSyncMapObject(9), nullptr);
  EXPECT_TRUE(hostRoom->GetSyncMapObject(9)->IsActive);
  // The room's own spawns keep clear of the spawners' ids.
  EXPECT_EQ(hostRoom->AutoGenSpawnIdBaseOnThisMap(), 6 + MultiPlayerMgr::kSpawnerIdRange + 1);

  Restart();
  Online(false);
  Spawner(true);
  // The client builds the same level and gets only the host's messages, so equal ids show that its
  // crates come from the commands and are numbered in the same order.
  ReplayFrames(sent);
  const auto guest = Parts();
  ASSERT_EQ(guest.size(), host.size());
  for (size_t i = 0; i < host.size(); ++i) EXPECT_EQ(guest[i].first, host[i].first) << i;
  EXPECT_EQ(session->sent.size(), 0u);
}

TEST_F(SpawnersTest, TheTimedSpawnerCyclesOnlyWhenLooping) {
  for (bool loop : {true, false}) {
    Online(true);
    Spawner(loop);
    // Looping sends fall at 7, 9, 10, then 13, 15, 16, then 19, 21 and 22 s. The next is due at 25
    // s, outside the 24 s recorded.
    const leveltest::Recording sent = RecordFrames(60 * 24);
    std::vector<int64_t> order;
    for (const auto& [cmd, frame] : Sends(sent, 6)) order.push_back(cmd);
    if (loop) {
      EXPECT_THAT(order, ElementsAre(0, 1, 2, 0, 1, 2, 0, 1, 2)) << "every 6 s from 7 s";
    } else {
      EXPECT_THAT(order, ElementsAre(0, 1, 2));
    }
    Restart();
  }
}

TEST_F(SpawnersTest, ASpawnedMoverTakesTheEntrysSpeedAndItsPushAndTheWatcherRemovesItAtAWall) {
  MapObjectSpawn* s = Spawner(false);
  // With this set, the entry's speed replaces the mover's force; the mover's own speed stays at 1,
  // as checked below.
  s->mSpawnDatas[0].dynamicModifyModuleType = 1;
  s->mSpawnDatas[0].speedOfMapObjectMove = 4;
  s->mSpawnDatas[1].spawnForce = 3;
  s->mSpawnDatas[1].forceVector3 = {0, 0, 1};
  s->mSpawnDatas[2].templateID = "no_such_piece";
  s->determineBoundaryValues = {0, 0, 0, 0};
  // The wall check works at this interval, so the 2 s waited at the end give it several turns.
  s->detectDestroyIntervalTime = 0.5f;

  s->OnSyncMapCustomCmd(0);
  rt::GameObject* crate = s->lastSpawned();
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->transform()->parent(), level->transform());
  EXPECT_EQ(crate->transform()->position(), rt::Vector3(0, 2, 0));
  auto* mover = crate->GetComponentInChildren<MapObjectMove>();
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->force, 4);
  EXPECT_EQ(mover->speed, 1);

  s->OnSyncMapCustomCmd(1);
  rt::GameObject* pushed = s->lastSpawned();
  ASSERT_NE(pushed, nullptr);
  s->OnSyncMapCustomCmd(2);  // a template the loader does not have: nothing
  EXPECT_EQ(s->lastSpawned(), nullptr);
  // Past the last entry, so the command is ignored and the index stays on 2 from the call before.
  s->OnSyncMapCustomCmd(3);
  EXPECT_EQ(s->currentSpawnIndex, 2);
  Frames(3);
  // A spawnForce of 3 along (0, 0, 1) shows up as 3 units/s along z.
  EXPECT_NEAR(pushed->GetComponent<rt::Rigidbody>()->velocity().z, 3, 0.1f);

  // The watcher takes the arena's walls by where they stand.
  auto* watcher = crate->GetComponent<AutoDestroyMapObjectSpawn>();
  ASSERT_NE(watcher, nullptr);
  ASSERT_TRUE(watcher->leftBoundaryTransform && watcher->rightBoundaryTransform);
  // Left and right lie along z here, with the left wall on the +z side.
  EXPECT_GT(watcher->leftBoundaryTransform->position().z, watcher->rightBoundaryTransform->position().z);
  EXPECT_LT(watcher->downBoundaryTransform->position().y, watcher->upBoundaryTransform->position().y);
  // The crate and its rider have a rigidbody and a synced object each, and the mover is the one
  // map object: the three synced parts of a crate.
  EXPECT_EQ(watcher->thisRigidbodyTransforms.size(), 2u);
  EXPECT_EQ(watcher->thisSyncableObjects.size(), 2u);
  EXPECT_EQ(watcher->thisSyncableMapObjects.size(), 1u);

  // Pushed along +z at 4 units/s², the rider reaches the left wall's inner face and takes its crate
  // with it, unregistered first.
  const float face = watcher->leftBoundaryTransform->position().z - watcher->leftBoundaryTransform->localScale().z / 2;
  rt::Ref<rt::Transform> rider = mover->transform();
  rt::Ref<rt::GameObject> alive = crate;
  MultiPlayerMgr* r = MultiPlayerMgr::ins();
  // Copied now, because the mover is gone by the time the registry is asked for this id again.
  const int riderId = mover->id;
  ASSERT_EQ(r->GetSyncMapObject(riderId), mover);
  int frames = 0;
  // Stops one unit short of the wall, where the crate must still be alive. The limit of 20 s keeps
  // a rider that never gets there from hanging the test, and the assertion below reports it.
  while (rider && rider->position().z < face - 1 && frames < 60 * 20) {
    Frames(1);
    ++frames;
  }
  ASSERT_LT(frames, 60 * 20);
  EXPECT_TRUE(alive);
  Frames(60 * 2);
  EXPECT_FALSE(alive);
  EXPECT_EQ(r->GetSyncMapObject(riderId), nullptr);
}

TEST_F(SpawnersTest, AShooterFiresAtSevenSecondsAndThenEveryTwo) {
  Online(true);
  auto* go = rt::GameObject::Create("shooter");
  go->SetActive(false);
  auto* shooter = go->AddComponent<MapObjectShooter>();
  go->transform()->SetPosition({0, 3, 1});
  go->SetActive(true);
  // No level root numbers this object, so the id is set by hand before the shooter is switched on.
  shooter->id = 6;
  shooter->IsActive = true;
  std::vector<size_t> shots, spawns;
  const leveltest::Recording sent = RecordFrames(60 * 12);
  for (size_t f = 0; f < sent.size(); ++f)
    for (const auto& b : sent[f]) {
      if (leveltest::IsMapCommand(b)) shots.push_back(f);
      if (b[1] == uint8_t(MsgType::GAME_SPAWN_OBJECT)) spawns.push_back(f);
    }
  // Active time passes 5 s at frame 300; the 2-s interval then ends at 7 s.
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_NEAR(double(shots[0]), 60 * 7, 1);
  EXPECT_NEAR(double(shots[1] - shots[0]), 120, 1);
  EXPECT_NEAR(double(shots[2] - shots[1]), 120, 1);
  // Each shot command has exactly one spawn message, sent in the same frame.
  EXPECT_EQ(spawns, shots);
  // The host made the object too, under the room's next id.
  ASSERT_EQ(GameMgr::ins()->mSpawnObjects.size() + MultiPlayerMgr::ins()->mSyncObjects.size(), 3u);

  // A client restarts its interval with the host's shot and never shoots itself.
  server->KickHost();
  // Set partway through the 2 s interval so that the reset to 0 can be seen.
  shooter->sinceTime = 1.5f;
  shooter->OnSyncMapCustomCmd(1);
  EXPECT_EQ(shooter->sinceTime, 0);
  const size_t before = session->sent.size();
  // 5 s would be enough for two shots if the client still fired by itself.
  Frames(60 * 5);
  EXPECT_EQ(session->sent.size(), before);
}

TEST_F(SpawnersTest, AnAnimatorTimetableSetsItsParametersOnlyOnActiveObjects) {
  auto* controller = rt::Object::New<rt::AnimatorController>();
  controller->parameters = {{"open", rt::AnimatorControllerParameterType::Bool},
                            {"stage", rt::AnimatorControllerParameterType::Int},
                            {"speed", rt::AnimatorControllerParameterType::Float}};
  auto animator = [&](const char* name) {
    auto* a = rt::GameObject::Create(name)->AddComponent<rt::Animator>();
    a->SetRuntimeAnimatorController(controller);
    return a;
  };
  rt::Animator* door = animator("door");
  rt::Animator* hidden = animator("hidden");
  hidden->gameObject()->SetActive(false);
  auto make = [&](bool active) {
    auto* go = rt::GameObject::Create("animated");
    go->SetActive(false);
    auto* t = go->AddComponent<MapObjectPlayAnimator>();
    t->startTime = 1;
    ObjectPlayAnimatorData_1 step;
    step.time = 1;
    ObjectPlayAnimatorData_0 open, stage, speed;
    // The inactive animator and the null entry share a list with the door, so both have to be
    // passed over without stopping the door from being set.
    open.mAnimators = {door, hidden, nullptr};
    open.parameterName = "open";
    open.eAnimatorParameterValueType = AnimatorParameterValueType::Bool;
    open.parameterValueBool = true;
    stage.mAnimators = {door};
    stage.parameterName = "stage";
    stage.eAnimatorParameterValueType = AnimatorParameterValueType::Int;
    stage.parameterValueInt = 3;
    speed.mAnimators = {door};
    speed.parameterName = "speed";
    speed.eAnimatorParameterValueType = AnimatorParameterValueType::Float;
    speed.parameterValueFloat = 0.5f;
    step.mObjectPlayAnimatorData_0s = {open, stage, speed};
    t->mObjectPlayAnimatorData_1s = {step};
    t->isLoop = false;
    go->SetActive(true);
    // Switched off only after having been active once, so the idle timetable holds its full data
    // and is merely inactive when the command comes.
    if (!active) go->SetActive(false);
    return t;
  };
  MapObjectPlayAnimator* idle = make(false);
  idle->OnSyncMapCustomCmd(0);
  EXPECT_FALSE(door->GetBool("open"));

  MapObjectPlayAnimator* t = make(true);
  // The start time and the step's time are both 1 s but do not add up: nothing is set at frame 59,
  // and everything is by frame 62.
  Frames(59);
  EXPECT_FALSE(door->GetBool("open"));
  Frames(3);
  EXPECT_TRUE(door->GetBool("open"));
  EXPECT_EQ(door->GetInteger("stage"), 3);
  EXPECT_EQ(door->GetFloat("speed"), 0.5f);
  EXPECT_FALSE(hidden->GetBool("open"));
  EXPECT_EQ(t->currentIndex, 0);
  Frames(60);
  EXPECT_EQ(t->currentIndex, 1);  // past the last step, without a loop: nothing more
  // Put back by hand, so that a second run of the step would show as true again.
  door->SetBool("open", false);
  Frames(120);
  EXPECT_FALSE(door->GetBool("open"));
}

}  // namespace
