#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>

#include "peers_fixture.h"
#include "runtime/engine/clock.h"
#include "runtime/engine/log.h"
#include "tools/peers/battle_relay.h"
#include "tools/peers/peer_host.h"

namespace peerstest {
namespace {

using peers::BattleReader;
using peers::BattleWriter;
using rt::net::Session;

class RelayTest : public ::testing::Test {
 protected:
  void Start(peers::RelayConfig config = {}, rt::Clock* clock = nullptr) {
    host = std::make_unique<peers::PeerHost>(clock);
    relay = host->Make<peers::BattleRelay>(config, std::string("127.0.0.1:0"));
    address = host->Run([this](rt::net::Framework&) { return relay->address(); });
  }
  void TearDown() override { host.reset(); }

  std::shared_ptr<Session> Enter(int64_t ticket, std::string* error = nullptr) {
    auto s = client.Connect(address);
    battle::C2MP_EnterMapReq req;
    req.set_realmid(ticket);
    auto ack = client.CallAndWait(*s, req, error);
    return ack ? s : nullptr;
  }
  template <class F>
  auto OnRelay(F f) {
    return host->Run([this, f](rt::net::Framework&) { return f(*relay); });
  }

  TestClient client;
  std::unique_ptr<peers::PeerHost> host;
  peers::BattleRelay* relay = nullptr;
  std::string address;
};

TEST_F(RelayTest, EntryTellsEachSeatWhoIsInTheRoomAndNamesTheHost) {
  Start();
  int64_t room = 0;
  auto tickets = OnRelay([&](peers::BattleRelay& r) {
    return r.CreateRoom({{101, "Ann", 3}, {102, "Bob", 4}}, 1, &room);
  });
  ASSERT_EQ(tickets.size(), 2u);
  EXPECT_NE(tickets[0], tickets[1]);
  auto a = Enter(tickets[0]);
  ASSERT_TRUE(a);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*a));
  auto firstA = client.Got<battle::MP2C_FirstEnterMap>(*a);
  ASSERT_EQ(firstA.size(), 1u);
  EXPECT_EQ(firstA[0]->roomid(), room);
  EXPECT_EQ(firstA[0]->curstage(), 0);
  ASSERT_EQ(firstA[0]->gamers_size(), 2);  // Ann and the bot; Bob has not come yet
  EXPECT_EQ(firstA[0]->gamers(0).accountid(), 101);
  EXPECT_EQ(firstA[0]->gamers(0).idinroom(), 1);
  EXPECT_EQ(firstA[0]->gamers(0).color(), 3);
  EXPECT_EQ(firstA[0]->gamers(1).isbot(), 1);
  EXPECT_EQ(firstA[0]->gamers(1).idinroom(), 3);
  EXPECT_EQ(client.Got<battle::MP2C_SwitchHost>(*a)[0]->host(), 101);

  auto b = Enter(tickets[1]);
  ASSERT_TRUE(b);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_GamerEnterMap>(*a));
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*b));
  EXPECT_EQ(client.Got<battle::MP2C_GamerEnterMap>(*a)[0]->gamer().accountid(), 102);
  EXPECT_EQ(client.Got<battle::MP2C_FirstEnterMap>(*b)[0]->gamers_size(), 3);
  EXPECT_EQ(client.Got<battle::MP2C_SwitchHost>(*b)[0]->host(), 101);
  EXPECT_EQ(OnRelay([&](peers::BattleRelay& r) { return r.HostOf(room); }), 101);

  // A ticket works once at a time; an unknown one without open rooms opens nothing.
  std::string error;
  EXPECT_FALSE(Enter(tickets[1], &error));
  EXPECT_EQ(error, "Rpc Error: battle.C2MP_EnterMapReq 110002");
}

TEST_F(RelayTest, MessagesGoToTheOtherSeatsNeverBackAndHostOnlyOnesOnlyFromTheHost) {
  Start();
  auto a = Enter(7), b = Enter(7), c = Enter(7);
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(client.Run([&] { return client.Got<battle::MP2C_SwitchHost>(*c).size() == 1; }));
  // A push on a body part, from a non-host: passed on to the two others.
  const std::string force = BattleWriter::Message(uint8_t(MsgType::PLAYER_ADD_FORCE)).Int32(2).Int32(5).bytes();
  SendPlume(*b, force);
  ASSERT_TRUE(client.WaitPlumes(*a, force, 1));
  ASSERT_TRUE(client.WaitPlumes(*c, force, 1));
  // Damage is the host's: from b it is refused, from a (the host) it passes.
  const std::string damage =
      BattleWriter::Message(uint8_t(MsgType::PLAYER_TAKE_DAMAGE)).Int32(2).Int32(1).Int32(90).Int32(10).bytes();
  SendPlume(*b, damage);
  SendPlume(*a, damage + "x");
  ASSERT_TRUE(client.WaitPlumes(*b, damage + "x", 1));
  ASSERT_TRUE(client.WaitPlumes(*c, damage + "x", 1));
  client.Settle();
  EXPECT_TRUE(client.Plumes(*b, force).empty());  // not echoed to the sender
  EXPECT_TRUE(client.Plumes(*a, damage + "x").empty());
  EXPECT_EQ(client.Plumes(*c, damage).size(), 1u);  // only the host's copy
  EXPECT_EQ(OnRelay([](peers::BattleRelay& r) { return r.counters().refused; }), 1);
  EXPECT_EQ(OnRelay([](peers::BattleRelay& r) { return r.counters().forwarded; }), 2);
  // Each seat's battle bytes both ways, a refused message's counted as sent.
  const auto seats = OnRelay([](peers::BattleRelay& r) { return r.Seats(7); });
  ASSERT_EQ(seats.size(), 3u);
  const int64_t f = int64_t(force.size()), d = int64_t(damage.size());
  EXPECT_EQ(seats[0].bytesIn, d + 1);
  EXPECT_EQ(seats[0].bytesOut, f);
  EXPECT_EQ(seats[1].bytesIn, f + d);
  EXPECT_EQ(seats[1].bytesOut, d + 1);
  EXPECT_EQ(seats[2].bytesIn, 0);
  EXPECT_EQ(seats[2].bytesOut, f + d + 1);
}

