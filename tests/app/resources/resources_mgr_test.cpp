// The resources manager: its fourteen loaders, the device tier, the sweeps (at once, deferred, on
// low memory), the loaders' lazy set-up and the scene-change unload; the shaders loader.
#include <gmock/gmock.h>

#include <functional>
#include <typeinfo>

#include "app/resources/effects_loader.h"
#include "app/resources/map_loader.h"
#include "app/resources/misc_loader.h"
#include "app/resources/old_res_loader.h"
#include "app/resources/resources_mgr.h"
#include "app/resources/scene_loader.h"
#include "app/resources/shaders_loader.h"
#include "app/resources/skin3d_loader.h"
#include "app/resources/skin_loader.h"
#include "app/resources/ui_resources_loader.h"
#include "app/resources/weapons_loader.h"
#include "combat/audio/audio_loader.h"
#include "foundation/config/app_setting_loader.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/dev_config.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/assets/resources.h"
#include "runtime/assets/text_asset.h"
#include "runtime/engine/application.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/render/material.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/log_capture.h"
#include "ui/lua/lua_script_loader.h"

namespace {

// Every case builds the manager through Make on a fresh object and watches sweeps through a
// counter. SetUp plants one marker asset and a probe that counts how often a sweep asks about it,
// so a change in the counter is the number of sweeps run since the last check. TearDown takes the
// probe out again before the engine goes down.
class ResourcesMgrTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // An asset nothing holds: each sweep asks the probes about it once.
    marker = rt::Object::New<rt::TextAsset>(std::string("sweep marker"));
    rt::Resources::AdoptOrphans({rt::Ref<rt::Object>(marker)});
    // Answering true for the marker keeps it alive, so the next sweep finds it and asks again. For
    // other objects the answer is false, so this probe keeps nothing else loaded.
    probe = rt::Resources::AddInUseProbe([this](const rt::Object& o) {
      if (&o == marker) ++sweeps;
      return &o == marker;
    });
  }
  void TearDown() override {
    // Goes first because the probe captures this fixture: no later sweep may call into it, and
    // sweeps during the engine's teardown are not counted.
    rt::Resources::RemoveInUseProbe(probe);
    EngineTest::TearDown();
  }
  ResourcesMgr* Make() { return rt::GameObject::Create("StartUp")->AddComponent<ResourcesMgr>(); }

  rt::TextAsset* marker = nullptr;
  int probe = 0;
  int sweeps = 0;
  testsupport::LogCapture log;
};

// Pairs a loader's name, used only in the failure text, with a run-time type test. The cast also
// accepts a class derived from T.
template <class T>
std::pair<const char*, std::function<bool(ResourceLoaderBase*)>> Is(const char* name) {
  return {name, [](ResourceLoaderBase* l) { return dynamic_cast<T*>(l) != nullptr; }};
}

TEST_F(ResourcesMgrTest, AddsTheFourteenLoadersInOrderOnItsOwnObject) {
  ResourcesMgr* mgr = Make();
  const std::vector<std::pair<const char*, std::function<bool(ResourceLoaderBase*)>>> order = {
      Is<MiscLoader>("MiscLoader"),
      Is<OldResLoader>("OldResLoader"),
      Is<ShadersLoader>("ShadersLoader"),
      Is<WeaponsLoader>("WeaponsLoader"),
      Is<LuaScriptLoader>("LuaScriptLoader"),
      Is<UIResourcesLoader>("UIResourcesLoader"),
      Is<SkinLoader>("SkinLoader"),
      Is<ConfigLoader>("ConfigLoader"),
      Is<EffectsLoader>("EffectsLoader"),
      Is<MapLoader>("MapLoader"),
      Is<AudioLoader>("AudioLoader"),
      Is<SceneLoader>("SceneLoader"),
      Is<AppSettingLoader>("AppSettingLoader"),
      Is<Skin3dLoader>("Skin3dLoader")};
  // Stops the test on a wrong count, since the loop below uses one index for both lists.
  ASSERT_EQ(mgr->loaders().size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    ResourceLoaderBase* l = mgr->loaders()[i].get();
    ASSERT_TRUE(l) << i;
    EXPECT_TRUE(order[i].second(l)) << "place " << i << " is not " << order[i].first;
    EXPECT_EQ(l->gameObject(), mgr->gameObject());
  }
  EXPECT_EQ(ResourcesMgr::ins(), mgr);
  EXPECT_EQ(ShadersLoader::ins(), mgr->GetComponent<ShadersLoader>());
  // A second manager on the same object takes the loaders that are there.
  auto* again = mgr->gameObject()->AddComponent<ResourcesMgr>();
  // Still 14 and not 28: the list is filled from the existing components, and the next check shows
  // that none were added to the object.
  EXPECT_EQ(again->loaders().size(), 14u);
  EXPECT_EQ(mgr->GetComponents<ResourceLoaderBase>().size(), 14u);
}

