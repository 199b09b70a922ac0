#include "apps/client/battle_road.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <thread>
#include <utility>

#include <google/protobuf/message.h>
#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "account/bridge/msg_listener.h"
#include "account/bridge/player_data.h"
#include "app/resources/effects_loader.h"
#include "app/resources/map_loader.h"
#include "app/resources/misc_loader.h"
#include "app/resources/scene_loader.h"
#include "app/resources/weapons_loader.h"
#include "app/scene/scene_mgr.h"
#include "apps/client/known_error_lines.h"
#include "apps/client/local_brain.h"
#include "apps/client/match_entry.h"
#include "apps/client/start_up.h"
#include "battle.pb.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "combat/effects/battle_effects.h"
#include "combat/weapons/weapon_armer.h"
#include "runtime/assets/asset_bundle.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/settings.h"
#include "foundation/config/static_data.h"
#include "foundation/entities/entity_mgr.h"
#include "foundation/pools/memory_pool.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "net/battle/battle_server.h"
#include "net/battle/et_gate_bridge.h"
#include "net/battle/msg_stream.h"
#include "net/battle/msg_types.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/public_data.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/lua/lua_state.h"
#include "runtime/netfw/framework.h"
#include "runtime/web/web_request.h"
#include "ui/lua/lua_code_bridge.h"
#include "ui/lua/lua_mgr.h"

namespace {

// The dialogs that end the battle for a client nobody sits at.
constexpr std::string_view kLostSession = "您与战斗服断开连接";
constexpr std::string_view kKicked = "您挂机太久已被房主请出房间";
// The own fighter's colour id (the practice fighter's too).
constexpr int kOwnColor = 2;
// The shipped weapons (bat, pistol, rifle, laser).
constexpr int kShippedWeapons = 4;
// Knock-outs a level records without growing its list (a longer level grows it).
constexpr size_t kKillsReserved = 64;
// Weapon spawns the same way: a level's, those announced and not yet seen, and the run's.
constexpr size_t kLevelWeaponsReserved = 64;
constexpr size_t kRunWeaponsReserved = 1024;
// Received battle messages of up to this many bytes, this many of each size class at once.
constexpr int kPrimedMessageBytes = 2048;
constexpr int kPrimedMessagesPerClass = 32;
constexpr int kPrimedMessages = 256;
// The values a script event the record listens to has at most.
constexpr size_t kHeardValues = 8;

// A battle message the relay answers or decides: the level flow's custom commands and the
// game-logic requests.
bool RelayAnswers(const std::string& bytes) {
  if (bytes.size() < 3 || uint8_t(bytes[1]) != uint8_t(MsgType::CUSTOM_CMD)) return false;
  switch (CustomMsgType(uint8_t(bytes[2]))) {
    case CustomMsgType::load_scene_level:
    case CustomMsgType::game_state_load_done:
    case CustomMsgType::game_round_over_force:
    case CustomMsgType::game_sync_background:
    case CustomMsgType::game_preloading_map:
    case CustomMsgType::_game_logic_root_:
      return true;
    default:
      return false;
  }
}

// What the frames sent that needs the relay's answer before the next frame.
struct SyncFlag {
  bool needed = false;
};

// Answers to the frames' closing heartbeats (game thread). A count outside every session and road:
// an answer may come after the road that asked for it is gone, and a callback holding only a
// plain function needs no room of its own.
uint64_t g_beatsAnswered = 0;
void BeatAnswered(const google::protobuf::Message*) { ++g_beatsAnswered; }

// Hands a battle message this client sends to the running road's flavour.
void FlavourSent(const std::string& bytes);

// The bridge's battle session with the frame's sends watched.
class WatchedSession final : public ETGateBridge::Session {
 public:
  WatchedSession(std::shared_ptr<ETGateBridge::Session> inner, std::shared_ptr<SyncFlag> flag)
      : inner_(std::move(inner)), flag_(std::move(flag)) {}
  bool IsDisposed() const override { return inner_->IsDisposed(); }
  void Send(uint16_t opcode, const google::protobuf::Message& message) override {
    if (opcode == BattleOpcode::A2A_PlumeMsg)
      if (const auto* plume = dynamic_cast<const battle::A2A_PlumeMsg*>(&message)) {
        if (RelayAnswers(plume->bytes())) flag_->needed = true;
        FlavourSent(plume->bytes());
      }
    inner_->Send(opcode, message);
  }
  void Call(uint16_t opcode, const google::protobuf::Message& request,
            std::function<void(const google::protobuf::Message* answer)> done) override {
    if (opcode == BattleOpcode::C2MP_EnterMapReq || opcode == BattleOpcode::C2MP_HeartBeatReq) flag_->needed = true;
    inner_->Call(opcode, request, std::move(done));
  }
  void Dispose() override { inner_->Dispose(); }
  void AddDisposeListener(std::function<void()> action) override { inner_->AddDisposeListener(std::move(action)); }
  // The frame's closing heartbeat: not itself a send that asks for another.
  void Beat() { inner_->Call(BattleOpcode::C2MP_HeartBeatReq, battle::C2MP_HeartBeatReq{}, &BeatAnswered); }

 private:
  std::shared_ptr<ETGateBridge::Session> inner_;
  std::shared_ptr<SyncFlag> flag_;
};

// A name as the report shows it: a name that came over the wire keeps the writer's final 0
// character, which would end the printed line there.
std::string Printable(std::string name) {
  std::erase(name, '\0');
  return name;
}

// "127.0.0.1:4711" and the like, hidden without --verbose (they differ from run to run).
bool HasLoopback(std::string_view text) {
  return text.find("127.0.0.1:") != text.npos || text.find("localhost:") != text.npos ||
         text.find("[::1]:") != text.npos;
}
std::string WithoutLoopback(const std::string& text) {
  static const std::regex loopback(R"((127\.0\.0\.1|localhost|\[::1\]):[0-9]+)");
  return std::regex_replace(text, loopback, "<loopback>");
}

std::string Seconds(double t) {
  char s[32];
  std::snprintf(s, sizeof s, "%.2f s", t);
  return s;
}

}  // namespace

