/*
 * Runs rooms of numbered seats for game clients, forwarding battle messages between the seats and
 * deciding levels, weapon ids, the host and the round clock itself. A connection is marked by the
 * listener and gets a SeatLink when it enters a room; its bytes then go through OnPlume and
 * Receive to HandleCustom and HandleGameLogic, ending in a forward, an answer, a change to the
 * room or a refusal. A level runs from DecideLevel through CheckLoaded to StartGame, and RoundOver
 * puts the room back in the lobby. Room::phase guards these steps, and Room::serial lets a delayed
 * start notice that it is out of date. When a session ends, its SeatLink calls Leave, which may
 * pass on the host role or remove the room.
 */
#include "tools/peers/battle_relay.h"

#include <algorithm>
#include <random>

#include "net/battle/msg_types.h"
#include "runtime/engine/log.h"
#include "tools/peers/battle_bytes.h"
#include "tools/peers/json_numbers.h"

namespace peers {

namespace {

using rt::net::Session;

constexpr uint8_t C(CustomMsgType t) { return uint8_t(t); }

// Marks sessions that came in through the relay's own port.
class RelayConnection final : public rt::net::SessionComponent {};

// Relay error codes in answers (below 200001: the client's call fails).
constexpr int kErrNoRoom = 110001;
// Answered while the seat behind a ticket still has a live session. Once that session is gone the
// same ticket opens the seat again, as long as the room exists.
constexpr int kErrSeatTaken = 110002;
// Answered to a session that already has a SeatLink: one session holds at most one seat.
constexpr int kErrAlreadyInRoom = 110003;

}  // namespace

// A place in a room that outlives its connection. Leave clears the session and the load state but
// keeps the account, name, color and held weapon, so a returning player finds them again.
struct BattleRelay::Seat {
  int seat = 0;
  int64_t account = 0;
  std::string name;
  int color = 0;
  bool bot = false;
  // Stays set after the player leaves, so open entry does not give the seat to somebody else.
  bool reserved = false;  // a player's seat (by ticket or open entry)
  // Stays true after leaving. It tells a player still to come from one who has gone, which decides
  // whether an absent host keeps the role and whether an empty room is kept.
  bool entered = false;
  // Cleared on entering, on leaving and at each level decision, so it speaks only for the level
  // being loaded now.
  bool loaded = false;
  // Left while a level was loading or running: the host drives its character from then on.
  bool leftInPlay = false;
  // Also the key into Room::weapons, so the two must change together.
  int32_t heldWeapon = 0;  // spawn id, 0 for none
  // Payload bytes of battle messages only; bytesIn includes messages that are refused afterwards.
  int64_t bytesIn = 0, bytesOut = 0;
  // Weak, so the room does not keep a closed connection alive; an expired pointer is what counts
  // as not connected.
  std::weak_ptr<Session> session;
  bool connected() const { return !session.expired(); }
};

// The phase goes from Lobby to Loading (DecideLevel), Starting (CheckLoaded) and Playing
// (StartGame), then to Loading again for the next level. RoundOver returns to Lobby from whichever
// phase the room is in.
struct BattleRelay::Room {
  enum class Phase { Lobby, Loading, Starting, Playing };
  int64_t id = 0;
  std::vector<Seat> seats;
  // An account, not a seat number. It is 0 when the host left and no other player was connected to
  // take over.
  int64_t host = 0;
  Phase phase = Phase::Lobby;
  int serial = 0;  // bumps with each phase change, so stale timers do nothing
  // Levels decided in this round, those asked for by number included; RoundOver sets it back to 0.
  int levelCount = 0;
  // Not reset between rounds: with three levels and two per round, the first round plays entries 0
  // and 1 and the second begins with entry 2.
  size_t levelIndex = 0;
  int32_t scene = 0;
  int64_t customId = 0;
  int32_t king = 0;
  int16_t bossToTell = 0;  // the decided level's boss type, until the seats have loaded it
  // Counts on through levels and rounds, so a newly spawned weapon cannot get the id of one still
  // held from an earlier level.
  int32_t nextSpawnId = 0;
  // Host heartbeats still to come before game_state_game (startDelayHeartbeats).
  int heartbeatsToStart = 0;
  // Seconds of the round's clock so far (roundSeconds), -1 before the round's first start.
  int roundSecond = -1;
  // The holder is a seat number; seats count from 1, which leaves 0 to mean free.
  struct Weapon {
    int16_t index = 1;
    int holder = 0;
  };
  // The weapons the relay spawned that are in play: lying free (holder 0) or held.
  std::map<int32_t, Weapon> weapons;
  // Ids below the spawn id base are the level's own weapons, numbered by the level itself: each
  // can be taken once while its level lasts.
  std::set<int32_t> levelWeaponsTaken;
  // Shared by the whole room: a new push from a seat replaces the list rather than adding to it.
  std::vector<int64_t> customMaps;
  // Seeded once when the room is made, so the same seed and room id give the same sequence of
  // random levels.
  std::mt19937 random;
};

// Ties the session's end to its seat. It keeps the room's id instead of a pointer, because the
// room may already be gone when OnDestroy runs; Leave looks it up again.
struct BattleRelay::SeatLink final : rt::net::SessionComponent {
  SeatLink(BattleRelay* r, int64_t room, int seat) : relay(r), room(room), seat(seat) {}
  void OnDestroy() override { relay->Leave(room, seat); }
  BattleRelay* relay;
  int64_t room;
  int seat;
};

// Starts from the default configuration and replaces what the JSON names. The range checks come
// last, so they cover defaults and given values alike.
RelayConfig RelayConfig::FromJson(const nlohmann::ordered_json& j) {
  if (!j.is_object()) throw std::invalid_argument("the relay configuration is not a JSON object");
  RelayConfig c;
  c.seats = WholeNumberOr(j, "seats", c.seats);
  if (j.contains("levels")) {
    // A given list replaces the default levels instead of extending them, so an empty array ends
    // in the exception for no levels below.
    c.levels.clear();
    for (const auto& l : j.at("levels")) {
      if (!l.is_object()) throw std::invalid_argument("a relay level is not a JSON object");
      // An empty object is a valid level: scene 1, no custom map, no boss.
      c.levels.push_back({WholeNumberOr(l, "scene", int32_t(1)), WholeNumberOr(l, "customId", int64_t(0)),
                          WholeNumberOr(l, "boss", int16_t(0))});
    }
  }
  c.randomLevels = j.value("randomLevels", c.randomLevels);
  c.seed = WholeNumberOr(j, "seed", c.seed);
  c.levelsPerRound = WholeNumberOr(j, "levelsPerRound", c.levelsPerRound);
  c.startDelayMs = WholeNumberOr(j, "startDelayMs", c.startDelayMs);
  c.startDelayHeartbeats = WholeNumberOr(j, "startDelayHeartbeats", c.startDelayHeartbeats);
  c.roundSeconds = WholeNumberOr(j, "roundSeconds", c.roundSeconds);
  c.weaponSpawnIdBase = WholeNumberOr(j, "weaponSpawnIdBase", c.weaponSpawnIdBase);
  c.openRooms = j.value("openRooms", c.openRooms);
  if (j.contains("hostOnly")) {
    // Replaces the default set, so an empty array leaves no type reserved to the host by
    // configuration.
    c.hostOnly.clear();
    for (const auto& type : j.at("hostOnly")) c.hostOnly.insert(WholeNumber<int>(type, "hostOnly"));
  }
  // Seat numbers travel as a single byte and 0 stands for nobody, which leaves 1 to 255.
  if (c.seats < 1 || c.seats > 255) throw std::invalid_argument("relay seats must be 1..255");
  // NextLevel divides by the number of levels and indexes the list, so it must not be empty.
  if (c.levels.empty()) throw std::invalid_argument("relay needs at least one level");
  // Zero is allowed in both: zero heartbeats selects the timer in CheckLoaded, and zero
  // milliseconds is then the shortest wait.
  if (c.startDelayMs < 0 || c.startDelayHeartbeats < 0)
    throw std::invalid_argument("relay start delays cannot be negative");
  // Zero turns the round clock off; StartGame then never starts it.
  if (c.roundSeconds < 0) throw std::invalid_argument("relay round seconds cannot be negative");
  return c;
}

// The handlers are registered before the port opens, so the first message of a new connection
// finds them. The dispatcher belongs to the framework, hence the check for RelayConnection in the
// handlers. The tokens are kept so the destructor can remove them again.
BattleRelay::BattleRelay(rt::net::Framework& fw, RelayConfig config, std::string listenAddress)
    : fw_(fw), config_(std::move(config)), ticketIds_(0x5eed0000ULL + config_.seed) {
  auto& d = fw_.dispatcher();
  tokens_.push_back(
      d.Add<battle::C2MP_EnterMapReq>([this](Session& s, const battle::C2MP_EnterMapReq& m) {
        if (frozen_ == Frozen::No) OnEnter(s, m);
      }));
  tokens_.push_back(d.Add<battle::C2MP_HeartBeatReq>([this](Session& s, const battle::C2MP_HeartBeatReq& m) {
    if (!s.GetComponent<RelayConnection>() || frozen_ == Frozen::Yes) return;
    // The last heartbeat to be answered. It skips OnHeartBeat, so it moves neither the start
    // countdown nor the round clock; later ones get no answer.
    if (frozen_ == Frozen::AfterNextBeat) {
      frozen_ = Frozen::Yes;
      battle::MP2C_HeartBeatAck ack;
      s.Reply(m, ack);
      return;
    }
    // What the heartbeat starts goes out before its answer: a client that waits for the answer
    // has it then.
    OnHeartBeat(s);
    battle::MP2C_HeartBeatAck ack;
    s.Reply(m, ack);
  }));
  tokens_.push_back(
      d.Add<battle::C2MP_PostBattleStatisticReq>([this](Session& s, const battle::C2MP_PostBattleStatisticReq& m) {
        if (!s.GetComponent<RelayConnection>() || frozen_ != Frozen::No) return;
        counters_.statistics.push_back(m.data());
        battle::MP2C_PostBattleStatisticAck ack;
        s.Reply(m, ack);
      }));
  tokens_.push_back(d.Add<battle::A2A_PlumeMsg>([this](Session& s, const battle::A2A_PlumeMsg& m) {
    if (s.GetComponent<RelayConnection>() && frozen_ == Frozen::No) OnPlume(s, m.bytes());
  }));
  listener_ =
      fw_.network().Listen(listenAddress, [](std::shared_ptr<Session> s) { s->AddComponent<RelayConnection>(); });
}

// closing_ must be set first: disposing a session can run SeatLink::OnDestroy, and Leave would
// then erase rooms from the map this loop is walking.
BattleRelay::~BattleRelay() {
  closing_ = true;
  for (int t : tokens_) fw_.dispatcher().Remove(t);
  listener_->Close();
  for (auto& [id, room] : rooms_)
    for (auto& seat : room->seats)
      if (auto s = seat.session.lock()) s->Dispose();
}

std::string BattleRelay::address() const { return listener_->address(); }

// Gives null for an unknown id. Rooms are held through owning pointers, so the result stays valid
// while other rooms are added or removed, until Leave erases this one.
BattleRelay::Room* BattleRelay::Find(int64_t room) {
  auto it = rooms_.find(room);
  return it == rooms_.end() ? nullptr : it->second.get();
}
const BattleRelay::Room* BattleRelay::Find(int64_t room) const {
  auto it = rooms_.find(room);
  return it == rooms_.end() ? nullptr : it->second.get();
}

// Fills the seats from the front, players first and then bots; the rest stay empty. With four
// seats, two players and one bot, the players get seats 1 and 2, the bot seat 3, and seat 4 is
// free. The tickets come back in the order of the players, and roomOut may be null.
std::vector<int64_t> BattleRelay::CreateRoom(const std::vector<RelayPlayer>& players, int bots, int64_t* roomOut,
                                             std::optional<uint32_t> seed) {
  if (bots < 0) throw std::invalid_argument("a negative number of bots");
  if (int(players.size()) + bots > config_.seats) throw std::invalid_argument("more players and bots than seats");
  auto room = std::make_unique<Room>();
  room->id = nextRoom_++;
  room->nextSpawnId = config_.weaponSpawnIdBase;
  // Adding the room id gives rooms made with the same seed different starting points.
  room->random.seed(seed.value_or(config_.seed) + uint32_t(room->id));
  room->seats.resize(size_t(config_.seats));
  for (int i = 0; i < config_.seats; ++i) room->seats[size_t(i)].seat = i + 1;
  std::vector<int64_t> tickets;
  int at = 0;
  for (const auto& p : players) {
    Seat& s = room->seats[size_t(at++)];
    s.account = p.account;
    s.name = p.name;
    s.color = p.color;
    s.reserved = true;
    int64_t ticket;
    // OnEnter looks the same number up first as a ticket and then as a room id, so a ticket must
    // match neither an existing ticket nor an existing room.
    do ticket = ticketIds_.Next();
    while (tickets_.count(ticket) || rooms_.count(ticket));
    tickets_[ticket] = {room->id, s.seat};
    tickets.push_back(ticket);
  }
  for (int b = 0; b < bots; ++b) {
    Seat& s = room->seats[size_t(at++)];
    s.bot = true;
    // Room 3, seat 2 gives 900000032.
    s.account = 900000000 + room->id * 10 + s.seat;
    s.name = "Bot " + std::to_string(s.seat);
    s.color = s.seat;
  }
  // The first player is the room's host, though another player may come first.
  if (!players.empty()) room->host = players.front().account;
  if (roomOut) *roomOut = room->id;
  rooms_.emplace(room->id, std::move(room));
  return tickets;
}

battle::GamerInfo BattleRelay::Info(const Room& room, const Seat& seat) const {
  battle::GamerInfo g;
  g.set_accountid(seat.account);
  g.set_idinroom(seat.seat);
  g.mutable_bundle()->set_accountid(seat.account);
  g.mutable_bundle()->set_name(seat.name);
  g.set_isbot(seat.bot ? 1 : 0);
  // The lower half of the seats is team 1. With four seats, 1 and 2 are team 1; with five, the
  // division gives 2, so seats 3 to 5 are team 2.
  g.set_teamid(seat.seat <= int(room.seats.size()) / 2 ? 1 : 2);
  g.set_color(seat.color);
  return g;
}

std::vector<battle::GamerInfo> BattleRelay::Bots(int64_t room) const {
  std::vector<battle::GamerInfo> out;
  if (const Room* r = Find(room))
    for (const auto& s : r->seats)
      if (s.bot) out.push_back(Info(*r, s));
  return out;
}

// Lists a player's seat from its reservation on, so players still to come and players who left
// appear as not connected. Seats nobody has claimed are left out.
std::vector<RelaySeatView> BattleRelay::Seats(int64_t room) const {
  std::vector<RelaySeatView> out;
  if (const Room* r = Find(room))
    for (const auto& s : r->seats)
      if (s.bot || s.reserved) out.push_back({s.seat, s.account, s.bot, s.connected(), s.bytesIn, s.bytesOut});
  return out;
}

// 0 means either that the room is unknown or that it has no host at the moment.
int64_t BattleRelay::HostOf(int64_t room) const {
  const Room* r = Find(room);
  return r ? r->host : 0;
}

// Goes by the reservation, not the connection, so it also finds players who have not entered yet
// or have left. Bots are passed over, and 0 means no room.
int64_t BattleRelay::RoomOf(int64_t account) const {
  for (const auto& [id, r] : rooms_)
    for (const auto& s : r->seats)
      if (!s.bot && s.reserved && s.account == account) return id;
  return 0;
}

void BattleRelay::SetHost(int64_t room, int64_t account) {
  if (Room* r = Find(room)) SwitchHost(*r, account);
}

// Only sends the notice. The seat becomes free when the session ends and its SeatLink calls Leave.
void BattleRelay::Kick(int64_t account) {
  for (auto& [id, r] : rooms_)
    for (auto& s : r->seats)
      if (!s.bot && s.account == account)
        if (auto session = s.session.lock()) {
          battle::MP2C_KickGamer kick;
          kick.set_type(1);
          session->Send(kick);
        }
}

// From this call on, entries, statistics and battle messages are dropped without an answer, while
// one more heartbeat is still answered. A second call changes nothing.
void BattleRelay::Freeze() {
  if (frozen_ == Frozen::No) frozen_ = Frozen::AfterNextBeat;
}

// Finds the seat by ticket or by open room id, binds the session to it, then tells the client in a
// fixed order: the answer, the gamers present, the host, and the custom maps if there are some.
// The other seats hear only of the newcomer.
void BattleRelay::OnEnter(Session& s, const google::protobuf::Message& message) {
  const auto& req = static_cast<const battle::C2MP_EnterMapReq&>(message);
  if (!s.GetComponent<RelayConnection>()) return;
  battle::MP2C_EnterMapAck ack;
  auto fail = [&](int code, const char* text) {
    ack.set_error(code);
    ack.set_message(text);
    s.Reply(req, ack);
  };
  if (s.GetComponent<SeatLink>()) return fail(kErrAlreadyInRoom, "already in a room");
  Room* room = nullptr;
  Seat* seat = nullptr;
  // The ticket is not used up here: the player can come back to the same seat with it until Leave
  // removes the room and its tickets.
  if (auto t = tickets_.find(req.realmid()); t != tickets_.end()) {
    room = Find(t->second.room);
    if (room) seat = &room->seats[size_t(t->second.seat - 1)];
  } else if (config_.openRooms && req.realmid() > 0) {
    room = Find(req.realmid());
    if (!room) {
      auto made = std::make_unique<Room>();
      made->id = req.realmid();
      made->nextSpawnId = config_.weaponSpawnIdBase;
      made->random.seed(config_.seed + uint32_t(made->id));
      made->seats.resize(size_t(config_.seats));
      for (int i = 0; i < config_.seats; ++i) made->seats[size_t(i)].seat = i + 1;
      // Taken before the move below, after which made no longer owns the room.
      room = made.get();
      rooms_.emplace(made->id, std::move(made));
      // Keeps CreateRoom from handing out this id later: entering room 50 moves the next id to at
      // least 51.
      nextRoom_ = std::max(nextRoom_, req.realmid() + 1);
    }
    for (auto& candidate : room->seats)
      if (!candidate.bot && !candidate.reserved) {
        seat = &candidate;
        seat->reserved = true;
        seat->account = nextOpenAccount_++;
        seat->name = "Player " + std::to_string(seat->account);
        seat->color = seat->seat;
        break;
      }
  }
  if (!room) return fail(kErrNoRoom, "no such room");
  // Uses the same code as a missing room; only the text tells the two apart.
  if (!seat) return fail(kErrNoRoom, "the room is full");
  if (seat->connected()) return fail(kErrSeatTaken, "the seat is taken");

  seat->session = s.shared_from_this();
  seat->entered = true;
  // Someone who enters during Loading holds the start back until this client reports its own load.
  seat->loaded = false;
  // The player drives the character again, so MaySpeakFor no longer lets the host act for this
  // seat.
  seat->leftInPlay = false;
  s.AddComponent<SeatLink>(this, room->id, seat->seat);
  ack.set_result(0);
  s.Reply(req, ack);

  battle::MP2C_FirstEnterMap first;
  // The newcomer is in this list too, because its session was stored in the seat above.
  for (const auto& other : room->seats)
    if (other.bot || other.connected()) *first.add_gamers() = Info(*room, other);
  first.set_roomid(room->id);
  // In the lobby the stage is sent as 0 even if room->scene still holds the last level's scene.
  first.set_curstage(room->phase == Room::Phase::Lobby ? 0 : room->scene);
  first.set_customsid(int32_t(room->customId));
  s.Send(first);

  battle::MP2C_GamerEnterMap joined;
  *joined.mutable_gamer() = Info(*room, *seat);
  for (auto& other : room->seats)
    if (&other != seat)
      if (auto os = other.session.lock()) os->Send(joined);

  // The host stays while connected or still to come (a room's first player who has not entered
  // yet); otherwise the newcomer is host.
  const Seat* host = nullptr;
  for (const auto& other : room->seats)
    if (!other.bot && other.account == room->host && (other.connected() || (other.reserved && !other.entered)))
      host = &other;
  if (!host) {
    // SwitchHost reaches the newcomer as well, since its session is already in the seat.
    SwitchHost(*room, seat->account);
  } else {
    // The host has not changed, so only the newcomer needs to be told.
    battle::MP2C_SwitchHost current;
    current.set_host(room->host);
    s.Send(current);
  }
  if (!room->customMaps.empty()) {
    battle::MP2C_SyncAllMaps maps;
    for (int64_t id : room->customMaps) maps.add_maps(id);
    s.Send(maps);
  }
}

void BattleRelay::SwitchHost(Room& room, int64_t account) {
  room.host = account;
  battle::MP2C_SwitchHost push;
  push.set_host(account);
  for (auto& seat : room.seats)
    if (auto s = seat.session.lock()) s->Send(push);
}

// Takes a session out of its seat. The order matters: the seat is cleared first, then the others
// are told, the host role is passed on, and only then is it decided whether the room goes or the
// load is complete.
void BattleRelay::Leave(int64_t roomId, int seatNumber) {
  if (closing_) return;
  Room* room = Find(roomId);
  if (!room || seatNumber < 1 || seatNumber > int(room->seats.size())) return;
  Seat& seat = room->seats[size_t(seatNumber - 1)];
  // Done by hand because the session object can still exist while its components are being
  // destroyed; otherwise the seat would count as connected in the checks below.
  seat.session.reset();
  seat.loaded = false;
  seat.leftInPlay = room->phase != Room::Phase::Lobby;
  Broadcast(*room, BattleWriter::Custom(C(CustomMsgType::player_leave)).Byte(uint8_t(seatNumber)).bytes());
  if (room->host == seat.account) {
    // The first connected player in seat order takes over; 0 if there is none.
    int64_t next = 0;
    for (const auto& other : room->seats)
      if (!other.bot && other.connected()) {
        next = other.account;
        break;
      }
    SwitchHost(*room, next);
  }
  bool anyone = false, waiting = false;
  for (const auto& other : room->seats) {
    anyone = anyone || (!other.bot && other.connected());
    // A player with a ticket who has not come yet keeps the room alive; bots alone do not.
    waiting = waiting || (other.reserved && !other.entered);
  }
  if (!anyone && !waiting) {
    for (auto it = tickets_.begin(); it != tickets_.end();) it = it->second.room == roomId ? tickets_.erase(it) : ++it;
    rooms_.erase(roomId);
    // room and seat point into the erased room from here on and must not be used again.
    return;
  }
  // The one who left may have been the last seat still loading, and no further message would then
  // trigger the start.
  if (room->phase == Room::Phase::Loading) CheckLoaded(*room);
}

// Does nothing for a bot or an absent player, and counts bytes only when there is a session to
// send to.
void BattleRelay::SendTo(Seat& seat, const std::string& bytes) {
  auto s = seat.session.lock();
  if (!s) return;
  seat.bytesOut += int64_t(bytes.size());
  battle::A2A_PlumeMsg m;
  m.set_bytes(bytes);
  s->Send(m);
}

// Builds the message once and sends it to the connected seats other than exceptSeat. Bots have no
// session, so they are skipped.
void BattleRelay::Broadcast(Room& room, const std::string& bytes, int exceptSeat) {
  battle::A2A_PlumeMsg m;
  m.set_bytes(bytes);
  for (auto& seat : room.seats)
    if (seat.seat != exceptSeat)
      if (auto s = seat.session.lock()) {
        seat.bytesOut += int64_t(bytes.size());
        s->Send(m);
      }
}

// Drops the message with a count and a log line; the sender gets no answer and stays connected.
void BattleRelay::Refuse(const Seat& from, const std::string& why) {
  ++counters_.refused;
  rt::Debug::LogWarning("relay: refused a message from seat " + std::to_string(from.seat) + ": " + why);
}

void BattleRelay::OnPlume(Session& s, const std::string& bytes) {
  if (auto* link = s.GetComponent<SeatLink>()) Receive(link->room, link->seat, bytes);
}

// Sorts by the type byte: 1, 7, 2 and a number ends up in HandleGameLogic, while types other than
// 7 are checked here and passed on unchanged to the other seats.
void BattleRelay::Receive(int64_t roomId, int seat, const std::string& bytes) {
  Room* room = Find(roomId);
  if (!room || seat < 1 || seat > int(room->seats.size())) return;
  Seat& from = room->seats[size_t(seat - 1)];
  from.bytesIn += int64_t(bytes.size());
  if (bytes.size() < 2) return Refuse(from, "shorter than a header");
  const uint8_t type = uint8_t(bytes[1]);
  if (type != uint8_t(MsgType::CUSTOM_CMD)) {
    // The bots' pick-up and throw are the server's own messages: no seat may send them.
    if (type == uint8_t(MsgType::GAME_AI_PICK_UP_WEAPON) || type == uint8_t(MsgType::GMAE_AI_THROW_WEAPON))
      return Refuse(from, "message type " + std::to_string(type) + " is the server's");
    if (config_.hostOnly.count(type) && room->host != from.account)
      return Refuse(from, "message type " + std::to_string(type) + " is the host's");
    // A profile names its seat after the player's uuid.
    if (type == uint8_t(MsgType::GAME_PLAYER_INFO) && !SpeaksFor(*room, from, bytes, 10, "a profile")) return;
    ++counters_.forwarded;
    return Broadcast(*room, bytes, from.seat);
  }
  if (bytes.size() < 3) return Refuse(from, "a custom command without its type");
  HandleCustom(*room, from, uint8_t(bytes[2]), bytes);
}

void BattleRelay::HandleCustom(Room& room, Seat& from, uint8_t custom, const std::string& bytes) {
  // Skips the three header bytes: 1, 7 and the custom type.
  BattleReader r(bytes, 3);
  switch (CustomMsgType(custom)) {
    case CustomMsgType::_game_logic_root_:
      return HandleGameLogic(room, from, bytes);
    case CustomMsgType::player_status:
      if (!SpeaksFor(room, from, bytes, 3, "a status")) return;
      ++counters_.forwarded;
      return Broadcast(room, bytes, from.seat);
    case CustomMsgType::lua_msg:
      ++counters_.forwarded;
      return Broadcast(room, bytes, from.seat);
    case CustomMsgType::load_scene_level: {
      // Read in separate statements because C++ does not fix the order in which function arguments
      // are evaluated, and the fields must be read in wire order.
      const int32_t map = r.Int32();
      const int32_t king = r.Int32();
      const int64_t customId = r.Int64();
      return DecideLevel(room, map, king, customId);
    }
    case CustomMsgType::game_state_load_done:
      // Noted in the other phases too, which does no harm: DecideLevel clears it before the next
      // load.
      from.loaded = true;
      if (room.phase == Room::Phase::Loading) CheckLoaded(room);
      return;
    case CustomMsgType::game_round_over_force:
      return RoundOver(room);
    case CustomMsgType::game_sync_background:
      // Answers the asking seat alone with the current level, and with 5 only while the room is
      // Playing.
      return SendTo(from, BattleWriter::Custom(C(CustomMsgType::game_sync_background))
                              .Int32(room.scene)
                              .Int64(room.customId)
                              .Int16(room.phase == Room::Phase::Playing ? 5 : 0)
                              .bytes());
    case CustomMsgType::game_preloading_map: {
      std::vector<int64_t> ids;
      for (const auto& l : config_.levels)
        if (l.customId > 0) ids.push_back(l.customId);
      for (int64_t id : room.customMaps) ids.push_back(id);
      // The count is sent as one byte. The configured levels come first in the list, so the pushed
      // maps are the ones cut off.
      if (ids.size() > 255) ids.resize(255);
      BattleWriter w = BattleWriter::Custom(C(CustomMsgType::game_preloading_map)).Byte(uint8_t(ids.size()));
      for (int64_t id : ids) w.Int64(id);
      return SendTo(from, w.bytes());
    }
    case CustomMsgType::game_join_or_create_push_map: {
      room.customMaps.clear();
      // Stops at 3000 ids, at the first id that is not positive, or when fewer than 8 bytes are
      // left: a 20-byte payload gives two ids and the last 4 bytes are ignored.
      while (r.left() >= 8 && room.customMaps.size() < 3000) {
        const int64_t id = r.Int64();
        if (id <= 0) break;
        room.customMaps.push_back(id);
      }
      return;
    }
    // Listed so that these commands are accepted without effect instead of being counted as
    // refused.
    case CustomMsgType::game_self_has_create:
    case CustomMsgType::game_join_or_create_room_setting_normal:
    case CustomMsgType::game_join_or_create_room_setting_parkour:
    case CustomMsgType::udp_info:
      return;
    default:
      return Refuse(from, "custom command " + std::to_string(custom) + " is not for the server");
  }
}

// A seat may act for itself; the host may also act for bots and for players who left during play.
// It is the range check as well: after a true result the callers index room.seats with seat - 1.
bool BattleRelay::MaySpeakFor(const Room& room, const Seat& from, int seat) const {
  if (seat < 1 || seat > int(room.seats.size())) return false;
  if (seat == from.seat) return true;
  const Seat& other = room.seats[size_t(seat - 1)];
  return room.host == from.account && (other.bot || other.leftInPlay);
}

// `at` is the offset of the seat byte: 3 for a status, 10 for a profile. It refuses the message
// itself, so callers just return on false.
bool BattleRelay::SpeaksFor(const Room& room, const Seat& from, const std::string& bytes, size_t at, const char* what) {
  // A message too short to name a seat names seat 0, as the clients read it: nobody's.
  const int seat = at < bytes.size() ? uint8_t(bytes[at]) : 0;
  if (MaySpeakFor(room, from, seat)) return true;
  Refuse(from, std::string(what) + " for seat " + std::to_string(seat));
  return false;
}

// Handles the weapon messages. They are written anew instead of being passed on, because the
// outgoing ones carry ids and flags that the relay sets.
void BattleRelay::HandleGameLogic(Room& room, Seat& from, const std::string& bytes) {
  BattleReader r(bytes, 3);
  const int16_t number = r.Int16();
  switch (MsgTypeGameLogic(number)) {
    case MsgTypeGameLogic::spawn_weapon: {
      if (room.host != from.account) return Refuse(from, "weapon spawns are the host's");
      const int16_t index = r.Int16();
      // Padding keeps the outgoing message at its full length even if the incoming one was cut
      // short.
      const std::string position = r.TakePadded(8);
      const int32_t id = room.nextSpawnId++;
      room.weapons[id] = {index, 0};
      ++counters_.forwarded;
      return Broadcast(room, BattleWriter::GameLogic(number).Int16(1).Int32(id).Int16(index).Raw(position).bytes());
    }
    case MsgTypeGameLogic::pcik_up_weapon: {
      const int seat = r.Byte();
      const int32_t id = r.Int32();
      const int16_t index = r.Int16();
      // Must come before the seat is used: it also rules out seat 0 and numbers beyond the room.
      if (!MaySpeakFor(room, from, seat)) return Refuse(from, "a pick-up for another seat");
      // Only a weapon in play can be picked up: one the relay spawned, or one of the level's own
      // not taken yet (a seat could otherwise conjure any weapon into its hands).
      const bool levelOwn = id > 0 && id < config_.weaponSpawnIdBase;
      // With a spawn id base of 1000, id 12 is a level weapon that can be taken once, while id
      // 1003 must already be in room.weapons.
      auto known = room.weapons.find(id);
      if (known == room.weapons.end()) {
        if (!levelOwn || room.levelWeaponsTaken.count(id))
          return Refuse(from, "weapon " + std::to_string(id) + " is not in play");
        // From here a level weapon is tracked like a spawned one, so it can be held, dropped or
        // thrown by the same code.
        room.levelWeaponsTaken.insert(id);
        known = room.weapons.emplace(id, Room::Weapon{}).first;
      }
      auto& w = known->second;
      // The holder may repeat a pick-up of its own weapon; only other seats are turned away.
      if (w.holder != 0 && w.holder != seat) return Refuse(from, "weapon " + std::to_string(id) + " is held");
      // Kept for drop_weapon, whose message does not name the index.
      w.index = index;
      w.holder = seat;
      // A weapon already held is replaced by the new one: it is out of play.
      Seat& taker = room.seats[size_t(seat - 1)];
      // Without the comparison with id, repeating a pick-up would erase the very weapon being
      // held, and w would refer to a removed entry.
      if (taker.heldWeapon != 0 && taker.heldWeapon != id) room.weapons.erase(taker.heldWeapon);
      taker.heldWeapon = id;
      ++counters_.forwarded;
      return Broadcast(room, BattleWriter::GameLogic(number).Byte(uint8_t(seat)).Int32(id).Int16(index).bytes());
    }
    case MsgTypeGameLogic::throw_weapon: {
      const int seat = r.Byte();
      const int16_t index = r.Int16();
      const std::string start = r.TakePadded(8);
      const std::string direction = r.TakePadded(8);
      if (!MaySpeakFor(room, from, seat)) return Refuse(from, "a throw for another seat");
      Seat& thrower = room.seats[size_t(seat - 1)];
      // The held weapon leaves play and the thrown one enters it under a new id, free for a seat
      // to pick up.
      room.weapons.erase(thrower.heldWeapon);
      thrower.heldWeapon = 0;
      const int32_t id = room.nextSpawnId++;
      room.weapons[id] = {index, 0};
      ++counters_.forwarded;
      return Broadcast(
          room,
          BattleWriter::GameLogic(number).Byte(uint8_t(seat)).Int32(id).Int16(index).Raw(start).Raw(direction).bytes());
    }
    case MsgTypeGameLogic::drop_weapon: {
      // Here the drop type comes before the seat, unlike in the pick-up and the throw.
      const uint8_t dropType = r.Byte();
      const int seat = r.Byte();
      if (!MaySpeakFor(room, from, seat)) return Refuse(from, "a drop for another seat");
      Seat& dropper = room.seats[size_t(seat - 1)];
      // Sent when the seat holds no weapon the room knows of.
      int16_t index = 1;
      if (auto held = room.weapons.find(dropper.heldWeapon); held != room.weapons.end()) {
        index = held->second.index;
        room.weapons.erase(held);
      }
      dropper.heldWeapon = 0;
      // Only drop type 3 leaves a weapon on the ground, with a new id and the old index. For other
      // types the outgoing message ends after the false flag and the weapon is gone.
      const bool spawnNew = dropType == 3;
      BattleWriter w = BattleWriter::GameLogic(number).Byte(uint8_t(seat)).Bool(spawnNew);
      if (spawnNew) {
        const std::string position = r.TakePadded(8);
        const int32_t id = room.nextSpawnId++;
        room.weapons[id] = {index, 0};
        w.Int32(id).Int16(index).Raw(position);
      }
      ++counters_.forwarded;
      return Broadcast(room, w.bytes());
    }
    case MsgTypeGameLogic::set_boss_status:
      return;  // not passed on
    default:
      return Refuse(from, "game-logic message " + std::to_string(number));
  }
}

// Random mode may draw the same level twice running. Otherwise the list is played in order and
// wraps: with three levels, index 3 gives entry 0 again.
RelayLevel BattleRelay::NextLevel(Room& room) {
  const auto& levels = config_.levels;
  if (config_.randomLevels) return levels[std::uniform_int_distribution<size_t>(0, levels.size() - 1)(room.random)];
  return levels[room.levelIndex++ % levels.size()];
}

void BattleRelay::DecideLevel(Room& room, int32_t requested, int32_t king, int64_t customId) {
  // Every client asks when its level ends; the first ask decides, the rest wait for the load.
  if (room.phase == Room::Phase::Loading || room.phase == Room::Phase::Starting) return;
  constexpr int32_t kNextLevel = 30, kSeriesEnd = 10;
  // With levelsPerRound 5, the sixth request for the next level ends the round. A level asked for
  // by its own number is not held to this limit, though it is counted.
  if (requested == kSeriesEnd || (requested == kNextLevel && room.levelCount >= config_.levelsPerRound))
    return RoundOver(room);
  RelayLevel level = requested == kNextLevel ? NextLevel(room) : RelayLevel{requested, customId};
  ++room.levelCount;
  room.scene = level.scene;
  room.customId = level.customId;
  room.king = king;
  // A level asked for by number (a client's forced reload among them) tells no boss.
  room.bossToTell = requested == kNextLevel ? level.boss : 0;
  room.phase = Room::Phase::Loading;
  ++room.serial;
  // A load reported for the previous level must not count for this one.
  for (auto& s : room.seats) s.loaded = false;
  // The weapons lying in the old level go with it; held ones stay with their holders.
  std::erase_if(room.weapons, [](const auto& w) { return w.second.holder == 0; });
  // The new level numbers its own weapons afresh, so ids taken in the old one are available again.
  room.levelWeaponsTaken.clear();
  int64_t nextCustom = 0;
  // NextLevel has already moved levelIndex on, so it now points at the level after this one. In
  // random mode and on the round's last level 0 is sent.
  if (!config_.randomLevels && room.levelCount < config_.levelsPerRound)
    nextCustom = config_.levels[room.levelIndex % config_.levels.size()].customId;
  ++counters_.levelDecisions;
  Broadcast(room, BattleWriter::Custom(C(CustomMsgType::load_scene_level))
                      .Int32(level.scene)
                      .Int32(king)
                      .Int64(level.customId)
                      .Int64(nextCustom)
                      .bytes());
}

// Moves on once the connected players have all loaded. Bots and absent players are not waited for.
// Callers make sure the room is in Loading.
void BattleRelay::CheckLoaded(Room& room) {
  bool any = false;
  for (const auto& s : room.seats)
    if (!s.bot && s.connected()) {
      any = true;
      if (!s.loaded) return;
    }
  // With nobody connected the room stays in Loading until a player enters and reports a load.
  if (!any) return;
  room.phase = Room::Phase::Starting;
  ++room.serial;
  // The start's delay counts from the last seat's load, before anyone hears of it: a timer armed
  // after the announcement would start late by however long the announcement took.
  if (config_.startDelayHeartbeats > 0)
    room.heartbeatsToStart = config_.startDelayHeartbeats;
  else
    StartGameLater(room.id, room.serial);
  Broadcast(room, BattleWriter::Custom(C(CustomMsgType::game_state_load_done))
                      .Int32(room.scene)
                      .Int64(room.customId)
                      .Int32(room.king)
                      .bytes());
  if (room.bossToTell != 0) {
    Broadcast(room, BattleWriter::Custom(C(CustomMsgType::game_boss_info)).Int16(room.bossToTell).bytes());
    // Cleared so the boss is told once for each decided level.
    room.bossToTell = 0;
  }
}

void BattleRelay::OnHeartBeat(Session& s) {
  auto* link = s.GetComponent<SeatLink>();
  Room* room = link ? Find(link->room) : nullptr;
  if (!room) return;
  const Seat& from = room->seats[size_t(link->seat - 1)];
  // Only the host's heartbeats count; otherwise the countdown and the clock would run faster with
  // each further player.
  if (from.bot || from.account != room->host) return;
  if (room->phase == Room::Phase::Starting && room->heartbeatsToStart > 0) {
    // With startDelayHeartbeats at 3, the host's third heartbeat starts the game. The return after
    // it keeps that same beat from moving the round clock as well.
    if (--room->heartbeatsToStart == 0) StartGame(*room);
    return;
  }
  // The clock advances by one per host heartbeat, not by measured time. With roundSeconds at 60 it
  // sends 1 to 60 and then stays silent; reaching the end does not end the round here.
  if (room->phase == Room::Phase::Playing && room->roundSecond >= 0 && room->roundSecond < config_.roundSeconds) {
    ++room->roundSecond;
    SendRoundClock(*room);
  }
}

void BattleRelay::SendRoundClock(Room& room) {
  Broadcast(room, BattleWriter::Custom(C(CustomMsgType::game_sync_time))
                      .Int32(room.roundSecond)
                      .Int32(config_.roundSeconds)
                      .bytes());
}

// Reached from the host's heartbeat or from the timer, both of which check for the Starting phase
// first.
void BattleRelay::StartGame(Room& room) {
  room.phase = Room::Phase::Playing;
  room.heartbeatsToStart = 0;
  ++room.serial;
  Broadcast(room, BattleWriter::Custom(C(CustomMsgType::game_state_game))
                      .Int32(room.scene)
                      .Int64(room.customId)
                      .Int32(room.king)
                      .bytes());
  // Only the first level of a round starts the clock at 0. Later levels go on from where it stood,
  // since only RoundOver sets it back to -1.
  if (config_.roundSeconds > 0 && room.roundSecond < 0) {
    room.roundSecond = 0;
    SendRoundClock(room);
  }
}

namespace {
// The parameters are taken by value so they live in the coroutine's frame during the wait. `alive`
// is checked before `then` runs, because `then` uses the relay, which may be destroyed by that
// time.
rt::net::Task<void> AfterWait(rt::net::Task<void> wait, std::weak_ptr<int> alive, std::function<void()> then) {
  co_await std::move(wait);
  if (!alive.expired()) then();
}
}  // namespace

// Captures the room's id, not a reference, as the room can be erased during the wait. If the timer
// was armed at serial 4 and the round is then forced over, the serial is 5 and the timer does
// nothing.
void BattleRelay::StartGameLater(int64_t roomId, int serial) {
  AfterWait(fw_.timer().WaitAsync(config_.startDelayMs), alive_, [this, roomId, serial] {
    Room* room = Find(roomId);
    if (room && room->serial == serial && room->phase == Room::Phase::Starting) StartGame(*room);
  }).Forget();
}

// Works from any phase, and the new serial cancels a start that is still pending. Weapons and
// levelIndex stay as they are; free weapons go at the next level decision.
void BattleRelay::RoundOver(Room& room) {
  room.phase = Room::Phase::Lobby;
  ++room.serial;
  room.levelCount = 0;
  // Lets StartGame start the clock from 0 again in the next round.
  room.roundSecond = -1;
  ++counters_.roundsOver;
  Broadcast(room, BattleWriter::Custom(C(CustomMsgType::game_round_over)).bytes());
}

}  // namespace peers