TEST_F(RelayTest, WhenTheHostLeavesTheNextSeatTakesOver) {
  Start();
  auto a = Enter(9), b = Enter(9);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*b));
  const int64_t accountB = client.Got<battle::MP2C_FirstEnterMap>(*b)[0]->gamers(1).accountid();
  a->Dispose();
  const std::string leave = BattleWriter::Custom(uint8_t(CustomMsgType::player_leave)).Byte(1).bytes();
  ASSERT_TRUE(client.WaitPlumes(*b, leave, 1));
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*b, 2));
  EXPECT_EQ(client.Got<battle::MP2C_SwitchHost>(*b)[1]->host(), accountB);
  // b may now send what only the host may.
  auto c = Enter(9);
  ASSERT_TRUE(c);
  const std::string batch = BattleWriter::Message(uint8_t(MsgType::UPDATE_TRANSFORM)).Int16(4).bytes();
  SendPlume(*b, batch);
  ASSERT_TRUE(client.WaitPlumes(*c, batch, 1));
  // A set host switches too.
  const int64_t room = 9;
  const int64_t accountC = client.Got<battle::MP2C_FirstEnterMap>(*c)[0]->gamers(1).accountid();
  OnRelay([&](peers::BattleRelay& r) {
    r.SetHost(room, accountC);
    return 0;
  });
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*c, 2));
  EXPECT_EQ(client.Got<battle::MP2C_SwitchHost>(*c).back()->host(), accountC);
}

TEST_F(RelayTest, LevelFlowDecidesOnceStartsAfterAllLoadedAndEndsTheRound) {
  rt::ManualClock clock;
  peers::RelayConfig config;
  config.levels = {{5, 0}, {6, 777}};
  config.levelsPerRound = 2;
  config.startDelayMs = 3000;
  Start(config, &clock);
  auto a = Enter(3), b = Enter(3);
  ASSERT_TRUE(a && b);
  const std::string ask =
      BattleWriter::Custom(uint8_t(CustomMsgType::load_scene_level)).Int32(30).Int32(2).Int64(0).bytes();
  SendPlume(*a, ask);
  SendPlume(*b, ask);
  const std::string level = Header(CustomMsgType::load_scene_level);
  ASSERT_TRUE(client.WaitPlumes(*a, level, 1));
  ASSERT_TRUE(client.WaitPlumes(*b, level, 1));
  client.Settle();
  ASSERT_EQ(client.Plumes(*a, level).size(), 1u);  // two asks, one decision
  {
    const std::string d = client.Plumes(*b, level)[0];
    ASSERT_EQ(d.size(), 3u + 24u);
    BattleReader r(d, 3);
    EXPECT_EQ(r.Int32(), 5);    // the first level of the list
    EXPECT_EQ(r.Int32(), 2);    // the king seat asked
    EXPECT_EQ(r.Int64(), 0);    // not a custom map
    EXPECT_EQ(r.Int64(), 777);  // the next level's map to fetch early
  }
  const std::string loaded = Header(CustomMsgType::game_state_load_done);
  const std::string game = Header(CustomMsgType::game_state_game);
  SendPlume(*a, loaded);
  ASSERT_TRUE(client.CallAndWait(*a, battle::C2MP_HeartBeatReq{}));
  client.Settle();
  EXPECT_TRUE(client.Plumes(*a, loaded).empty());  // b has not loaded yet
  SendPlume(*b, loaded);
  ASSERT_TRUE(client.WaitPlumes(*a, loaded, 1));
  ASSERT_TRUE(client.WaitPlumes(*b, loaded, 1));
  {
    BattleReader r(client.Plumes(*a, loaded)[0], 3);
    EXPECT_EQ(r.Int32(), 5);
    EXPECT_EQ(r.Int64(), 0);
    EXPECT_EQ(r.Int32(), 2);
  }
  clock.Advance(2.9);
  host->Wake();
  client.Settle();
  EXPECT_TRUE(client.Plumes(*a, game).empty());
  clock.Advance(0.1);
  host->Wake();
  ASSERT_TRUE(client.WaitPlumes(*a, game, 1));
  ASSERT_TRUE(client.WaitPlumes(*b, game, 1));

  // Level 2 of 2, then the next ask ends the round.
  SendPlume(*b, ask);
  ASSERT_TRUE(client.WaitPlumes(*a, level, 2));
  EXPECT_EQ(BattleReader(client.Plumes(*a, level)[1], 3).Int32(), 6);
  SendPlume(*a, loaded);
  SendPlume(*b, loaded);
  ASSERT_TRUE(client.WaitPlumes(*a, loaded, 2));
  // Asks during the countdown are not level ends (the heartbeat's answer shows the ask was read).
  SendPlume(*a, ask);
  ASSERT_TRUE(client.CallAndWait(*a, battle::C2MP_HeartBeatReq{}));
  clock.Advance(3);
  host->Wake();
  ASSERT_TRUE(client.WaitPlumes(*a, game, 2));
  client.Settle();
  EXPECT_EQ(client.Plumes(*a, Header(CustomMsgType::game_round_over)).size(), 0u);
  SendPlume(*a, ask);
  const std::string over = Header(CustomMsgType::game_round_over);
  ASSERT_TRUE(client.WaitPlumes(*a, over, 1));
  ASSERT_TRUE(client.WaitPlumes(*b, over, 1));
  // A forced end too.
  SendPlume(*b, Header(CustomMsgType::game_round_over_force));
  ASSERT_TRUE(client.WaitPlumes(*a, over, 2));
  EXPECT_EQ(OnRelay([](peers::BattleRelay& r) { return r.counters().roundsOver; }), 2);
}

