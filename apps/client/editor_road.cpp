#include "apps/client/editor_road.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <lua.hpp>

#include "app/scene/scene_game_login_ins.h"
#include "apps/client/client_options.h"
#include "apps/client/known_error_lines.h"
#include "apps/client/login_road.h"
#include "apps/client/roads.h"
#include "account/bridge/player_data.h"
#include "characters/body/player_root_script.h"
#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/map_editor_utils.h"
#include "editor/core/map_object_root.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "foundation/storage/player_prefs_ext.h"
#include "game/lobby/scene_game_login.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/engine/scene.h"
#include "runtime/lua/lua_state.h"
#include "runtime/lua/lua_variant.h"
#include "runtime/netfw/framework.h"
#include "runtime/render/camera.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "runtime/web/web_request.h"
#include "tools/command_line/command_line.h"
#include "tools/fake_ads/fake_ad_networks.h"
#include "ui/lua/lua_mgr.h"

namespace {

// The frames the road may take unless --frames says otherwise (two minutes of game time).
constexpr int kRoadFrames = 7200;
// A scene the script waits for comes within this many frames.
constexpr int kSceneFrames = 600;
// The two pieces the road places when the script asks: a plain block, at two free places.
constexpr int kBlock = 1002;
constexpr float kPieces[2][2] = {{3.5f, -6.5f}, {0.5f, -1.5f}};

// Error-level lines of a normal run: the battle's known ones, and the request client's names of
// a record request it sends ("map--upload_map_info--rpc.MapUpload") and of an answer it gets
// ("2   json:7   pb:0").
bool KnownLine(const std::string& line) {
  static const std::regex request("[^ ]+--[^ ]+--[A-Za-z0-9_.]+");
  static const std::regex answer("[0-9]+   json:[0-9]+   pb:[0-9]+");
  return IsKnownErrorLine(line) || std::regex_match(line, request) || std::regex_match(line, answer);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return in ? text.str() : std::string();
}

lua_State* State() {
  LuaMgr* lua = LuaMgr::ins();
  return lua && lua->state() ? lua->state()->L() : nullptr;
}

class EditorSession {
 public:
  explicit EditorSession(const RoadRun& run) : run_(run), left_(run.framesAsked ? run.opt.frames : kRoadFrames) {
    errorToken_ = rt::LogEvents::AddGameThread([this](const std::string& text, const std::string&, rt::LogType type) {
      if (type != rt::LogType::Error && type != rt::LogType::Exception && type != rt::LogType::Assert) return;
      if (type == rt::LogType::Error && KnownLine(text)) return;
      if (++errors_ == 1) firstError_ = text;
    });
  }
  ~EditorSession() { rt::LogEvents::Remove(errorToken_); }
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  int Run() {
    if (!Login()) return cmdline::kFailed;
    const std::string ads = ReadFile(run_.opt.adsConfig);
    if (ads.empty()) return Fail("cannot read --ads-config " + run_.opt.adsConfig);
    lua_State* L = State();
    if (!L) return Fail("the script host is not running");
    if (luaL_loadfile(L, run_.opt.script.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) return FailFromStack(L);
    const std::string uuid = MapEditorUtils::Uuid();
    if (!Call("Start", {uuid, DevConfig::MapDownloadUrl, ads}, nullptr)) return Finish(false);
    std::string answer;
    bool answered = false;
    while (true) {
      std::string request;
      bool hasRequest = false;
      if (!Call("Frame", answered ? std::vector<std::string>{answer} : std::vector<std::string>{}, &request,
                &hasRequest))
        return Finish(false);
      answered = false;
      if (hasRequest) {
        if (request == "done") return Finish(true);
        if (!Answer(request, answer)) return Finish(false);
        answered = true;
      }
      if (!Frame()) return Finish(false);
    }
  }

 private:
  // Logs in to the peers as a player would; the own account id is then the player's.
  bool Login() {
    if (!run_.opt.device.empty()) rt::SystemInfo::SetDeviceUniqueIdentifier(run_.opt.device);
    LoginRoadOptions options;
    options.frameTime = run_.opt.frameTime;
    LoginRoad login(options);
    std::string error;
    if (!login.Start(error)) return Fail(error), false;
    while (login.Frame()) {
    }
    if (!login.loggedIn()) return login.Finish(), false;
    const std::string player = std::to_string(PlayerData::AccountID);
    StaticData::uuid = std::make_shared<std::string>(player);
    StaticData::luuid = PlayerData::AccountID;
    std::printf("client: logged in as %s\n", player.c_str());
    std::fflush(stdout);
    // Back on the menu scene's frames before the script starts.
    return WaitForScene("GameLogin");
  }

  // One frame, after waiting a little for the network and the web layer.
  bool Frame() {
    if (left_-- <= 0) return Fail("the road's frames ran out"), false;
    if (rt::WebRequest::inFlight() > 0) rt::WebRequest::WaitForCompletions(20);
    if (rt::net::Framework* fw = rt::net::Framework::Current()) fw->context().WaitForWork(std::chrono::milliseconds(2));
    rt::Engine::Tick(run_.opt.frameTime);
    return true;
  }

  bool WaitForScene(const std::string& name) {
    for (int i = 0; i < kSceneFrames; ++i) {
      const bool there = rt::SceneManager::GetActiveScene().name() == name;
      if (there && (name != "GameLogin" || SceneGameLoginIns::ins())) return true;
      if (!Frame()) return false;
    }
    return Fail("the scene " + name + " did not load"), false;
  }

  // What the host does for the script between two of its frames.
  bool Answer(const std::string& request, std::string& answer) {
    if (request == "menu") {
      SceneGameLogin* menu = SceneGameLogin::ins();
      answer = !menu ? "no menu" : PlayerRootScript::self() ? "character" : "no character";
      if (menu && menu->hasStartSpawnWeapons) answer += ", weapons";
      return true;
    }
    if (request == "place") return Place(answer);
    if (request.rfind("sprite ", 0) == 0) return CheckSprite(request.substr(7), answer);
    if (request.rfind("scene ", 0) == 0) {
      answer = "ok";
      return WaitForScene(request.substr(6));
    }
    return Fail("the script asked for \"" + request + "\", which the road does not do"), false;
  }

  // Two pieces through the editor core, as a touch in add mode places them; the answer is the
  // local id the save will use.
  bool Place(std::string& answer) {
    MapObjectRoot* root = MapObjectRoot::ins();
    MapEditorInputMgr* input = MapEditorInputMgr::ins();
    rt::Camera* cam = rt::Camera::main();
    if (!root || !input || !cam) return Fail("the editor is not open"), false;
    const size_t before = root->_list_map_object.size();
    for (const auto& p : kPieces) {
      input->currentSelectId = kBlock;
      rt::Vector3 screen = cam->WorldToScreenPoint({0, p[0], p[1]});
      screen.z = 0;
      input->UpdateWithAdded(screen);
    }
    const size_t placed = root->_list_map_object.size() - before;
    if (placed != 2) return Fail("the editor took " + std::to_string(placed) + " of the two pieces"), false;
    answer = PlayerPrefsExt::GetString(MapEditorUtils::kAutoSaveIdKey);
    std::printf("editor: placed %zu pieces in the new map, local id %s\n", placed, answer.c_str());
    std::fflush(stdout);
    return true;
  }

  // The picture the script keeps in EditorRoad.sprite, asked for at "W H": the answer is "W H N",
  // its size and how many of its pixels differ from its bottom-left one (the background there).
  bool CheckSprite(const std::string& size, std::string& answer) {
    lua_State* L = State();
    if (!L) return Fail("the script host is gone"), false;
    const int top = lua_gettop(L);
    rt::Sprite* sprite = nullptr;
    if (lua_getglobal(L, "EditorRoad") == LUA_TTABLE) {
      lua_getfield(L, -1, "sprite");
      sprite = dynamic_cast<rt::Sprite*>(rt::lua::detail::ToVariant(L, -1).AsObject());
    }
    lua_settop(L, top);
    rt::Texture2D* texture = sprite ? sprite->texture() : nullptr;
    if (!texture) return Fail("the script keeps no picture for the size " + size), false;
    const rt::Rect r = sprite->rect();
    const int x0 = int(r.x), y0 = int(r.y), w = int(r.width), h = int(r.height);
    if (x0 < 0 || y0 < 0 || x0 + w > texture->width() || y0 + h > texture->height())
      return Fail("the picture's rectangle leaves its texture"), false;
    const rt::Color background = texture->GetPixel(x0, y0);
    int differing = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) {
        const rt::Color c = texture->GetPixel(x, y);
        if (c.r != background.r || c.g != background.g || c.b != background.b) ++differing;
      }
    answer = std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(differing);
    return true;
  }

