#pragma once
// Start-up tests on the shipped package: a headless engine with a data folder of its own, the
// scenes it loads, and what the scripts noted.
#include <lua.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/scene/scene_game_login_ins.h"
#include "app/startup/init.h"
#include "app/startup/splash_film.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/lua/lua_state.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/ui/widgets.h"
#include "tests/foundation/storage/storage_fixture.h"
#include "tests/support/log_capture.h"
#include "ui/lua/lua_mgr.h"

namespace startuptest {

namespace fs = std::filesystem;

class StartUpTest : public storagetest::StorageTest {
 protected:
  void SetUp() override {
    // Each start is a first start: nothing of an earlier case stays in the data folder.
    std::error_code ec;
    fs::remove_all(data, ec);
    StorageTest::SetUp();
    loaded.clear();
    log.Clear();
    loadedToken =
        rt::SceneManager::AddSceneLoaded([this](rt::Scene s, rt::LoadSceneMode) { loaded.push_back(s.name()); });
  }
  void TearDown() override {
    rt::SceneManager::RemoveListener(loadedToken);
    StorageTest::TearDown();
  }
  // Frames until `done` or `seconds` of game time pass; whether it came.
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    const double end = rt::Time::timeAsDouble() + seconds;
    while (!done() && rt::Time::timeAsDouble() < end) Frames(1);
    return done();
  }
  // Frames until game time `t` (seconds since the test began).
  void RunTo(double t) {
    while (rt::Time::timeAsDouble() < t - 1e-9) Frames(1);
  }
  static rt::GameObject* Panel() {
    Init* init = rt::FindObjectOfType<Init>(true);
    if (!init) return nullptr;
    rt::Transform* t = init->transform()->Find("PrivacyGo");
    return t ? t->gameObject() : nullptr;
  }
  static bool PanelShown() { return Panel() && Panel()->activeInHierarchy(); }
  static void Press(rt::GameObject* root, std::string_view path) {
    rt::Transform* t = root->transform()->Find(path);
    ASSERT_TRUE(t) << path;
    rt::Button* b = t->gameObject()->GetComponent<rt::Button>();
    ASSERT_TRUE(b) << path;
    b->onClick().Invoke();
  }
  // How often the scripts noted the event `key` ("call/QUITGAME"); -1 without scripts.
  static int Noted(const std::string& key) {
    LuaMgr* lua = LuaMgr::ins();
    if (!lua || !lua->state()) return -1;
    lua_State* L = lua->state()->L();
    const int top = lua_gettop(L);
    int n = -1;
    if (luaL_dostring(L, ("return EventLog.counts['" + key + "'] or 0").c_str()) == LUA_OK)
      n = int(lua_tointeger(L, -1));
    lua_settop(L, top);
    return n;
  }
  int LoadsOf(const std::string& name) const { return int(std::count(loaded.begin(), loaded.end(), name)); }
  static bool InMenu() { return SceneGameLoginIns::ins() && rt::SceneManager::GetActiveScene().name() == "GameLogin"; }
  // A first start up to "FirstScene", consent given in an earlier run.
  void StartWithConsent() {
    rt::PlayerPrefs::SetInt(Init::kPrivacyKey, 1);
    rt::SceneManager::LoadScene("Init");
    ASSERT_TRUE(RunUntil([] { return SplashFilm::ins() != nullptr; }, 3));
  }

  std::vector<std::string> loaded;
  int loadedToken = 0;
  testsupport::LogCapture log;
};

}  // namespace startuptest
