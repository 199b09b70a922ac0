/*
 * Builds the weapon scene on top of the fight scene; Spawn relies on the game manager made in
 * SetUp and runs one frame so the weapon has started.
 */
#include "tests/combat/weapons_fixture.h"

#include "game/core/game_mgr.h"

namespace weapontest {

void WeaponsTest::SetUp() {
  FightTest::SetUp();
  weapons = scene->AddComponent<WeaponsLoader>();
  game = scene->AddComponent<GameMgr>();
  shaker = MakeShaker();
  Settings::ins()->soundEffect = 1;  // effects switched on
}

WeaponArmer* WeaponsTest::Spawn(int index, rt::Vector3 at) {
  rt::GameObject* go = game->SpawnWeapon(index, room->AutoGenSpawnIdBaseOnThisMap(), at);
  Frames(1);
  return go ? go->GetComponent<WeaponArmer>() : nullptr;
}

}  // namespace weapontest
