/*
 * Builds the battle scene and sets the flag that makes Restart build it again, then calls
 * OnBattle.
 */
#include "tests/maps/level_object_fixture.h"

#include "game/core/game_mgr.h"

namespace leveltest {

void LevelObjectTest::Battle() {
  battleScene = true;
  ASSERT_NE(MapLevelTemplates::CreateBattle(), nullptr);
  ASSERT_NE(GameMgr::ins(), nullptr);
  rt::GameObject::Create("loaders")->AddComponent<OldResLoader>();
  OnBattle();
}

}  // namespace leveltest
