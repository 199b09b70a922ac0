// The packaged battle maps as the fighters meet them at the start: every start point is a standing
// hip's height over floor, with floor on both sides for the first steps, so that nobody falls
// before a fight.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/config/config_loader.h"
#include "foundation/config/settings.h"
#include "game/core/game_mgr.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/physics/physics.h"
#include "runtime/prefs/player_prefs.h"
#include "tests/support/temp_dir.h"

namespace chartest {
namespace {

class StartPoints : public testing::Test {
 protected:
  void SetUp() override {
    rt::Statics::ResetAll();
    rt::Time::SetClock(&clock);
    rt::Engine::Init();
    rt::PlayerPrefs::SetFilePath((dir / "prefs.dat").string());
    rt::Application::SetPersistentDataPath(dir.path().string());
    rt::GameObject* root = rt::GameObject::Create("BattleScene");
    root->AddComponent<Settings>();
    root->AddComponent<ConfigLoader>();
    mgr = root->AddComponent<GameMgr>();
  }
  void TearDown() override {
    rt::Statics::ResetAll();
    rt::Time::SetClock(nullptr);
  }
  // The height of the solid level under (y, z) within `below`, or NaN.
  static float FloorUnder(float y, float z, float below) {
    rt::RaycastHit hit;
    if (!rt::Physics::Raycast({0, y, z}, rt::Vector3::down, hit, below, rt::Physics::DefaultRaycastLayers,
                              rt::QueryTriggerInteraction::Ignore))
      return NAN;
    return hit.point.y;
  }

  rt::ManualClock clock;
  testsupport::TempDir dir{"start_points"};
  GameMgr* mgr = nullptr;
};

TEST_F(StartPoints, EveryStartPointHasFloorUnderItAndTwoUnitsEitherSide) {
  ASSERT_TRUE(MapLevelTemplates::LoadComponentTable());
  int maps = 0;
  int64_t id = 1;
  for (const auto& [name, text] : MapLevelTemplates::PackagedMaps()) {
    auto doc = Serializable::Map::FromJson(text);
    // The tutorial's map is the tutorial's own; the battle maps seat four.
    if (name == "tutorial" || !doc || doc->spawn.points.size() < 4) continue;
    SCOPED_TRACE(name);
    ++maps;
    SceneLevelInfo* level = MapLevelTemplates::LoadPackagedMap(name, id++, mgr);
    ASSERT_TRUE(level);
    ASSERT_EQ(level->playerInitedPos.size(), 4u);
    for (size_t seat = 0; seat < 4; ++seat) {
      rt::Transform* start = level->playerInitedPos[seat].get();
      ASSERT_TRUE(start);
      const rt::Vector3 at = start->position();
      SCOPED_TRACE("seat " + std::to_string(seat + 1) + " at z " + std::to_string(at.z));
      const float floor = FloorUnder(at.y, at.z, 2);
      ASSERT_FALSE(std::isnan(floor)) << "no floor under the start point";
      // The fighter's hip goes on the point: a standing hip's height above the floor, neither
      // dropping its fighter from above nor starting it inside a piece.
      EXPECT_NEAR(at.y - floor, 0.98f, 0.1f) << "the hip's height over the floor";
      // A fighter's first steps either way find floor at about the same height: no edge, gap or
      // slit within 2 units (looked at every quarter unit).
      for (float dz = -2; dz <= 2; dz += 0.25f) {
        const float there = FloorUnder(floor + 1.5f, at.z + dz, 3);
        if (std::isnan(there)) {
          ADD_FAILURE() << "a drop " << dz << " from the start point";
        } else {
          EXPECT_LT(std::fabs(there - floor), 0.6f) << "a step " << dz << " from the start point";
        }
      }
    }
    rt::Object::DestroyImmediate(level->gameObject());
  }
  EXPECT_GE(maps, 3);
}

}  // namespace
}  // namespace chartest