TEST_F(RelayTest, ABossLevelIsToldOnceAfterAllSeatsLoadedIt) {
  rt::ManualClock clock;
  peers::RelayConfig config;
  config.levels = {{104, 0, 1}, {105, 0, 2}, {101, 0, 0}};
  config.levelsPerRound = 3;
  config.startDelayMs = 1000;
  Start(config, &clock);
  auto a = Enter(3), b = Enter(3);
  ASSERT_TRUE(a && b);
  const std::string ask =
      BattleWriter::Custom(uint8_t(CustomMsgType::load_scene_level)).Int32(30).Int32(0).Int64(0).bytes();
  const std::string loaded = Header(CustomMsgType::game_state_load_done);
  const std::string game = Header(CustomMsgType::game_state_game);
  const std::string boss = Header(CustomMsgType::game_boss_info);
  // Each level: asked, loaded by both (b twice: its forced reload), started; the boss types told.
  std::vector<int> told;
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    SendPlume(*a, ask);
    ASSERT_TRUE(client.WaitPlumes(*b, Header(CustomMsgType::load_scene_level), size_t(n)));
    SendPlume(*a, loaded);
    ASSERT_TRUE(client.CallAndWait(*a, battle::C2MP_HeartBeatReq{}));
    client.Settle();
    EXPECT_EQ(client.Plumes(*b, boss).size(), told.size()) << "not before every seat has loaded";
    SendPlume(*b, loaded);
    ASSERT_TRUE(client.WaitPlumes(*b, loaded, size_t(n)));
    SendPlume(*b, loaded);
    ASSERT_TRUE(client.CallAndWait(*b, battle::C2MP_HeartBeatReq{}));
    clock.Advance(1);
    host->Wake();
    ASSERT_TRUE(client.WaitPlumes(*a, game, size_t(n)));
    client.Settle();
    told.clear();
    for (const std::string& m : client.Plumes(*b, boss)) {
      ASSERT_EQ(m.size(), 3u + 2u);
      told.push_back(BattleReader(m, 3).Int16());
    }
  }
  EXPECT_EQ(told, (std::vector<int>{1, 2})) << "once per boss level, none for the plain one";
  EXPECT_EQ(client.Plumes(*a, boss).size(), 2u) << "the host hears it too";
}

// Counted in the host's heartbeats, the start lands at the same point of the host's exchange with
// the relay however fast the host runs: before the answer of the heartbeat that completes the count.
TEST_F(RelayTest, AStartDelayInHeartbeatsCountsTheHostsHeartbeatsAfterTheLoad) {
  rt::ManualClock clock;
  peers::RelayConfig config;
  config.levels = {{5, 0}};
  config.startDelayMs = 0;  // not used once the delay is counted in heartbeats
  config.startDelayHeartbeats = 3;
  Start(config, &clock);
  auto a = Enter(3), b = Enter(3);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*b));
  const auto beat = [&](Session& s, int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(client.CallAndWait(s, battle::C2MP_HeartBeatReq{}));
  };
  const std::string game = Header(CustomMsgType::game_state_game);
  SendPlume(*a, BattleWriter::Custom(uint8_t(CustomMsgType::load_scene_level)).Int32(30).Int32(0).Int64(0).bytes());
  SendPlume(*a, Header(CustomMsgType::game_state_load_done));
  beat(*a, 4);  // while b still loads: not counted
  SendPlume(*b, Header(CustomMsgType::game_state_load_done));
  ASSERT_TRUE(client.WaitPlumes(*a, Header(CustomMsgType::game_state_load_done), 1));
  beat(*b, 5);  // not the host's
  beat(*a, 2);
  clock.Advance(10);
  host->Wake();
  client.Settle();
  EXPECT_TRUE(client.Plumes(*a, game).empty());
  EXPECT_TRUE(client.Plumes(*b, game).empty());
  beat(*a, 1);
  // Sent before that heartbeat's answer: a client that has the answer has the start.
  ASSERT_EQ(client.Plumes(*a, game).size(), 1u);
  {
    const auto& got = client.inbox[a->Id()];
    ASSERT_TRUE(std::dynamic_pointer_cast<battle::MP2C_HeartBeatAck>(got.back()));
    const auto start = std::dynamic_pointer_cast<battle::A2A_PlumeMsg>(got[got.size() - 2]);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->bytes().substr(0, game.size()), game);
  }
  EXPECT_EQ(client.Plumes(*a, game)[0], game + BattleWriter().Int32(5).Int64(0).Int32(0).bytes());
  ASSERT_TRUE(client.WaitPlumes(*b, game, 1));
  beat(*a, 3);
  client.Settle();
  EXPECT_EQ(client.Plumes(*a, game).size(), 1u);
  EXPECT_EQ(client.Plumes(*b, game).size(), 1u);
}

