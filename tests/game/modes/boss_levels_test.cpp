// The shipped boss levels: 104 with the boss hat, registered at the game's start through the
// level's runner; 105 with the boss-3 level object, its head, its laser lines turning either way,
// and the blast template it spawns.
#include <gtest/gtest.h>

#include "app/resources/old_res_loader.h"
#include "app/scene/scene_mgr.h"
#include "game/core/game_mgr.h"
#include "game/modes/boss3_parts.h"
#include "game/modes/change_to_boss_ticker.h"
#include "maps/objects/map_object_boss3.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "tests/game/level_flow_fixture.h"

namespace leveltest {
namespace {

class BossLevelsTest : public LevelFlowTest {
 protected:
  // Scene-table entry `index` loaded beside the battle scene; its level information.
  SceneLevelInfo* Load(int index, const char* name) {
    SceneMgr::LoadLevelAdditive(index);
    Frames(2);
    EXPECT_EQ(ScenesNamed(name), 1);
    SceneLevelInfo* level = SceneLevelInfo::GetLatestMapInfo();
    EXPECT_TRUE(level && level->gameObject()->name() == name);
    return level;
  }
};

TEST_F(BossLevelsTest, LevelOneHundredFourHasTheHatItsRunnerRegistersAtTheGamesStart) {
  SceneLevelInfo* level = Load(104, "Level104");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->playerInitedPos.size(), 4u);
  ASSERT_TRUE(level->customEventForGameStart) << "the runner is bound to the level's game start";
  auto hats = rt::FindObjectsOfType<ChangeToBossTicker>(true);
  ASSERT_EQ(hats.size(), 1u);
  ChangeToBossTicker* hat = hats[0];
  EXPECT_TRUE(hat->rig && hat->mCollider);
  ASSERT_TRUE(hat->hatGameObject);
  EXPECT_EQ(hat->hatGameObject->transform()->parent(), hat->transform()) << "the look is its first child";
  EXPECT_FALSE(hat->hatGameObject->activeSelf()) << "hidden for its first 5 s";
  ChangeToBossTicker::SetIns(nullptr);
  GameMgr::OnCustomEventOnGameStart();
  Frames(1);
  EXPECT_EQ(ChangeToBossTicker::ins(), hat);
}

TEST_F(BossLevelsTest, LevelOneHundredFiveHasTheBossObjectWithTwoLinesTurningEitherWayAndItsBlasts) {
  rt::GameObject* old = rt::GameObject::Create("OldRes");
  old->AddComponent<OldResLoader>();
  SceneLevelInfo* level = Load(105, "Level105");
  ASSERT_TRUE(level);
  MapObjectBoss3* boss = MapObjectBoss3::ins();
  ASSERT_TRUE(boss);
  EXPECT_TRUE(boss->head);
  EXPECT_TRUE(boss->health);
  ASSERT_TRUE(boss->lines);
  Boss3RayLines* lines = boss->lines.get();
  lines->Run();
  Frames(1);
  ASSERT_GE(lines->tags.size(), 2u);
  int left = 0, right = 0;
  for (const auto& ref : lines->tags) {
    ASSERT_TRUE(ref);
    EXPECT_TRUE(ref->child && ref->part) << "beam and end particle";
    (ref->DirectionIsLeft ? left : right) += 1;
  }
  EXPECT_GE(left, 1);
  EXPECT_GE(right, 1);
  rt::Prefab* boom = OldResLoader::ins()->Load(MapObjectBoss3::kBoomTemplate);
  ASSERT_TRUE(boom);
  rt::GameObject* blasts = boom->Instantiate();
  ASSERT_TRUE(blasts);
  EXPECT_EQ(blasts->GetComponentsInChildren<Boss3BoomBlastObject>(true).size(), 3u);
}

}  // namespace
}  // namespace leveltest
