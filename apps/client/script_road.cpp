/*
 * Runs a relay-room battle whose game side is driven by a Lua script. The battle road calls the
 * flavour, which loads the script on entering the room and then calls Enter, Ready, Frame and
 * Finish in the script's global table FacadeRoad. After a frame it copies the table's rows, sent
 * and mode into a record shared with the entry function. Once the road has ended, that record, the
 * quit request and the stored quality decide whether the run passed.
 */
#include "apps/client/script_road.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>

#include <lua.hpp>

#include "apps/client/battle_entry.h"
#include "apps/client/battle_road.h"
#include "apps/client/client_options.h"
#include "apps/client/roads.h"
#include "game/core/game_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/ui/widgets.h"
#include "ui/widgets/ui_rank_list.h"
#include "runtime/engine/application.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/engine/log.h"
#include "runtime/lua/lua_state.h"
#include "tools/command_line/command_line.h"
#include "ui/lua/lua_mgr.h"

namespace {

// The room data the battle road hands the game (the local relay's room ignores them).
constexpr const char* kRoomIp = "127.0.0.1";
constexpr int kRoomPort = 666;
constexpr const char* kRoomRid = "666";

// Errors are collected in the shared record instead of being returned: a non-empty error makes the
// next AfterFrame end the run.
class ScriptFlavour final : public BattleRoadFlavour {
 public:
  ScriptFlavour(std::string path, std::shared_ptr<ScriptRoadRecord> record)
      : path_(std::move(path)), record_(std::move(record)) {}

  // The script's selector chooses the modes as it enters the room.
  void ChooseModes() override {}

