// The networked main job against the real relay, as programs: the client hosting a room of the
// peers with three bots, level after level to the relay's round over and the same text for the
// same seed; the peers stopped or frozen mid-level; garbage from another seat of the room.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle.pb.h"
#include "net/battle/msg_types.h"
#include "proto/opcode_table.h"
#include "runtime/netfw/framework.h"
#include "tests/e2e/battle_peers.h"
#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using e2etest::Peers;
using e2etest::ReadJson;

// The main job's relay, with a round long enough never to end within a test's frames.
Json LongRound() {
  return Json::parse(R"({"seats":4,"levels":[{"scene":101},{"scene":102}],"randomLevels":true,
                         "levelsPerRound":100,"openRooms":false,"startDelayHeartbeats":3})");
}

struct Client {
  std::unique_ptr<e2etest::Child> child;
  fs::path room;
};
Client StartClient(Peers& peers, const fs::path& dir, const std::string& answer, std::vector<std::string> extra = {}) {
  Client c;
  c.room = dir / "room.json";
  std::ofstream(c.room) << answer;
  std::vector<std::string> args = {CLIENT_BINARY, "--net-settings", peers.settings(), "--room", c.room.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  c.child = std::make_unique<e2etest::Child>(args);
  return c;
}

// As the user runs it: a whole battle, a character per seat (the bots marked), weapons with the
// relay's spawn ids, the relay's levels and then its round over; the same text for the same seed
// and no loopback address in it.
TEST(BattleRoad, TheMainJobHostsAWholeBattleAndTheSameSeedPrintsTheSameText) {
  const std::string script = std::string(SOURCE_DIR) + "/scripts/run.sh";
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  const testsupport::TempDir dir("battle_road");
  const e2etest::Result a = e2etest::RunProgram({script, "--seed", "5", "--result", (dir / "a.json").string()});
  const e2etest::Result b = e2etest::RunProgram({script, "--seed", "5", "--result", (dir / "b.json").string()});
  unsetenv("RT_BIN_DIR");
  ASSERT_EQ(a.exitCode, 0) << a.output;
  ASSERT_EQ(b.exitCode, 0) << b.output;
  EXPECT_EQ(a.output, b.output);
  EXPECT_EQ(a.output.find("127.0.0.1"), std::string::npos) << a.output;
  EXPECT_EQ(fs::file_size(dir / "a.json"), fs::file_size(dir / "b.json"));

  const Json r = ReadJson(dir / "a.json");
  EXPECT_EQ(r["seed"], 5);
  EXPECT_EQ(r["end"], "round_over") << "the relay's round over ended it";
  ASSERT_EQ(r["levels"].size(), 3u) << "the main job's three levels a round";
  for (const Json& level : r["levels"]) {
    EXPECT_TRUE(level["scene"] == 101 || level["scene"] == 102) << level.dump();
    EXPECT_GE(level["kills"].size(), 1u) << level.dump();
  }
  ASSERT_EQ(r["players"].size(), 4u) << "a character per seat";
  std::set<int> places;
  for (const Json& p : r["players"]) {
    const int seat = p["seat"];
    EXPECT_FALSE(p["name"].get<std::string>().empty()) << p.dump();
    EXPECT_EQ(p["bot"], seat != 1) << "the seats after the host's are the bots': " << p.dump();
    places.insert(p["place"].get<int>());
  }
  EXPECT_EQ(places, (std::set<int>{1, 2, 3, 4}));
  EXPECT_EQ(r["players"][0]["uuid"], "10001") << "the player run.sh seats";
  ASSERT_EQ(r["places"].size(), 4u);

  // The weapons came with the relay's ids (its spawn ids count from 2000000).
  const std::regex weapons(R"(battle: level \d+, scene \d+: .*, weapons ([0-9 ]+)\n)");
  int spawned = 0;
  for (auto it = std::sregex_iterator(a.output.begin(), a.output.end(), weapons); it != std::sregex_iterator(); ++it) {
    std::istringstream ids((*it)[1].str());
    for (long id; ids >> id; ++spawned) EXPECT_GE(id, 2000000) << (*it)[0];
  }
  EXPECT_GT(spawned, 0) << a.output;
  EXPECT_NE(a.output.find("battle: place 1: "), std::string::npos) << a.output;
  EXPECT_NE(a.output.find("battle: end round_over after "), std::string::npos) << a.output;
}

// The peers end mid-level, or the relay puts the client out of the room: the dialog nobody answers
// is printed and the client exits 3 at once.
TEST(BattleRoad, PeersThatStopOrAKickMidLevelEndTheBattleAsALostSession) {
  struct Case {
    const char* what;
    std::function<void(Peers&)> act;
    std::string dialog;
  } cases[] = {
      {"the peers killed", [](Peers& p) { p.process().Signal(SIGKILL); }, "您与战斗服断开连接"},
      {"a kick", [](Peers& p) { p.process().Write(R"({"cmd":"kick","account":10001})"); },
       "您挂机太久已被房主请出房间"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testsupport::TempDir dir("battle_lost");
    Peers peers(dir, LongRound());
    ASSERT_TRUE(peers.ready());
    const std::string answer = peers.Room(R"([{"account":10001,"name":"Player1","color":2}])", 3, 2);
    ASSERT_FALSE(answer.empty());
    Client client = StartClient(peers, dir, answer);
    ASSERT_TRUE(client.child->WaitForLine("  sync game start mapIndex=")) << client.child->output();
    c.act(peers);
    const auto acted = std::chrono::steady_clock::now();
    EXPECT_EQ(client.child->Wait(15s), 3) << client.child->output();
    EXPECT_LT(std::chrono::steady_clock::now() - acted, 10s);
    EXPECT_NE(client.child->output().find("battle: dialog 提示: " + c.dialog + "\n"), std::string::npos)
        << client.child->output();
    EXPECT_NE(client.child->output().find("battle: end lost_session after "), std::string::npos)
        << client.child->output();
  }
}

// A relay that stops answering (hung, its connection open): the client gives up after 10 s. The
// relay still answers the first heartbeat after the freeze, so the wait that goes unanswered began
// after it.
TEST(BattleRoad, AFrozenRelayIsGivenUpAfterTenSeconds) {
  const testsupport::TempDir dir("battle_frozen");
  Peers peers(dir, LongRound());
  ASSERT_TRUE(peers.ready());
  const std::string answer = peers.Room(R"([{"account":10001,"name":"Player1","color":2}])", 3, 2);
  ASSERT_FALSE(answer.empty());
  Client client = StartClient(peers, dir, answer, {"--result", (dir / "result.json").string()});
  ASSERT_TRUE(client.child->WaitForLine("  sync game start mapIndex=", 120s)) << client.child->output();
  const auto frozen = std::chrono::steady_clock::now();
  peers.process().Write(R"({"cmd":"freeze"})");
  const int code = client.child->Wait(120s);
  const auto waited = std::chrono::steady_clock::now() - frozen;
  EXPECT_EQ(code, 4) << client.child->output();
  EXPECT_GE(waited, 10s);
  EXPECT_NE(client.child->output().find("client: the battle relay did not answer within 10 s\n"), std::string::npos)
      << client.child->output();
  EXPECT_EQ(ReadJson(dir / "result.json")["end"], "no_answer");
}

// Another seat of the room sends what no client writes: messages over the size limit or without
// their header, types that do not exist. The relay refuses what it reads itself and passes the
// rest on; the client refuses the oversized one with its size, logs the unknown type as the loop
// does, keeps going, and counts the error at the end.
TEST(BattleRoad, GarbageFromAnotherSeatIsRefusedOrLoggedAndCountsAsAnError) {
  const testsupport::TempDir dir("battle_garbage");
  Peers peers(dir, LongRound());
  ASSERT_TRUE(peers.ready());
  const std::string answer = peers.Room(R"([{"account":10001,"name":"Player1","color":2},{"account":10002}])", 2, 2);
  ASSERT_FALSE(answer.empty());
  const int64_t rawTicket = Json::parse(answer)["players"][1]["ticket"];
  Client client = StartClient(peers, dir, answer, {"--frames", "900"});
  // The client is in the room, and its host, before the other seat comes.
  ASSERT_TRUE(client.child->WaitForLine("MP2C_SwitchHost")) << client.child->output();

  e2etest::RawSeat seat(peers.relay());
  ASSERT_TRUE(seat.Enter(rawTicket, 10s));
  std::string oversized(20481, '\x05');
  oversized[0] = 1;
  seat.Send(oversized);                           // a type the relay passes on, too long for any reader
  seat.Send(std::string("\x01", 1));              // no type: the relay's to refuse
  seat.Send(std::string("\x01\xfa\x00\x00", 4));  // type 250: no such type
  seat.Send(std::string("\x01\x07\x63", 3));      // custom command 99: not for the server
  // Still answering after all that.
  EXPECT_NO_THROW(EXPECT_TRUE(seat.Beat(10s)));

  EXPECT_EQ(client.child->Wait(60s), 1) << client.child->output();
  const std::string& out = client.child->output();
  EXPECT_NE(out.find("[Warning] battle message of 20481 bytes refused\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[Error] parse type:250\n"), std::string::npos) << out;
  EXPECT_NE(out.find("battle: end frame_limit after "), std::string::npos) << out;
  EXPECT_NE(out.find(", 900 frames, 1 errors"), std::string::npos) << out;
  seat.Leave();
  peers.process().Write(R"({"cmd":"quit"})");
  EXPECT_EQ(peers.process().Wait(10s), 0) << peers.process().output();
  const std::string& relayLog = peers.process().output();
  EXPECT_NE(relayLog.find("refused a message from seat 2: shorter than a header"), std::string::npos) << relayLog;
  EXPECT_NE(relayLog.find("refused a message from seat 2: custom command 99 is not for the server"), std::string::npos)
      << relayLog;
}

}  // namespace
