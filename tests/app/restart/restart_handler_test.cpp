// The restart after an update, in-process, from the menu scene of the shipped package: the
// start-up components come up anew on "RestartTarget", what lives across it stays, and
// "HotUpdate" starts the scripts again.
#include <gmock/gmock.h>

#include "account/bridge/gateway_server.h"
#include "app/patcher/patcher.h"
#include "app/resources/resources_mgr.h"
#include "app/restart/restart_handler.h"
#include "app/scene/scene_hot_update_ins.h"
#include "foundation/config/dev_config.h"
#include "foundation/core/main_thread.h"
#include "runtime/assets/bundle_packer.h"
#include "runtime/math/random.h"
#include "ui/lua/lua_script_loader.h"
#include "tests/app/startup/startup_fixture.h"
#include "ui/core/ui_mgr.h"

namespace {

namespace fs = std::filesystem;

class RestartTest : public startuptest::StartUpTest {
 protected:
  // Up to the menu scene.
  void ToMenu() {
    StartWithConsent();
    ASSERT_TRUE(RunUntil(InMenu, 16));
  }
  static int Named(const std::string& name) {
    int n = 0;
    for (rt::Transform* t : rt::FindObjectsOfType<rt::Transform>(true))
      if (!t->parent() && t->gameObject()->name() == name) ++n;
    return n;
  }
};

TEST_F(RestartTest, TheStartUpComponentsComeUpAnewAndWhatLivesAcrossStays) {
  ToMenu();
  // What must survive, and what must be new.
  rt::Ref<RestartHandler> handler = RestartHandler::ins();
  rt::Ref<MainThread> dispatcher = MainThread::ins();
  rt::Ref<Init> entry = rt::FindObjectOfType<Init>();
  rt::Ref<UIMgr> ui = UIMgr::ins();
  rt::Ref<rt::GameObject> canvas = ui->gameObject();
  rt::Ref<ResourcesMgr> resources = ResourcesMgr::ins();
  rt::Ref<Patches::Patcher> patcher = Patches::Patcher::ins();
  rt::Ref<LuaMgr> lua = LuaMgr::ins();
  rt::Ref<GatewayServer> gateway = GatewayServer::ins();
  ASSERT_TRUE(handler && dispatcher && entry && ui && resources && patcher && lua && gateway);
  ASSERT_TRUE(DevConfig::HasEverRunGame);
  const int mains = log.Count(rt::LogType::Log, "scripts: Main (");

  int before = 0, after = 0;
  MainThread::Post([&] { ++before; });
  RestartHandler::RestartForHotUpdate();
  RestartHandler::RestartForHotUpdate();  // a second request in the same frame: one restart
  EXPECT_TRUE(handler->restarting);
  Frames(1);
  MainThread::Post([&] { ++after; });
  ASSERT_TRUE(RunUntil([] { return SceneHotUpdateIns::ins() != nullptr; }, 2));
  Frames(3);

  EXPECT_EQ(before, 0) << "posted before the teardown: dropped";
  EXPECT_EQ(after, 1) << "posted after it: run";
  EXPECT_FALSE(handler->restarting);
  EXPECT_EQ(Named("RestartTarget"), 1);
  EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), "HotUpdate");
  // The same across the restart.
  EXPECT_EQ(RestartHandler::ins(), handler.get());
  EXPECT_EQ(MainThread::ins(), dispatcher.get());
  EXPECT_TRUE(entry);
  EXPECT_TRUE(canvas);
  // New, on the new object; the UI manager back on its canvas.
  EXPECT_FALSE(resources || patcher || lua || gateway) << "the old ones went with their object";
  ASSERT_TRUE(ResourcesMgr::ins() && Patches::Patcher::ins() && LuaMgr::ins() && GatewayServer::ins());
  for (rt::Component* c : std::initializer_list<rt::Component*>{ResourcesMgr::ins(), Patches::Patcher::ins(),
                                                                LuaMgr::ins(), GatewayServer::ins()})
    EXPECT_EQ(c->gameObject()->name(), "RestartTarget");
  ASSERT_TRUE(UIMgr::ins());
  EXPECT_NE(UIMgr::ins(), ui.get());
  EXPECT_EQ(UIMgr::ins()->gameObject(), canvas.get());
  // The scripts ran again and confirmed again; the menu flag is back to a first start.
  EXPECT_EQ(log.Count(rt::LogType::Log, "scripts: Main ("), mains + 1);
  EXPECT_TRUE(Patches::Patcher::ins()->_LuaHasResponseOK);
  EXPECT_FALSE(DevConfig::HasEverRunGame);
  EXPECT_FALSE(rt::Application::quitRequested());
  EXPECT_THAT(log.Errors(), ::testing::IsEmpty());
}

