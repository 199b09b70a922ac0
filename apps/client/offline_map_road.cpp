#include "apps/client/offline_map_road.h"

#include <cstdio>
#include <string>
#include <vector>

#include <lua.hpp>

#include "apps/client/client_options.h"
#include "apps/client/local_brain.h"
#include "apps/client/roads.h"
#include "characters/body/player_root_script.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "foundation/entities/entity_mgr.h"
#include "characters/combat/player_info.h"
#include "game/core/character_placement.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/lobby/scene_game_login.h"
#include "game/modes/game_offline_mode.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/modes/ui_parkour_mode.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/web/web_request.h"
#include "tools/command_line/command_line.h"
#include "ui/lua/lua_code_bridge.h"
#include "ui/lua/lua_mgr.h"
#include "runtime/lua/lua_state.h"

namespace {

// The script events the road follows: group, name and the first value as text.
struct Heard {
  std::string group, name, value;
};
std::vector<Heard>& HeardEvents() {
  static std::vector<Heard> heard;
  return heard;
}

int OnHeard(lua_State* L) {
  Heard h;
  h.group = luaL_optstring(L, 1, "");
  h.name = luaL_optstring(L, 2, "");
  if (lua_gettop(L) >= 3) {
    size_t n = 0;
    const char* s = luaL_tolstring(L, 3, &n);
    h.value.assign(s, n);
    lua_pop(L, 1);
  }
  HeardEvents().push_back(std::move(h));
  return 0;
}

bool ListenToScripts() {
  LuaMgr* lua = LuaMgr::ins();
  if (!lua || !lua->state()) return false;
  lua_State* L = lua->state()->L();
  static constexpr const char* kListen = R"(
    local hear = ...
    if not (Events and Events.On) then return false end
    for _, key in ipairs({{"offlinemode", "downmap"}, {"ParkourGameMgr", "StoryModeFinished"},
                          {"ParkourGameMgr", "StoryModeUnfinished"}, {"ParkourGameMgr", "StoryModePlayerDeath"}}) do
      local group, name = key[1], key[2]
      Events.On(group, name, function(...) hear(group, name, ...) end)
    end
    return true
  )";
  const int top = lua_gettop(L);
  bool ok = luaL_loadstring(L, kListen) == LUA_OK;
  if (ok) {
    lua_pushcfunction(L, &OnHeard);
    ok = lua_pcall(L, 1, 1, 0) == LUA_OK && lua_toboolean(L, -1);
  }
  lua_settop(L, top);
  return ok;
}

// The own fighter once it stands in the offline scene, given a bot's brain that plays the map as
// its kind asks (the finish on a race map, the others elsewhere).
void DriveOwnFighter() {
  PlayerRootScript* me = PlayerRootScript::self();
  if (!me || me->GetComponent<LocalFighterBrain>()) return;
  SceneLevelInfo* level = GameMgr::ins() ? GameMgr::ins()->topSceneLevelInfo() : nullptr;
  const Serializable::Map* map = level ? level->CurrentSerializeMap.get() : nullptr;
  GameSelector::map_game_mode = map && map->MapInfoMode == int(MapGameMode::Parkour) ? MapGameMode::Parkour
                                                                                     : MapGameMode::Normal;
  me->gameObject()->AddComponent<LocalFighterBrain>()->Initialize(me);
  me->IsAI = false;
}

// What the start-up leaves out of a battle's services: the body systems that keep the fighters
// up, and the stick and buttons the own fighter is steered by.
void AddBattleServices() {
  rt::GameObject* services = nullptr;
  auto host = [&services] {
    if (!services) {
      services = rt::GameObject::Create("OfflineServices");
      rt::Object::KeepAcrossScenes(services);
    }
    return services;
  };
  if (!JoyStick::ins()) host()->AddComponent<JoyStick>();
  if (!MobileInput::ins()) host()->AddComponent<MobileInput>();
  if (!SystemRunner::ins()) host()->AddComponent<SystemRunner>();
}

std::string Clock(float seconds) { return UIParkourMode::TimeText(seconds); }

// Wall seconds a frame waits for a web answer the client is waiting for.
constexpr int kAnswerWaitMs = 30000;

// A web transfer under way is let finish (wall time) before the next frame, so it completes in the
// frame after the one that asked for it: how long the server takes changes no frame count. After
// one wait in vain the frames go on unwaited (the request's own time-out ends it).
void SettleWebTransfers(bool& silent) {
  if (silent || rt::WebRequest::inFlight() == 0 || rt::WebRequest::WaitForCompletions(kAnswerWaitMs)) return;
  silent = true;
  std::fprintf(stderr, "client: offline map: no web answer in %d s\n", kAnswerWaitMs / 1000);
}

}  // namespace

int CheckOfflineMapRoad(const RoadRun& run) {
  if (run.opt.offlineMap.empty()) {
    std::fprintf(stderr, "client: --road map plays a published map: give it with --offline-map ID\n");
    return cmdline::kBadUsage;
  }
  return CheckPackageForRoad(run);
}