LogLineKind EchoBattleLogLine(const std::string& message, rt::LogType type, bool verbose) {
  if (!verbose && HasLoopback(message))
    std::fprintf(stderr, "[%s] %s\n", rt::LogTypeName(type), WithoutLoopback(message).c_str());
  else
    std::fprintf(stderr, "[%s] %s\n", rt::LogTypeName(type), message.c_str());
  if (type != rt::LogType::Error && type != rt::LogType::Exception && type != rt::LogType::Assert)
    return LogLineKind::Other;
  return IsKnownErrorLine(message) ? LogLineKind::KnownError : LogLineKind::Error;
}

const char* BattleEndName(BattleEnd end) {
  switch (end) {
    case BattleEnd::RoundOver:
      return "round_over";
    case BattleEnd::MatchOver:
      return "match_over";
    case BattleEnd::Left:
      return "left";
    case BattleEnd::LostSession:
      return "lost_session";
    case BattleEnd::NoAnswer:
      return "no_answer";
    case BattleEnd::FrameLimit:
      return "frame_limit";
    case BattleEnd::None:
      break;
  }
  return "none";
}

int BattleExitCode(const BattleRecord& r, bool framesAsked) {
  switch (r.end) {
    case BattleEnd::LostSession:
      return BattleExit::kLostSession;
    case BattleEnd::NoAnswer:
      return BattleExit::kNoAnswer;
    default:
      break;
  }
  if (r.errors > 0) return BattleExit::kFailed;
  switch (r.end) {
    case BattleEnd::RoundOver:
    case BattleEnd::MatchOver:
    case BattleEnd::Left:
      return BattleExit::kDone;
    case BattleEnd::FrameLimit:
      return framesAsked ? BattleExit::kDone : BattleExit::kUnfinished;
    default:
      return BattleExit::kFailed;
  }
}

std::string BattleReport(const BattleRecord& r) {
  std::string out;
  const auto line = [&out](const std::string& text) {
    out += (out.empty() ? "" : "\n") + std::string("battle: ") + text;
  };
  const auto nameOf = [&r](int seat) -> std::string {
    for (const auto& p : r.players)
      if (p.seat == seat) return p.name;
    return "seat " + std::to_string(seat);
  };
  for (size_t i = 0; i < r.levels.size(); ++i) {
    const BattleRecord::Level& l = r.levels[i];
    std::string weapons;
    for (int32_t id : l.weapons) weapons += (weapons.empty() ? "" : " ") + std::to_string(id);
    line("level " + std::to_string(i + 1) + ", scene " + std::to_string(l.scene) + ": " +
         std::to_string(l.kills.size()) + (l.kills.size() == 1 ? " kill" : " kills") + ", crown holder " +
         (l.king ? nameOf(l.king) : std::string("none")) + ", weapons " + (weapons.empty() ? "none" : weapons));
    for (const BattleRecord::Kill& k : l.kills)
      line("  " + Seconds(k.t) + " " + (k.victim ? nameOf(k.victim) : k.victimName) + " knocked out by " +
           (k.killer ? nameOf(k.killer) : std::string("the arena")));
  }
  for (size_t i = 0; i < r.places.size(); ++i)
    for (const auto& p : r.players)
      if (p.seat == r.places[i]) {
        line("place " + std::to_string(i + 1) + ": " + p.name + (p.bot ? " (bot" : " (player") + ", seat " +
             std::to_string(p.seat) + "), score " + std::to_string(p.score) + ", " + std::to_string(p.kills) +
             (p.kills == 1 ? " kill, " : " kills, ") + std::to_string(p.deaths) +
             (p.deaths == 1 ? " death, " : " deaths, ") + std::to_string(p.crowns) +
             (p.crowns == 1 ? " crown" : " crowns"));
      }
  line(std::string("end ") + BattleEndName(r.end) + " after " + Seconds(r.duration) + " of game time, " +
       std::to_string(r.frames) + " frames, " + std::to_string(r.errors) + " errors (" +
       std::to_string(r.knownErrorLines) + " known error lines)");
  return out;
}