// The round's clock starts with the round's first level, runs on the host's heartbeats across its
// levels up to the limit, and starts again with the next round.
TEST_F(RelayTest, TheRoundsClockCountsTheHostsHeartbeatsFromTheRoundsStart) {
  peers::RelayConfig config;
  config.levels = {{5, 0}};
  config.levelsPerRound = 2;
  config.startDelayHeartbeats = 1;
  config.roundSeconds = 3;
  Start(config);
  auto a = Enter(3), b = Enter(3);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*b));
  const auto beat = [&](Session& s, int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(client.CallAndWait(s, battle::C2MP_HeartBeatReq{}));
  };
  const std::string ask =
      BattleWriter::Custom(uint8_t(CustomMsgType::load_scene_level)).Int32(30).Int32(0).Int64(0).bytes();
  const std::string loaded = Header(CustomMsgType::game_state_load_done);
  const std::string game = Header(CustomMsgType::game_state_game);
  const std::string clock = Header(CustomMsgType::game_sync_time);
  int levels = 0;
  const auto playLevel = [&] {
    ++levels;
    SendPlume(*a, ask);
    ASSERT_TRUE(client.WaitPlumes(*b, Header(CustomMsgType::load_scene_level), size_t(levels)));
    SendPlume(*a, loaded);
    SendPlume(*b, loaded);
    ASSERT_TRUE(client.WaitPlumes(*a, loaded, size_t(levels)));
    beat(*a, 1);  // the start
    ASSERT_TRUE(client.WaitPlumes(*b, game, size_t(levels)));
  };
  const auto at = [&](std::initializer_list<int> seconds) {
    std::vector<std::string> v;
    for (int s : seconds) v.push_back(clock + BattleWriter().Int32(s).Int32(3).bytes());
    return v;
  };

  beat(*a, 2);  // before any start: no clock
  playLevel();
  beat(*b, 4);  // not the host's
  beat(*a, 1);
  ASSERT_TRUE(client.WaitPlumes(*b, clock, 2));
  client.Settle();
  EXPECT_EQ(client.Plumes(*a, clock), at({0, 1}));
  playLevel();  // the round's second level: the clock goes on
  beat(*a, 4);
  ASSERT_TRUE(client.WaitPlumes(*b, clock, 4));
  client.Settle();
  EXPECT_EQ(client.Plumes(*b, clock), at({0, 1, 2, 3})) << "no second beyond the limit";
  SendPlume(*a, ask);
  ASSERT_TRUE(client.WaitPlumes(*b, Header(CustomMsgType::game_round_over), 1));
  beat(*a, 1);
  playLevel();  // the next round
  beat(*a, 1);
  ASSERT_TRUE(client.WaitPlumes(*b, clock, 6));
  client.Settle();
  EXPECT_EQ(client.Plumes(*a, clock), at({0, 1, 2, 3, 0, 1}));
}

// The room's own seed draws its random levels, whatever the relay's configuration says.
TEST_F(RelayTest, ARoomsSeedDecidesItsLevels) {
  const auto draws = [this](uint32_t configSeed, std::optional<uint32_t> roomSeed) {
    peers::RelayConfig config;
    config.levels = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
    config.randomLevels = true;
    config.levelsPerRound = 1;
    config.startDelayMs = 0;
    config.seed = configSeed;
    Start(config);
    int64_t room = 0;
    auto tickets = OnRelay([&](peers::BattleRelay& r) { return r.CreateRoom({{1, "A", 1}}, 0, &room, roomSeed); });
    auto a = Enter(tickets.at(0));
    EXPECT_TRUE(a);
    std::string levels;
    const std::string ask =
        BattleWriter::Custom(uint8_t(CustomMsgType::load_scene_level)).Int32(30).Int32(0).Int64(0).bytes();
    for (int i = 0; a && i < 12; ++i) {
      SendPlume(*a, ask);  // a level, then the round's end, and again
      if (i % 2 == 0) {
        EXPECT_TRUE(client.WaitPlumes(*a, Header(CustomMsgType::load_scene_level), size_t(i / 2 + 1)));
        SendPlume(*a, Header(CustomMsgType::game_state_load_done));
        EXPECT_TRUE(client.WaitPlumes(*a, Header(CustomMsgType::game_state_game), size_t(i / 2 + 1)));
      }
    }
    if (a) {
      EXPECT_TRUE(client.WaitPlumes(*a, Header(CustomMsgType::game_round_over), 6));
    }
    for (const std::string& b : client.Plumes(*a, Header(CustomMsgType::load_scene_level)))
      levels += std::to_string(BattleReader(b, 3).Int32());
    host.reset();
    return levels;
  };
  const std::string seeded = draws(1, 77);
  EXPECT_EQ(seeded.size(), 6u);
  EXPECT_EQ(draws(2, 77), seeded) << "the room's seed, not the relay's";
  EXPECT_EQ(draws(77, std::nullopt), seeded) << "the same as the relay's seed of the same value";
  EXPECT_NE(draws(78, std::nullopt) + draws(79, std::nullopt) + draws(80, std::nullopt), seeded + seeded + seeded);
}