TEST_F(ResourcesMgrTest, TheDeviceTierFollowsTheMemorySize) {
  // The pairs sit on both sides of each limit: 2049 gives tier 0 and 2050 tier 1, 2999 gives tier
  // 1 and 3000 tier 2. A size of 0 or below lands in the middle tier, not the lowest.
  const std::pair<int, int> cases[] = {{1, 0}, {2049, 0}, {2050, 1}, {2999, 1}, {0, 1}, {-5, 1}, {3000, 2}, {16000, 2}};
  for (auto [mb, tier] : cases) {
    SCOPED_TRACE(mb);
    rt::SystemInfo::SetSystemMemorySize(mb);
    ResourcesMgr* mgr = Make();
    EXPECT_EQ(int(DevConfig::MemoryUseageType), tier);
    EXPECT_EQ(int(DevConfig::CpuUseageType), tier);
    EXPECT_EQ(rt::QualitySettings::GetQualityLevel(), tier);
    // Each round needs its own manager, because the tier is read when one is made; the old one
    // goes before the next size is set.
    rt::Object::DestroyImmediate(mgr->gameObject());
  }
  EXPECT_TRUE(log.Has("Client Performance level= Normal 1"));
}

// A request in a frame is swept at the end of the next; requests in one frame sweep once.
TEST_F(ResourcesMgrTest, DeferredSweepsRunAtTheEndOfTheFollowingFrame) {
  ResourcesMgr* mgr = Make();
  Frames(1);
  ASSERT_EQ(sweeps, 0);
  mgr->HasAsyncClearTask = true;
  Frames(1);
  EXPECT_EQ(sweeps, 0) << "not in the frame of the request";
  // Set while the first request is still waiting. The first is swept in this frame (1) and this
  // one in the frame after (2), so a new request neither replaces nor delays the older one.
  mgr->HasAsyncClearTask = true;  // the next frame's request
  Frames(1);
  EXPECT_EQ(sweeps, 1);
  Frames(1);
  EXPECT_EQ(sweeps, 2);
  // Three idle frames show that a served request does not repeat.
  Frames(3);
  EXPECT_EQ(sweeps, 2);
  mgr->HasAsyncClearTask = true;
  mgr->HasAsyncClearTask = true;
  Frames(3);
  EXPECT_EQ(sweeps, 3) << "two requests in one frame: one sweep";
  // The direct call sweeps before it returns, with no frame needed.
  mgr->UnloadUnusedAssets();
  EXPECT_EQ(sweeps, 4) << "at once";
}

TEST_F(ResourcesMgrTest, LowMemorySweepsWithoutScriptsAndNotAfterTheManagerIsGone) {
  ResourcesMgr* mgr = Make();
  Frames(1);  // subscribed at its first frame
  rt::RaiseLowMemory();
  EXPECT_EQ(sweeps, 2) << "the loaders' sweep and the full collection's";
  // Taken after the low-memory sweeps, so the checks below count only what the destruction and the
  // second warning add.
  const int before = sweeps;
  rt::Object::DestroyImmediate(mgr->gameObject());
  EXPECT_EQ(sweeps, before + 1) << "its destruction sweeps once more";
  EXPECT_EQ(ResourcesMgr::ins(), nullptr);
  // With the manager gone the warning reaches no subscriber that sweeps, so the count stays where
  // the destruction left it.
  rt::RaiseLowMemory();
  EXPECT_EQ(sweeps, before + 1);
}

