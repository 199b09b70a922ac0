// The shipped boss levels: 104 with the boss hat, registered at the game's start through the
// level's runner; 105 with the boss-3 level object, its head, its laser lines turning either way
// over the whole floor, and the blast and bullet templates it spawns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/resources/old_res_loader.h"
#include "app/scene/scene_mgr.h"
#include "game/core/game_mgr.h"
#include "game/modes/boss3_parts.h"
#include "game/modes/change_to_boss_ticker.h"
#include "maps/objects/collider_player_damage_holder.h"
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
  // The bots' feelers must see deadly ground beyond both ends of the floor (z -12 to 12), or
  // they walk off it.
  static void ExpectDeadlyZonesBeyondBothEnds() {
    bool low = false, high = false;
    for (rt::GameObject* zone : rt::GameObject::FindGameObjectsWithTag("Death")) {
      const float z = zone->transform()->position().z;
      low = low || z < -12;
      high = high || z > 12;
    }
    EXPECT_TRUE(low) << "below the floor's low end";
    EXPECT_TRUE(high) << "beyond the floor's high end";
  }
};

TEST_F(BossLevelsTest, LevelOneHundredFourHasTheHatItsRunnerRegistersAtTheGamesStart) {
  SceneLevelInfo* level = Load(104, "Level104");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->playerInitedPos.size(), 4u);
  ExpectDeadlyZonesBeyondBothEnds();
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

// A fighter standing anywhere on level 105's floor is met by a laser in every laser attack and
// by a blast in every blast attack, so no fighter outlasts the boss by standing in one place.
TEST_F(BossLevelsTest, LevelOneHundredFivesLasersAndBlastsReachTheWholeFloor) {
  rt::GameObject* old = rt::GameObject::Create("OldRes");
  old->AddComponent<OldResLoader>();
  SceneLevelInfo* level = Load(105, "Level105");
  ASSERT_TRUE(level);
  ExpectDeadlyZonesBeyondBothEnds();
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
    ASSERT_TRUE(ref->child && ref->part) << "beam and end particle";
    (ref->DirectionIsLeft ? left : right) += 1;
    for (int seat = 1; seat <= 4; ++seat)
      EXPECT_TRUE(ref->RayLineMaskForDistance & (1 << (19 + seat))) << "the ray meets the fighter of seat " << seat;
    EXPECT_FALSE(ref->RayLineMaskForDistance & (1 << boss->gameObject()->layer())) << "not the boss's own box";
  }
  EXPECT_GE(left, 1);
  EXPECT_GE(right, 1);

  // One laser attack's sweep (1.76 s to 4.8 s): where each ray's foot lands on the floor.
  constexpr float kFloorFrom = -12, kFloorTo = 12, kStep = 0.25f;
  std::vector<bool> swept(size_t((kFloorTo - kFloorFrom) / kStep) + 1, false);
  lines->Reset();
  lines->Run();
  for (int frame = 0; frame < int((4.8f - 1.76f) * 60); ++frame) {
    Frames(1);
    lines->UpdateMS();
    for (const auto& ref : lines->tags) {
      const float z = ref->part->transform()->position().z;
      if (z < kFloorFrom - kStep || z > kFloorTo + kStep) continue;  // off the floor, or no hit
      const int at = int(std::lround((std::clamp(z, kFloorFrom, kFloorTo) - kFloorFrom) / kStep));
      // A fighter is about half a unit wide: a foot meets it within a quarter unit either side.
      for (int k = std::max(0, at - 1); k <= std::min(int(swept.size()) - 1, at + 1); ++k) swept[size_t(k)] = true;
    }
  }
  for (size_t k = 0; k < swept.size(); ++k)
    EXPECT_TRUE(swept[k]) << "no laser sweeps z = " << kFloorFrom + float(k) * kStep;

  rt::Prefab* boom = OldResLoader::ins()->Load(MapObjectBoss3::kBoomTemplate);
  ASSERT_TRUE(boom);
  rt::GameObject* blasts = boom->Instantiate();
  ASSERT_TRUE(blasts);
  const auto objects = blasts->GetComponentsInChildren<Boss3BoomBlastObject>(true);
  // A standing fighter's hip, 1 to 1.3 above the floor's top.
  for (float hipY : {1.0f, 1.3f})
    for (float z = -11.5f; z <= 11.5f; z += kStep) {
      const bool reached = std::any_of(objects.begin(), objects.end(), [&](Boss3BoomBlastObject* b) {
        return rt::Vector3::Distance(b->transform()->position(), {0, hipY, z}) <= 1;
      });
      EXPECT_TRUE(reached) << "no blast reaches a hip at (" << hipY << ", " << z << ")";
    }
}

// The sweep attack's template: a row of bullets over the whole floor that fall and are spent on
// what they meet.
TEST_F(BossLevelsTest, LevelOneHundredFivesSweepDropsBulletsOverTheWholeFloor) {
  rt::GameObject* old = rt::GameObject::Create("OldRes");
  old->AddComponent<OldResLoader>();
  ASSERT_TRUE(Load(105, "Level105"));
  rt::Prefab* sweep = OldResLoader::ins()->Load(MapObjectBoss3::kSweepTemplate);
  ASSERT_TRUE(sweep);
  rt::GameObject* row = sweep->Instantiate();
  ASSERT_TRUE(row);
  std::vector<rt::Ref<ColliderPlayerDamageHolder>> bullets;
  std::vector<float> zs;
  for (ColliderPlayerDamageHolder* b : row->GetComponentsInChildren<ColliderPlayerDamageHolder>(true)) {
    EXPECT_GT(b->damage, 0);
    ASSERT_TRUE(b->GetComponent<rt::Rigidbody>() && b->GetComponent<rt::Collider>());
    EXPECT_TRUE(b->GetComponent<rt::Rigidbody>()->useGravity()) << "it falls";
    bullets.emplace_back(b);
    zs.push_back(b->transform()->position().z);
  }
  ASSERT_FALSE(zs.empty());
  std::sort(zs.begin(), zs.end());
  EXPECT_LE(zs.front(), -10);
  EXPECT_GE(zs.back(), 10);
  for (size_t i = 1; i < zs.size(); ++i) EXPECT_LE(zs[i] - zs[i - 1], 2.01f) << "a gap at z = " << zs[i - 1];
  Frames(90);
  for (const auto& b : bullets) EXPECT_FALSE(b) << "spent on the floor";
}

}  // namespace
}  // namespace leveltest