  // EditorRoad[name](args...); `out` gets a text result (`has` whether there was one).
  bool Call(const char* name, const std::vector<std::string>& args, std::string* out, bool* has = nullptr) {
    lua_State* L = State();
    if (!L) return Fail("the script host is gone"), false;
    const int top = lua_gettop(L);
    if (lua_getglobal(L, "EditorRoad") != LUA_TTABLE || lua_getfield(L, -1, name) != LUA_TFUNCTION) {
      lua_settop(L, top);
      return Fail(run_.opt.script + " defines no EditorRoad." + name), false;
    }
    for (const std::string& a : args) lua_pushlstring(L, a.data(), a.size());
    if (lua_pcall(L, int(args.size()), 1, 0) != LUA_OK) {
      FailFromStack(L);
      lua_settop(L, top);
      return false;
    }
    if (has) *has = lua_type(L, -1) == LUA_TSTRING;
    if (out && lua_type(L, -1) == LUA_TSTRING) *out = lua_tostring(L, -1);
    lua_settop(L, top);
    return true;
  }

  // The script's rows, then how the road ended.
  int Finish(bool done) {
    if (lua_State* L = State()) {
      const int top = lua_gettop(L);
      if (lua_getglobal(L, "EditorRoad") == LUA_TTABLE && lua_getfield(L, -1, "rows") == LUA_TTABLE)
        for (lua_Integer i = 1; i <= lua_Integer(lua_rawlen(L, -1)); ++i) {
          if (lua_rawgeti(L, -1, i) == LUA_TSTRING) std::printf("editor: %s\n", lua_tostring(L, -1));
          lua_pop(L, 1);
        }
      lua_settop(L, top);
    }
    if (done && errors_ > 0) Fail(std::to_string(errors_) + " error(s) logged, the first: " + firstError_);
    if (!done || errors_ > 0) return cmdline::kFailed;
    std::printf("editor: done\n");
    std::fflush(stdout);
    return cmdline::kDone;
  }