TEST_F(ResourcesMgrTest, AfterDestroyOnlyTheEngineSweepsAndTheLazySetUpIsOver) {
  ResourcesMgr* mgr = Make();
  // This ends the manager's work but leaves the component in place, which is why it can still be
  // called below.
  mgr->Destroy();
  EXPECT_TRUE(mgr->loaders().empty());
  EXPECT_EQ(ResourcesMgr::ins(), nullptr);
  const int before = sweeps;
  mgr->UnloadUnusedAssets();
  // With no loaders left, one call still gives exactly one sweep.
  EXPECT_EQ(sweeps, before + 1);
  mgr->LazyInit();
  EXPECT_EQ(rt::AssetBundle::FindLoaded("shaders.ab"), nullptr);
}

TEST_F(ResourcesMgrTest, TheLazySetUpRunsOnce) {
  ResourcesMgr* mgr = Make();
  ASSERT_EQ(rt::AssetBundle::FindLoaded("shaders.ab"), nullptr);
  mgr->LazyInit();
  ASSERT_NE(rt::AssetBundle::FindLoaded("shaders.ab"), nullptr) << "the shaders loader opens its bundle";
  // Closing the bundle by hand makes a second set-up visible: if LazyInit ran its work again, the
  // bundle would be open afterwards.
  ShadersLoader::ins()->UnloadAssetBundle("shaders", true);
  ASSERT_EQ(rt::AssetBundle::FindLoaded("shaders.ab"), nullptr);
  mgr->LazyInit();
  EXPECT_EQ(rt::AssetBundle::FindLoaded("shaders.ab"), nullptr) << "set up once";
}

TEST_F(ResourcesMgrTest, AShaderIsLoadedOnceAndAMissingOneIsLoggedOnEveryCall) {
  Make();
  ShadersLoader* shaders = ShadersLoader::ins();
  rt::Shader* standard = shaders->GetShader("Standard");
  ASSERT_TRUE(standard);
  EXPECT_EQ(standard, rt::Shader::Find("Standard"));
  EXPECT_EQ(shaders->__cache.size(), 1u);
  // From the cache: the bundle is not asked again.
  shaders->UnloadAssetBundle("shaders", false);
  // The bundle was closed just before, so the same pointer can only come from the cache, and the
  // next check shows that the call did not reopen it.
  EXPECT_EQ(shaders->GetShader("Standard"), standard);
  EXPECT_EQ(rt::AssetBundle::FindLoaded("shaders.ab"), nullptr);
  EXPECT_EQ(shaders->GetShader("Nowhere"), nullptr);
  EXPECT_EQ(shaders->GetShader("Nowhere"), nullptr);
  // Two calls, two lines: a miss is looked up and reported anew each time.
  EXPECT_EQ(log.Count(rt::LogType::Error, "can not find shader Shaders/Nowhere.shader"), 2);
  EXPECT_EQ(shaders->__cache.size(), 1u) << "a miss is not cached";
}

// The scene-change unload does nothing until it runs; then each scene-bound loader lets go of its
// bundles, one after the other.
TEST_F(ResourcesMgrTest, TheSceneChangeUnloadRunsOnlyWhenStarted) {
  ResourcesMgr* mgr = Make();
  MapLoader* maps = MapLoader::ins();
  maps->PreLoadAssetBundle("Prefabs");
  ASSERT_EQ(maps->cachedBundleCount(), 1u);
  // Only creates the routine. Its body has not started, so the frames that follow change nothing.
  rt::Routine unload = mgr->OnUnloadScene();
  Frames(2);
  EXPECT_EQ(maps->cachedBundleCount(), 1u) << "obtained, not run";
  const int before = sweeps;
  mgr->StartRoutine(std::move(unload));
  // Checked before any frame: starting the routine runs its first part at once, and that already
  // empties the map loader. The sweep comes in a later frame.
  EXPECT_EQ(maps->cachedBundleCount(), 0u);
  Frames(10);
  EXPECT_EQ(sweeps, before + 1) << "the engine's sweep at the end";
}

}  // namespace
