// Matchmaking across two client processes: each logs in with its own device, asks for a melee
// match, and the account server (two players a match, one bot) puts both in one relay room. The
// scripts of each hear the match as the server's "lTeam" request, the bridge keeps the relay and
// the ticket (the log says only that one came: whoever holds it takes the seat), the day's melee
// count goes up, and the relay seats the two side by side.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The wall clock's seconds, which differ from run to run, as 0.
Json WithoutTimestamps(Json j) {
  if (j.is_object())
    for (auto& [key, value] : j.items()) value = key == "timestamp" ? Json(0) : WithoutTimestamps(value);
  return j;
}

TEST(MatchRoad, TwoDevicesAskingForAMeleeMatchShareOneRelayRoom) {
  const testsupport::TempDir dir("match_road");
  const fs::path config = dir.path() / "config.json";
  const fs::path settings = dir.path() / "peers.json";
  std::ofstream(config) << R"({"account":{"matchPlayers":2,"matchBots":1}})";
  e2etest::Child peers(
      {PEERS_PROGRAM, "--config", config.string(), "--control", "--write-settings", settings.string()});
  std::string line, relay;
  while (peers.ReadLine(line) && line != "ready")
    if (line.rfind("relay ", 0) == 0) relay = line.substr(6);
  ASSERT_EQ(line, "ready");
  ASSERT_FALSE(relay.empty());
  const auto run = [&](const char* device) {
    return std::async(std::launch::async, [&settings, device] {
      return e2etest::RunProgram(
          {CLIENT_BINARY, "--road", "match", "--net-settings", settings.string(), "--device", device}, "",
          std::chrono::seconds(120));
    });
  };
  auto a = run("e2e-device-a");
  auto b = run("e2e-device-b");
  const e2etest::Result ra = a.get(), rb = b.get();
  peers.Write(R"({"cmd":"quit"})");
  ASSERT_EQ(ra.exitCode, 0) << ra.output;
  ASSERT_EQ(rb.exitCode, 0) << rb.output;

  std::set<std::string> accounts;
  std::set<int> seats;
  std::set<std::string> rooms;
  for (const e2etest::Result* r : {&ra, &rb}) {
    SCOPED_TRACE(r->output);
    const std::string account = e2etest::LineAfter(r->output, "client: logged in as ");
    accounts.insert(account);
    // The relay, the ticket and the day's count as the bridge kept them.
    std::smatch m;
    const std::string kept = e2etest::LineAfter(r->output, "client: match: relay ");
    ASSERT_TRUE(std::regex_match(kept, m, std::regex(R"((\S+), ticket received, melee plays today (\d+))")));
    EXPECT_EQ(m[1], relay);
    EXPECT_EQ(m[2], "1");
    // What the scripts heard: the match as the server's request, the room as its JSON, its
    // ticket masked.
    const std::string heard = e2etest::LineAfter(r->output, "client: scripts heard lTeam T1_MeleeMatchSuccess ");
    ASSERT_FALSE(heard.empty());
    Json room = Json::parse(heard);
    EXPECT_EQ(room.at("token"), "****");
    EXPECT_FALSE(std::regex_search(r->output, std::regex(R"(ticket \d|"token": ?\d)"))) << "a ticket in the log";
    room["token"] = 0;
    EXPECT_EQ(WithoutTimestamps(room).dump(),
              R"({"vid":0,"timestamp":0,"ai_entry_mode":1,"port":666,"ip":"127.0.0.1","token":0,"rid":666,)"
              R"("robot_list":{"900000013":{"colorId":3,"timestamp":0,"name":"Bot 3","head_type":2,)"
              R"("bs_t1_score":10,"sex":2,"uuid":900000013,"id_in_room":3}}})");
    ASSERT_TRUE(std::regex_search(r->output, m, std::regex(R"(client: in room (\d+) on seat (\d+)\n)")));
    rooms.insert(m[1]);
    seats.insert(std::stoi(m[2]));
    // The device id is never printed.
    EXPECT_EQ(r->output.find("e2e-device"), std::string::npos);
  }
  EXPECT_EQ(accounts, (std::set<std::string>{"10001", "10002"}));
  EXPECT_EQ(rooms, std::set<std::string>{"1"}) << "one room";
  EXPECT_EQ(seats, (std::set<int>{1, 2})) << "the bot holds the third seat";
}

TEST(MatchRoad, TheMatchRoadNeedsThePeersSettings) {
  const e2etest::Result r = e2etest::RunProgram({CLIENT_BINARY, "--road", "match"});
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("--road match needs --net-settings"), std::string::npos) << r.output;
}

}  // namespace
