// The start-up chain on the shipped package: the entry scene's consent, "FirstScene" with its
// start-up components and the splash, the menu scene; the persistent root and the markers.
#include <gmock/gmock.h>

#include <lua.hpp>

#include <functional>

#include "account/bridge/gateway_server.h"
#include "app/patcher/patcher.h"
#include "app/resources/resources_mgr.h"
#include "app/restart/restart_handler.h"
#include "app/scene/scene_first_scene_ins.h"
#include "app/scene/scene_game_login_ins.h"
#include "app/startup/game_object_singleton.h"
#include "app/startup/init.h"
#include "app/startup/splash_film.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "foundation/core/main_thread.h"
#include "foundation/pools/game_object_pool.h"
#include "net/battle/battle_server.h"
#include "platform/ads/ad_mgr.h"
#include "platform/ads/ad_mgr_listener.h"
#include "runtime/assets/bundle_packer.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/input/input.h"
#include "runtime/lua/lua_state.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/ui/localization.h"
#include "runtime/ui/video_player.h"
#include "runtime/ui/widgets.h"
#include "tests/app/startup/startup_fixture.h"
#include "tests/support/log_capture.h"
#include "ui/core/ui_mgr.h"
#include "ui/lua/lua_mgr.h"

namespace {

using ::testing::ElementsAre;

using StartUpChainTest = startuptest::StartUpTest;

// What the user does at the consent panel, and what a first run and a later one see.
TEST_F(StartUpChainTest, TheConsentPanelShowsOnceTwoSecondsInAndAgreeingIsKept) {
  // RunTo counts from the start of the test, not from the scene load. The scene is loaded before
  // any frame has run, so 1.9 and 2.1 lie just either side of the panel's two seconds.
  rt::SceneManager::LoadScene("Init");
  RunTo(1.9);
  EXPECT_FALSE(PanelShown()) << "not before the two seconds";
  RunTo(2.1);
  ASSERT_TRUE(PanelShown());
  Init* init = rt::FindObjectOfType<Init>();
  // The links open the two pages and leave the panel up.
  Press(init->gameObject(), "PrivacyGo/Privacy");
  Press(init->gameObject(), "PrivacyGo/Agreement");
  // ElementsAre fixes both the number of pages and their order, so a link that opened its page
  // twice would fail here.
  EXPECT_THAT(rt::Application::openedURLs(),
              ElementsAre(Init::ResourceWebUrl + "privacy.html", Init::ResourceWebUrl + "skagreement.html"));
  EXPECT_TRUE(PanelShown());
  // Reading the pages is not an answer: the key must stay absent, because its mere presence skips
  // the panel on a later run.
  EXPECT_FALSE(rt::PlayerPrefs::HasKey(Init::kPrivacyKey));
  // Agreeing twice goes on once.
  Press(init->gameObject(), "PrivacyGo/Agree");
  // No frame passes between the two presses, and Press invokes the click handler without looking
  // at whether the button is visible. The second click therefore reaches Init although the panel
  // may already be hidden.
  Press(init->gameObject(), "PrivacyGo/Agree");
  EXPECT_FALSE(PanelShown());
  Frames(3);
  EXPECT_EQ(LoadsOf("FirstScene"), 1);
  EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), "FirstScene");
  // Stored on disk: the next run reads it from the file.
  rt::PlayerPrefs::ReloadForTests();
  // The default of -1 tells a missing key from a stored 0.
  EXPECT_EQ(rt::PlayerPrefs::GetInt(Init::kPrivacyKey, -1), 1);
  EXPECT_FALSE(rt::Application::quitRequested());
}