TEST_F(RelayTest, WeaponRequestsAreDecidedByTheServerForEveryone) {
  peers::RelayConfig config;
  config.weaponSpawnIdBase = 5000;
  Start(config);
  auto a = Enter(4), b = Enter(4);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*b));
  const std::string pos = BattleWriter().Float(1.5f).Float(-2).bytes();
  // Only the host spawns; the list reaches everyone, the host too.
  SendPlume(*b, BattleWriter::GameLogic(int16_t(MsgTypeGameLogic::spawn_weapon)).Int16(3).Raw(pos).bytes());
  SendPlume(*a, BattleWriter::GameLogic(int16_t(MsgTypeGameLogic::spawn_weapon)).Int16(3).Raw(pos).bytes());
  const std::string spawn = Header(MsgTypeGameLogic::spawn_weapon);
  ASSERT_TRUE(client.WaitPlumes(*a, spawn, 1));
  ASSERT_TRUE(client.WaitPlumes(*b, spawn, 1));
  EXPECT_EQ(client.Plumes(*a, spawn)[0], spawn + BattleWriter().Int16(1).Int32(5000).Int16(3).Raw(pos).bytes());
  // b picks it up; a second pick-up of the same weapon by a is refused.
  const std::string pick = Header(MsgTypeGameLogic::pcik_up_weapon);
  SendPlume(*b, pick + BattleWriter().Byte(2).Int32(5000).Int16(3).bytes());
  ASSERT_TRUE(client.WaitPlumes(*a, pick, 1));
  ASSERT_TRUE(client.WaitPlumes(*b, pick, 1));
  SendPlume(*a, pick + BattleWriter().Byte(1).Int32(5000).Int16(3).bytes());
  // b cannot pick up for a's seat either.
  SendPlume(*b, pick + BattleWriter().Byte(1).Int32(42).Int16(1).bytes());
  // A throw gives the thrown weapon a new id.
  const std::string thrown = Header(MsgTypeGameLogic::throw_weapon);
  const std::string dir = BattleWriter().Float(0).Float(1).bytes();
  SendPlume(*b, thrown + BattleWriter().Byte(2).Int16(3).Raw(pos).Raw(dir).bytes());
  ASSERT_TRUE(client.WaitPlumes(*a, thrown, 1));
  EXPECT_EQ(client.Plumes(*a, thrown)[0],
            thrown + BattleWriter().Byte(2).Int32(5001).Int16(3).Raw(pos).Raw(dir).bytes());
  // A drop that leaves a new weapon carries its id and place; one that does not, nothing more.
  const std::string drop = Header(MsgTypeGameLogic::drop_weapon);
  SendPlume(*a, pick + BattleWriter().Byte(1).Int32(5001).Int16(3).bytes());
  ASSERT_TRUE(client.WaitPlumes(*b, pick, 2));
  SendPlume(*a, drop + BattleWriter().Byte(3).Byte(1).Raw(pos).bytes());
  SendPlume(*b, drop + BattleWriter().Byte(1).Byte(2).bytes());
  ASSERT_TRUE(client.WaitPlumes(*b, drop, 2));
  auto drops = client.Plumes(*b, drop);
  EXPECT_EQ(drops[0], drop + BattleWriter().Byte(1).Bool(true).Int32(5002).Int16(3).Raw(pos).bytes());
  EXPECT_EQ(drops[1], drop + BattleWriter().Byte(2).Bool(false).bytes());
  client.Settle();
  EXPECT_EQ(client.Plumes(*a, spawn).size(), 1u);
  EXPECT_EQ(client.Plumes(*b, pick).size(), 2u);
  EXPECT_EQ(OnRelay([](peers::BattleRelay& r) { return r.counters().refused; }), 3);
}