std::string BattleResultJson(const BattleRecord& r) {
  using J = nlohmann::ordered_json;
  J j;
  j["seed"] = r.seed;
  j["room"] = r.room;
  j["duration"] = std::round(r.duration * 1000) / 1000;
  j["frames"] = r.frames;
  j["end"] = BattleEndName(r.end);
  j["host"] = r.host;
  j["levels"] = J::array();
  for (const auto& l : r.levels) {
    J level;
    level["scene"] = l.scene;
    level["king"] = l.king;
    level["kills"] = J::array();
    for (const auto& k : l.kills) {
      J kill;
      kill["killer"] = k.killer ? J(k.killer) : J(nullptr);
      kill["victim"] = k.victim;
      kill["t"] = std::round(k.t * 1000) / 1000;
      level["kills"].push_back(std::move(kill));
    }
    j["levels"].push_back(std::move(level));
  }
  j["players"] = J::array();
  for (const auto& p : r.players)
    j["players"].push_back({{"seat", p.seat},
                            {"uuid", p.uuid},
                            {"name", p.name},
                            {"bot", p.bot},
                            {"bot_driven", p.botDriven},
                            {"kills", p.kills},
                            {"deaths", p.deaths},
                            {"crowns", p.crowns},
                            {"score", p.score},
                            {"place", p.place}});
  j["places"] = r.places;
  j["weapons"] = r.weapons;
  j["pickups"] = J::array();
  for (const auto& u : r.pickups)
    j["pickups"].push_back({{"seat", u.seat}, {"weapon", u.weapon}, {"index", u.index}, {"held", u.held}});
  j["pull"] = {{"checks", r.pullChecks}, {"far_longest", std::round(r.pullFarLongest * 1000) / 1000}};
  return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void BattleRoadFlavour::ChooseModes() {
  GameMgr::mode = BattleMode::Team1;
  GameSelector::map_game_mode = MapGameMode::Normal;
}

void BattleRoadFlavour::EnterRoom(int64_t room, int32_t token) {
  PublicData::SetBaseData("127.0.0.1", 666, "666", std::to_string(room), token);
  SceneMgr::LoadLevel("GameLobby");
}

void BattleRoadFlavour::PreloadingDone() { LuaCodeBridge::GameMgrTeam1PreLoadingDone(); }

// ---- the road ----

struct BattleRoad::Impl {
  BattleRoad& road;
  std::shared_ptr<SyncFlag> flag = std::make_shared<SyncFlag>();
  std::weak_ptr<WatchedSession> session;
  rt::net::Framework* fw = nullptr;
  int logToken = 0;
  std::atomic<int> errors{0}, known{0};
  bool started = false;                             // the room was handed over and the battle scene asked for
  std::chrono::steady_clock::time_point paceStart;  // the wall time of the first frame (paced)
  bool preloadingDone = false;                      // every seat had its character: the countdown was ended
  bool roundOverHeard = false;                      // the relay's round over reached the queue
  bool resultsHeard = false;                        // the round's per-player result events came
  double levelStart = 0;                            // game time when the current level's play started
  std::vector<std::string> heardArgs;               // the last script event's values, as texts
  std::vector<bool> heardGiven;                     // which of them were not nil
  std::set<int> botSeats;
  std::set<int> seatsLeft;  // seats the relay said left
  lua_Integer dialogsSeen = 0;
  bool dialogEnds = false;
  bool peeking = false;
  std::vector<int32_t> weaponsAnnounced;
  // Pick-ups the relay passed on, with the frame that heard them, until they are looked at.
  struct HeardPickUp {
    BattleRecord::PickUp pickUp;
    int frame = 0;
  };
  std::vector<HeardPickUp> pickUpsHeard;
  // Each seat's statuses from the relay as the pull sees them: the latest heard since the last
  // frame, and those its fighter has not reached yet (oldest first), with when each became the
  // latest and how near counts as reached.
  struct PullWatch {
    struct Status {
      float y = 0, z = 0, near = 0;
      double since = 0;
    };
    bool heard = false, fresh = false;
    float y = 0, z = 0;
    float step = 0;  // how far the latest status is from the one before it
    std::array<Status, 64> waiting{};
    size_t first = 0, count = 0;
    bool placed = false;  // `at` holds the fighter's position on the frame before
    float atY = 0, atZ = 0;
  };
  std::array<PullWatch, 5> pulls{};
  int64_t hostAccount = 0;  // the last host the relay named
  int roundHost = 0;        // the host's seat when the round over came

  explicit Impl(BattleRoad& r) : road(r) {
    // Room for the script events' values before the first knock-out.
    heardArgs.resize(kHeardValues);
    for (std::string& a : heardArgs) a.reserve(64);
    heardGiven.reserve(kHeardValues);
  }
  ~Impl() {
    if (logToken) rt::LogEvents::Remove(logToken);
    if (peeking) try {
        MsgListener::RemoveListener(ListenerType::A2A_PlumeMsg, PeekCallBack());
        MsgListener::RemoveListener(ListenerType::MP2C_SwitchHost, HostCallBack());
        if (road.options_.matched) MsgListener::RemoveListener(ListenerType::MP2C_FirstEnterMap, RoomCallBack());
      } catch (const std::logic_error&) {
        // The push table was emptied already.
      }
    if (Listening() == this) Listening() = nullptr;
  }
  // The road the scripts' listeners report to (one at a time).
  static Impl*& Listening() {
    static Impl* road = nullptr;
    return road;
  }

  void Echo(const std::string& message, rt::LogType type) {
    switch (EchoBattleLogLine(message, type, road.options_.verbose)) {
      case LogLineKind::KnownError:
        ++known;
        break;
      case LogLineKind::Error:
        ++errors;
        break;
      case LogLineKind::Other:
        break;
    }
  }

  // ---- script events ----
  static int Heard(lua_State* L) {
    Impl* impl = Listening();
    if (!impl) return 0;
    // Kept between events, so that a knock-out's texts reuse the room of the last ones.
    std::vector<std::string>& args = impl->heardArgs;
    std::vector<bool>& given = impl->heardGiven;
    const size_t count = size_t(lua_gettop(L));
    if (args.size() < count) args.resize(count);
    given.assign(count, false);
    for (size_t i = 0; i < count; ++i) {
      given[i] = !lua_isnil(L, int(i) + 1);
      size_t n = 0;
      const char* s = luaL_tolstring(L, int(i) + 1, &n);
      args[i].assign(s, n);
      lua_pop(L, 1);
    }
    if (count >= 2) impl->OnEvent(std::span<const std::string>(args.data(), count), given);
    return 0;
  }
  // Listens to the events the record is made of; false when the scripts have no event table yet.
  bool ListenToScripts() {
    LuaMgr* lua = LuaMgr::ins();
    if (!lua || !lua->state()) return false;
    lua_State* L = lua->state()->L();
    static constexpr const char* kListen = R"(
      local hear = ...
      if not (Events and Events.On) then return false end
      for _, key in ipairs({{"uib", "PlayeWasKill"}, {"uib", "PlayerKingScore"}, {"uib", "SyncGameRoundOver"},
                            {"uib", "SyncMeleePKRoundOver"}, {"ui", "BattleMapComment_SetMapId"}}) do
        local group, name = key[1], key[2]
        Events.On(group, name, function(...) hear(group, name, ...) end)
      end
      return true
    )";
    const int top = lua_gettop(L);
    bool ok = luaL_loadstring(L, kListen) == LUA_OK;
    if (ok) {
      lua_pushcfunction(L, &Impl::Heard);
      ok = lua_pcall(L, 1, 1, 0) == LUA_OK && lua_toboolean(L, -1);
    }
    if (!ok && lua_isstring(L, -1))
      rt::Debug::LogError(std::string("battle: cannot listen to the scripts: ") + lua_tostring(L, -1));
    lua_settop(L, top);
    if (ok) Listening() = this;
    return ok;
  }

  int SeatOf(const std::string& uuid) const {
    MultiPlayerMgr* room = MultiPlayerMgr::ins();
    if (!room || uuid.empty()) return 0;
    int64_t id = 0;
    try {
      id = std::stoll(uuid);
    } catch (const std::exception&) {
      return 0;
    }
    auto it = room->PlayerList.find(id);
    PlayerRootScript* p = it == room->PlayerList.end() ? nullptr : it->second.get();
    return p && p->info ? p->info->id_in_room : 0;
  }

  void OnEvent(std::span<const std::string> a, const std::vector<bool>& given) {
    static const std::string kNone;
    BattleRecord& r = road.record_;
    const std::string& group = a[0];
    const std::string& name = a[1];
    const auto arg = [&](size_t i) -> const std::string& { return i + 2 < a.size() ? a[i + 2] : kNone; };
    const auto has = [&](size_t i) { return i + 2 < given.size() && given[i + 2]; };
    if (group == "ui" && name == "BattleMapComment_SetMapId") {
      GameMgr* mgr = GameMgr::ins();
      const int scene = mgr ? mgr->mLoadMapInfo.mapIndex : 0;
      if (scene <= 0) return;
      r.levels.push_back({scene, 0, {}, {}});
      // Knock-outs are recorded during play: their room is taken now.
      r.levels.back().kills.reserve(kKillsReserved);
      r.levels.back().weapons.reserve(kLevelWeaponsReserved);
      levelStart = rt::Time::timeAsDouble();
      TakeStock();
    } else if (name == "PlayeWasKill") {
      if (r.levels.empty()) return;
      BattleRecord::Kill k;
      if (has(0)) k.killer = SeatOf(arg(0));
      k.victim = SeatOf(arg(2));
      // The report names seated players from the players' list; only a victim without a seat
      // keeps the name the event gave.
      if (!k.victim) k.victimName = Printable(arg(3));
      k.t = rt::Time::timeAsDouble() - levelStart;
      r.levels.back().kills.push_back(std::move(k));
    } else if (name == "PlayerKingScore") {
      if (r.levels.empty()) return;
      r.levels.back().king = SeatOf(arg(0));
    } else if (name == "SyncGameRoundOver") {
      // Best first: place, uuid, ...
      const int seat = SeatOf(arg(1));
      if (seat > 0 && std::find(r.places.begin(), r.places.end(), seat) == r.places.end()) r.places.push_back(seat);
      resultsHeard = true;
      TakeStock();
    } else if (name == "SyncMeleePKRoundOver") {
      // Melee PK's result names each player's place, the last place first.
      const int seat = SeatOf(arg(1));
      int place = 0;
      try {
        place = std::stoi(arg(0));
      } catch (const std::exception&) {
      }
      if (seat > 0 && place > 0 && std::find(r.places.begin(), r.places.end(), seat) == r.places.end()) {
        if (r.places.size() < size_t(place)) r.places.resize(size_t(place), 0);
        r.places[size_t(place - 1)] = seat;
      }
      resultsHeard = true;
      TakeStock();
    }
  }

  // The dialogs the scripts were asked to show since the last look (they keep every one, as
  // nobody answers them here): each is printed; the lost-session and kick dialogs end the battle.
  void ReadDialogs() {
    LuaMgr* lua = LuaMgr::ins();
    if (!lua || !lua->state()) return;
    lua_State* L = lua->state()->L();
    const int top = lua_gettop(L);
    if (lua_getglobal(L, "Dialogs") == LUA_TTABLE) {
      const lua_Integer n = lua_Integer(lua_rawlen(L, -1));
      for (; dialogsSeen < n; ++dialogsSeen) {
        lua_rawgeti(L, -1, dialogsSeen + 1);
        std::vector<std::string> texts;
        if (lua_istable(L, -1) && lua_getfield(L, -1, "texts") == LUA_TTABLE)
          for (lua_Integer i = 1; i <= lua_Integer(lua_rawlen(L, -1)); ++i) {
            if (lua_rawgeti(L, -1, i) == LUA_TSTRING) texts.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
          }
        lua_settop(L, top + 1);
        std::string line;
        for (const std::string& t : texts) line += (line.empty() ? "" : ": ") + t;
        std::printf("battle: dialog %s\n", line.c_str());
        std::fflush(stdout);
        for (const std::string& t : texts) dialogEnds = dialogEnds || t == kLostSession || t == kKicked;
      }
    }
    lua_settop(L, top);
  }

  // The players as the game counts them now (kept when the battle scene is gone).
  void TakeStock() {
    BattleRecord& r = road.record_;
    MultiPlayerMgr* room = MultiPlayerMgr::ins();
    if (!room) return;
    std::vector<BattleRecord::Player> players;
    const auto add = [&](int64_t account, int seat, bool bot) {
      BattleRecord::Player p;
      p.seat = seat;
      p.uuid = std::to_string(account);
      p.bot = bot;
      auto it = room->PlayerList.find(account);
      PlayerRootScript* c = it == room->PlayerList.end() ? nullptr : it->second.get();
      // A bot is a seat the relay made one: a player who left keeps a bot driver, but not the
      // seat's kind (when the leave came, before or after a late client's results, is timing).
      if (c && c->info) {
        p.botDriven = c->IsAI;
        p.name = Printable(c->info->base_info_name);
        p.kills = c->info->kill_num;
        p.deaths = c->info->DeathNum();
        p.score = c->info->score;
      } else {
        for (const auto& old : r.players)
          if (old.seat == seat) p = old;
      }
      for (const auto& l : r.levels) p.crowns += l.king == seat;
      const auto place = std::find(r.places.begin(), r.places.end(), seat);
      p.place = place == r.places.end() ? 0 : int(place - r.places.begin()) + 1;
      players.push_back(std::move(p));
    };
    for (const auto& p : road.options_.room.players) add(p.account, p.seat, false);
    for (const auto& b : road.options_.room.bots) add(b.account, b.seat, true);
    std::sort(players.begin(), players.end(), [](const auto& x, const auto& y) { return x.seat < y.seat; });
    r.players = std::move(players);
  }

  // ---- the scripts' part after the match push ----
  void HandOverRoom() {
    const RoomFile& room = road.options_.room;
    const RoomFile::Player& me = road.Me();
    if (!road.options_.matched) ReplayMatchPush();
    // What the scripts do with the match: the bots' records, the identity, the mode, the room
    // data, then the battle scene.
    for (const RoomFile::Bot& b : room.bots) {
      StaticData::SetAIData(b.seat, b.account, 2, b.name, b.name, 2, 1, 10, "", uint8_t(b.color), false, "[]", 1);
      botSeats.insert(b.seat);
    }
    StaticData::hasAiPlayer = !room.bots.empty();
    StaticData::ai_entry_mode = 1;
    const std::string myName = "Player" + std::to_string(me.seat);
    StaticData::SetUUID(std::to_string(me.account));
    StaticData::name = myName;
    StaticData::battle_name = myName;
    StaticData::colorId = uint8_t(kOwnColor);
    PlayerData::AccountID = me.account;
    Flavour().ChooseModes();
    BattleServer::SetBattleMode(BattleServer::BattleGameMode::Normal);
    Flavour().EnterRoom(room.room, int32_t(me.ticket));
    started = true;
  }
  // A room file's room reaches the bridge as the match push would.
  void ReplayMatchPush() {
    const RoomFile& room = road.options_.room;
    const RoomFile::Player& me = road.Me();
    battle::MP2C_SyncMapServer push;
    push.set_mapadress(room.relay);
    push.set_realmid(me.ticket);
    push.mutable_config()->set_gamemode(0);
    for (const RoomFile::Bot& b : room.bots) {
      battle::GamerInfo* g = push.add_bots();
      g->set_accountid(b.account);
      g->set_idinroom(b.seat);
      g->mutable_bundle()->set_accountid(b.account);
      g->mutable_bundle()->set_name(b.name);
      g->set_isbot(1);
      g->set_color(b.color);
    }
    ETGateBridge::MP2C_SyncMapServer(push);
  }

  // Every seat of the room has its character: the pre-loading countdown is over.
  void CheckPreloading() {
    MultiPlayerMgr* room = MultiPlayerMgr::ins();
    if (preloadingDone || !room || !GameMgr::ins()) return;
    const auto made = [room](int seat) {
      SyncablePlayer* s = room->GetSyncPlayer(seat);
      return s && s->controller;
    };
    // A player who left is not waited for (the relay's leave removed its character in the lobby).
    for (const auto& p : road.options_.room.players)
      if (!made(p.seat) && !seatsLeft.count(p.seat)) return;
    for (const auto& b : road.options_.room.bots)
      if (!made(b.seat)) return;
    preloadingDone = true;
    Flavour().PreloadingDone();
  }
  BattleRoadFlavour& Flavour() {
    static BattleRoadFlavour plain;
    return road.options_.flavour ? *road.options_.flavour : plain;
  }

  // Every battle message received passes here too: the relay's round over is noted.
  // Every battle message received passes here too: the relay's round over is noted, and the ids
  // the relay gives the weapons it spawns.
  static void Peek(const battle::A2A_PlumeMsg& msg) {
    Impl* impl = Listening();
    const std::string& b = msg.bytes();
    if (!impl) return;
    impl->Flavour().Heard(b);
    // A status: byte seat, then the position's two floats.
    if (b.size() >= 11 && uint8_t(b[1]) == uint8_t(MsgType::GAME_AI_PLAYER_STATUS)) return impl->NoteStatus(b, 2);
    if (b.size() >= 12 && uint8_t(b[1]) == uint8_t(MsgType::CUSTOM_CMD) &&
        uint8_t(b[2]) == uint8_t(CustomMsgType::player_status))
      return impl->NoteStatus(b, 3);
    if (b.size() < 3 || uint8_t(b[1]) != uint8_t(MsgType::CUSTOM_CMD)) return;
    if (uint8_t(b[2]) == uint8_t(CustomMsgType::player_leave) && b.size() >= 4) impl->seatsLeft.insert(uint8_t(b[3]));
    if (uint8_t(b[2]) == uint8_t(CustomMsgType::game_round_over)) {
      impl->roundOverHeard = true;
      // The host of the round: a host that leaves once it is over does not count.
      if (!impl->roundHost) impl->roundHost = impl->HostSeat();
    }
    if (uint8_t(b[2]) != uint8_t(CustomMsgType::_game_logic_root_)) return;
    // int16 number, int16 count, then count times {int32 id, int16 index, two floats}.
    const auto at = [&b](size_t i, size_t n) {
      uint32_t v = 0;
      for (size_t k = 0; k < n && i + k < b.size(); ++k) v |= uint32_t(uint8_t(b[i + k])) << (8 * k);
      return v;
    };
    // int16 number, byte seat, int32 id, int16 index.
    if (b.size() >= 12 && int16_t(at(3, 2)) == int16_t(MsgTypeGameLogic::pcik_up_weapon)) {
      BattleRecord::PickUp u;
      u.seat = int(uint8_t(b[5]));
      u.weapon = int32_t(at(6, 4));
      u.index = int16_t(at(10, 2));
      impl->pickUpsHeard.push_back({u, impl->road.record_.frames});
      return;
    }
    if (b.size() < 7 || int16_t(at(3, 2)) != int16_t(MsgTypeGameLogic::spawn_weapon)) return;
    const int n = int16_t(at(5, 2));
    for (int i = 0; i < n && 7 + size_t(i + 1) * 14 <= b.size(); ++i) {
      const int32_t id = int32_t(at(7 + size_t(i) * 14, 4));
      impl->weaponsAnnounced.push_back(id);
      impl->road.record_.weapons.push_back(id);
    }
  }

  // The announced weapons that are in the level now, with the relay's ids.
  void CheckWeapons() {
    GameMgr* mgr = GameMgr::ins();
    if (!mgr || weaponsAnnounced.empty() || road.record_.levels.empty()) return;
    std::erase_if(weaponsAnnounced, [&](int32_t id) {
      for (const auto& ref : mgr->mSpawnWeapons)
        if (rt::GameObject* go = ref.get())
          if (auto* armer = go->GetComponent<WeaponArmer>(); armer && armer->SpawnId == id) {
            road.record_.levels.back().weapons.push_back(id);
            return true;
          }
      return false;
    });
  }
  // The own fighter, alive and unarmed during play, asks for the first weapon lying in the level
  // that a touch could take (the request's own throttle keeps it to one in 0.6 s).
  void GrabWeapon() {
    GameMgr* mgr = GameMgr::ins();
    MultiPlayerMgr* room = MultiPlayerMgr::ins();
    rt::GameObject* local = room ? room->LocalPlayer.get() : nullptr;
    PlayerRootScript* own = local ? local->GetComponent<PlayerRootScript>() : nullptr;
    if (!mgr || !own || !mgr->GameHasStartForMap() || mgr->has_run_game_round_over) return;
    PlayerAggress* a = own->aggress.get();
    SyncablePlayer* s = own->syncPlayer.get();
    if (!a || !s || a->attachedArmed() || !own->info || own->info->isNotAlive || !own->health ||
        !(own->health->hp() > 0) || own->flyAble)
      return;
    for (const auto& ref : mgr->mSpawnWeapons) {
      rt::GameObject* go = ref.get();
      WeaponArmer* w = go ? go->GetComponent<WeaponArmer>() : nullptr;
      if (!w || !w->hasBeenDiscard || w->SpawnId < 0) continue;
      if (w->hasBeenDependedcs && !(w->canbeArmer < 0)) continue;
      s->SendRequestWeaponPickUp(w->WeaponIndex, w->SpawnId);
      return;
    }
  }
  void NoteStatus(const std::string& b, size_t at) {
    const int seat = uint8_t(b[at]);
    if (seat < 1 || seat >= int(pulls.size())) return;
    const auto number = [&b](size_t i) {
      uint32_t v = 0;
      for (size_t k = 0; k < 4; ++k) v |= uint32_t(uint8_t(b[i + k])) << (8 * k);
      return std::bit_cast<float>(v);
    };
    PullWatch& w = pulls[size_t(seat)];
    const float y = number(at + 1), z = number(at + 5);
    w.step = w.heard ? std::hypot(y - w.y, z - w.z) : 0;
    w.heard = true;
    w.fresh = true;
    w.y = y;
    w.z = z;
  }
  // On a client that is not host, during play: how long each other seat's fighter takes to reach
  // the position of a status that was its latest on some frame, in game time from that frame. A
  // status counts as reached once the fighter's path over a frame passes within kPullNear of it,
  // widened by the sender's step to it (a fighter pulled while it moves on its own is up to a step
  // past its latest status), or once a later status is reached. Statuses that came in one frame
  // together were never the latest but the last of them.
  void CheckPull() {
    MultiPlayerMgr* room = MultiPlayerMgr::ins();
    GameMgr* mgr = GameMgr::ins();
    const bool watching = room && mgr && mgr->GameHasStartForMap() && !mgr->has_run_game_round_over &&
                          BattleServer::IsNetwork() && !BattleServer::IsHost();
    BattleRecord& r = road.record_;
    if (watching) ++r.pullChecks;
    const double now = rt::Time::timeAsDouble();
    for (int seat = 1; seat < int(pulls.size()); ++seat) {
      PullWatch& w = pulls[size_t(seat)];
      SyncablePlayer* s = watching && seat != road.Me().seat ? room->GetSyncPlayer(seat) : nullptr;
      const PlayerRootScript* fighter = s ? s->controller.get() : nullptr;
      if (!fighter || !w.heard || !s->hasSync || !fighter->info || fighter->info->isNotAlive) {
        // Not watched now: what was waiting is not the pull's to reach (a level's end, a knock-out).
        w.count = 0;
        w.placed = false;
        w.fresh = false;
        continue;
      }
      if (w.fresh) {
        w.fresh = false;
        if (w.count == w.waiting.size()) {
          // A whole ring unreached: the oldest goes, counted as far as it waited.
          r.pullFarLongest = std::max(r.pullFarLongest, now - w.waiting[w.first].since);
          w.first = (w.first + 1) % w.waiting.size();
          --w.count;
        }
        const float near = kPullNear + (std::isfinite(w.step) ? w.step : 0);
        w.waiting[(w.first + w.count++) % w.waiting.size()] = {w.y, w.z, near, now};
      }
      const rt::Vector3 at = s->GetRootPosition();
      const float fromY = w.placed ? w.atY : at.y, fromZ = w.placed ? w.atZ : at.z;
      w.placed = true;
      w.atY = at.y;
      w.atZ = at.z;
      // The newest waiting status the frame's path came near: it and all before it are reached.
      size_t reached = 0;
      for (size_t k = w.count; k > 0; --k) {
        const PullWatch::Status& st = w.waiting[(w.first + k - 1) % w.waiting.size()];
        if (DistanceToSegment(st.y, st.z, fromY, fromZ, at.y, at.z) <= st.near) {
          reached = k;
          break;
        }
      }
      for (size_t k = 0; k < reached; ++k) {
        r.pullFarLongest = std::max(r.pullFarLongest, now - w.waiting[w.first].since);
        w.first = (w.first + 1) % w.waiting.size();
      }
      w.count -= reached;
      // One still on its way counts as long as it has waited so far.
      if (w.count) r.pullFarLongest = std::max(r.pullFarLongest, now - w.waiting[w.first].since);
    }
  }
  static float DistanceToSegment(float py, float pz, float ay, float az, float by, float bz) {
    const float dy = by - ay, dz = bz - az;
    const float length2 = dy * dy + dz * dz;
    const float t = length2 > 0 ? std::clamp(((py - ay) * dy + (pz - az) * dz) / length2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(py - (ay + t * dy), pz - (az + t * dz));
  }
  // The pick-ups heard two frames ago or more have been read by the room client: each is noted
  // with whether the seat's fighter holds that kind of weapon now.
  void CheckPickUps() {
    MultiPlayerMgr* room = MultiPlayerMgr::ins();
    const int now = road.record_.frames;
    std::erase_if(pickUpsHeard, [&](HeardPickUp& h) {
      if (now < h.frame + 2) return false;
      SyncablePlayer* s = room ? room->GetSyncPlayer(h.pickUp.seat) : nullptr;
      PlayerRootScript* p = s ? s->controller.get() : nullptr;
      PlayerAggress* a = p ? p->aggress.get() : nullptr;
      // A kind below 1 arms the first weapon, as the fighter counts it.
      h.pickUp.held = a && a->attachedArmed() && a->WeaponId() == std::max(h.pickUp.index, 1);
      road.record_.pickups.push_back(h.pickUp);
      return true;
    });
  }
  static PushCallBack PeekCallBack() { return PushCallBack::OfRecord<battle::A2A_PlumeMsg, &Impl::Peek>(); }
  static void HeardHost(const battle::MP2C_SwitchHost& msg) {
    if (Impl* impl = Listening()) impl->hostAccount = msg.host();
  }
  static PushCallBack HostCallBack() { return PushCallBack::OfRecord<battle::MP2C_SwitchHost, &Impl::HeardHost>(); }
  // A matched room's number and the client's own seat, as the relay seats the client.
  static void HeardRoom(const battle::MP2C_FirstEnterMap& msg) {
    Impl* impl = Listening();
    if (!impl) return;
    if (impl->road.record_.room == 0) impl->road.record_.room = msg.roomid();
    SeatByEntry(msg, impl->road.Me().account, impl->road.options_.room);
  }
  static PushCallBack RoomCallBack() { return PushCallBack::OfRecord<battle::MP2C_FirstEnterMap, &Impl::HeardRoom>(); }
  // The seat of the last host the relay named, 0 for none.
  int HostSeat() const {
    for (const auto& p : road.options_.room.players)
      if (p.account == hostAccount) return p.seat;
    return 0;
  }

  // A download the frame started (a level's map document) is done before the next frame, so how
  // many frames it takes does not depend on the machine; false when one is not done in time.
  bool FinishDownloads() {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(road.options_.answerWaitSeconds * 1000));
    while (rt::WebRequest::inFlight() > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !rt::WebRequest::WaitForCompletions(int(left.count()))) return false;
      rt::WebRequest::DeliverCompletions();
    }
    return true;
  }

  // The frame's closing heartbeat and the wait for its answer; false when none came in time.
  bool Sync() {
    if (!flag->needed) return true;
    flag->needed = false;
    auto s = session.lock();
    if (!s || s->IsDisposed() || !fw) return true;
    // The relay answers a session's calls in order: once this one is answered, so are the others.
    const uint64_t before = g_beatsAnswered;
    s->Beat();
    const auto wait = std::chrono::milliseconds(int64_t(road.options_.answerWaitSeconds * 1000));
    return fw->RunUntil([&] { return g_beatsAnswered != before || s->IsDisposed(); }, wait);
  }
};

