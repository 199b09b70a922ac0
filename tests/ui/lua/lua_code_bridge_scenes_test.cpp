// The scripts' scene loading: by name only scenes the scene table or the package holds, by number
// the scene table's names.
#include <gmock/gmock.h>

#include "app/resources/scene_loader.h"
#include "foundation/config/config_loader.h"
#include "runtime/engine/scene.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/lua/lua_code_bridge.h"

namespace uitest {
namespace {

class ScenesFacadeTest : public ScriptFacadeTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();  // its own package: the scene table and a scene bundle beside the chunk
    Chunk("Main.lua", "heard = {}");
    Write(
        content / "bundles" / "config.ab" / "Config" / "ConfigScene.asset",
        R"({"type": "ConfigScene", "data": {"scenes": [{"index": 2, "name": "Arena"}, {"index": 3, "name": "Shop"}]}})");
    // A scene of the package's scene bundles, in no table.
    Write(content / "bundles" / "scene" / "loose.ab" / "Scene" / "Loose.scene",
          R"({"objects": [{"name": "in Loose", "id": 1, "active": true, "layer": 0, "components": []}]})");
    Pack();
    for (const char* name : {"Arena", "Shop", "Elsewhere"})
      rt::SceneManager::RegisterScene(name, [name](rt::Scene) { rt::GameObject::Create(std::string("in ") + name); });
    StartHost();
    loaders->AddComponent<ConfigLoader>();
    loaders->AddComponent<SceneLoader>();
  }
  std::string Active() { return rt::SceneManager::GetActiveScene().name(); }
};

TEST_F(ScenesFacadeTest, NamesOutsideTheTableAndThePackageLoadNothing) {
  struct Case {
    const char* call;
    const char* active;  // null: nothing loads, with one error line
  } cases[] = {
      {"LoadLevel('Arena')", "Arena"},
      {"LoadLevelNameAdditive('Shop')", "Arena"},  // joins; the active scene stays
      {"LoadLevel('Elsewhere')", "Elsewhere"},     // registered with the engine
      {"LoadLevel('Loose')", "Loose"},             // in its bundle
      {"LoadLevel('Nowhere')", nullptr},
      {"LoadLevel('../../etc/passwd')", nullptr},
      {"LoadLevel('')", nullptr},
      {"LoadLevelNameAdditive('Nowhere')", nullptr},
      {"LoadLevelIndex(3)", "Shop"},
      {"LoadLevelIndexAdditive(2)", "Shop"},
      {"LoadLevelIndex(9)", nullptr},
      {"LoadLevelIndexAdditive(-1)", nullptr},
  };
  for (const Case& c : cases) {
    const std::string before = Active();
    const int scenes = rt::SceneManager::sceneCount();
    Logs logs;
    Run(std::string("LuaCodeBridge.") + c.call);
    Frames(1);
    if (c.active) {
      EXPECT_EQ(Active(), c.active) << c.call;
    } else {
      EXPECT_EQ(Active(), before) << c.call;
      EXPECT_EQ(rt::SceneManager::sceneCount(), scenes) << c.call;
      EXPECT_EQ(logs.ErrorCount(), 1) << c.call;
    }
  }
  EXPECT_TRUE(rt::GameObject::Find("in Shop"));
  EXPECT_FALSE(rt::GameObject::Find("in Loose")) << "replaced by the later single loads";
  EXPECT_TRUE(rt::GameObject::Find("in Arena")) << "the additive load kept it";
}

TEST_F(ScenesFacadeTest, AnAsynchronousLoadIsPolledByTheScript) {
  Run("op = LuaCodeBridge.LoadLevelAsync('Shop') none = LuaCodeBridge.LoadLevelAsync('Nowhere')");
  EXPECT_TRUE(Global("none").isNil());
  ASSERT_FALSE(Global("op").isNil());
  for (int i = 0; i < 10 && !Global("op.isDone").as<bool>(); ++i) Frames(1);
  EXPECT_TRUE(Global("op.isDone").as<bool>());
  EXPECT_EQ(Number("op.progress"), 1);
  EXPECT_EQ(Active(), "Shop");
}

}  // namespace
}  // namespace uitest