// A pick-up passes only for a weapon in play: one the relay spawned and nobody else holds, or
// one of the level's own (ids below the spawn id base) not taken yet on this level. The bots'
// pick-up and throw messages are the server's: no seat sends them.
TEST_F(RelayTest, APickUpPassesOnlyForAWeaponInPlay) {
  peers::RelayConfig config;
  config.weaponSpawnIdBase = 5000;
  Start(config);
  auto a = Enter(9), b = Enter(9);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*b));
  const std::string pos = BattleWriter().Float(1.5f).Float(-2).bytes();
  const std::string dir = BattleWriter().Float(0).Float(1).bytes();
  const std::string spawn = Header(MsgTypeGameLogic::spawn_weapon);
  const std::string pick = Header(MsgTypeGameLogic::pcik_up_weapon);
  const std::string thrown = Header(MsgTypeGameLogic::throw_weapon);
  const auto spawnOne = [&] {
    SendPlume(*a, BattleWriter::GameLogic(int16_t(MsgTypeGameLogic::spawn_weapon)).Int16(3).Raw(pos).bytes());
  };
  const auto pickUp = [&](int seat, int32_t id) {
    return pick + BattleWriter().Byte(uint8_t(seat)).Int32(id).Int16(3).bytes();
  };
  const auto nextLevel = [&] {
    SendPlume(*a, BattleWriter::Custom(uint8_t(CustomMsgType::load_scene_level)).Int32(30).Int32(0).Int64(0).bytes());
  };
  struct Step {
    const char* what;
    char from;
    std::string bytes;  // empty: `act` only
    bool passes;
    std::function<void()> act = nullptr;
  };
  const std::vector<Step> steps = {
      {"a spawned weapon", 'a', "", true, spawnOne},  // 5000
      {"a never spawned id above the base", 'b', pickUp(2, 5007), false},
      {"the spawned weapon", 'b', pickUp(2, 5000), true},
      {"the same weapon, held by the other seat", 'a', pickUp(1, 5000), false},
      {"its holder picking it up again", 'b', pickUp(2, 5000), true},
      {"a level's own weapon", 'a', pickUp(1, 8), true},
      {"the level's weapon again, held", 'b', pickUp(2, 8), false},
      {"its holder throws it (a new id)", 'a', "", true,
       [&] { SendPlume(*a, thrown + BattleWriter().Byte(1).Int16(3).Raw(pos).Raw(dir).bytes()); }},  // 5001
      {"the thrown level weapon by its old id", 'b', pickUp(2, 8), false},
      {"the thrown weapon by its new id", 'b', pickUp(2, 5001), true},
      {"the weapon it replaced in b's hands", 'b', pickUp(2, 5000), false},
      {"id 0", 'a', pickUp(1, 0), false},
      {"a negative id", 'a', pickUp(1, -3), false},
      {"a weapon left lying", 'a', "", true, spawnOne},  // 5002
      {"the next level", 'a', "", true, nextLevel},
      {"the old level's lying weapon", 'a', pickUp(1, 5002), false},
      {"a level's own id taken on the old level", 'a', pickUp(1, 8), true},
      {"a bot pick-up from a seat", 'a',
       BattleWriter::Message(uint8_t(MsgType::GAME_AI_PICK_UP_WEAPON)).Byte(3).Int32(3).Int32(5001).bytes(), false},
      {"a bot throw from a seat", 'b',
       BattleWriter::Message(uint8_t(MsgType::GMAE_AI_THROW_WEAPON)).Byte(3).Int32(5001).Int32(3).bytes(), false},
  };
  std::map<char, Session*> by = {{'a', a.get()}, {'b', b.get()}};
  for (const Step& k : steps) {
    SCOPED_TRACE(k.what);
    const int refusedBefore = OnRelay([](peers::BattleRelay& r) { return r.counters().refused; });
    const char other = k.from == 'a' ? 'b' : 'a';
    const size_t seen = k.bytes.empty() ? 0 : client.Plumes(*by[other], k.bytes).size();
    if (k.act) k.act();
    if (!k.bytes.empty()) SendPlume(*by[k.from], k.bytes);
    // A marker from the sender after it: once the other seat has it, the step is decided.
    const std::string mark = Header(MsgType::PLAYER_ADD_FORCE) + k.what;
    SendPlume(*by[k.from], mark);
    ASSERT_TRUE(client.WaitPlumes(*by[other], mark, 1));
    if (!k.bytes.empty()) {
      EXPECT_EQ(client.Plumes(*by[other], k.bytes).size() - seen, k.passes ? 1u : 0u);
    }
    EXPECT_EQ(OnRelay([](peers::BattleRelay& r) { return r.counters().refused; }) - refusedBefore, k.passes ? 0 : 1);
  }
  // The relay's answers name the spawned ids in order.
  const auto spawns = client.Plumes(*b, spawn);
  ASSERT_EQ(spawns.size(), 2u);
  EXPECT_EQ(spawns[1], spawn + BattleWriter().Int16(1).Int32(5002).Int16(3).Raw(pos).bytes());
}