namespace {
void FlavourSent(const std::string& bytes) {
  if (BattleRoad::Impl* impl = BattleRoad::Impl::Listening()) impl->Flavour().Sent(bytes);
}
}  // namespace

BattleRoad::BattleRoad(BattleRoadOptions options) : options_(std::move(options)), impl_(std::make_unique<Impl>(*this)) {
  record_.room = options_.room.room;
  record_.seed = options_.seed;
}

BattleRoad::~BattleRoad() = default;

bool BattleRoad::Start(std::string& error) {
  Impl& in = *impl_;
  if (options_.room.players.empty()) {
    error = "the room has no player";
    return false;
  }
  // The log goes out as the console would show it, without the run's loopback ports unless asked.
  rt::Debug::SetConsoleOutput(false);
  in.errors += options_.errorsBefore;
  in.known += options_.knownBefore;
  in.logToken = rt::LogEvents::AddThreaded(
      [&in](const std::string& message, const std::string&, rt::LogType type) { in.Echo(message, type); });
  in.fw = &rt::net::Framework::Install();
  if (in.fw->opcodes().size() == 0) {
    error = "the session framework has no opcodes";
    return false;
  }
  // Every battle session the bridge opens is watched for the sends that need the relay's answer.
  auto open = ETGateBridge::CreateSession;
  if (!open) {
    error = "no battle sessions can be opened";
    return false;
  }
  ETGateBridge::CreateSession = [open, flag = in.flag,
                                 &in](const std::string& address) -> std::shared_ptr<ETGateBridge::Session> {
    auto inner = open(address);
    if (!inner) return nullptr;
    auto watched = std::make_shared<WatchedSession>(std::move(inner), flag);
    in.session = watched;
    return watched;
  };
  if (!options_.matched) ETGateBridge::OnStart();
  MsgListener::AddListener(ListenerType::A2A_PlumeMsg, Impl::PeekCallBack());
  MsgListener::AddListener(ListenerType::MP2C_SwitchHost, Impl::HostCallBack());
  if (options_.matched) MsgListener::AddListener(ListenerType::MP2C_FirstEnterMap, Impl::RoomCallBack());
  in.peeking = true;
  // What the first scene holds: the start-up components and the services of a battle.
  StartUp::Build(true);
  rt::GameObject* services = rt::GameObject::Create("Services");
  rt::Object::KeepAcrossScenes(services);
  services->AddComponent<Settings>();
  services->AddComponent<ConfigLoader>();
  services->AddComponent<SceneLoader>();
  services->AddComponent<MapLoader>();
  services->AddComponent<WeaponsLoader>();
  services->AddComponent<EffectsLoader>();
  services->AddComponent<MiscLoader>();
  services->AddComponent<JoyStick>();
  services->AddComponent<MobileInput>();
  services->AddComponent<SystemRunner>();
  for (const auto& b : options_.room.bots) in.botSeats.insert(b.seat);
  record_.weapons.reserve(kRunWeaponsReserved);
  // Room for the battle messages that wait at once (a paced frame gathers many): their byte
  // arrays, the messages themselves and the received queue.
  Base::MemoryPool::Prime(kPrimedMessageBytes, kPrimedMessagesPerClass);
  MsgStream::Prime(kPrimedMessages);
  ETGateBridge::PlumeMsgQueue.reserve(kPrimedMessages);
  in.weaponsAnnounced.reserve(kLevelWeaponsReserved);
  in.pickUpsHeard.reserve(kLevelWeaponsReserved);
  record_.pickups.reserve(kRunWeaponsReserved);
  // Every shipped weapon is loaded now, with what it names, rather than when it first spawns; the
  // shots' flash pool is filled.
  if (WeaponsLoader* weapons = WeaponsLoader::ins())
    for (int index = 0; index < kShippedWeapons; ++index) weapons->PreLoadIndex(index);
  if (rt::AssetBundle* effects = rt::AssetBundle::FindLoaded("weapons/effects.ab"))
    BattleEffects::WarmPool(effects->LoadAsset<rt::Prefab>("Assets/RawResources/Weapons/Effects/MuzzleFlash.prefab"),
                            4);
  // The knock-outs' effects, loaded and pooled now rather than at the first knock-outs.
  for (const char* effect : {"Effects_ghost", "Effects_headshot", "Death_score"}) BattleEffects::Preload(effect, 2);
  for (const char* medal : {"Ui_Effects_medal_L", "Ui_Effects_medal_L2", "Ui_Effects_medal_R", "Ui_Effects_medal_R2",
                            "Ui_Effects_medal_M", "Ui_Effects_medal_M2"})
    BattleEffects::Preload(medal, 1);
  const bool first = &Me() == &options_.room.players.front();
  const std::string room = options_.matched ? "matched" : "room " + std::to_string(options_.room.room);
  std::printf("battle: %s as %s on seat %d with %zu bots, seed %d\n", room.c_str(), first ? "host" : "a player",
              Me().seat, options_.room.bots.size(), options_.seed);
  if (options_.verbose)
    std::printf("client: battle relay %s (from %s)\n", options_.room.relay.c_str(), options_.roomPath.c_str());
  std::fflush(stdout);
  return true;
}

