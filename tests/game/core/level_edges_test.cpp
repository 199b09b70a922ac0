// The battle levels' ends as the bots see them: a lone bot running toward either end of a level's
// floor stops on it, on the hand-made levels and on the generic level filled from a user map.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "characters/body/player_root_script.h"
#include "characters/bots/ai_behavior_idle.h"
#include "characters/bots/ai_system.h"
#include "characters/bots/simple_ai2.h"
#include "game/core/game_mgr.h"
#include "maps/level/map_level_templates.h"
#include "maps/serializable/serializable.h"
#include "tests/game/level_flow_fixture.h"
#include "tests/support/mixed_seed.h"

namespace leveltest {
namespace {

// A level by its number; the generic level of user-made maps with a packaged map as the user map,
// moved `shift` along z (so that its ends are not where the level's zones stand before a load).
struct EdgeLevel {
  int index;
  const char* map = nullptr;
  float shift = 0;
};

// The packaged map's document with every piece, start point and weapon point moved `dz` along z.
std::string Shifted(const std::string& text, float dz) {
  nlohmann::json doc = nlohmann::json::parse(text);
  for (auto& o : doc["objects"]) o["transform"]["position"]["z"] = o["transform"]["position"]["z"].get<float>() + dz;
  for (const char* list : {"spawn", "weapon_spawn_points"})
    for (auto& p : doc[list]["points"]) p["z"] = p["z"].get<float>() + dz;
  return doc.dump();
}

std::string Name(const EdgeLevel& l) {
  return "level " + std::to_string(l.index) + (l.map ? std::string(" with ") + l.map : std::string());
}

class LevelEdgesTest : public LevelFlowTest, public ::testing::WithParamInterface<EdgeLevel> {
 protected:
  // The level playing with one bot on the first start point.
  PlayerRootScript* LoneBotOn(const EdgeLevel& level) {
    testsupport::SeedRandomMixed(7);
    int64_t userMap = 0;
    if (level.map) {
      if (!MapLevelTemplates::LoadComponentTable()) return nullptr;
      userMap = 77;
      if (!Serializable::SaveToFile("77.json", Shifted(MapLevelTemplates::PackagedMap(level.map), level.shift)))
        return nullptr;
    }
    PlayerRootScript* bot = Seat(1, false, true);
    if (!bot) return nullptr;
    bot->gameObject()->AddComponent<SimpleAI2>()->Initialize(bot);
    mgr->ChangeSceneLevel({level.index, 0, userMap});
    if (!RunUntil([&] { return mgr->GameHasStartForMap(); })) return nullptr;
    Frames(30);
    return bot;
  }
  static AIBehaviorIdle* Idle(PlayerRootScript* bot) {
    auto* driver = bot->GetComponent<SimpleAI2>();
    return driver ? dynamic_cast<AIBehaviorIdle*>(driver->aISystem->GetBehavior(int(EBehavior::Idle))) : nullptr;
  }
};

// Both ends of the floor, from the first start point: the bot runs on one run leaf for 6 s.
TEST_P(LevelEdgesTest, ALoneBotRunningToAnEndStaysOnTheFloor) {
  for (const EBehavior leaf : {EBehavior::LeafRunL, EBehavior::LeafRunR}) {
    SCOPED_TRACE(Name(GetParam()) + (leaf == EBehavior::LeafRunL ? " toward +z" : " toward -z"));
    if (leaf == EBehavior::LeafRunR) {
      TearDown();
      SetUp();
    }
    PlayerRootScript* bot = LoneBotOn(GetParam());
    ASSERT_NE(bot, nullptr);
    AIBehaviorIdle* idle = Idle(bot);
    ASSERT_NE(idle, nullptr);
    // The one leaf for the whole run: no new draw comes.
    idle->m_FixedTime = 1e6f;
    idle->SwitchLeafState(int(leaf), true);
    auto* run = dynamic_cast<AIBehaviorRun*>(idle->CurrentBehavior());
    ASSERT_NE(run, nullptr);
    const float startZ = Hip(bot).z;
    const float side = leaf == EBehavior::LeafRunL ? 1.f : -1.f;
    float farthest = 0;
    for (int f = 0; f < 6 * 60 && !bot->info->isNotAlive; ++f) {
      Frames(1);
      farthest = std::max(farthest, (Hip(bot).z - startZ) * side);
    }
    // Level 102's first start point stands 3 m from its floor's end, and a running bot stops 1.1-1.6 m
    // before a drop.
    EXPECT_GT(farthest, 0.5f) << "it ran";
    EXPECT_FALSE(bot->info->isNotAlive) << "walked off the end, hip at " << Hip(bot).z;
    EXPECT_GT(Hip(bot).y, -1.0f) << "fell off the end";
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelEdgesTest,
                         ::testing::Values(EdgeLevel{101}, EdgeLevel{102}, EdgeLevel{103, "flat_arena", 6}),
                         [](const ::testing::TestParamInfo<EdgeLevel>& info) {
                           return "Level" + std::to_string(info.param.index) +
                                  (info.param.map ? std::string("_") + info.param.map : std::string());
                         });

}  // namespace
}  // namespace leveltest
