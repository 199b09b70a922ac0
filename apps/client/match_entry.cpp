/*
 * Finds the client a battle room through matchmaking. MatchRoom puts a log watcher around Matched,
 * which runs the login road frame by frame, sends the match request and runs the network framework
 * until the push arrives or the wait ends. The push reaches the waiting code through a static slot
 * that a listener fills, and RoomOfMatchPush turns it into a RoomFile with a provisional seat.
 * SeatByEntry later replaces that seat with the relay's own choice, so it needs a room that
 * already lists the player.
 */
#include "apps/client/match_entry.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "account/bridge/msg_listener.h"
#include "account/bridge/player_data.h"
#include "apps/client/battle_road.h"
#include "apps/client/client_options.h"
#include "apps/client/login_road.h"
#include "apps/client/roads.h"
#include "apps/client/room_file.h"
#include "battle.pb.h"
#include "net/rpc/rpc_client.h"
#include "net/rpc/rpc_respone.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/netfw/framework.h"

namespace {

// A room of the relay has this many seats.
constexpr int kSeats = 4;
constexpr double kAnswerWaitSeconds = 10;

// Where listener and wait meet: the callback is passed as a template argument and can capture
// nothing, so it leaves the push in static storage. A later push replaces an earlier one.
std::optional<battle::MP2C_SyncMapServer>& HeardPush() {
  static std::optional<battle::MP2C_SyncMapServer> push;
  return push;
}
void HearPush(const battle::MP2C_SyncMapServer& push) { HeardPush() = push; }

int Say(int code, const char* what) {
  std::printf("client: matchmaking: %s\n", what);
  std::fflush(stdout);
  return code;
}

}  // namespace

// The lowest seat without a bot becomes the player's: with bots on seats 1 and 3 of four, the
// player gets 2. Whatever `room` held is dropped first, and on false it is left with the relay and
// the bots but no player.
bool RoomOfMatchPush(const battle::MP2C_SyncMapServer& push, int64_t account, int seats, RoomFile& room) {
  room = RoomFile{};
  room.relay = push.mapadress();
  std::set<int> taken;
  for (const battle::GamerInfo& g : push.bots()) {
    room.bots.push_back({g.accountid(), g.idinroom(), g.bundle().name(), g.color()});
    taken.insert(g.idinroom());
  }
  for (int seat = 1; seat <= seats; ++seat)
    if (!taken.contains(seat)) {
      room.players.push_back({account, seat, push.realmid()});
      return true;
    }
  return false;
}

int SeatOfEntry(const battle::MP2C_FirstEnterMap& push, int64_t account) {
  for (const battle::GamerInfo& g : push.gamers())
    if (g.accountid() == account) return g.idinroom();
  return 0;
}

// Both lookups succeed before the first write, which is what keeps the room unchanged on false. A
// room that does not list the account is refused too, even when the push names a seat for it.
bool SeatByEntry(const battle::MP2C_FirstEnterMap& push, int64_t account, RoomFile& room) {
  const int seat = SeatOfEntry(push, account);
  if (seat <= 0) return false;
  for (RoomFile::Player& p : room.players)
    if (p.account == account) {
      p.seat = seat;
      room.room = push.roomid();
      return true;
    }
  return false;
}

namespace {

// The log while the match is found, shown and counted as the battle's (the server list's address
// is a loopback one that changes from run to run).
class LogWatch {
 public:
  LogWatch(bool verbose, MatchLog& log) : log_(log) {
    rt::Debug::SetConsoleOutput(false);
    token_ =
        rt::LogEvents::AddThreaded([this, verbose](const std::string& message, const std::string&, rt::LogType type) {
          switch (EchoBattleLogLine(message, type, verbose)) {
            case LogLineKind::KnownError:
              ++known_;
              break;
            case LogLineKind::Error:
              ++errors_;
              break;
            case LogLineKind::Other:
              break;
          }
        });
  }
  // The handler captures `this`, so it is removed before the members go. The counts reach the
  // caller's log only here, not while the match is being found.
  ~LogWatch() {
    rt::LogEvents::Remove(token_);
    log_.errors = errors_;
    log_.known = known_;
  }

 private:
  MatchLog& log_;
  int token_ = 0;
  // Atomic because the handler is registered as a threaded one and may count lines logged off the
  // main thread.
  std::atomic<int> errors_{0}, known_{0};
};

int Matched(const RoadRun& run, RoomFile& room, double pushWaitSeconds);

}  // namespace

int MatchRoom(const RoadRun& run, RoomFile& room, MatchLog& log, double pushWaitSeconds) {
  // Lives until Matched has returned, so the log gets its counts on each way out, failures
  // included.
  LogWatch watch(run.opt.verbose, log);
  return Matched(run, room, pushWaitSeconds);
}

namespace {

int Matched(const RoadRun& run, RoomFile& room, double pushWaitSeconds) {
  if (!run.opt.device.empty()) rt::SystemInfo::SetDeviceUniqueIdentifier(run.opt.device);
  LoginRoadOptions options;
  options.frameTime = run.opt.frameTime;
  options.answerWaitSeconds = kAnswerWaitSeconds;
  LoginRoad login(options);
  std::string error;
  if (!login.Start(error)) {
    std::fprintf(stderr, "client: %s\n", error.c_str());
    return LoginExit::kFailed;
  }
  while (login.Frame()) {
  }
  if (!login.loggedIn()) return login.Finish();
  std::printf("client: logged in as %lld\n", static_cast<long long>(PlayerData::AccountID));
  std::fflush(stdout);

  const auto listener = PushCallBack::OfRecord<battle::MP2C_SyncMapServer, &HearPush>();
  // The order matters: the slot is emptied so that an old push cannot end the wait, and the
  // listener is in place before the request goes out so that a quick push is not missed.
  HeardPush().reset();
  MsgListener::AddListener(ListenerType::MP2C_SyncMapServer, listener);
  std::shared_ptr<RpcRespone> answer;
  // As the scripts ask for a match: through the request client.
  RpcClient::ins()->SendRequest("battle", "melee_enqueue", std::string("{}"),
                                [&answer](const std::shared_ptr<RpcRespone>& r) { answer = r; });
  rt::net::Framework* fw = rt::net::Framework::Current();
  // Only the push ends the wait early, not the request's answer. Without a framework nothing is
  // waited for and the result is the same as a timeout.
  const bool heard = fw && fw->RunUntil([] { return HeardPush().has_value(); },
                                        std::chrono::milliseconds(int64_t(pushWaitSeconds * 1000)));
  MsgListener::RemoveListener(ListenerType::MP2C_SyncMapServer, listener);
  // Checked before the timeout, so that a refused request exits with 1 rather than 4. An answer
  // that has not come is no failure in itself: the push decides.
  if (answer && !answer->ok) return Say(LoginExit::kFailed, "\"melee_enqueue\" was refused");
  if (!heard)
    return Say(LoginExit::kNoAnswer, ("no match within " + std::to_string(int(pushWaitSeconds)) + " s").c_str());
  if (!RoomOfMatchPush(*HeardPush(), PlayerData::AccountID, kSeats, room))
    return Say(LoginExit::kFailed, "the match's bots hold every seat");
  return 0;
}

}  // namespace
