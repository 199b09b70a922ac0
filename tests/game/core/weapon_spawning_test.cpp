// The game manager's spawns: weapons from their pick-up templates with the mode's lifetime, and
// loose objects from the old-resources templates (synced ones handed to the room client), also
// when the spawn message arrives.
#include <limits>

#include "app/resources/old_res_loader.h"
#include "app/resources/weapons_loader.h"
#include "app/scene/destroy_when_scene_changed.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/weapons/weapon_armer.h"
#include "foundation/config/config_loader.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_object.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/battle_session_double.h"

namespace {

// Sets up a scene with the config table, the two template loaders, the room client and the game
// manager, then spawns weapons and loose objects and inspects the results. A spawned object's
// lifetime is read from its DestroyAfterTime component. Weapons and unsynced objects land in the
// manager's own lists, which the clearing calls empty, while synced objects are registered with
// the room client. The last test takes the network path, where a received message leads to the
// same kind of spawn.
class Spawning : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto* scene = rt::GameObject::Create("Scene");
    loader = scene->AddComponent<ConfigLoader>();
    scene->AddComponent<WeaponsLoader>();
    scene->AddComponent<OldResLoader>();
    room = scene->AddComponent<MultiPlayerMgr>();
    mgr = scene->AddComponent<GameMgr>();
  }
  static float LifeOf(rt::GameObject* go) { return go->GetComponent<DestroyAfterTime>()->time; }

  ConfigLoader* loader = nullptr;
  MultiPlayerMgr* room = nullptr;
  GameMgr* mgr = nullptr;
};

struct LifeCase {
  const char* what;
  BattleMode mode;
  MapGameMode map;
  float life;
};

TEST_F(Spawning, AWeaponLivesTheClearTimeOfTheBattlesMode) {
  ConfigGeneral* g = ConfigLoader::ConfigGeneral();
  ASSERT_TRUE(g);
  // Six different values let the result tell which entry was read. They are written into the
  // loader's own table, so the manager sees them at its next lookup.
  g->GuideModeWeaponClearTime = 1;
  g->ParkourModeWeaponClearTime = 2;
  g->NormalModeWeaponClearTime = 3;
  g->TeamModeWeaponClearTime = 4;
  g->WildMeleeModeWeaponClearTime = 5;
  g->MeleePKModeWeaponClearTime = 6;
  // The rows are tested in this order: the tutorial first, then the map's game mode.
  const LifeCase cases[] = {
      {"tutorial, even on a parkour map", BattleMode::Guide, MapGameMode::Parkour, 1},
      {"parkour map, even in two against two", BattleMode::Team2V2, MapGameMode::Parkour, 2},
      {"shared map", BattleMode::Team2V2, MapGameMode::Share, 3},
      {"creation map", BattleMode::T1PK, MapGameMode::Creation, 3},
      {"normal map, two against two", BattleMode::Team2V2, MapGameMode::Normal, 4},
      {"normal map, wild melee", BattleMode::T1WildMelee, MapGameMode::Normal, 5},
      {"normal map, melee PK", BattleMode::T1PK, MapGameMode::Normal, 6},
      {"normal map, free for all", BattleMode::RandomJoinOrCreate, MapGameMode::Normal, 3},
  };
  for (const LifeCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameMgr::mode = c.mode;
    GameSelector::map_game_mode = c.map;
    // The time is checked twice: as the manager computes it, and as it arrives on a weapon spawned
    // under the same mode and map.
    EXPECT_FLOAT_EQ(mgr->GetWeaponClearTime(), c.life);
    rt::GameObject* w = mgr->SpawnWeapon(2, 40, {0, 2, 1});
    ASSERT_TRUE(w);
    EXPECT_FLOAT_EQ(LifeOf(w), c.life);
  }
}

