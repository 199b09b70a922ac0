// The scripts' way into the tutorial: the analytics switch and the map preview in tutorial mode.
#include <gtest/gtest.h>

#include "editor_panels/gallery/map_preview_runner.h"
#include "game/core/game_mgr.h"
#include "game/modes/guide_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/scene.h"
#include "tests/ui/lua_host_fixture.h"

namespace uitest {
namespace {

// Starts a script host with a small packed Main.lua and drives the tutorial calls of the facade
// from Lua. The tests look at the static reporting flag, the game mode and the preview id, and at
// whether the preview scene was opened.
class GuideFacadeTest : public LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    Chunk("Main.lua", "heard = {}");
    Pack();
    StartHost();
    // The scene is replaced by a loader that creates one named object, so finding that object
    // proves the load happened.
    rt::SceneManager::RegisterScene("MapPreview", [](rt::Scene) { rt::GameObject::Create("preview scene"); });
  }
  void Run(const std::string& text) { ASSERT_TRUE(host->state()->DoString(text)); }
};

TEST_F(GuideFacadeTest, TheScriptsSwitchReportingAndOpenTheTutorialOnAMapPreview) {
  Run("LuaCodeBridge.SetNeedReportGuideEvent(true)");
  EXPECT_TRUE(GuideMgr::needReportGuideEvent);
  EXPECT_EQ(Text("tostring(LuaCodeBridge.CheckNeedReportGuideEvent())"), "true");
  Run("LuaCodeBridge.SetNeedReportGuideEvent(false)");
  EXPECT_EQ(Text("tostring(LuaCodeBridge.CheckNeedReportGuideEvent())"), "false");

  GameMgr::mode = BattleMode::Team1;
  Run("LuaCodeBridge.GoMapPreviewWithGuide('')");
  // Gives a pending load time to happen, so that not finding the object means something.
  Frames(2);
  EXPECT_EQ(GameMgr::mode, BattleMode::Team1) << "an empty id changes nothing";
  EXPECT_FALSE(rt::GameObject::Find("preview scene"));

  Run("LuaCodeBridge.GoMapPreviewWithGuide('900')");
  // Mode and id are already set when the call returns; the scene is looked for two frames later.
  EXPECT_EQ(GameMgr::mode, BattleMode::Guide);
  EXPECT_EQ(Text("LuaCodeBridge.MapEditorGetCurrentMapPreviewUUID()"), "900");
  Frames(2);
  EXPECT_TRUE(rt::GameObject::Find("preview scene"));

  // The plain preview keeps the mode it finds.
  GameMgr::mode = BattleMode::RandomJoinOrCreate;
  Run("LuaCodeBridge.MapEditorGoMapPreview('901')");
  EXPECT_EQ(GameMgr::mode, BattleMode::RandomJoinOrCreate);
  EXPECT_EQ(MapEditor::MapPreviewRunner::map_preview_uuid, "901");
}

}  // namespace
}  // namespace uitest
