#pragma once
// The local battle relay: rooms of up to four seats (bots hold seats too), entry by ticket, the
// host named and switched, every battle message forwarded to the other seats and never back to
// its sender, host-only messages from another seat refused, statuses, profiles and game-logic
// requests for a seat the sender may not speak for refused, and the answers to the custom
// commands and game-logic requests the clients send to the server. Its own policy (levels, start
// delay, round length, weapon spawn ids, bots) comes from its configuration. Runs on a PeerHost.
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle.pb.h"
#include "runtime/netfw/framework.h"
#include "tools/peers/random_ids.h"

namespace peers {

struct RelayLevel {
  int32_t scene = 1;     // the map index clients load
  int64_t customId = 0;  // a custom map's id, 0 for a scene of the package
  // The boss type told (game_boss_info) once the seats have loaded this level: 1 the hat level,
  // 2 the boss-object level; 0 none.
  int16_t boss = 0;
};

struct RelayConfig {
  int seats = 4;
  // The levels handed out on a next-level request, in order or drawn with `seed`.
  std::vector<RelayLevel> levels{{1, 0}, {2, 0}, {3, 0}};
  bool randomLevels = false;
  uint32_t seed = 1;
  // game_round_over after this many levels.
  int levelsPerRound = 3;
  // game_state_game this long after game_state_load_done.
  int startDelayMs = 3000;
  // When above 0: game_state_game once the host's session has sent this many heartbeats after
  // game_state_load_done, in place of the wall-time delay. The client sends one a second of its
  // own frame clock, so a client faster than real time sees the same start on the same frames.
  int startDelayHeartbeats = 0;
  // When above 0: the round's clock in seconds. From the round's first game start, each heartbeat
  // of the host's session sends every seat game_sync_time {seconds so far, roundSeconds}, up to
  // the limit; the clients time the round's last seconds (the lives modes' black hole) by it.
  int roundSeconds = 0;
  // Weapon spawn ids count up from here: far from the ids levels give their own things.
  int32_t weaponSpawnIdBase = 2000000;
  // An unknown entry id opens (or joins) the room of that id with an account of its own, for
  // tests that run the relay without the account server.
  bool openRooms = true;
  // MsgTypes (second header byte) only the host may send; game-logic spawn_weapon likewise.
  std::set<int> hostOnly{9, 13, 15, 20, 21, 22, 23, 25, 26, 28, 29, 30, 31, 43, 45, 46, 47, 48, 49, 52, 53, 56};

  // Keys as the member names; missing keys keep the defaults. Throws std::invalid_argument for a
  // value out of bounds (numbers must be whole and fit their member; 1..255 seats; a level at
  // least), and the JSON library's errors for values of another kind.
  static RelayConfig FromJson(const nlohmann::ordered_json& j);
};

struct RelayPlayer {
  int64_t account = 0;
  std::string name;
  int color = 0;
};

struct RelaySeatView {
  int seat = 0;
  int64_t account = 0;
  bool bot = false;
  bool connected = false;
  // Battle message bytes the seat's sessions sent the relay, and the relay sent them.
  int64_t bytesIn = 0, bytesOut = 0;
};

class BattleRelay {
 public:
  BattleRelay(rt::net::Framework& fw, RelayConfig config, std::string listenAddress = "127.0.0.1:0");
  ~BattleRelay();

  std::string address() const;

  // A room for `players` (seats 1.. in order) and `bots` more seats for bots. Returns each
  // player's entry ticket (the realm id its match push carries), in order. `seed` (when given)
  // draws the room's random levels in place of the configuration's seed.
  std::vector<int64_t> CreateRoom(const std::vector<RelayPlayer>& players, int bots, int64_t* roomOut = nullptr,
                                  std::optional<uint32_t> seed = std::nullopt);
  // The bots of a room, as the match push lists them.
  std::vector<battle::GamerInfo> Bots(int64_t room) const;
  std::vector<RelaySeatView> Seats(int64_t room) const;
  int64_t HostOf(int64_t room) const;
  int64_t RoomOf(int64_t account) const;
  // Names a new host (pushes the switch to the room).
  void SetHost(int64_t room, int64_t account);
  // Pushes MP2C_KickGamer to the account's session.
  void Kick(int64_t account);
  // Hangs as a stuck relay does, its connections left open: from now on it reads nothing and
  // answers nothing, except the first heartbeat that comes, so that every wait for an answer that
  // goes unanswered began after this call.
  void Freeze();
  // Reads one battle message as the session of `seat` (1..) of `room` sent it: forwarded,
  // answered, acted on or refused. Nothing for a room or seat that does not exist.
  void Receive(int64_t room, int seat, const std::string& bytes);

  // What happened, for tests.
  struct Counters {
    int forwarded = 0;  // messages passed on (each counted once, whatever the receivers)
    int refused = 0;    // host-only messages from another seat, ones for a seat not the sender's, malformed ones
    int levelDecisions = 0;
    int roundsOver = 0;
    std::vector<battle::PostBattleStatisticData> statistics;  // every statistic posted, in order
  };
  const Counters& counters() const { return counters_; }

 private:
  struct Room;
  struct Seat;
  struct SeatLink;
  void OnEnter(rt::net::Session& s, const google::protobuf::Message& m);
  void OnPlume(rt::net::Session& s, const std::string& bytes);
  void Leave(int64_t room, int seat);
  void HandleCustom(Room& room, Seat& from, uint8_t custom, const std::string& bytes);
  void HandleGameLogic(Room& room, Seat& from, const std::string& bytes);
  void DecideLevel(Room& room, int32_t requested, int32_t king, int64_t customId);
  void CheckLoaded(Room& room);
  void RoundOver(Room& room);
  void SendTo(Seat& seat, const std::string& bytes);
  void Broadcast(Room& room, const std::string& bytes, int exceptSeat = 0);
  void SwitchHost(Room& room, int64_t account);
  battle::GamerInfo Info(const Room& room, const Seat& seat) const;
  // The sender's own seat, or the host for a bot's seat or one left during play.
  bool MaySpeakFor(const Room& room, const Seat& from, int seat) const;
  // MaySpeakFor the seat byte at `at` of a message; else the message is refused (counted, and the
  // warning names both seats).
  bool SpeaksFor(const Room& room, const Seat& from, const std::string& bytes, size_t at, const char* what);
  RelayLevel NextLevel(Room& room);
  void Refuse(const Seat& from, const std::string& why);
  void StartGameLater(int64_t room, int serial);
  void StartGame(Room& room);
  void OnHeartBeat(rt::net::Session& s);
  void SendRoundClock(Room& room);
  Room* Find(int64_t room);
  const Room* Find(int64_t room) const;

  rt::net::Framework& fw_;
  RelayConfig config_;
  enum class Frozen { No, AfterNextBeat, Yes } frozen_ = Frozen::No;
  std::shared_ptr<rt::net::Listener> listener_;
  std::map<int64_t, std::unique_ptr<Room>> rooms_;
  struct Ticket {
    int64_t room;
    int seat;
  };
  std::map<int64_t, Ticket> tickets_;
  int64_t nextRoom_ = 1;
  int64_t nextOpenAccount_ = 500000;
  IdSequence ticketIds_;
  std::vector<int> tokens_;
  Counters counters_;
  bool closing_ = false;
  // Waits scheduled on the framework's timer check this before touching the relay.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace peers
