/*
 * Checks when scenes are loaded, activated and unloaded, and in what order objects and listeners
 * hear of it. The fixture registers two scenes whose builders create one object with a Recorder,
 * and its scene listeners write into the same log, so one list shows callbacks and scene events in
 * sequence. A load or unload is requested first and takes effect when Frames runs the next frame;
 * the tests call Take before the step of interest to drop earlier entries.
 */
#include <gmock/gmock.h>

#include "tests/runtime/engine/engine_fixture.h"

using namespace enginetest;
using ::testing::ElementsAre;

namespace {

class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Registration order gives the build index: Menu is 0 and Arena is 1, so a scene that a test
    // registers next gets 2.
    rt::SceneManager::RegisterScene("Menu",
                                    [](rt::Scene) { rt::GameObject::Create("menu")->AddComponent<Recorder>(); });
    rt::SceneManager::RegisterScene("Arena",
                                    [](rt::Scene) { rt::GameObject::Create("arena")->AddComponent<Recorder>(); });
    tokens.push_back(rt::SceneManager::AddSceneLoaded([](rt::Scene s, rt::LoadSceneMode m) {
      Record("loaded " + s.name() + (m == rt::LoadSceneMode::Single ? " single" : " additive"));
    }));
    tokens.push_back(rt::SceneManager::AddSceneUnloaded([](rt::Scene s) { Record("unloaded " + s.name()); }));
    tokens.push_back(
        rt::SceneManager::AddActiveSceneChanged([](rt::Scene, rt::Scene next) { Record("active " + next.name()); }));
  }
  std::vector<int> tokens;
};

TEST_F(SceneTest, SingleLoadSequence) {
  rt::SceneManager::LoadScene("Menu");
  Frames(1);
  Take();
  auto* keep = rt::GameObject::Create("keep");
  keep->AddComponent<Recorder>();
  // Moves the object out of Menu into a scene of its own, so the single load below must leave it
  // alone.
  rt::Object::KeepAcrossScenes(keep);
  Frames(1);
  Take();
  rt::SceneManager::LoadScene("Arena");
  EXPECT_THAT(Take(), ::testing::IsEmpty()) << "a load takes effect at the next frame";
  Frames(1);
  // The old scene is torn down completely before the new one is built. The new scene becomes
  // active before its loaded event, and its objects get Start, Update and LateUpdate within the
  // same frame. The kept object appears only in the updates, with no disable or destroy.
  EXPECT_THAT(Take(), ElementsAre("menu.OnDisable", "menu.OnDestroy", "unloaded Menu", "arena.Awake", "arena.OnEnable",
                                  "active Arena", "loaded Arena single", "arena.Start", "keep.Update", "arena.Update",
                                  "keep.LateUpdate", "arena.LateUpdate"));
  EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), "Arena");
  // The scene that holds the kept object is not counted.
  EXPECT_EQ(rt::SceneManager::sceneCount(), 1);
  EXPECT_EQ(rt::GameObject::Find("menu"), nullptr);
  EXPECT_NE(rt::GameObject::Find("keep"), nullptr);
  EXPECT_EQ(keep->scene().name(), "KeepAcrossScenes");
}