bool BattleRoad::Frame() {
  Impl& in = *impl_;
  BattleRecord& r = record_;
  if (r.end != BattleEnd::None) return false;
  if (options_.leaveAt >= 0 && r.duration >= options_.leaveAt) leaveAsked_ = true;
  if (leaveAsked_) {
    // The client's own decision: the session closes quietly, without the lost-session dialog.
    BattleServer::TryDisconnected(true);
    r.end = BattleEnd::Left;
    return false;
  }
  if (in.paceStart.time_since_epoch().count() == 0) in.paceStart = std::chrono::steady_clock::now();
  rt::Engine::Tick(options_.frameTime);
  ++r.frames;
  r.duration = rt::Time::timeAsDouble();
  // After the first frame the scripts run: they are listened to, and the room handed over.
  if (!in.started) {
    if (!in.ListenToScripts()) {
      rt::Debug::LogError("battle: the scripts did not start");
      r.end = BattleEnd::MatchOver;
      return false;
    }
    in.HandOverRoom();
  }
  in.CheckPreloading();
  in.CheckWeapons();
  in.CheckPickUps();
  in.CheckPull();
  LocalFighterBrain::DriveLocalFighter();
  if (options_.grabWeapons) in.GrabWeapon();
  const bool answered = in.Sync() && in.FinishDownloads();
  // Paced: the frame waits for its time on the wall clock (two clients in a room keep step so).
  if (options_.pace > 0)
    std::this_thread::sleep_until(in.paceStart +
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(r.frames * options_.frameTime / options_.pace)));
  in.ReadDialogs();
  if (!answered) {
    std::printf("client: the battle relay did not answer within %g s\n", options_.answerWaitSeconds);
    std::fflush(stdout);
    r.end = BattleEnd::NoAnswer;
    return false;
  }
  const bool flavourEnds = in.Flavour().AfterFrame(r);
  // The host of the match the flavour saw decided (a host that leaves once it is over does not count).
  if (!in.roundHost && in.Flavour().MatchDecided()) in.roundHost = in.HostSeat();
  if (flavourEnds) {
    r.end = BattleEnd::MatchOver;
    return false;
  }
  if (in.dialogEnds) {
    r.end = BattleEnd::LostSession;
    return false;
  }
  if (in.resultsHeard) {
    r.end = in.roundOverHeard ? BattleEnd::RoundOver : BattleEnd::MatchOver;
    return false;
  }
  if (rt::Application::quitRequested()) {
    r.end = BattleEnd::Left;
    return false;
  }
  if (r.frames >= options_.frames) {
    r.end = BattleEnd::FrameLimit;
    return false;
  }
  return true;
}

