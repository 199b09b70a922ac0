// The map preview: the stored map is built into the runtime scene, the own character is spawned
// on a start point and released, the tutorial hears of both, and a death restarts the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "editor/core/map_editor_utils.h"
#include "editor_panels/gallery/map_preview_runner.h"
#include "game/modes/guide_edge.h"
#include "game/modes/guide_tip.h"
#include "foundation/config/config_tables.h"
#include "game/core/character_placement.h"
#include "game/core/game_mgr.h"
#include "game/modes/guide_mgr.h"
#include "game/modes/parkour_game_mgr.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/application.h"
#include "runtime/engine/scene.h"
#include "runtime/physics/rigidbody.h"
#include "tests/editor_panels/gallery/map_play_fixture.h"
#include "ui/lua/lua_mgr.h"

namespace {

using MapEditor::MapPreviewRunner;

// These tests drive the map preview frame by frame and watch the runner, the game manager, the
// level info and the tutorial's step counter. Two start it by hand through Start(), and one goes
// through the editor's GoMapPreviewWithGuide. For a manual start the map file, the static map id
// and the static game mode must be in place before the runner is added, because it picks them up
// as it starts. The counter curStepId is the common yardstick: 1 while waiting for the map, 2 once
// it is built, 3 once the character is released.
class MapPreviewTest : public maptest::MapPlayTest {
 protected:
  MapPreviewTest() : MapPlayTest("map_preview") {}
  LuaMgr* InstallScriptHost() override { return rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>(); }
  // The battle scene with the runner beside its game manager, started.
  MapPreviewRunner* Start() {
    // The battle template has to come first, because the runner is added to the object that
    // carries the game manager.
    rt::GameObject* battle = MapLevelTemplates::CreateBattle();
    EXPECT_TRUE(battle && GameMgr::ins());
    auto* runner = GameMgr::ins()->gameObject()->AddComponent<MapPreviewRunner>();
    Frames(1);
    return runner;
  }
};

TEST_F(MapPreviewTest, WithoutAMapIdThePreviewGoesBackToTheMenu) {
  MapPreviewRunner* runner = Start();
  Frames(2);
  EXPECT_TRUE(Loaded("GameLogin"));
  // The runner pointer is only compared with null and not followed, so the missing instance
  // decides this check.
  EXPECT_FALSE(runner && MapPreviewRunner::ins()) << "no download, no runner instance";
}

TEST_F(MapPreviewTest, TheTutorialMapIsBuiltThenTheOwnCharacterArrivesAndTheDirectorHearsOfBoth) {
  // The file name is the map id plus ".json", so id "900" is looked up as "900.json". It must be
  // on disk before Start().
  ASSERT_TRUE(Serializable::SaveToFile("900.json", MapLevelTemplates::PackagedMap("tutorial")));
  MapPreviewRunner::map_preview_uuid = "900";
  GameMgr::mode = BattleMode::Guide;
  MapPreviewRunner* runner = Start();
  ASSERT_EQ(MapPreviewRunner::ins(), runner);
  GuideMgr* guide = GuideMgr::ins();
  ASSERT_TRUE(guide);
  GuideDrama* one = loader->GetConfig<GuideDrama>("1");
  ASSERT_EQ(one->curStepId, 1) << "waiting for the map";

  // The wait is capped at 120 frames, so a map that never finishes fails the assertion below
  // instead of hanging the test.
  int frames = 0;
  while (one->curStepId < 2 && frames < 120) Frames(1), ++frames;
  ASSERT_EQ(one->curStepId, 2) << "MapCreate once the level's objects are numbered";
  SceneLevelInfo* level = GameMgr::ins()->topSceneLevelInfo();
  ASSERT_TRUE(level && level->CurrentSerializeMap);
  EXPECT_EQ(level->gameObject()->scene().name(), MapPreviewRunner::kRuntimeScene);
  EXPECT_FALSE(runner->player) << "the character comes 1 s later";
  EXPECT_TRUE(GuideTip::GetTip(1) && GuideEdge::GetEdge(1)) << "the tutorial's pieces are built";

  // This carries the clock just past the 1 s wait for the character.
  Frames(62);
  rt::GameObject* player = runner->player.get();
  ASSERT_TRUE(player);
  // A Ref reads false once its object is destroyed, so the character can still be asked about
  // after the restart, when the raw pointer must not be used.
  rt::Ref<rt::GameObject> kept(player);
  auto* self = player->GetComponent<PlayerRootScript>();
  EXPECT_EQ(PlayerRootScript::self(), self);
  EXPECT_EQ(player->layer(), 20);
  EXPECT_EQ(self->info->layer, 20);
  EXPECT_TRUE(GameMgr::ins()->GameHasStartForMap());
  EXPECT_TRUE(runner->GetComponent<ParkourGameMgr>()) << "the tutorial map is a parkour map";
  rt::Vector3 hip;
  ASSERT_TRUE(CharacterPlacement::HipPosition(self, hip));
  // The start value is far above the 0.05 limit, so a level whose start points are all null fails
  // the check.
  float nearest = 1e9f;
  for (const auto& point : level->playerInitedPos)
    if (point) nearest = std::min(nearest, (hip - point->position()).magnitude());
  EXPECT_LT(nearest, 0.05f) << "the hip lands on one of the level's start points";
  EXPECT_TRUE(self->hipRig->isKinematic()) << "held for 1 s of real time";
  // The step must not advance while the body is still held, although the character already exists.
  EXPECT_EQ(one->curStepId, 2);

  Frames(64);
  EXPECT_FALSE(self->hipRig->isKinematic());
  EXPECT_EQ(one->curStepId, 3) << "PlayerCreate once the body is released";

  // A death: 2 s of real time later the preview starts over.
  rt::Time::SetTimeScale(0.3f);
  // The death arrives in slow motion. A 2 s wait counted in time scaled by 0.3 would last about
  // 6.7 s, far beyond the frames run below.
  runner->OnIsNetworkFalseKillPlayerDone();
  rt::Ref<MapPreviewRunner> first(runner);
  // The runner must still live after 110 frames and be gone after 132, which brackets the 2 s wait
  // from both sides.
  Frames(110);
  EXPECT_TRUE(first);
  EXPECT_EQ(rt::Time::timeScale(), 1);
  Frames(22);
  EXPECT_FALSE(first) << "the preview scene was loaded again";
  EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), MapPreviewRunner::kScene);
  EXPECT_FALSE(kept) << "the character goes with the runner";
  ASSERT_TRUE(MapPreviewRunner::ins()) << "the new scene's runner takes the same map";
}