TEST_F(Spawning, WithoutTheGeneralTableAWeaponLivesNineSeconds) {
  // Destroying the config loader takes the general table away, which leads to the fixed 9 seconds.
  // The weapon itself still spawns, as its template does not depend on that table.
  rt::Object::DestroyImmediate(loader);
  ASSERT_FALSE(ConfigLoader::ConfigGeneral());
  EXPECT_FLOAT_EQ(mgr->GetWeaponClearTime(), 9);
  rt::GameObject* w = mgr->SpawnWeapon(1, 7, {});
  ASSERT_TRUE(w);
  EXPECT_FLOAT_EQ(LifeOf(w), 9);
}

TEST_F(Spawning, ASpawnedWeaponIsAFreePickUpOnTheWeaponsLayer) {
  rt::GameObject* w = mgr->SpawnWeapon(3, 41, {0, 2.5f, -4});
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->activeSelf());
  EXPECT_EQ(w->layer(), WeaponArmer::kWeaponLayer);
  EXPECT_TRUE(w->GetComponent<DestroyWhenSceneChanged>());
  auto* armer = w->GetComponent<WeaponArmer>();
  ASSERT_TRUE(armer);
  EXPECT_EQ(armer->SpawnId, 41);
  EXPECT_EQ(armer->WeaponIndex, 3) << "the 1-based index";
  // A weapon that is not kinematic is moved by the physics. The position below is exact because no
  // frame has run since the spawn.
  EXPECT_FALSE(w->GetComponent<rt::Rigidbody>()->isKinematic());
  EXPECT_EQ(w->transform()->position(), rt::Vector3(0, 2.5f, -4));
  ASSERT_EQ(mgr->mSpawnWeapons.size(), 1u);
  EXPECT_EQ(mgr->mSpawnWeapons[0].get(), w);
}

TEST_F(Spawning, NoWeaponForIndexZeroOrBelowAndAnErrorForAMissingTemplate) {
  ErrorCounter errors;
  EXPECT_FALSE(mgr->SpawnWeapon(0, 1, {}));
  EXPECT_FALSE(mgr->SpawnWeapon(-3, 1, {}));
  EXPECT_EQ(errors.errors, 0) << "index 0 or below spawns nothing and logs nothing";
  // Index 77 is positive but has no template, so it gets past the silent exit for 0 and below and
  // is logged.
  EXPECT_FALSE(mgr->SpawnWeapon(77, 1, {}));
  EXPECT_GE(errors.errors, 1);
  EXPECT_TRUE(mgr->mSpawnWeapons.empty());
}

TEST_F(Spawning, ClearingDestroysOnlyTheWeaponsStillThere) {
  GameMgr::mode = BattleMode::Guide;  // shortest life
  const float life = mgr->GetWeaponClearTime();
  rt::GameObject* early = mgr->SpawnWeapon(1, 10, {0, 3, 0});
  // Lifetimes are counted at 60 frames a second. The two waits add up to the early weapon's life
  // plus about 5 frames: a life of 10 seconds gives 300 + 305 = 605 frames against 600.
  Frames(int(life * 60) / 2);
  GameMgr::mode = BattleMode::RandomJoinOrCreate;
  // This weapon is spawned halfway through, so at the later check it has lived only about half of
  // the early one's life and must still be there.
  rt::Ref<rt::GameObject> late = mgr->SpawnWeapon(2, 11, {0, 3, 2});
  // The Ref turns false when its object is destroyed, which the raw pointer could not show. It has
  // to be taken while the weapon still exists.
  rt::Ref<rt::GameObject> earlyRef = early;
  Frames(int(life * 60) / 2 + 5);
  EXPECT_FALSE(earlyRef) << "gone at the end of its life";
  ASSERT_TRUE(late);
  ASSERT_EQ(mgr->mSpawnWeapons.size(), 2u) << "the list keeps its entries until cleared";
  mgr->ClearSpawnWeapons();
  EXPECT_TRUE(mgr->mSpawnWeapons.empty());
  // The clearing empties the list at once, but the weapon itself is checked after a frame, when
  // the destruction has taken effect.
  Frames(1);
  EXPECT_FALSE(late);
}