TEST_F(SceneTest, AdditiveLoadAndAsyncUnload) {
  rt::SceneManager::LoadScene("Menu");
  Frames(1);
  auto op = rt::SceneManager::LoadSceneAsync("Arena", rt::LoadSceneMode::Additive);
  ASSERT_TRUE(op);
  EXPECT_FALSE(op->isDone());
  bool completed = false;
  // Attached while the operation is still pending; the next frame both finishes the load and calls
  // it.
  op->OnCompleted([&](rt::AsyncOperation&) { completed = true; });
  Take();
  Frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(completed);
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(rt::SceneManager::sceneCount(), 2);
  // An additive load leaves the active scene as it was.
  EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), "Menu");
  EXPECT_THAT(Take(), ::testing::Contains("loaded Arena additive"));
  rt::Scene arena = rt::SceneManager::GetSceneByName("Arena");
  EXPECT_EQ(arena.buildIndex(), 1);
  ASSERT_EQ(arena.rootCount(), 1);
  EXPECT_EQ(arena.GetRootGameObjects()[0]->name(), "arena");

  auto unload = rt::SceneManager::UnloadSceneAsync(arena);
  Frames(1);
  EXPECT_TRUE(unload->isDone());
  // The local handle was taken while the scene was loaded and turns invalid with the unload, so a
  // stored Scene has to be checked before use.
  EXPECT_FALSE(arena.IsValid());
  // Checks for a subset because the log may also hold entries from Menu, which is still running.
  EXPECT_THAT(Take(), ::testing::IsSupersetOf({"arena.OnDestroy", "unloaded Arena"}));
  EXPECT_EQ(rt::SceneManager::sceneCount(), 1);
}

TEST_F(SceneTest, HeldActivationStopsAtNinetyPercent) {
  auto op = rt::SceneManager::LoadSceneAsync("Arena");
  // With activation held back the operation stays at 0.9 however many frames pass, and the scene's
  // objects are not created. Once it is released, one frame is enough to finish.
  op->allowSceneActivation = false;
  Frames(3);
  EXPECT_FALSE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_EQ(rt::GameObject::Find("arena"), nullptr);
  op->allowSceneActivation = true;
  Frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_NE(rt::GameObject::Find("arena"), nullptr);
}

TEST_F(SceneTest, UnknownSceneIsRefused) {
  ErrorCounter errors;
  EXPECT_EQ(rt::SceneManager::LoadSceneAsync("Nowhere"), nullptr);
  rt::SceneManager::LoadScene(99);
  // One error for the unknown name and one for the index that is out of range.
  EXPECT_EQ(errors.errors, 2);
  EXPECT_TRUE(rt::SceneManager::HasScene("Menu"));
  // A path with folder and extension is matched to the scene by its base name.
  EXPECT_TRUE(rt::SceneManager::HasScene("Scenes/Menu.scene"));
}

TEST_F(SceneTest, LoadByBuildIndexAndRootOrder) {
  rt::SceneManager::RegisterScene("Three", [](rt::Scene) {
    for (const char* n : {"x", "y", "z"}) rt::GameObject::Create(n);
  });
  rt::SceneManager::LoadScene(2);
  Frames(1);
  rt::Scene s = rt::SceneManager::GetActiveScene();
  EXPECT_EQ(s.name(), "Three");
  std::vector<std::string> names;
  for (auto* g : s.GetRootGameObjects()) names.push_back(g->name());
  EXPECT_THAT(names, ElementsAre("x", "y", "z"));
  EXPECT_EQ(rt::SceneManager::GetSceneByBuildIndex(2), s);
}

TEST_F(SceneTest, TheResetBetweenTestsDropsRegisteredScenesAndTheirBuildIndices) {
  EXPECT_EQ(rt::SceneManager::sceneCountInBuildSettings(), 2);
  rt::Statics::ResetAll();
  // The fixture's clock is set again so that Init and the frames after it use the test clock,
  // whatever the reset did to it.
  rt::Time::SetClock(&clock);
  rt::Engine::Init();
  EXPECT_FALSE(rt::SceneManager::HasScene("Menu"));
  EXPECT_EQ(rt::SceneManager::sceneCountInBuildSettings(), 0);
  rt::SceneManager::LoadScene("Arena");
  Frames(1);
  EXPECT_NE(rt::SceneManager::GetActiveScene().name(), "Arena") << "the old builder is gone";
  rt::SceneManager::RegisterScene("Three", [](rt::Scene) { rt::GameObject::Create("x"); });
  // Index 0 now belongs to the first scene registered after the reset; without the reset it would
  // be Menu.
  rt::SceneManager::LoadScene(0);
  Frames(1);
  EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), "Three") << "numbering starts again";
}

}  // namespace