  int Fail(const std::string& why) {
    std::printf("client: editor road: %s\n", why.c_str());
    std::fflush(stdout);
    return cmdline::kFailed;
  }
  int FailFromStack(lua_State* L) {
    const char* s = lua_tostring(L, -1);
    const std::string why = s ? s : "a script error without a message";
    lua_pop(L, 1);
    return Fail("the script failed: " + why);
  }

  const RoadRun& run_;
  int left_;
  int errors_ = 0;
  std::string firstError_;
  int errorToken_ = 0;
};

}  // namespace

int CheckEditorRoad(const RoadRun& run) {
  if (run.opt.netSettings.empty() || run.opt.script.empty() || run.opt.adsConfig.empty()) {
    std::fprintf(stderr,
                 "client: --road editor needs --net-settings (the file the peers write), --script FILE "
                 "(tests/scripts/editor_road.lua) and --ads-config FILE\n");
    return cmdline::kBadUsage;
  }
  return CheckPackageForRoad(run);
}

int RunEditorRoad(const RoadRun& run) {
  if (run.opt.fakeAds) {
    fakeads::FakeAdNetworks::Install();
    // The rewarded slot fills a second after its load and is watched to the end.
    fakeads::Script& reward = fakeads::FakeAdNetworks::ScriptFor("CSJRewardADMgr");
    reward.fillDelay = 1.0f;
    reward.watch = fakeads::Watch::Complete;
  }
  EditorSession road(run);
  return road.Run();
}