  void EnterRoom(int64_t room, int32_t token) override {
    lua_State* L = State();
    if (!L) return Fail("the script host is not running");
    // Loading just compiles the file; the protected call runs it, which is what defines
    // FacadeRoad. Either failure leaves its message on the stack for FailFromStack.
    if (luaL_loadfile(L, path_.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) return FailFromStack(L);
    const std::string vid = std::to_string(room);
    record_->entered = Call("Enter", [&](lua_State* S) {
      lua_pushstring(S, kRoomIp);
      lua_pushinteger(S, kRoomPort);
      lua_pushstring(S, kRoomRid);
      lua_pushstring(S, vid.c_str());
      lua_pushinteger(S, token);
      // Must equal the number of values pushed above, as lua_pcall finds the function by counting
      // down past its arguments.
      return 5;
    });
  }

  // Every seat has its character: the script starts the room's loading.
  void PreloadingDone() override {
    // If Enter failed, the error is already recorded and the script is not called again.
    if (record_->entered) Call("Ready");
  }

  bool AfterFrame(BattleRecord& battle) override {
    if (!record_->error.empty()) return true;
    if (!record_->entered) return false;
    if (GameMgr::ins() && !UIRankList::ins()) MakeScoreboard();
    // The result is not tested here: a failure lands in the record's error, which the last line of
    // this method looks at.
    Call("Frame");
    // The round's places came: the script ends the game.
    if (!battle.places.empty() && !record_->finished) {
      // Read back once more after Finish, so that the report holds what the script recorded while
      // finishing.
      record_->finished = Call("Finish");
      ReadBack();
      return true;
    }
    ReadBack();
    return !record_->error.empty();
  }

  // One line a row, then the summary, with no trailing newline. The mode shows as "?" if no text
  // was read for it.
  std::string Report(const BattleRecord&) const override {
    std::string out;
    for (const std::string& row : record_->rows) out += (out.empty() ? "" : "\n") + std::string("script: row ") + row;
    out += (out.empty() ? "" : "\n") + std::string("script: ") + std::to_string(record_->sent) +
           " battle message(s) sent, battle mode " + (record_->mode.empty() ? "?" : record_->mode);
    return out;
  }

 private:
  // The battle HUD's scoreboard, whose rows the scripts hear as "UpdateRankList*" events: four
  // rows, one a seat.
  static void MakeScoreboard() {
    rt::GameObject* go = rt::GameObject::Create("RankList");
    // Kept inactive until the panels and the four rows are in place, so the list is not switched
    // on half filled.
    go->SetActive(false);
    auto* list = go->AddComponent<UIRankList>();
    list->obj_panel = rt::GameObject::Create("BattlePanel", go->transform());
    list->m_panelInRoom = rt::GameObject::Create("RoomPanel", go->transform());
    list->obj_arraw = rt::GameObject::Create("Arrow", go->transform());
    for (int i = 0; i < 4; ++i) {
      GamePersonInfo row;
      row.m_root = rt::GameObject::Create("Row", go->transform());
      row.m_txtName = rt::GameObject::Create("Name", row.m_root->transform())->AddComponent<rt::Text>();
      row.m_txtScore = rt::GameObject::Create("Score", row.m_root->transform())->AddComponent<rt::Text>();
      list->m_gamePersonInfoList.push_back(row);
    }
    go->SetActive(true);
  }

  // Asked for anew at each use and not stored, because the script host may be gone by a later
  // frame; callers must handle null.
  static lua_State* State() {
    LuaMgr* lua = LuaMgr::ins();
    return lua && lua->state() ? lua->state()->L() : nullptr;
  }
  // The first error is kept; a later one does not replace it.
  void Fail(std::string why) {
    if (record_->error.empty()) record_->error = std::move(why);
    rt::Debug::LogError("script: " + record_->error);
  }
  void FailFromStack(lua_State* L) {
    // Null for a value that is neither text nor number, such as a table. The text belongs to the
    // Lua stack, so it is copied into the record before the pop.
    const char* s = lua_tostring(L, -1);
    Fail(s ? s : "a script error without a message");
    lua_pop(L, 1);
  }

  // FacadeRoad[name](...) with what `push` pushes (it returns their count).
  bool Call(const char* name, const std::function<int(lua_State*)>& push = nullptr) {
    lua_State* L = State();
    if (!L) {
      Fail("the script host is gone");
      return false;
    }
    // The ways out below restore this height, which also drops the FacadeRoad table still lying
    // under the called function.
    const int top = lua_gettop(L);
    // The order matters: the field is looked up only once FacadeRoad is known to be a table, since
    // indexing nil would raise an error outside a protected call.
    if (lua_getglobal(L, "FacadeRoad") != LUA_TTABLE || lua_getfield(L, -1, name) != LUA_TFUNCTION) {
      lua_settop(L, top);
      Fail(std::string(path_) + " defines no FacadeRoad." + name);
      return false;
    }
    const int n = push ? push(L) : 0;
    const bool ok = lua_pcall(L, n, 0, 0) == LUA_OK;
    if (!ok) FailFromStack(L);
    lua_settop(L, top);
    return ok;
  }

  void ReadBack() {
    lua_State* L = State();
    if (!L) return;
    const int top = lua_gettop(L);
    if (lua_getglobal(L, "FacadeRoad") == LUA_TTABLE) {
      // The rows are replaced, not appended, so reading back on successive frames does not repeat
      // them.
      record_->rows.clear();
      if (lua_getfield(L, -1, "rows") == LUA_TTABLE)
        for (lua_Integer i = 1; i <= lua_Integer(lua_rawlen(L, -1)); ++i) {
          // An entry that is not a string, a number included, is skipped, but its value is still
          // popped to keep the list on top for the next turn.
          if (lua_rawgeti(L, -1, i) == LUA_TSTRING) record_->rows.emplace_back(lua_tostring(L, -1));
          lua_pop(L, 1);
        }
      lua_pop(L, 1);
      lua_getfield(L, -1, "sent");
      // A missing or non-numeric "sent" reads as 0, which ScriptRoadFault later refuses.
      record_->sent = int(lua_tointeger(L, -1));
      lua_pop(L, 1);
      if (lua_getfield(L, -1, "mode") == LUA_TSTRING) record_->mode = lua_tostring(L, -1);
    }
    lua_settop(L, top);
  }

  std::string path_;
  std::shared_ptr<ScriptRoadRecord> record_;
};

}  // namespace

std::shared_ptr<BattleRoadFlavour> MakeScriptFlavour(std::string scriptPath, std::shared_ptr<ScriptRoadRecord> record) {
  return std::make_shared<ScriptFlavour>(std::move(scriptPath), std::move(record));
}

// Gives the first fault found, or an empty text for a pass. The order puts causes before effects:
// a script that failed on entering is reported by its error, not by its missing rows.
std::string ScriptRoadFault(const ScriptRoadRecord& r, bool quitAsked, int storedQuality) {
  if (!r.error.empty()) return "the script failed: " + r.error;
  if (!r.entered) return "the script did not enter the room";
  if (!r.finished) return "the round ended without the script's finish";
  if (r.rows.empty()) return "the script recorded no scoreboard row";
  if (r.sent != 1) return "the script sent " + std::to_string(r.sent) + " battle messages, not one";
  if (r.mode != "RandomJoinOrCreate")
    return "the battle mode was " + (r.mode.empty() ? std::string("not read") : r.mode);
  if (!quitAsked) return "the script did not quit the game";
  if (storedQuality != 1) return "the stored quality is " + std::to_string(storedQuality) + ", not 1 (Low)";
  return "";
}

int CheckScriptRoad(const RoadRun& run) {
  if (run.opt.script.empty()) {
    std::fprintf(stderr, "client: --road script needs --script FILE (tests/scripts/facade_road.lua)\n");
    return cmdline::kBadUsage;
  }
  return CheckBattleRoad(run);
}

int RunScriptRoad(const RoadRun& run) {
  // Held here as well as in the flavour, so it can still be judged after the road has ended.
  auto record = std::make_shared<ScriptRoadRecord>();
  auto flavour = std::make_shared<ScriptFlavour>(run.opt.script, record);
  const int code = RunBattleRoadWith(run, flavour, "script");
  // A "QualitySetting" that was not stored reads as 0 and so counts as a fault.
  const std::string fault =
      ScriptRoadFault(*record, rt::Application::quitRequested(), rt::PlayerPrefs::GetInt("QualitySetting", 0));
  if (!fault.empty()) {
    std::printf("client: script road: %s\n", fault.c_str());
    std::fflush(stdout);
    // The battle road's own failure code is kept; a road that ended with 0 still fails when the
    // script did not do its part.
    return code ? code : cmdline::kFailed;
  }
  std::printf("client: script road: done, \"QualitySetting\" = 1\n");
  std::fflush(stdout);
  return code;
}
