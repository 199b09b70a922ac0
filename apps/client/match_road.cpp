/*
 * Takes the client through matchmaking once, from login to a seat in the relay's room, and leaves
 * again without fighting. A Lua hook goes in first, then MatchRoom logs in and waits for the
 * match, and the requests the hook recorded are printed with their tickets masked. After that the
 * client connects through ETGateBridge, whose static state holds the relay's address. The wait for
 * the seat works through a static slot that a listener fills while the framework runs.
 */
#include "apps/client/match_road.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "account/bridge/msg_listener.h"
#include "account/bridge/player_data.h"
#include "apps/client/client_options.h"
#include "apps/client/login_road.h"
#include "apps/client/match_entry.h"
#include "apps/client/roads.h"
#include "apps/client/room_file.h"
#include "battle.pb.h"
#include "foundation/util/utils.h"
#include "net/battle/et_gate_bridge.h"
#include "runtime/lua/lua_state.h"
#include "runtime/netfw/framework.h"
#include "tools/command_line/command_line.h"
#include "ui/lua/lua_mgr.h"

namespace {

// Longer than the wait for the relay below, because a match of several players is complete only
// when the others have asked too.
constexpr double kPushWaitSeconds = 60;
constexpr double kEnterWaitSeconds = 10;
// The daily play counter of the melee mode.
constexpr int kMeleeKey = 1;

// The scripts' request function, recording each request before the scripts' own handles it.
constexpr const char* kHeardHook = R"(
  local scripts = __CALL_LUA_RPC__JSON
  MatchRoadHeard = {}
  function __CALL_LUA_RPC__JSON(id, service, method, body)
    MatchRoadHeard[#MatchRoadHeard + 1] = service .. " " .. method .. " " .. body
    if scripts then scripts(id, service, method, body) end
  end
)";

struct Entered {
  int64_t room = 0;
  int seat = 0;
};
// Filled by HearEntry and read by the wait in RunMatchRoad; it keeps its value after the
// disconnect, so the room and seat can still be printed then.
std::optional<Entered>& HeardEntry() {
  static std::optional<Entered> entry;
  return entry;
}
void HearEntry(const battle::MP2C_FirstEnterMap& msg) {
  // SeatOfEntry gives 0 when the push does not name this player; such a push leaves the slot alone
  // and the wait goes on.
  if (const int seat = SeatOfEntry(msg, PlayerData::AccountID)) HeardEntry() = Entered{msg.roomid(), seat};
}

// An entry ticket lets whoever holds it take the player's seat: logs say only that one came.
nlohmann::ordered_json WithoutTickets(nlohmann::ordered_json j) {
  if (j.is_object())
    for (auto& [key, value] : j.items()) value = key == "token" ? nlohmann::ordered_json("****") : WithoutTickets(value);
  else if (j.is_array())
    for (auto& value : j) value = WithoutTickets(value);
  return j;
}

// A heard request as "service method body", its body's tickets masked when it is JSON.
std::string Masked(const std::string& heard) {
  // The body starts after the second space: in "a b {}" the spaces are at 1 and 3, so the body is
  // read from 4 and the first four characters are kept as they are. Text with fewer than two
  // spaces, or with a body that does not parse, is returned unchanged.
  size_t at = heard.find(' ');
  if (at != std::string::npos) at = heard.find(' ', at + 1);
  if (at == std::string::npos) return heard;
  nlohmann::ordered_json body = nlohmann::ordered_json::parse(heard.substr(at + 1), nullptr, false);
  if (body.is_discarded()) return heard;
  return heard.substr(0, at + 1) + WithoutTickets(std::move(body)).dump();
}

int Say(int code, const std::string& what) {
  std::printf("client: match: %s\n", what.c_str());
  std::fflush(stdout);
  return code;
}

}  // namespace

int RunMatchRoad(const RoadRun& run) {
  if (run.opt.netSettings.empty()) {
    std::fprintf(stderr, "client: --road match needs --net-settings (the file the peers write)\n");
    return cmdline::kBadUsage;
  }
  LuaMgr* lua = LuaMgr::ins();
  // Hooked before MatchRoom, so that the requests made while logging in and on the match push are
  // recorded. The hook keeps the function it finds and passes each request on to it.
  if (!lua || !lua->state() || !lua->state()->DoString(kHeardHook, "MatchRoad"))
    return Say(LoginExit::kFailed, "the script host is not running");
  RoomFile room;
  MatchLog log;
  if (int code = MatchRoom(run, room, log, kPushWaitSeconds)) return code;
  if (auto heard = lua->state()->Eval("return table.concat(MatchRoadHeard, '\\n')"); heard && !heard->empty()) {
    const std::string lines = (*heard)[0].is<std::string>() ? (*heard)[0].as<std::string>() : "";
    size_t at = 0;
    while (at < lines.size()) {
      // The last line has no newline after it, so a failed search is clipped to the end of the
      // text. For "a\nb" the ends are 1 and 3, and `at` goes 0, 2, 4, which ends the loop.
      const size_t end = std::min(lines.find('\n', at), lines.size());
      std::printf("client: scripts heard %s\n", Masked(lines.substr(at, end - at)).c_str());
      at = end + 1;
    }
  }
  std::printf("client: match: relay %s, %s, melee plays today %d\n", ETGateBridge::BattleAdress.c_str(),
              ETGateBridge::RealmId != 0 ? "ticket received" : "no ticket", Utils::GetGameModeNumOfTime(kMeleeKey));
  std::fflush(stdout);

  // The room of the push, entered with its ticket.
  const auto listener = PushCallBack::OfRecord<battle::MP2C_FirstEnterMap, &HearEntry>();
  // Emptied and listened to before connecting, so that the wait can only end on an entry from this
  // connection, however soon it comes.
  HeardEntry().reset();
  MsgListener::AddListener(ListenerType::MP2C_FirstEnterMap, listener);
  ETGateBridge::ConnectToBattleServer();
  rt::net::Framework* fw = rt::net::Framework::Current();
  const bool entered = fw && fw->RunUntil([] { return HeardEntry().has_value(); },
                                          std::chrono::milliseconds(int64_t(kEnterWaitSeconds * 1000)));
  MsgListener::RemoveListener(ListenerType::MP2C_FirstEnterMap, listener);
  // The client leaves the relay whether or not it was seated, before the outcome is reported.
  ETGateBridge::DisConnectToBattleServer();
  if (!entered) return Say(LoginExit::kNoAnswer, "the relay did not seat the client within 10 s");
  std::printf("client: in room %lld on seat %d\n", static_cast<long long>(HeardEntry()->room), HeardEntry()->seat);
  std::fflush(stdout);
  return LoginExit::kDone;
}