const RoomFile::Player& BattleRoad::Me() const {
  const RoomFile::Player* me = options_.seat > 0 ? options_.room.PlayerOn(options_.seat) : nullptr;
  return me ? *me : options_.room.players.front();
}

int BattleRoad::Finish() {
  Impl& in = *impl_;
  in.Flavour().Complete(record_);
  in.TakeStock();
  record_.host = in.roundHost ? in.roundHost : in.HostSeat();
  // The run is over: the client leaves the room itself (a session still open would otherwise end
  // with the program, its lost-session steps running among statics already gone).
  ETGateBridge::DisConnectToBattleServer();
  if (!options_.matched) ETGateBridge::OnEnd();
  record_.errors = in.errors;
  record_.knownErrorLines = in.known;
  const std::string own = in.Flavour().Report(record_);
  if (!own.empty()) std::printf("%s\n", own.c_str());
  std::printf("%s\n", BattleReport(record_).c_str());
  std::fflush(stdout);
  int code = BattleExitCode(record_, options_.framesAsked);
  if (!options_.resultPath.empty()) {
    std::string why;
    if (!rt::WriteFileAtomically(options_.resultPath, in.Flavour().ResultJson(BattleResultJson(record_)), &why)) {
      std::fprintf(stderr, "client: cannot write %s: %s\n", options_.resultPath.c_str(), why.c_str());
      if (code == BattleExit::kDone) code = BattleExit::kFailed;
    }
  }
  return code;
}