int RunOfflineMapRoad(const RoadRun& run) {
  const ClientOptions& opt = run.opt;
  int errors = 0;
  const int token = rt::LogEvents::AddGameThread([&](const std::string&, const std::string&, rt::LogType type) {
    if (type == rt::LogType::Error || type == rt::LogType::Exception || type == rt::LogType::Assert) ++errors;
  });
  struct Unlisten {
    int token;
    ~Unlisten() { rt::LogEvents::Remove(token); }
  } unlisten{token};
  HeardEvents().clear();
  if (!ListenToScripts()) {
    std::fprintf(stderr, "client: offline map: the scripts have no event table to listen to\n");
    return cmdline::kFailed;
  }
  AddBattleServices();
  GameMgr::mode = BattleMode::RandomJoinOrCreate;
  if (opt.story) {
    BattleServer::SetBattleMode(BattleServer::BattleGameMode::StoryMode);
    if (opt.endTime > 0) LuaCodeBridge::SetOfflineEndTime(opt.endTime);
  }
  const double start = rt::Time::timeAsDouble();
  int ran = 0;
  bool webSilent = false;
  auto tick = [&] {
    SettleWebTransfers(webSilent);
    rt::Engine::Tick(opt.frameTime);
    ++ran;
  };

  // The download in the menu scene, as the scripts ask for it.
  if (!SceneGameLogin::ins()) {
    std::fprintf(stderr, "client: offline map: not in the menu scene\n");
    return cmdline::kFailed;
  }
  LuaCodeBridge::DownloadOfflineModeMap(opt.offlineMap);
  std::string downloaded;
  bool answered = false;
  while (!answered && ran < opt.frames && !rt::Application::quitRequested()) {
    tick();
    for (const Heard& h : HeardEvents())
      if (h.group == "offlinemode" && h.name == "downmap") answered = true, downloaded = h.value;
  }
  HeardEvents().clear();
  if (!answered || downloaded != opt.offlineMap) {
    std::printf("offline: map %s could not be fetched\n", opt.offlineMap.c_str());
    return cmdline::kFailed;
  }
  std::printf("offline: map %s fetched\n", opt.offlineMap.c_str());
  LuaCodeBridge::OfflineModeGoOfflineMapPreview(opt.offlineMap);

  enum class End { None, Finished, Unfinished } end = End::None;
  float finish = 0;
  int deaths = 0;
  while (end == End::None && ran < opt.frames && !rt::Application::quitRequested()) {
    tick();
    DriveOwnFighter();
    for (const Heard& h : HeardEvents()) {
      if (h.group != "ParkourGameMgr") continue;
      if (h.name == "StoryModeFinished") {
        end = End::Finished;
        finish = std::strtof(h.value.c_str(), nullptr);
      } else if (h.name == "StoryModeUnfinished") {
        end = End::Unfinished;
      } else if (h.name == "StoryModePlayerDeath" && end == End::None) {
        // As the story's scripts do: back to the clock of the last checkpoint, the map again.
        ++deaths;
        std::printf("story: death at %s, back to the last checkpoint\n", Clock(LuaCodeBridge::GetOfflineTime()).c_str());
        LuaCodeBridge::ParkourBackToLastOfflineTime();
        LuaCodeBridge::GameOfflineModeReloadMapAndRevivePlayer();
      }
    }
    HeardEvents().clear();
    if (!opt.story)
      if (ParkourGameMgr* race = ParkourGameMgr::ins())
        for (const ParkourFinalData& d : race->_all_final_datas)
          if (d.who.get() == PlayerRootScript::self()) end = End::Finished, finish = d.time;
  }
  std::printf("client: scene '%s', seed %d, %d frames, %.2f s game time, %d errors\n",
              rt::SceneManager::GetActiveScene().name().c_str(), opt.seed, ran, rt::Time::timeAsDouble() - start,
              errors);
  if (opt.story) {
    if (end == End::Finished)
      std::printf("story finished %s\n", Clock(finish).c_str());
    else
      std::printf("story unfinished%s\n", end == End::Unfinished ? "" : " (the frames ran out)");
    std::printf("story: %d deaths\n", deaths);
  } else if (end == End::Finished) {
    std::printf("offline: finished %s\n", Clock(finish).c_str());
  } else {
    std::printf("offline: no finish in %d frames\n", ran);
  }
  rt::Vector3 hip;
  if (PlayerRootScript* me = PlayerRootScript::self(); me && CharacterPlacement::HipPosition(me, hip))
    std::printf("offline: own fighter at (%.4f, %.4f, %.4f)\n", hip.x, hip.y, hip.z);
  std::fflush(stdout);
  if (rt::Application::quitRequested()) return rt::Application::quitExitCode();
  return errors == 0 ? cmdline::kDone : cmdline::kFailed;
}