TEST_F(RestartTest, WithoutAUIManagerTheRebuildStopsAndTheClientQuits) {
  ToMenu();
  rt::Object::DestroyImmediate(UIMgr::ins());
  RestartHandler::RestartForHotUpdate();
  Frames(1);
  EXPECT_TRUE(log.Contains("RestartHandler.RunRestartForHotUpdate error1 "));
  EXPECT_FALSE(rt::Application::quitRequested()) << "only at the third step";
  Frames(1);
  EXPECT_TRUE(rt::Application::quitRequested());
  EXPECT_EQ(rt::Application::quitExitCode(), 1);
  Frames(3);
  EXPECT_EQ(SceneHotUpdateIns::ins(), nullptr);
  EXPECT_NE(rt::SceneManager::GetActiveScene().name(), "HotUpdate");
  // The four components were put on the new object before the stop.
  EXPECT_TRUE(ResourcesMgr::ins() && Patches::Patcher::ins() && LuaMgr::ins() && GatewayServer::ins());
}

// A patcher left to itself (outside updater off) makes the scripts confirm again after a restart.
TEST_F(RestartTest, ResetStaticMembersRearmsTheStartWatchdogOnlyWithoutTheOutsideUpdater) {
  for (bool outside : {true, false}) {
    SCOPED_TRACE(outside);
    DevConfig::HasEverRunGame = true;
    auto* p = rt::GameObject::Create("P")->AddComponent<Patches::Patcher>();
    p->setUseLebian(outside);
    p->_LuaHasResponseOK = true;
    RestartHandler::ResetStaticMembers();
    EXPECT_FALSE(DevConfig::HasEverRunGame);
    EXPECT_EQ(p->_LuaHasResponseOK, outside);
    rt::Object::DestroyImmediate(p->gameObject());
  }
}

TEST_F(RestartTest, ASecondHandlerSeedsTrimsAndMakesTheFoldersThenRemovesItself) {
  auto* first = rt::GameObject::Create("H1")->AddComponent<RestartHandler>();
  ASSERT_EQ(RestartHandler::ins(), first);
  ASSERT_TRUE(first->mainThread);
  fs::remove_all(data / "LocalCache");
  fs::remove_all(data / "LocalDynamicData");
  rt::Random::InitState(7);
  const float afterSeven = rt::Random::value();
  rt::Random::InitState(7);
  rt::Ref<rt::GameObject> second = rt::GameObject::Create("H2");
  second->AddComponent<RestartHandler>();
  EXPECT_FALSE(second);
  EXPECT_EQ(RestartHandler::ins(), first);
  EXPECT_TRUE(fs::is_directory(data / "LocalCache"));
  EXPECT_TRUE(fs::is_directory(data / "LocalDynamicData"));
  EXPECT_NE(rt::Random::value(), afterSeven) << "reseeded from the clock";
}

// An update that changed the scripts: the restart reads the script bundle from the patch folder.
TEST_F(RestartTest, AChangedScriptBundleInThePatchFolderRunsAfterTheRestart) {
  ToMenu();
  testsupport::TempDir made("patched_scripts");
  WriteFile(made / "content" / "bundles" / "lua64" / "lua.ab" / "Lua64" / "Main.lua",
            "function Main() print('scripts: Main of the update') LuaCodeBridge.PatcherLuaResponseOK() end\n");
  // As the shipped script bundles: the chunks enciphered.
  WriteFile(made / "content" / "bundles" / "lua64" / "lua.ab" / "bundle.json", R"({"encipher": [".lua"]})");
  rt::BundlePacker::Options options;
  options.cipherKey = std::string(LuaScriptLoader::ABC);
  std::string error;
  ASSERT_TRUE(rt::BundlePacker::PackPackage(made / "content", made / "package", &error, nullptr, options)) << error;
  fs::create_directories(data / "Patch3" / "AssetBundles" / "lua64");
  fs::copy_file(made / "package" / "AssetBundles" / "lua64" / "lua.ab",
                data / "Patch3" / "AssetBundles" / "lua64" / "lua.ab");
  EXPECT_FALSE(log.Has("scripts: Main of the update"));
  RestartHandler::RestartForHotUpdate();
  ASSERT_TRUE(RunUntil([] { return SceneHotUpdateIns::ins() != nullptr; }, 2));
  Frames(2);
  EXPECT_TRUE(log.Has("scripts: Main of the update")) << ::testing::PrintToString(log.All());
}

}  // namespace