// A status (custom 29, seat after the header) or a profile (39, seat after the uuid) passes only for
// the sender's own seat, or from the host for a bot's seat or one whose player left during play.
TEST_F(RelayTest, StatusesAndProfilesPassOnlyForSeatsTheSenderMaySpeakFor) {
  Start();
  int64_t room = 0;
  auto tickets = OnRelay([&](peers::BattleRelay& r) {
    return r.CreateRoom({{101, "Ann", 1}, {102, "Bob", 2}, {103, "Cid", 3}}, 1, &room);
  });
  std::mutex logMutex;
  std::vector<std::string> warnings;
  const int token = rt::LogEvents::AddThreaded([&](const std::string& text, const std::string&, rt::LogType type) {
    std::lock_guard lock(logMutex);
    if (type == rt::LogType::Warning && text.rfind("relay: refused", 0) == 0) warnings.push_back(text);
  });
  auto a = Enter(tickets[0]), b = Enter(tickets[1]), c = Enter(tickets[2]);
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*c));
  std::map<char, Session*> by = {{'a', a.get()}, {'b', b.get()}, {'c', c.get()}};
  const auto status = [](int seat) {
    return Header(CustomMsgType::player_status) + BattleWriter().Byte(uint8_t(seat)).Int32(7).bytes();
  };
  const auto profile = [](int seat) {
    return Header(MsgType::GAME_PLAYER_INFO) + BattleWriter().Int64(555).Byte(uint8_t(seat)).Int32(1).bytes();
  };
  const std::string pick = Header(MsgTypeGameLogic::pcik_up_weapon);
  struct Case {
    const char* name;
    char from;
    std::string bytes;
    bool passes;
  };
  const auto check = [&](const std::vector<Case>& cases, const std::vector<char>& listeners) {
    for (const Case& k : cases) {
      const int refusedBefore = OnRelay([](peers::BattleRelay& r) { return r.counters().refused; });
      std::map<char, size_t> seen;
      for (char l : listeners) seen[l] = client.Plumes(*by[l], k.bytes).size();
      SendPlume(*by[k.from], k.bytes);
      // A marker from the host after it: once every listener has the marker, the case is decided.
      const std::string mark = Header(MsgType::PLAYER_ADD_FORCE) + k.name;
      SendPlume(*a, mark);
      for (char l : listeners) {
        if (l != 'a') {
          ASSERT_TRUE(client.WaitPlumes(*by[l], mark, 1)) << k.name;
        }
      }
      client.Settle();
      for (char l : listeners) {
        if (l != k.from) {
          EXPECT_EQ(client.Plumes(*by[l], k.bytes).size() - seen[l], k.passes ? 1u : 0u) << k.name << " at " << l;
        }
      }
      EXPECT_EQ(OnRelay([](peers::BattleRelay& r) { return r.counters().refused; }) - refusedBefore, k.passes ? 0 : 1)
          << k.name;
    }
  };
  check({{"b's own status", 'b', status(2), true},
         {"b speaking for a", 'b', status(1), false},
         {"the host speaking for a connected player", 'a', status(2), false},
         {"the host speaking for the bot", 'a', status(4), true},
         {"b speaking for the bot", 'b', status(4), false},
         {"a status too short to name a seat", 'b', Header(CustomMsgType::player_status), false},
         {"b's own profile", 'b', profile(2), true},
         {"b's profile as a", 'b', profile(1), false},
         {"a profile too short to name a seat", 'c',
          Header(MsgType::GAME_PLAYER_INFO) + BattleWriter().Int64(5).bytes(), false}},
        {'a', 'b', 'c'});
  {
    std::lock_guard lock(logMutex);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.front(), "relay: refused a message from seat 2: a status for seat 1");
  }

  // c leaves during play: from then on the host speaks for c's seat, for statuses and weapons alike.
  SendPlume(*a, BattleWriter::Custom(uint8_t(CustomMsgType::load_scene_level)).Int32(30).Int32(0).Int64(0).bytes());
  ASSERT_TRUE(client.WaitPlumes(*b, Header(CustomMsgType::load_scene_level), 1));
  c->Dispose();
  ASSERT_TRUE(client.WaitPlumes(*b, Header(CustomMsgType::player_leave), 1));
  check(
      {{"the host speaking for the leaver", 'a', status(3), true},
       {"b speaking for the leaver", 'b', status(3), false},
       {"the host picking up for the leaver", 'a', pick + BattleWriter().Byte(3).Int32(6).Int16(1).bytes(), true},
       {"b picking up for the leaver", 'b', pick + BattleWriter().Byte(3).Int32(2000001).Int16(1).bytes(), false}},
      {'a', 'b'});
  rt::LogEvents::Remove(token);
}

// Frozen, the relay answers the first heartbeat that comes (a wait begun before the freeze ends)
// and then nothing: no heartbeat, no battle message passed on, no entry.
TEST_F(RelayTest, AFrozenRelayAnswersOneHeartbeatAndThenNothing) {
  Start();
  auto a = Enter(5), b = Enter(5);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*b));
  OnRelay([](peers::BattleRelay& r) {
    r.Freeze();
    return 0;
  });
  const std::string force = BattleWriter::Message(uint8_t(MsgType::PLAYER_ADD_FORCE)).Int32(2).Int32(5).bytes();
  SendPlume(*a, force);
  EXPECT_TRUE(client.CallAndWait(*a, battle::C2MP_HeartBeatReq{})) << "the first heartbeat";
  auto second = b->Call(battle::C2MP_HeartBeatReq{});
  auto late = client.Connect(address);
  battle::C2MP_EnterMapReq enter;
  enter.set_realmid(5);
  auto entry = late->Call(enter);
  client.Settle();
  EXPECT_FALSE(second.IsCompleted());
  EXPECT_FALSE(entry.IsCompleted());
  EXPECT_TRUE(client.Plumes(*b, force).empty());
}

// A made room's first player is its host even when another player enters first; once it has
// come and gone, the next connected player is.
TEST_F(RelayTest, AMadeRoomsFirstPlayerIsHostWhileStillToCome) {
  Start();
  int64_t room = 0;
  auto tickets = OnRelay([&](peers::BattleRelay& r) {
    return r.CreateRoom({{101, "Ann", 1}, {102, "Bob", 2}}, 2, &room);
  });
  auto b = Enter(tickets[1]);
  ASSERT_TRUE(b);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*b));
  EXPECT_EQ(client.Got<battle::MP2C_SwitchHost>(*b)[0]->host(), 101) << "told of the host still to come";
  EXPECT_EQ(OnRelay([&](peers::BattleRelay& r) { return r.HostOf(room); }), 101);
  // Until it comes, b's host-only messages are refused.
  SendPlume(*b, Header(MsgType::PLAYER_TAKE_DAMAGE));
  auto a = Enter(tickets[0]);
  ASSERT_TRUE(a);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*a));
  EXPECT_EQ(client.Got<battle::MP2C_SwitchHost>(*a)[0]->host(), 101);
  EXPECT_EQ(OnRelay([](peers::BattleRelay& r) { return r.counters().refused; }), 1);
  a->Dispose();
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*b, 2));
  EXPECT_EQ(client.Got<battle::MP2C_SwitchHost>(*b)[1]->host(), 102);
}

