// Two client processes in one room of the real relay, their frames paced to the wall clock: they
// agree on the room, the weapons' spawn ids and the scoreboard; a player who leaves, the host
// among them, is handled as the relay and the room clients say.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/client/battle_agree.h"
#include "tests/e2e/battle_peers.h"
#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using e2etest::Peers;
using e2etest::ReadJson;

// The main job's relay: three levels a round.
Json MainJobRelay() {
  return Json::parse(R"({"seats":4,"levels":[{"scene":101},{"scene":102}],"randomLevels":true,
                         "levelsPerRound":3,"openRooms":false,"startDelayHeartbeats":3})");
}

// A client with its output in a file (two clients log more than a pipe holds while the test waits
// on the other).
struct Client {
  std::unique_ptr<e2etest::Child> child;
  fs::path log, result;
  std::string Output() const {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  Json Result() const { return ReadJson(result); }
  // Waits (polling the log) until the output holds `text`; false after `limit`.
  bool WaitForText(const std::string& text, std::chrono::seconds limit) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (Output().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }
};

// Game seconds per wall second: a pace a loaded machine still holds (a sanitizer build is slower).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* kPace = "2";
#else
constexpr const char* kPace = "4";
#endif

Client StartClient(Peers& peers, const fs::path& dir, int seat, std::vector<std::string> extra = {},
                   const char* pace = kPace) {
  Client c;
  c.log = dir / ("client" + std::to_string(seat) + ".log");
  c.result = dir / ("result" + std::to_string(seat) + ".json");
  std::string line = std::string("exec '") + CLIENT_BINARY + "' --net-settings '" + peers.settings() + "' --room '" +
                     (dir / "room.json").string() + "' --seat " + std::to_string(seat) + " --pace " + pace +
                     " --result '" + c.result.string() + "'";
  for (const std::string& e : extra) line += " " + e;
  line += " >'" + c.log.string() + "' 2>&1";
  c.child = std::make_unique<e2etest::Child>(std::vector<std::string>{"/bin/sh", "-c", line});
  return c;
}

struct Room {
  std::unique_ptr<testsupport::TempDir> dir;
  std::unique_ptr<Peers> peers;
  Json answer;  // the peers' room answer (empty when none came)
};
// A room of two players and two bots, or with `thirdPlayer` three players (the third for a raw
// seat of the test) and one bot.
Room MakeRoom(const char* name, int seed, bool thirdPlayer = false) {
  Room r;
  r.dir = std::make_unique<testsupport::TempDir>(name);
  r.peers = std::make_unique<Peers>(*r.dir, MainJobRelay());
  if (!r.peers->ready()) return r;
  const std::string players = std::string(R"([{"account":10001,"name":"Player1","color":2},)") +
                              R"({"account":10002,"name":"Player2","color":2})" +
                              (thirdPlayer ? R"(,{"account":10003}])" : "]");
  const std::string answer = r.peers->Room(players, thirdPlayer ? 1 : 2, seed);
  if (!answer.empty()) r.answer = Json::parse(answer);
  std::ofstream(*r.dir / "room.json") << answer;
  return r;
}

// Both clients through a whole round: the same room, host, weapons, levels and scoreboard. The
// other client's fighter asks for every weapon it can while unarmed (--grab-weapons), so that it
// picks one up.
TEST(TwoClients, PlayingARoundTogetherTheyAgreeOnTheRoomTheWeaponsAndTheScoreboard) {
  Room room = MakeRoom("two_clients_round", 5);
  ASSERT_TRUE(room.peers->ready());
  Client host = StartClient(*room.peers, *room.dir, 1);
  Client other = StartClient(*room.peers, *room.dir, 2, {"--grab-weapons"});
  ASSERT_EQ(host.child->Wait(120s), 0) << host.Output();
  ASSERT_EQ(other.child->Wait(30s), 0) << other.Output();
  EXPECT_NE(host.Output().find("battle: room 1 as host on seat 1 with 2 bots"), std::string::npos);
  EXPECT_NE(other.Output().find("battle: room 1 as a player on seat 2 with 2 bots"), std::string::npos);
  const Json a = host.Result(), b = other.Result();
  EXPECT_EQ(BattleResultsDisagree(a.dump(), b.dump()), "");
  EXPECT_EQ(a["end"], "round_over");
  EXPECT_EQ(b["end"], "round_over");
  EXPECT_EQ(a["host"], 1);
  ASSERT_EQ(a["players"].size(), 4u) << "a character per seat on the host";
  ASSERT_EQ(b["players"].size(), 4u) << "and on the other client";
  for (const Json& r : {a, b})
    for (const Json& p : r["players"]) EXPECT_EQ(p["bot"], p["seat"].get<int>() > 2) << p.dump();
  ASSERT_FALSE(a["weapons"].empty());
  for (const Json& id : a["weapons"]) EXPECT_GE(id.get<int>(), 2000000);
  EXPECT_EQ(a["places"].size(), 4u);
  // Every pick-up the relay passed on shows on both: the seat's fighter holds that weapon. The
  // other client's own are among them.
  EXPECT_EQ(a["pickups"], b["pickups"]);
  int otherPickUps = 0;
  for (const Json& u : b["pickups"]) otherPickUps += u["seat"] == 2;
  EXPECT_GE(otherPickUps, 1) << b["pickups"].dump();
  for (const Json& r : {a, b})
    for (const Json& u : r["pickups"]) {
      EXPECT_TRUE(u["held"].get<bool>()) << u.dump();
      EXPECT_GE(u["weapon"].get<int>(), 2000000);
    }
}

// Paced one game second a wall second, as two players play: on the other client each of the host's
// fighters reaches the position of each status that was its latest within 0.2 s of game time. (At
// a faster pace every wall-clock delay on the way, the relay's hop and each process's turn on a
// busy machine, is that many times longer in game time: a fighter's copy then starts a jump that
// much later and trails its sender for longer, the pull moving positions only.)
TEST(TwoClients, OnTheOtherClientEachHostFighterReachesItsLatestStatusWithinAFifthOfASecond) {
  Room room = MakeRoom("two_clients_pull", 5);
  ASSERT_TRUE(room.peers->ready());
  Client host = StartClient(*room.peers, *room.dir, 1, {"--frames", "1500"}, "1");
  Client other = StartClient(*room.peers, *room.dir, 2, {"--frames", "1500"}, "1");
  ASSERT_EQ(host.child->Wait(120s), 0) << host.Output();
  ASSERT_EQ(other.child->Wait(30s), 0) << other.Output();
  const Json b = other.Result();
  EXPECT_GT(b["pull"]["checks"].get<int>(), 600) << "ten seconds of play watched";
  EXPECT_LE(b["pull"]["far_longest"].get<double>(), 0.2) << b["pull"].dump();
}

// As the user runs it: run.sh with two clients prints both clients' summaries, then that the two
// agree, and exits 0.
TEST(TwoClients, RunShWithTwoClientsPrintsBothSummariesAndThatTheyAgree) {
  const std::string script = std::string(SOURCE_DIR) + "/scripts/run.sh";
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  const testsupport::TempDir dir("two_clients_run_sh");
  const e2etest::Result r = e2etest::RunProgram(
      {script, "--clients", "2", "--pace", kPace, "--seed", "5", "--result", (dir / "r.json").string()}, "", 300s);
  unsetenv("RT_BIN_DIR");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const size_t first = r.output.find("client 1:\n"), second = r.output.find("client 2:\n");
  ASSERT_NE(first, std::string::npos) << r.output;
  ASSERT_NE(second, std::string::npos) << r.output;
  EXPECT_NE(r.output.find("as host on seat 1 with 2 bots", first), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("as a player on seat 2 with 2 bots", second), std::string::npos) << r.output;
  for (size_t at : {first, second}) EXPECT_NE(r.output.find("battle: place 1: ", at), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("the two clients agree\n", second), std::string::npos) << r.output;
  EXPECT_EQ(BattleResultsDisagree(ReadJson(dir / "r.json").dump(), ReadJson(dir / "r.seat2.json").dump()), "");
}

// A client that lags: as each level's play starts on the host, the other client stops for 1.5 s of
// wall time (6 s of game time at pace 4), so the host's knock-outs of the level's first seconds
// reach it at once when it goes on, before its own revival's half second is over, and far more
// than the kill window after the hits it saw. Both still show the same levels and scoreboard.
TEST(TwoClients, AClientStoppedForSecondsAsEachLevelStartsStillAgreesWithTheHost) {
  Room room = MakeRoom("two_clients_lag", 17);
  ASSERT_TRUE(room.peers->ready());
  Client host = StartClient(*room.peers, *room.dir, 1);
  Client other = StartClient(*room.peers, *room.dir, 2);
  std::atomic<bool> over{false};
  std::atomic<int> stalls{0};
  std::thread staller([&] {
    size_t seen = 0;
    while (!over) {
      const std::string out = host.Output();
      size_t starts = 0;
      for (size_t at = out.find("sync game start mapIndex="); at != std::string::npos;
           at = out.find("sync game start mapIndex=", at + 1))
        ++starts;
      if (starts > seen) {
        seen = starts;
        other.child->Signal(SIGSTOP);
        std::this_thread::sleep_for(1500ms);
        other.child->Signal(SIGCONT);
        ++stalls;
      }
      std::this_thread::sleep_for(20ms);
    }
  });
  const int hostExit = host.child->Wait(180s);
  // The other client is not waited for (reaped) before the stopping ends.
  over = true;
  staller.join();
  ASSERT_EQ(hostExit, 0) << host.Output();
  ASSERT_EQ(other.child->Wait(60s), 0) << other.Output();
  EXPECT_GE(stalls.load(), 3) << "a stop at each of the round's levels";
  const Json a = host.Result(), b = other.Result();
  EXPECT_EQ(a["end"], "round_over");
  EXPECT_EQ(b["end"], "round_over");
  EXPECT_EQ(a["levels"].size(), 3u);
  EXPECT_EQ(BattleResultsDisagree(a.dump(), b.dump()), "");
  // The levels' knock-outs themselves, in order (their times differ).
  ASSERT_EQ(a["levels"].size(), b["levels"].size());
  for (size_t i = 0; i < a["levels"].size(); ++i) {
    std::vector<std::pair<Json, Json>> ka, kb;
    for (const Json& k : a["levels"][i]["kills"]) ka.emplace_back(k["killer"], k["victim"]);
    for (const Json& k : b["levels"][i]["kills"]) kb.emplace_back(k["killer"], k["victim"]);
    EXPECT_EQ(ka, kb) << "level " << i + 1;
  }
}

// The race's relay and web server (tools/peers/race.json), the course named by its full path.
std::unique_ptr<Peers> RacePeers(const fs::path& dir) {
  const Json race = ReadJson(fs::path(SOURCE_DIR) / "tools/peers/race.json");
  Json http = race["http"];
  for (auto& [id, file] : http["maps"].items())
    file = (fs::path(SOURCE_DIR) / "tools/peers" / file.get<std::string>()).lexically_normal().string();
  return std::make_unique<Peers>(dir, race["relay"], http);
}
Room MakeRaceRoom(const char* name, int seed) {
  Room r;
  r.dir = std::make_unique<testsupport::TempDir>(name);
  r.peers = RacePeers(*r.dir);
  if (!r.peers->ready()) return r;
  const std::string answer = r.peers->Room(
      R"([{"account":10001,"name":"Player1","color":2},{"account":10002,"name":"Player2","color":2}])", 2, seed);
  if (!answer.empty()) r.answer = Json::parse(answer);
  std::ofstream(*r.dir / "room.json") << answer;
  return r;
}
// Each round's finishes as (seat, place, time, score).
std::vector<std::vector<std::tuple<int, int, double, int>>> RaceRounds(const Json& result) {
  std::vector<std::vector<std::tuple<int, int, double, int>>> out;
  for (const Json& round : result["race"]["rounds"]) {
    out.emplace_back();
    for (const Json& f : round["finishes"]) out.back().emplace_back(f["seat"], f["place"], f["time"], f["score"]);
  }
  return out;
}

// The race with a second client: it shows the host's finish lists and totals, round by round. The
// host decides every finish and its time; the other client counts one only past the 15 s gate of
// its own round clock, which the host's clock messages re-base (bots often finish at 15.0 s, so a
// clock left late would drop them there).
TEST(TwoClients, ASecondRacerShowsTheHostsFinishListsAndTotals) {
  Room room = MakeRaceRoom("two_clients_race", 5);
  ASSERT_TRUE(room.peers->ready());
  ASSERT_FALSE(room.answer.empty());
  Client host = StartClient(*room.peers, *room.dir, 1, {"--road", "race"});
  Client other = StartClient(*room.peers, *room.dir, 2, {"--road", "race"});
  ASSERT_EQ(host.child->Wait(300s), 0) << host.Output();
  ASSERT_EQ(other.child->Wait(60s), 0) << other.Output();
  const Json a = host.Result(), b = other.Result();
  EXPECT_EQ(a["end"], "match_over");
  EXPECT_EQ(b["end"], "match_over");
  EXPECT_EQ(BattleResultsDisagree(a.dump(), b.dump()), "");
  EXPECT_EQ(b["host"], 1) << "the host of the match, though it left first";
  ASSERT_EQ(a["race"]["rounds"].size(), 5u) << host.Output();
  EXPECT_EQ(RaceRounds(a), RaceRounds(b));
  EXPECT_EQ(a["race"]["totals"], b["race"]["totals"]);
  ASSERT_EQ(a["race"]["totals"].size(), 4u);
  // The printed rounds are whole lines on both (a name from the wire ends in a 0 character).
  for (const Client* c : {&host, &other})
    for (int round = 1; round <= 5; ++round) {
      const std::string out = c->Output();
      const size_t at = out.find("race: round " + std::to_string(round) + "/5: ");
      ASSERT_NE(at, std::string::npos) << out;
      const std::string line = out.substr(at, out.find('\n', at) - at);
      EXPECT_EQ(line.find('\0'), std::string::npos) << line;
      EXPECT_NE(line.find("Player2"), std::string::npos) << line;
      EXPECT_NE(line.find("Bot 4"), std::string::npos) << line;
    }
}

// The host leaves as the race's first round ends, before its request for the next level: the
// other client becomes host, asks for the level itself and runs the race to its end.
TEST(TwoClients, AHostSwitchAfterTheRaceRoundsEndStillReachesTheNextRound) {
  Room room = MakeRaceRoom("two_clients_race_switch", 5);
  ASSERT_TRUE(room.peers->ready());
  ASSERT_FALSE(room.answer.empty());
  Client host = StartClient(*room.peers, *room.dir, 1, {"--road", "race"});
  Client other = StartClient(*room.peers, *room.dir, 2, {"--road", "race"});
  // The round's line is printed as the host closes the round; a second later it would ask for the
  // next level. Asked to leave now, it goes on its next frame.
  ASSERT_TRUE(host.WaitForText("race: round 1/5: ", 240s)) << host.Output();
  host.child->Signal(SIGINT);
  ASSERT_EQ(host.child->Wait(60s), 0) << host.Output();
  EXPECT_EQ(host.Result()["end"], "left");
  ASSERT_EQ(other.child->Wait(300s), 0) << other.Output();
  const std::string out = other.Output();
  EXPECT_NE(out.find("MP2C_SwitchHost"), out.rfind("MP2C_SwitchHost")) << "switched twice";
  const Json b = other.Result();
  EXPECT_EQ(b["end"], "match_over");
  EXPECT_EQ(b["host"], 2);
  ASSERT_GE(b["race"]["rounds"].size(), 2u) << out;
  EXPECT_EQ(b["race"]["rounds"][1]["round"], 2);
  EXPECT_GE(b["levels"].size(), 2u) << "the second round's level came";
}

// A player leaves while the room is still in its lobby: the host removes its character, tells the
// scripts and plays the round without it. Two raw seats of the test stand for the other players:
// the first enters and leaves while the host still waits for the second, which then comes, says it
// has loaded and leaves again (a leaver the host plays on).
TEST(TwoClients, WhenAPlayerLeavesInTheLobbyTheHostRemovesItsCharacterAndPlaysOnWithout) {
  Room r = MakeRoom("two_clients_lobby_leave", 6, true);
  ASSERT_TRUE(r.peers->ready());
  ASSERT_FALSE(r.answer.empty());
  Peers& peers = *r.peers;
  const Json& room = r.answer;
  Client host = StartClient(peers, *r.dir, 1, {"--frames", "9000"});
  // In the room, pre-loading: it waits for the two others.
  ASSERT_TRUE(host.WaitForText("MP2C_FirstEnterMap", 60s)) << host.Output();
  e2etest::RawSeat leaver(peers.relay());
  ASSERT_TRUE(leaver.Enter(room["players"][1]["ticket"], 10s));
  EXPECT_NO_THROW(EXPECT_TRUE(leaver.Beat(10s)));
  leaver.Leave();
  ASSERT_TRUE(host.WaitForText("[Error] player_leave 2\n", 60s)) << host.Output();
  EXPECT_NE(host.Output().find("event uib/PlayerLeaveRoom("), std::string::npos) << "the lobby's leave notice";
  e2etest::RawSeat late(peers.relay());
  ASSERT_TRUE(late.Enter(room["players"][2]["ticket"], 10s));
  ASSERT_TRUE(host.WaitForText("load map done", 60s)) << host.Output();
  late.Send(std::string("\x01\x07\x17", 3));
  EXPECT_NO_THROW(EXPECT_TRUE(late.Beat(10s)));
  late.Leave();
  ASSERT_EQ(host.child->Wait(120s), 0) << host.Output();
  const Json a = host.Result();
  ASSERT_EQ(a["end"], "round_over") << host.Output();
  EXPECT_EQ(a["places"].size(), 3u) << "the round's results count the three characters left";
  for (const Json& seat : a["places"]) EXPECT_NE(seat, 2);
}

// The second client leaves mid-level: the host hears the leave, the leaver's fighter stays (the
// host drives it) and the round still ends on the host.
TEST(TwoClients, WhenTheOtherPlayerLeavesMidLevelTheHostPlaysTheRoundOut) {
  Room room = MakeRoom("two_clients_leave", 3);
  ASSERT_TRUE(room.peers->ready());
  Client host = StartClient(*room.peers, *room.dir, 1);
  Client other = StartClient(*room.peers, *room.dir, 2, {"--leave-at", "8"});
  ASSERT_EQ(other.child->Wait(60s), 0) << other.Output();
  EXPECT_EQ(other.Result()["end"], "left");
  EXPECT_EQ(other.Output().find("您与战斗服断开连接"), std::string::npos) << "the client's own leave shows no dialog";
  ASSERT_EQ(host.child->Wait(120s), 0) << host.Output();
  EXPECT_NE(host.Output().find("[Error] player_leave 2\n"), std::string::npos);
  const Json a = host.Result();
  EXPECT_EQ(a["end"], "round_over");
  EXPECT_EQ(a["levels"].size(), 3u);
  ASSERT_EQ(a["players"].size(), 4u) << "the leaver's seat stays";
  EXPECT_EQ(a["places"].size(), 4u);
  // Its fighter is driven by a bot on the host now, but the seat is still a player's.
  EXPECT_EQ(a["players"][1]["seat"], 2);
  EXPECT_EQ(a["players"][1]["bot_driven"], true);
  EXPECT_EQ(a["players"][1]["bot"], false);
}

// The host leaves mid-level: the other client is named host, drives the bots and ends the round.
TEST(TwoClients, WhenTheHostLeavesMidLevelTheOtherClientBecomesHostAndEndsTheRound) {
  Room room = MakeRoom("two_clients_host_leaves", 4);
  ASSERT_TRUE(room.peers->ready());
  Client host = StartClient(*room.peers, *room.dir, 1, {"--leave-at", "8"});
  Client other = StartClient(*room.peers, *room.dir, 2);
  ASSERT_EQ(host.child->Wait(60s), 0) << host.Output();
  EXPECT_EQ(host.Result()["end"], "left");
  ASSERT_EQ(other.child->Wait(120s), 0) << other.Output();
  const std::string out = other.Output();
  // The relay's second host switch names this client.
  EXPECT_NE(out.find("MP2C_SwitchHost"), out.rfind("MP2C_SwitchHost")) << "switched twice";
  const Json b = other.Result();
  EXPECT_EQ(b["end"], "round_over");
  EXPECT_EQ(b["host"], 2);
  EXPECT_EQ(b["levels"].size(), 3u);
  EXPECT_EQ(b["places"].size(), 4u);
}

// A third seat of the room, played by the test, speaks for the host's seat: damage (host-only), a
// weapon spawn (the host's), a status naming seat 1 and the server's bot pick-up for seat 1; and it
// picks up a weapon that was never spawned. The relay refuses each, naming the seat, and neither
// client hears of them: both play their frames (or a quick round) out without an error.
TEST(TwoClients, ARawSeatSpeakingForTheHostIsRefusedAndChangesNothing) {
  Room r = MakeRoom("two_clients_raw_seat", 6, true);
  ASSERT_TRUE(r.peers->ready());
  ASSERT_FALSE(r.answer.empty());
  Peers& peers = *r.peers;
  const fs::path& dir = *r.dir;
  const int64_t rawTicket = r.answer["players"][2]["ticket"];
  // The raw seat is in the room before the clients come, so the match waits for nobody.
  e2etest::RawSeat seat(peers.relay());
  ASSERT_TRUE(seat.Enter(rawTicket, 10s));
  // 40 s of game time: long enough for the messages to have reached both, were they passed on.
  Client host = StartClient(peers, dir, 1, {"--frames", "2400"});
  Client other = StartClient(peers, dir, 2, {"--frames", "2400"});
  // The first level loaded on both: the raw seat says it has loaded too, and play starts.
  ASSERT_TRUE(host.WaitForText("load map done", 60s)) << host.Output();
  ASSERT_TRUE(other.WaitForText("load map done", 60s)) << other.Output();
  seat.Send(std::string("\x01\x07\x17", 3));
  ASSERT_TRUE(host.WaitForText("sync game start mapIndex=", 60s)) << host.Output();
  ASSERT_TRUE(other.WaitForText("sync game start mapIndex=", 60s)) << other.Output();

  // PLAYER_TAKE_DAMAGE 13 on seat 1 for 13 points.
  seat.Send(std::string("\x01\x0d\x01\x0d\x00\x00\x00", 7));
  // Game logic spawn_weapon 4: weapon 1 at (0, 5, 0).
  seat.Send(
      std::string("\x01\x07\x02\x04\x00\x01\x00"
                  "0,5,0\0\0\0",
                  15));
  // A status naming seat 1.
  seat.Send(std::string("\x01\x07\x1d\x01\x00\x00\x00\x00", 8));
  // A pick-up for its own seat of a weapon the relay never spawned (2999999, index 1): a weapon
  // conjured into its hands.
  seat.Send(std::string("\x01\x07\x02\x05\x00\x03\xbf\xc6\x2d\x00\x01\x00", 12));
  // The bots' pick-up, which only the server sends, for seat 1: index 1, weapon 2000000.
  seat.Send(std::string("\x01\x36\x01\x01\x00\x00\x00\x80\x84\x1e\x00", 11));
  EXPECT_NO_THROW(EXPECT_TRUE(seat.Beat(10s)));
  // Gone again: the seat is a leaver the host plays on, so no level waits for it.
  seat.Leave();

  // Exit 0: the frames asked for, and no error line on either (a damage, spawn or status for a
  // seat the sender does not hold would have reached the loops).
  ASSERT_EQ(host.child->Wait(120s), 0) << host.Output();
  ASSERT_EQ(other.child->Wait(30s), 0) << other.Output();
  peers.process().Write(R"({"cmd":"quit"})");
  EXPECT_EQ(peers.process().Wait(10s), 0) << peers.process().output();
  const std::string& relayLog = peers.process().output();
  for (const char* why : {"message type 13 is the host's", "weapon spawns are the host's", "a status for seat 1",
                          "weapon 2999999 is not in play", "message type 54 is the server's"})
    EXPECT_NE(relayLog.find(std::string("relay: refused a message from seat 3: ") + why + "\n"), std::string::npos)
        << why << "\n"
        << relayLog;
  // A quick round may be over within the frames. The conjured weapon reached neither (the host's
  // bot driver may pick up real ones for the seat once it left).
  for (const Client* c : {&host, &other}) {
    const Json result = c->Result();
    const std::string end = result["end"];
    EXPECT_TRUE(end == "frame_limit" || end == "round_over") << end;
    for (const Json& u : result["pickups"]) EXPECT_NE(u["weapon"], 2999999) << u.dump();
  }
}

}  // namespace