TEST_F(Spawning, AnObjectIsNamedPlacedTurnedAndLivesFourMinutes) {
  // The arguments are the id, the template number, the place and a direction. The object's forward
  // axis is turned to that direction, here straight up, and its name is the template number 1, not
  // the id 50.
  rt::GameObject* o = mgr->SpawnObject(50, 1, {0, 4, 2}, {0, 1, 0});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->name(), "1");
  EXPECT_EQ(o->transform()->position(), rt::Vector3(0, 4, 2));
  EXPECT_LT(rt::Vector3::Angle(o->transform()->forward(), rt::Vector3::up), 0.01f);
  EXPECT_FLOAT_EQ(LifeOf(o), 240);
  EXPECT_TRUE(o->GetComponent<DestroyWhenSceneChanged>());
  ASSERT_EQ(mgr->mSpawnObjects.size(), 1u) << "not synced: the game manager keeps it";
  // A zero rotation keeps the template's rotation.
  rt::GameObject* plain = mgr->SpawnObject(51, 1, {0, 4, 5}, rt::Vector3::zero);
  // A zero vector has no direction to turn to, so this object stays at the template's identity
  // rotation.
  EXPECT_EQ(plain->transform()->rotation(), rt::Quaternion::identity);
  mgr->ClearSpawnObjects();
  EXPECT_TRUE(mgr->mSpawnObjects.empty());
}

TEST_F(Spawning, ASyncedObjectIsHandedToTheRoomClientUnderItsId) {
  rt::GameObject* o = mgr->SpawnObject(60, 2, {0, 4, 0}, rt::Vector3::zero);
  ASSERT_TRUE(o);
  auto* synced = o->GetComponentInChildren<SyncableObject>();
  ASSERT_TRUE(synced) << "found among the children";
  EXPECT_EQ(synced->id, 60);
  EXPECT_EQ(room->GetSyncObject(60), synced);
  // ClearSpawnObjects works on this list, so an object that is not in it is left to the room
  // client.
  EXPECT_TRUE(mgr->mSpawnObjects.empty()) << "the room client owns it";
  EXPECT_FLOAT_EQ(LifeOf(o), 240);
}

TEST_F(Spawning, AMissingObjectTemplateIsLoggedAndGivesNothing) {
  ErrorCounter errors;
  EXPECT_FALSE(mgr->SpawnObject(70, 999, {}, {}));
  EXPECT_EQ(errors.errors, 1);
  EXPECT_TRUE(mgr->mSpawnObjects.empty());
}

TEST_F(Spawning, TheSpawnMessageCreatesTheObjectOnEveryClient) {
  auto* server = rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
  // The client is made a guest, so the spawns below come from the received messages and not from a
  // host's own decision.
  server->ishost = false;
  auto session = RecordingBattleSession::Connect();
  auto send = [&](int id, rt::Vector3 at) {
    // The body is the id, template number 1, the place and the direction, in that order.
    auto msg = MsgStream::Create(MsgType::GAME_SPAWN_OBJECT, CustomMsgType::none);
    msg->WriteInt32(id).WriteInt32(1).Write(at).Write(rt::Vector3(0, 0, 1));
    session->Receive(*msg);
  };
  send(80, {0, 3, -2});
  // A place that is no number is refused: it would poison the physics world.
  send(81, {0, std::numeric_limits<float>::quiet_NaN(), 0});
  // The counter starts after both messages were received and still sees the error, because they
  // are handled in the next frame. The refused id 81 does not keep id 80 from spawning.
  ErrorCounter errors;
  Frames(1);
  ASSERT_EQ(mgr->mSpawnObjects.size(), 1u);
  rt::GameObject* o = mgr->mSpawnObjects[0].get();
  EXPECT_EQ(o->transform()->position(), rt::Vector3(0, 3, -2));
  EXPECT_EQ(errors.errors, 1) << "spawn object error id=81";
}

}  // namespace
