/*
 * Brings up the engine on a manual clock with preferences and maps stored under the test's own
 * paths, then the loader services, and only then the battle template, from which the manager and
 * room singletons are taken. Seat builds on those two pointers, so it must follow a SetUp that
 * passed its assertions; it registers each fighter with both.
 */
#include "tests/game/level_flow_fixture.h"

#include "characters/body/player_root_script.h"
#include "game/core/game_mgr.h"

namespace leveltest {

void LevelFlowTest::SetUp() {
  rt::Statics::ResetAll();
  rt::Time::SetClock(&clock);
  rt::Engine::Init();
  rt::PlayerPrefs::SetFilePath(prefsPath.string());
  // A map store of the test's own.
  std::filesystem::create_directories(dataPath);
  rt::Application::SetPersistentDataPath(dataPath.string());
  ASSERT_TRUE(CharacterBuilder::ApplyPhysicsSettings());
  services = rt::GameObject::Create("Services");
  services->AddComponent<Settings>();
  services->AddComponent<ConfigLoader>();
  services->AddComponent<SceneLoader>();
  services->AddComponent<JoyStick>();
  services->AddComponent<MobileInput>();
  services->AddComponent<SystemRunner>();
  ASSERT_NE(MapLevelTemplates::CreateBattle(), nullptr);
  mgr = GameMgr::ins();
  room = MultiPlayerMgr::ins();
  ASSERT_NE(mgr, nullptr);
  ASSERT_NE(room, nullptr);
  // The lobby's terrain, gone with the first level.
  mgr->TerrainBox = CharacterBuilder::BuildGround(12);
}

PlayerRootScript* LevelFlowTest::Seat(int seat, bool local, bool bot) {
  CharacterBuilder::Spawn s;
  // Seats line up along z, 3 apart: seat 1 stands at z 6 on layer 20 with luuid 1001, seat 2 at z
  // 3 on layer 21 with 1002.
  s.hipPosition = {0, 0.98f, 9.0f - 3.0f * float(seat)};
  s.layer = 19 + seat;
  s.luuid = 1000 + seat;
  s.local = local;
  PlayerRootScript* p = CharacterBuilder::CreateCharacter(s);
  EXPECT_NE(p, nullptr);
  if (!p) return nullptr;
  p->syncPlayer->id = seat;
  p->info->id_in_room = seat;
  p->IsAI = bot;
  room->AddSyncPlayer(p->syncPlayer.get());
  mgr->AddPlayer(p);
  return p;
}

rt::Vector3 LevelFlowTest::Hip(PlayerRootScript* p) { return p->hip->transform()->position(); }

}  // namespace leveltest
