// Test play from the shipped editor scene: the run button's launch, the two test-play scenes with
// the player's character and a bot, the restart after a kill on the injected real-time clock, and
// the return to the editor with the same map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/resources/effects_loader.h"
#include "app/resources/map_loader.h"
#include "app/resources/misc_loader.h"
#include "app/resources/scene_loader.h"
#include "app/scene/scene_mgr.h"
#include "characters/body/player_root_script.h"
#include "characters/bots/simple_ai2.h"
#include "characters/combat/player_info.h"
#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/map_editor_mgr.h"
#include "editor/runtime/editor_undo.h"
#include "editor/core/map_object_base.h"
#include "editor/core/map_object_root.h"
#include "editor/preview/map_editor_preview_runner.h"
#include "editor_panels/panels/ui_panel_map_editor.h"
#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "game/modes/parkour_game_mgr.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/scene_level_info.h"
#include "maps/level/terrain_merge_mgr.h"
#include "runtime/engine/scene.h"
#include "runtime/physics/collider.h"
#include "runtime/render/camera.h"
#include "tests/characters/characters_fixture.h"
#include "app/resources/ui_resources_loader.h"
#include "ui/lua/lua_mgr.h"

namespace {

// Drives the editor's run button and the preview scenes end to end on a fake clock, counting
// frames instead of waiting. The fixture keeps its loaders alive across scene changes and notes
// the name of each loaded scene, so a test can tell when a launch, restart or return took place.
// Maps are either built through the editor's own input calls or handed over as JSON in
// MapObjectRoot's static fields, which carry them from one scene to the next. The order matters: a
// scene is requested, frames run, and the singletons are then fetched again, because a scene
// change replaces them.
class TestPlayTest : public chartest::CharacterTest {
 protected:
  // The loaders and LuaMgr must be marked to survive scene changes, since the tests load several
  // scenes and need them in each one. GameLogin is registered as a bare placeholder with one
  // object in it. The id 7000 and the name set here are what the tests later expect on the
  // player's character.
  void SetUp() override {
    CharacterTest::SetUp();
    scene->AddComponent<MiscLoader>();
    scene->AddComponent<MapLoader>();
    scene->AddComponent<SceneLoader>();
    scene->AddComponent<EffectsLoader>();
    scene->AddComponent<UIResourcesLoader>();
    rt::Object::KeepAcrossScenes(scene);
    rt::Object::KeepAcrossScenes(rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>()->gameObject());
    ASSERT_TRUE(MapLevelTemplates::LoadComponentTable());
    rt::SceneManager::RegisterScene("GameLogin", [](rt::Scene) { rt::GameObject::Create("GameLogin scene"); });
    // The callback captures the fixture and appends each name in load order, so a comparison with
    // a list checks both which scenes came and their order.
    rt::SceneManager::AddSceneLoaded([this](rt::Scene s, rt::LoadSceneMode) { loaded.push_back(s.name()); });
    StaticData::luuid = 7000;
    StaticData::name = "tester";
  }
  // Projects a point of the x = 0 plane to the screen through the main camera, so an editor scene
  // with a camera must be loaded first. The depth is zeroed to leave a plain pointer position.
  static rt::Vector3 Screen(float y, float z) {
    rt::Vector3 s = rt::Camera::main()->WorldToScreenPoint({0, y, z});
    s.z = 0;
    return s;
  }
  // Puts one piece down as a click would: the id is chosen first, because the update call takes no
  // id and works from the current selection.
  void Place(int id, float y, float z) {
    MapEditorInputMgr::ins()->currentSelectId = id;
    MapEditorInputMgr::ins()->UpdateWithAdded(Screen(y, z));
  }
  // Returns the names and empties the list in one go, so each check covers just the scenes loaded
  // since the previous take.
  std::vector<std::string> TakeLoaded() { return std::exchange(loaded, {}); }
  std::vector<std::string> loaded;
};

TEST_F(TestPlayTest, PlaysTheMapWithABotRestartsAfterAKillAndReturnsToTheSameMap) {
  SceneMgr::LoadLevel("MapEditor");
  Frames(2);
  MapObjectRoot* root = MapObjectRoot::ins();
  ASSERT_TRUE(root);
  Place(1001, 0, 0);  // a floor 20 long under the start points
  for (float z : {-2.5f, -1.5f, -0.5f}) Place(14001, 3.5f, z);
  ASSERT_EQ(root->GetNormalMapObjectCount(), 1);
  ASSERT_EQ(root->GetGridMapObjectCount(), 3);
  // Kept as the reference for the return: the map must serialise to exactly this text once the
  // test play is over.
  const std::string before = root->SerializeToJson();
  ASSERT_FALSE(before.empty());

  auto* panel = MapEditorUIMgr::ShowPanel<UIPanelMapEditor>();
  ASSERT_TRUE(panel);
  panel->OnClickRun();  // no dialog service: no question
  EXPECT_TRUE(MapObjectRoot::data) << "a document waits for the return";
  EXPECT_NE(MapObjectRoot::record_json, before) << "the test play reads the merged map";
  EXPECT_FALSE(root->_list_map_object.front()->gameObject()->activeSelf()) << "the editor's objects are off";
  // Discards the names gathered up to here, so the next comparison holds only what the run button
  // caused. The two scenes load during the frames that follow, not inside the click.
  TakeLoaded();
  Frames(2);
  EXPECT_EQ(TakeLoaded(), (std::vector<std::string>{"MapEditorPreview", "MapEditorPreviewRuntime"}));
  MapEditorPreviewRunner* runner = MapEditorPreviewRunner::ins();
  ASSERT_TRUE(runner);
  ASSERT_TRUE(GameMgr::ins() && GameMgr::ins()->topSceneLevelInfo());

  // 1 s of real time, then the player's character; the bot once the first is released.
  Frames(58);
  // The clock advances 60 frames to the second: 2 + 58 = 60 frames have run since the click and no
  // character is there yet. Four more carry it past the one-second wait.
  EXPECT_FALSE(runner->player);
  Frames(4);
  ASSERT_TRUE(runner->player);
  PlayerInfo* first = runner->player->GetComponent<PlayerRootScript>()->info.get();
  ASSERT_TRUE(first);
  // The player and the bot sit on different layers, 20 here and 21 for the bot below, and the
  // player's info must carry the same number as its object.
  EXPECT_EQ(runner->player->layer(), 20);
  EXPECT_EQ(first->layer, 20);
  EXPECT_EQ(first->luuid(), 7000);
  EXPECT_EQ(first->characterName, "tester");
  // The second character needs its own wait of about a second after the first, hence 64 frames
  // rather than a handful.
  Frames(64);
  ASSERT_EQ(GameMgr::ins()->characterAllList.size(), 2u);
  PlayerRootScript* bot = GameMgr::ins()->characterAllList[1].get();
  ASSERT_TRUE(bot);
  EXPECT_EQ(bot->gameObject()->layer(), 21);
  // The bot's id is the player's plus one, 7000 + 1, and its uuid is that number as text.
  EXPECT_EQ(bot->info->luuid(), 7001);
  EXPECT_EQ(bot->info->uuid(), "7001");
  EXPECT_TRUE(bot->GetComponent<SimpleAI2>()) << "the bot driver";
  // The driver must be on the bot alone; on the first character it would compete with the player's
  // own input.
  EXPECT_FALSE(GameMgr::ins()->characterAllList[0]->GetComponent<SimpleAI2>());

  // A kill: the game manager has set slow motion; the scenes reload 2 s of real time later.
  rt::Time::SetTimeScale(0.3f);
  // The kill callback is called directly, with no fight needed. Slow motion is on so that the wait
  // is proved to use real time: at a scale of 0.3, the 122 frames below would count as only about
  // 0.6 s and nothing would reload.
  runner->OnIsNetworkFalseKillPlayerDone();
  TakeLoaded();
  // 119 frames fall just short of 2 s, so nothing may load yet; three more pass the 120-frame
  // mark.
  Frames(119);
  EXPECT_TRUE(TakeLoaded().empty());
  Frames(3);
  EXPECT_EQ(TakeLoaded(), (std::vector<std::string>{"MapEditorPreview", "MapEditorPreviewRuntime"}));
  // The restart has to undo the slow motion itself, otherwise the next round would start at 0.3.
  EXPECT_FLOAT_EQ(rt::Time::timeScale(), 1);

  // Back in the editor: the same map, and a fresh history.
  SceneMgr::LoadLevel("MapEditor");
  Frames(2);
  MapObjectRoot* again = MapObjectRoot::ins();
  ASSERT_TRUE(again);
  // The old pointer is only compared, never followed: it belonged to the scene that was left.
  EXPECT_NE(again, root);
  EXPECT_FALSE(MapObjectRoot::data) << "the document is consumed";
  EXPECT_EQ(again->SerializeToJson(), before);
  EXPECT_EQ(again->GetGridMapObjectCount(), 3);
  EXPECT_EQ(EditorUndo::GetStackCount(), 0) << "a fresh history";
  // Erasures made now undo exactly (the rebuilt pieces are the root's).
  MapEditorMgr::ins()->touchBehaviour = TouchBehaviour::Deleted;
  // Aims at the first of the three pieces placed in the row, taking the count from 3 to 2.
  MapEditorInputMgr::ins()->UpdateWithDelete(Screen(3.5f, -2.5f));
  EXPECT_EQ(again->GetGridMapObjectCount(), 2);
  EditorUndo::Undo();
  // The middle of the row draws its alternate look anew at each refresh.
  auto folded = [](std::string text) {
    for (size_t at = text.find("\"decorateIndex\":116"); at != std::string::npos;
         at = text.find("\"decorateIndex\":116"))
      text.replace(at, 20, "\"decorateIndex\":16");
    return text;
  };
  EXPECT_EQ(folded(again->SerializeToJson()), folded(before));
}

// Starts a test play without the editor by filling record_json, the text the preview reads its map
// from, and loading the two scenes in the order the run button does. The finish is then reported
// by hand.
TEST_F(TestPlayTest, OnARaceMapThePlayerHoldsTheFirstSeatSoItsFinishCounts) {
  MapObjectRoot::record_json = MapLevelTemplates::PackagedMap("race");
  ASSERT_FALSE(MapObjectRoot::record_json.empty());
  SceneMgr::LoadLevel("MapEditorPreview");
  SceneMgr::LoadLevelAdditive("MapEditorPreviewRuntime");
  Frames(2);
  MapEditorPreviewRunner* runner = MapEditorPreviewRunner::ins();
  ASSERT_TRUE(runner);
  Frames(130);  // both characters placed and released
  GameMgr* game = GameMgr::ins();
  ASSERT_TRUE(game);
  ASSERT_EQ(game->characterAllList.size(), 2u);
  PlayerRootScript* me = game->characterAllList[0].get();
  PlayerRootScript* bot = game->characterAllList[1].get();
  ASSERT_TRUE(me && bot && me->info && bot->info);
  // Seats follow the order of the character list and start at 1, so the player, placed first, gets
  // seat 1 and the bot seat 2.
  EXPECT_EQ(me->info->id_in_room, 1);
  EXPECT_EQ(bot->info->id_in_room, 2);
  ParkourGameMgr* race = runner->GetComponent<ParkourGameMgr>();
  ASSERT_TRUE(race) << "a race map brings its race manager";
  // Moving the start 20 s into the past makes the race look that much older without running some
  // 1200 frames.
  race->time_start -= 20;  // past the finish gate of free play
  // The finish is reported with one of the player's child colliders, and the race manager has to
  // trace it back to the character that owns it.
  race->ReachFinalPoint(me->GetComponentInChildren<rt::Collider>());
  ASSERT_EQ(race->_all_final_datas.size(), 1u) << "the player's finish counts";
  EXPECT_EQ(race->_all_final_datas[0].who.get(), me);
  EXPECT_EQ(me->info->num_final_point, 1);
}

// With nothing placed, the click must stop at its check: one logged reason, no document left
// behind and no scene change.
TEST_F(TestPlayTest, AnEmptyMapIsNotTestPlayed) {
  SceneMgr::LoadLevel("MapEditor");
  Frames(2);
  auto* panel = MapEditorUIMgr::ShowPanel<UIPanelMapEditor>();
  ASSERT_TRUE(panel);
  std::vector<std::string> lines;
  const int token = rt::LogEvents::AddGameThread(
      [&](const std::string& text, const std::string&, rt::LogType) { lines.push_back(text); });
  panel->OnClickRun();
  // Removed before the test ends, because the callback holds a reference to the local list.
  rt::LogEvents::Remove(token);
  // The search compares whole strings, so a log line that merely contains this text would not
  // match.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "check for preview faild ：场景物件不能为空"), lines.end());
  EXPECT_FALSE(MapObjectRoot::data) << "nothing serialised";
  Frames(2);
  EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), "MapEditor");
}

}  // namespace