// A leave in the lobby is no leave during play: nobody speaks for that seat.
TEST_F(RelayTest, NobodySpeaksForASeatLeftInTheLobby) {
  Start();
  auto a = Enter(12), b = Enter(12), c = Enter(12);
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*c));
  c->Dispose();
  ASSERT_TRUE(client.WaitPlumes(*b, Header(CustomMsgType::player_leave), 1));
  const std::string status = Header(CustomMsgType::player_status) + BattleWriter().Byte(3).Int32(7).bytes();
  SendPlume(*a, status);
  const std::string mark = Header(MsgType::PLAYER_ADD_FORCE);
  SendPlume(*a, mark);
  ASSERT_TRUE(client.WaitPlumes(*b, mark, 1));
  EXPECT_TRUE(client.Plumes(*b, status).empty());
  EXPECT_EQ(OnRelay([](peers::BattleRelay& r) { return r.counters().refused; }), 1);
}

// The host leaves while the start is counted in heartbeats: the new host's heartbeats count on.
TEST_F(RelayTest, APendingStartSurvivesAHostSwitchAndCountsTheNewHostsHeartbeats) {
  rt::ManualClock clock;
  peers::RelayConfig config;
  config.levels = {{5, 0}};
  config.startDelayHeartbeats = 3;
  Start(config, &clock);
  auto a = Enter(6), b = Enter(6);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*b));
  const auto beat = [&](Session& s, int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(client.CallAndWait(s, battle::C2MP_HeartBeatReq{}));
  };
  const std::string game = Header(CustomMsgType::game_state_game);
  SendPlume(*a, BattleWriter::Custom(uint8_t(CustomMsgType::load_scene_level)).Int32(30).Int32(0).Int64(0).bytes());
  SendPlume(*a, Header(CustomMsgType::game_state_load_done));
  SendPlume(*b, Header(CustomMsgType::game_state_load_done));
  ASSERT_TRUE(client.WaitPlumes(*b, Header(CustomMsgType::game_state_load_done), 1));
  beat(*a, 1);
  beat(*b, 1);  // not yet the host's
  a->Dispose();
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*b, 2));
  beat(*b, 1);
  client.Settle();
  EXPECT_TRUE(client.Plumes(*b, game).empty());
  beat(*b, 1);
  EXPECT_EQ(client.Plumes(*b, game).size(), 1u);
}

TEST_F(RelayTest, BotsFillSeatsAndFullRoomsRefuseEntry) {
  peers::RelayConfig config;
  config.seats = 4;
  Start(config);
  int64_t room = 0;
  auto tickets = OnRelay([&](peers::BattleRelay& r) { return r.CreateRoom({{201, "Solo", 1}}, 3, &room); });
  auto bots = OnRelay([&](peers::BattleRelay& r) { return r.Bots(room); });
  ASSERT_EQ(bots.size(), 3u);
  for (const auto& b : bots) EXPECT_EQ(b.isbot(), 1);
  auto a = Enter(tickets[0]);
  ASSERT_TRUE(a);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_FirstEnterMap>(*a));
  EXPECT_EQ(client.Got<battle::MP2C_FirstEnterMap>(*a)[0]->gamers_size(), 4);
  // Open rooms hold four; the fifth is refused.
  std::vector<std::shared_ptr<Session>> open;
  for (int i = 0; i < 4; ++i) open.push_back(Enter(55));
  for (auto& s : open) EXPECT_TRUE(s);
  std::string error;
  EXPECT_FALSE(Enter(55, &error));
  EXPECT_EQ(error, "Rpc Error: battle.C2MP_EnterMapReq 110001");
  // Heartbeats are answered; a kick reaches its player.
  EXPECT_TRUE(client.CallAndWait(*a, battle::C2MP_HeartBeatReq{}));
  OnRelay([](peers::BattleRelay& r) {
    r.Kick(201);
    return 0;
  });
  EXPECT_TRUE(client.WaitGot<battle::MP2C_KickGamer>(*a));
}

TEST_F(RelayTest, ConfigurationFromJson) {
  auto c = peers::RelayConfig::FromJson(nlohmann::ordered_json::parse(
      R"({"seats":2,"levels":[{"scene":4},{"scene":9,"customId":12,"boss":2}],"levelsPerRound":5,"startDelayMs":10,
          "weaponSpawnIdBase":777,"randomLevels":true,"seed":3,"hostOnly":[9],"startDelayHeartbeats":4,"roundSeconds":90})"));
  EXPECT_EQ(c.seats, 2);
  ASSERT_EQ(c.levels.size(), 2u);
  EXPECT_EQ(c.levels[1].customId, 12);
  EXPECT_EQ(c.levels[0].boss, 0);
  EXPECT_EQ(c.levels[1].boss, 2);
  EXPECT_EQ(c.levelsPerRound, 5);
  EXPECT_EQ(c.weaponSpawnIdBase, 777);
  EXPECT_EQ(c.hostOnly, std::set<int>{9});
  EXPECT_EQ(c.startDelayHeartbeats, 4);
  EXPECT_EQ(c.roundSeconds, 90);
  EXPECT_THROW(peers::RelayConfig::FromJson(nlohmann::ordered_json::parse(R"({"startDelayHeartbeats":-1})")),
               std::invalid_argument);
  EXPECT_THROW(peers::RelayConfig::FromJson(nlohmann::ordered_json::parse(R"({"levels":[]})")), std::invalid_argument);
  EXPECT_THROW(peers::RelayConfig::FromJson(nlohmann::ordered_json::parse(R"({"roundSeconds":-1})")),
               std::invalid_argument);
  EXPECT_THROW(peers::RelayConfig::FromJson(nlohmann::ordered_json::parse(R"({"seats":"x"})")), std::exception);
}

}  // namespace
}  // namespace peerstest