TEST_F(MapPreviewTest, APreviewHelperRestoresNormalSpeedAndTakesItsCharacterAlong) {
  rt::Time::SetTimeScale(0.3f);
  auto* helper = rt::GameObject::Create("Preview")->AddComponent<MapEditor::PreviewRunner>();
  rt::Ref<rt::GameObject> placed(rt::GameObject::Create("Placed character"));
  helper->player = placed.get();
  // This unrelated object is the control: destroying the helper may take its own player along and
  // nothing else.
  rt::Ref<rt::GameObject> other(rt::GameObject::Create("Other"));
  Frames(1);
  EXPECT_EQ(rt::Time::timeScale(), 1);
  rt::Object::Destroy(helper->gameObject());
  // Frames run before the checks because Destroy, unlike DestroyImmediate, does not take effect
  // within the call.
  Frames(2);
  EXPECT_FALSE(placed);
  EXPECT_TRUE(other);
}

TEST_F(MapPreviewTest, TheScriptsOpenTheTutorialOnTheShippedPreviewScenes) {
  ASSERT_TRUE(Serializable::SaveToFile("900.json", MapLevelTemplates::PackagedMap("tutorial")));
  // Neither the map id nor the game mode is set by the test here; this call has to arrange both
  // and open the scenes.
  MapEditorUtils::GoMapPreviewWithGuide("900");
  GuideDrama* one = loader->GetConfig<GuideDrama>("1");
  // The limit is higher than in the manual test because the scene loading, the build, the wait for
  // the character and its release all fall into this one loop.
  int frames = 0;
  while (one->curStepId < 3 && frames < 400) Frames(1), ++frames;
  EXPECT_EQ(one->curStepId, 3) << "the map built and the character released";
  ASSERT_TRUE(MapPreviewRunner::ins());
  EXPECT_EQ(MapPreviewRunner::ins()->gameObject()->scene().name(), MapPreviewRunner::kScene);
  SceneLevelInfo* level = GameMgr::ins()->topSceneLevelInfo();
  ASSERT_TRUE(level);
  // The level lives in the runtime scene while the runner stays in the preview scene, so the two
  // names are checked separately.
  EXPECT_EQ(level->gameObject()->scene().name(), MapPreviewRunner::kRuntimeScene);
  EXPECT_TRUE(GuideTip::GetTip(1) && GuideEdge::GetEdge(1)) << "the tutorial's pieces are built";
  EXPECT_EQ(PlayerRootScript::self(), MapPreviewRunner::ins()->player->GetComponent<PlayerRootScript>());
}

}  // namespace