TEST_F(StartUpChainTest, StoredConsentOfAnyValueSkipsThePanelAndRefusingQuitsStoringNothing) {
  struct Case {
    const char* what;
    int stored;  // -1: none
    bool refuse;
    bool firstScene;
  };
  // The stored 0 matters: it skips the panel just as 1 does, so the presence of the key decides,
  // not its value.
  const Case cases[] = {{"stored 0", 0, false, true}, {"stored 1", 1, false, true}, {"refused", -1, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The test framework has already called SetUp before the body runs, so each case first closes
    // the running engine and then starts on an emptied data folder. The last SetUp is matched by
    // the framework's own TearDown.
    TearDown();
    SetUp();
    if (c.stored >= 0) rt::PlayerPrefs::SetInt(Init::kPrivacyKey, c.stored);
    rt::SceneManager::LoadScene("Init");
    bool everShown = false;
    // Frame by frame to just past the two seconds, so that a panel that came up and went again is
    // noticed too.
    while (rt::Time::timeAsDouble() < 2.2) {
      Frames(1);
      everShown = everShown || PanelShown();
      // Panel() gives null without an Init in the scene, so FindObjectOfType cannot come back
      // empty once PanelShown() is true.
      if (c.refuse && PanelShown()) Press(rt::FindObjectOfType<Init>()->gameObject(), "PrivacyGo/Refuse");
    }
    EXPECT_EQ(everShown, c.stored < 0);
    EXPECT_EQ(LoadsOf("FirstScene"), c.firstScene ? 1 : 0);
    EXPECT_EQ(rt::Application::quitRequested(), c.refuse);
    if (c.refuse) {
      EXPECT_EQ(rt::Application::quitExitCode(), 0);
      EXPECT_EQ(rt::Application::quitReason(), "quit: consent refused");
      // Reading the file again shows that the refusal left nothing on disk either; the next run
      // will ask again.
      rt::PlayerPrefs::ReloadForTests();
      EXPECT_FALSE(rt::PlayerPrefs::HasKey(Init::kPrivacyKey));
    }
  }
}

// "FirstScene" brings the start-up components up, the scripts start and confirm, and the splash
// leads to the menu scene.
TEST_F(StartUpChainTest, TheFirstSceneHoldsTheStartUpComponentsAndTheScriptsGoOnToTheMenu) {
  StartWithConsent();
  // A failed ASSERT inside StartWithConsent leaves just that helper, not the test, so the
  // singletons are checked here before they are used.
  ASSERT_TRUE(SceneFirstSceneIns::ins());
  ASSERT_TRUE(ResourcesMgr::ins() && Patches::Patcher::ins() && LuaMgr::ins() && GatewayServer::ins());
  EXPECT_EQ(ResourcesMgr::ins()->gameObject(), LuaMgr::ins()->gameObject()) << "one start-up object";
  ASSERT_TRUE(RestartHandler::ins() && MainThread::ins() && UIMgr::ins() && GameObjectSingleton::ins());
  EXPECT_NE(RestartHandler::ins()->gameObject(), LuaMgr::ins()->gameObject())
      << "the restart handler outlives a restart";
  // The ad manager and its listener start before the scripts could configure ads, once a run.
  ADMgr* ads = ADMgr::Instance();
  ASSERT_TRUE(ads && ADMgrListener::Instance());
  EXPECT_TRUE(ads->started());
  EXPECT_LT(ads->creationSeq(), LuaMgr::ins()->creationSeq()) << "starts run in creation order";
  EXPECT_EQ(ads->gameObject(), ADMgrListener::Instance()->gameObject());
  Frames(2);
  EXPECT_TRUE(Patches::Patcher::ins()->_LuaHasResponseOK) << "the scripts confirmed their start";
  // The film plays in the splash.
  rt::VideoPlayer* film = SplashFilm::ins()->GetComponentInChildren<rt::VideoPlayer>();
  ASSERT_TRUE(film);
  EXPECT_TRUE(film->isPlaying());
  EXPECT_EQ(film->frame(), 0);
  // Untapped, the splash ends 15 s after it came and the scripts load the menu.
  ASSERT_TRUE(RunUntil(InMenu, 16));
  EXPECT_TRUE(StaticData::splash_has_play);
  EXPECT_TRUE(DevConfig::HasEverRunGame);
  // Noted gives -1 without a Lua state and 0 for an event that never came, so 1 means the scripts
  // are alive and heard of the end exactly once.
  EXPECT_EQ(Noted("call/SPLASH_FILM_DONE"), 1);
  EXPECT_EQ(LoadsOf("GameLogin"), 1);
  // The start-up components live on in the menu.
  EXPECT_TRUE(ResourcesMgr::ins() && Patches::Patcher::ins() && LuaMgr::ins() && UIMgr::ins() && RestartHandler::ins());
  // The same pointer as before the menu loaded: the manager was carried over, not created anew.
  EXPECT_EQ(ADMgr::Instance(), ads);
  EXPECT_FALSE(rt::Application::quitRequested());
  EXPECT_THAT(log.Errors(), ::testing::IsEmpty());
}

// A tap ends the splash only once its first two seconds are over; the scripts hear of it once.
TEST_F(StartUpChainTest, ATapEndsTheSplashOnlyAfterTwoSeconds) {
  struct Case {
    double tapAt;  // seconds after the splash came; < 0: no tap
    bool endsByTap;
  };
  // The pair brackets the two seconds: a tap at 1.9 s is ignored, one at 2.1 s ends the film.
  for (const Case c : {Case{1.9, false}, Case{2.1, true}}) {
    SCOPED_TRACE(c.tapAt);
    TearDown();
    SetUp();
    StartWithConsent();
    // A Ref turns false once its object is destroyed, which is what the check below reads; a raw
    // pointer would dangle.
    rt::Ref<SplashFilm> splash = SplashFilm::ins();
    // StartWithConsent returns at the first frame that has a splash, so this is the time it came.
    // RunTo wants time since the test began, hence came + tapAt.
    const double came = rt::Time::timeAsDouble();
    RunTo(came + c.tapAt);
    ASSERT_TRUE(splash);
    Press(splash->gameObject(), "Jump");
    // A second tap before the next frame must not report the end again.
    Press(splash->gameObject(), "Jump");
    Frames(1);
    EXPECT_EQ(!splash, c.endsByTap);
    EXPECT_EQ(Noted("call/SPLASH_FILM_DONE"), c.endsByTap ? 1 : 0);
  }
}

TEST_F(StartUpChainTest, ASplashWithoutScriptsEndsOnItsCountdownAndQuits) {
  // Built by hand without the scene chain, so there is no LuaMgr to take over when the film ends.
  // Game time starts near zero, so 14.9 and 15.05 bracket the 15 s countdown.
  rt::Ref<SplashFilm> splash = rt::GameObject::Create("Splash")->AddComponent<SplashFilm>();
  RunTo(14.9);
  EXPECT_TRUE(splash);
  RunTo(15.05);
  EXPECT_FALSE(splash);
  EXPECT_TRUE(StaticData::splash_has_play);
  EXPECT_TRUE(rt::Application::quitRequested());
  // An exit code of 1 sets this apart from the refused consent, which quits with 0.
  EXPECT_EQ(rt::Application::quitExitCode(), 1);
}

TEST_F(StartUpChainTest, TheFirstScenesMarkerPicksTheLanguageAndReadsTheEnglishBotNames) {
  // A package of built-in resources only, with blank lines in the name list.
  testsupport::TempDir pkg("firstscene");
  // Three names among blank lines, one ending in \r\n: the reader has to drop the empty lines and
  // the carriage return to arrive at Ann, Bob and Cid.
  WriteFile(pkg / "content" / "resources" / "RobotConfig" / "robot_en.txt", "Ann\n\nBob\r\n\nCid\n\n");
  std::string error;
  ASSERT_TRUE(rt::BundlePacker::PackPackage(pkg / "content", pkg / "package", &error)) << error;
  // The package path is shared by the whole process, so it is kept here and put back after the
  // loop.
  const std::string shipped = rt::Application::packagePath();
  rt::Application::SetPackagePath((pkg / "package").string());
  struct Case {
    rt::SystemLanguage language;
    const char* code;
    int count;
  };
  for (const Case& c :
       {Case{rt::SystemLanguage::ChineseTraditional, "zh-CN", 0}, Case{rt::SystemLanguage::Chinese, "zh-CN", 0},
        Case{rt::SystemLanguage::English, "en", 3}, Case{rt::SystemLanguage::French, "en", 3}}) {
    SCOPED_TRACE(c.code);
    // The list is static and would otherwise carry over: the French case has to read the names
    // itself, not find those of the English one.
    SceneFirstSceneIns::robotNames.reset();
    log.Clear();
    rt::Application::SetSystemLanguage(c.language);
    // A code that no case expects, so a match below proves that the marker set the language.
    rt::Localization::SetCurrentLanguageCode("none");
    auto* marker = rt::GameObject::Create("FirstScene")->AddComponent<SceneFirstSceneIns>();
    EXPECT_EQ(SceneFirstSceneIns::ins(), marker);
    EXPECT_EQ(rt::Localization::CurrentLanguageCode(), c.code);
    EXPECT_TRUE(log.Has("robotNames  count:" + std::to_string(c.count)));
    if (c.count) {
      ASSERT_TRUE(SceneFirstSceneIns::robotNames);
      EXPECT_THAT(*SceneFirstSceneIns::robotNames, ElementsAre("Ann", "Bob", "Cid"));
    } else {
      EXPECT_FALSE(SceneFirstSceneIns::robotNames) << "a Chinese device keeps the list as it was";
    }
    // Destroyed at once, without waiting for a frame, so the next case adds its marker while no
    // other exists.
    rt::Object::DestroyImmediate(marker->gameObject());
    EXPECT_EQ(SceneFirstSceneIns::ins(), nullptr);
  }
  rt::Application::SetPackagePath(shipped);
}

TEST_F(StartUpChainTest, TheBackKeyAsksTheScriptsToQuitOncePerReleaseOutsideBattles) {
  StartWithConsent();
  ASSERT_TRUE(RunUntil(InMenu, 16));
  // Each round is three frames: pressed, still held, released. Two rounds hold the key for four
  // frames but must give two events.
  auto releases = [this](int n) {
    for (int i = 0; i < n; ++i) {
      rt::Input::SetKey(rt::KeyCode::Escape, true);
      Frames(1);
      Frames(1);  // still held: no release
      rt::Input::SetKey(rt::KeyCode::Escape, false);
      Frames(1);
    }
  };
  releases(2);
  EXPECT_EQ(Noted("call/QUITGAME"), 2);
  // The component alone makes BattleServer::ins() non-null; no real battle has to run.
  rt::GameObject::Create("Battle")->AddComponent<BattleServer>();
  ASSERT_TRUE(BattleServer::ins());
  releases(1);
  EXPECT_EQ(Noted("call/QUITGAME"), 2) << "nothing in a battle";
}

TEST_F(StartUpChainTest, ASecondPersistentRootRemovesItselfAndThePauseReachesTheScripts) {
  StartWithConsent();
  GameObjectSingleton* first = GameObjectSingleton::ins();
  ASSERT_TRUE(first);
  // Held by Ref because the object destroys itself inside AddComponent; the returned component is
  // left unused for the same reason.
  rt::Ref<rt::GameObject> second = rt::GameObject::Create("Again");
  second->AddComponent<GameObjectSingleton>();
  EXPECT_FALSE(second) << "gone at once";
  // The duplicate's removal must not clear or replace the registered instance.
  EXPECT_EQ(GameObjectSingleton::ins(), first);
  first->OnApplicationPause(true);
  EXPECT_EQ(Noted("Misc/APPLICATION_ONPAUSE"), 1);
}

TEST_F(StartUpChainTest, MoreThanAHundredLivePooledObjectsAtTheMenuAreALeakAndTheCacheIsEmptied) {
  // The limit itself and one above it: 100 is still accepted, 101 is reported.
  for (int alive : {100, 101}) {
    SCOPED_TRACE(alive);
    // The pool's counts are static, so whatever an earlier pass left cached has to go first; the
    // 100 objects of the first pass survive until here.
    Base::GameObjectPool::DestroyAllCached();
    log.Clear();
    rt::GameObject* prototype = rt::GameObject::Create("Pooled");
    std::vector<rt::GameObject*> out;
    for (int i = 0; i < alive; ++i) out.push_back(Base::GameObjectPool::Alloc(prototype));
    // Recycled objects still count as alive, as the next line confirms: the number covers what the
    // pool holds, not just what is handed out.
    for (rt::GameObject*& go : out) Base::GameObjectPool::Recycle(go);
    ASSERT_EQ(Base::GameObjectPool::GetAliveCounts(), alive);
    auto* marker = rt::GameObject::Create("GameLogin")->AddComponent<SceneGameLoginIns>();
    Frames(1);
    const std::string leak = "GameObjectPool memory leak detail see console! alive=" + std::to_string(alive);
    EXPECT_EQ(log.Has(leak, rt::LogType::Error), alive > 100);
    // With 101 the cache is emptied and the count drops to 0; with 100 it is left alone and stays
    // at 100.
    EXPECT_EQ(Base::GameObjectPool::GetAliveCounts(), alive > 100 ? 0 : alive);
    EXPECT_TRUE(DevConfig::HasEverRunGame);
    rt::Object::DestroyImmediate(marker->gameObject());
    rt::Object::DestroyImmediate(prototype);
  }
}

}  // namespace
