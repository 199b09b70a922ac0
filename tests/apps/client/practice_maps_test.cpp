// The practice ground on each packaged battle map: the chosen map is the one loaded, the four
// fighters stand on its start points, and the arena's kill zones lie beyond its ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "apps/client/practice_scene.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/prefs/player_prefs.h"
#include "tests/support/temp_dir.h"

namespace {

class PracticeMaps : public testing::Test {
 protected:
  void SetUp() override {
    rt::Statics::ResetAll();
    rt::Time::SetClock(&clock_);
    rt::Engine::Init();
    rt::PlayerPrefs::SetFilePath((dir_ / "prefs.dat").string());
    // The map store is beside it, not shared with other runs.
    rt::Application::SetPersistentDataPath(dir_.path().string());
    practice::Register();
  }
  void TearDown() override {
    rt::Statics::ResetAll();
    rt::Time::SetClock(nullptr);
  }
  // The document of packaged map `name`, read apart from the practice ground.
  static std::shared_ptr<Serializable::Map> Document(const std::string& name) {
    for (const auto& [n, text] : MapLevelTemplates::PackagedMaps())
      if (n == name) return Serializable::Map::FromJson(text);
    return nullptr;
  }

  rt::ManualClock clock_;
  testsupport::TempDir dir_{"practice_maps"};
};

TEST_F(PracticeMaps, TheBattleMapsAreThePackagedMapsWithFourStartPoints) {
  const std::vector<std::string> maps = practice::BattleMaps();
  for (const char* name : {"flat_arena", "platforms", "slope_steps"})
    EXPECT_NE(std::find(maps.begin(), maps.end(), name), maps.end()) << name;
  // The tutorial is packaged too, with four start points, but is the tutorial's own map.
  ASSERT_TRUE(Document("tutorial"));
  EXPECT_EQ(std::find(maps.begin(), maps.end(), "tutorial"), maps.end());
  EXPECT_TRUE(std::is_sorted(maps.begin(), maps.end()));
}

TEST_F(PracticeMaps, AnUnknownNameIsRefusedAndTheChoiceKept) {
  EXPECT_EQ(practice::ChosenMap(), "flat_arena");
  ASSERT_TRUE(practice::SetMap("platforms"));
  for (const char* name :
       {"", "nowhere", "tutorial", "Platforms", "platforms.json", "Maps/platforms", "../platforms"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(practice::SetMap(name));
    EXPECT_EQ(practice::ChosenMap(), "platforms");
  }
  // A new start (as between tests) goes back to the arena.
  rt::Statics::ResetAll();
  EXPECT_EQ(practice::ChosenMap(), "flat_arena");
}

TEST_F(PracticeMaps, EachMapLoadsWithTheFightersOnItsStartPoints) {
  const std::vector<std::string> maps = practice::BattleMaps();
  ASSERT_FALSE(maps.empty());
  for (const std::string& name : maps) {
    SCOPED_TRACE(name);
    const auto doc = Document(name);
    ASSERT_TRUE(doc);
    ASSERT_GE(doc->spawn.points.size(), 4u);
    ASSERT_TRUE(practice::SetMap(name));
    rt::SceneManager::LoadScene("Practice");
    rt::Engine::Tick(1.0 / 60.0);

    const std::vector<SceneLevelInfo*> levels = rt::FindObjectsOfType<SceneLevelInfo>();
    ASSERT_EQ(levels.size(), 1u);
    ASSERT_TRUE(levels[0]->CurrentSerializeMap);
    EXPECT_EQ(levels[0]->CurrentSerializeMap->name, doc->name);

    // Seat n stands on start point n.
    int fighters = 0;
    for (PlayerRootScript* p : rt::FindObjectsOfType<PlayerRootScript>()) {
      rt::Rigidbody* hipBody = p->GetRigidbody(PlayerRigidbodiesRoot::Hip);
      ASSERT_TRUE(p->info && hipBody);
      const int seat = p->info->id_in_room;
      ASSERT_GE(seat, 1);
      ASSERT_LE(seat, 4);
      const rt::Vector3 hip = hipBody->position();
      EXPECT_NEAR(hip.z, doc->spawn.points[size_t(seat - 1)].z, 0.05f) << "seat " << seat;
      EXPECT_NEAR(hip.y, doc->spawn.points[size_t(seat - 1)].y, 0.1f) << "seat " << seat;
      ++fighters;
    }
    EXPECT_EQ(fighters, 4);

    // The level's solid pieces, and the kill zones at the ends: wholly beyond them along the plane.
    std::optional<rt::Bounds> ground;
    for (rt::Collider* c : levels[0]->GetComponentsInChildren<rt::Collider>()) {
      if (c->isTrigger() || (c->attachedRigidbody() && !c->attachedRigidbody()->isKinematic())) continue;
      if (ground)
        ground->Encapsulate(c->bounds());
      else
        ground = c->bounds();
    }
    ASSERT_TRUE(ground);
    int ends = 0;
    for (rt::GameObject* zone : rt::GameObject::FindGameObjectsWithTag("Death")) {
      if (zone->name() != "DeathZone") continue;
      const rt::Bounds b = zone->GetComponent<rt::Collider>()->bounds();
      const bool beyond = b.min().z >= ground->max().z || b.max().z <= ground->min().z;
      EXPECT_TRUE(beyond) << "kill zone over z " << b.min().z << " to " << b.max().z << ", the level over "
                          << ground->min().z << " to " << ground->max().z;
      EXPECT_LT(b.max().y, ground->min().y);
      ++ends;
    }
    EXPECT_EQ(ends, 2);
  }
}

}  // namespace
