// Scenes change through the scene manager: the scene's bundle first, then the engine; by name or
// by the scene table's number.
#include <gmock/gmock.h>

#include "app/resources/scene_loader.h"
#include "app/scene/scene_mgr.h"
#include "foundation/config/config_loader.h"
#include "runtime/assets/asset_bundle.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

using ::testing::ElementsAre;

// The cases need a config loader for the scene table and a scene loader for the bundles, both on
// one object that outlives scene changes. Bundles are checked right after a call and scenes only
// after a frame, since the bundle opens at once and the scene arrives later.
class SceneMgrTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The loaders live across scenes, as the start-up components do.
    auto* go = rt::GameObject::Create("Loaders");
    rt::Object::KeepAcrossScenes(go);
    go->AddComponent<ConfigLoader>();
    loader = go->AddComponent<SceneLoader>();
  }
  // Counts rather than finds, so a scene loaded twice would show as 2.
  int Count(const std::string& name) const {
    int n = 0;
    for (int i = 0; i < rt::SceneManager::sceneCount(); ++i)
      if (rt::SceneManager::GetSceneAt(i).name() == name) ++n;
    return n;
  }
  // Error lines while alive.
  struct Errors {
    std::vector<std::string> lines;
    int token;
    // The callback holds this object's address, so it must stay in place while subscribed; the
    // destructor unsubscribes it.
    Errors() {
      token = rt::LogEvents::AddGameThread([this](const std::string& text, const std::string&, rt::LogType t) {
        if (t == rt::LogType::Error) lines.push_back(text);
      });
    }
    ~Errors() { rt::LogEvents::Remove(token); }
  };

  SceneLoader* loader = nullptr;
};

TEST_F(SceneMgrTest, ALevelByNumberOpensItsBundleAndJoinsTheScenes) {
  const std::string before = rt::SceneManager::GetActiveScene().name();
  // The table turns 101 into Level1, whose bundle is scene/level1.ab.
  auto op = SceneMgr::LoadLevelAdditiveAsync(101);
  ASSERT_NE(op, nullptr);
  EXPECT_NE(rt::AssetBundle::FindLoaded("scene/level1.ab"), nullptr) << "the bundle first";
  EXPECT_EQ(loader->cachedBundleCount(), 1u);
  Frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(Count("Level1"), 1);
  EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), before) << "added, not replacing";
  SceneMgr::LoadLevelAdditive(102);
  Frames(1);
  EXPECT_EQ(Count("Level2"), 1);
  // Unloading takes the same table number as loading and leaves the other level in place.
  auto gone = SceneMgr::UnloadLevel(101);
  ASSERT_NE(gone, nullptr);
  Frames(1);
  EXPECT_EQ(Count("Level1"), 0);
  EXPECT_EQ(Count("Level2"), 1);
}

TEST_F(SceneMgrTest, UnknownNumbersLoadNothingAndSaySo) {
  Errors errors;
  // An unknown number gives a null operation, so callers must check before using it.
  EXPECT_EQ(SceneMgr::LoadLevelAdditiveAsync(9999), nullptr);
  EXPECT_EQ(SceneMgr::UnloadLevel(9999), nullptr);
  SceneMgr::LoadLevel(9999);
  SceneMgr::LoadLevel(101);
  // The match is exact in order and number: one line for each of the three unknown calls, then the
  // line that LoadLevel writes at error level even for the known 101.
  EXPECT_THAT(errors.lines, ElementsAre("error scene loaded:9999", "error scene loaded:9999", "error scene loaded:9999",
                                        "LoadLevel101"));
  Frames(1);
  EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), "Level1") << "a single load replaces the scenes";
}

TEST_F(SceneMgrTest, ByNameTheBundleIsTheLowerCaseName) {
  SceneMgr::LoadLevel("Level2");
  EXPECT_NE(rt::AssetBundle::FindLoaded("scene/level2.ab"), nullptr);
  Frames(1);
  EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), "Level2");
  // Once the loader's bundles are gone, the next load opens the bundle again.
  loader->Unload(true);
  // Confirms that the bundle is closed, so finding it below proves that the load reopened it.
  EXPECT_EQ(rt::AssetBundle::FindLoaded("scene/level2.ab"), nullptr);
  SceneMgr::LoadLevelAdditive("Level2");
  EXPECT_NE(rt::AssetBundle::FindLoaded("scene/level2.ab"), nullptr);
}

}  // namespace
