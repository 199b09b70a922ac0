// What a battle run says when it ends: the exit code of each ending, the printed levels and
// places, and the result file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "apps/client/battle_road.h"

namespace {

BattleRecord TwoLevels() {
  BattleRecord r;
  r.room = 7;
  r.seed = 5;
  r.duration = 41.2504;
  r.frames = 2475;
  r.end = BattleEnd::RoundOver;
  r.levels.push_back({101, 3, "Bot 3", {{3, 2, "Bot 3", "Bot 2", 4.50049}, {0, 1, "", "Player1", 9.25}}, {2000000}});
  r.levels.push_back({102, 0, "", {}, {}});
  r.players = {{1, "10001", "Player1", false, 0, 1, 0, 3, 2},
               {2, "900000012", "Bot 2", true, 0, 1, 0, 0, 3},
               {3, "900000013", "Bot 3", true, 1, 0, 1, 13, 1}};
  r.places = {3, 1, 2};
  r.knownErrorLines = 4;
  return r;
}

TEST(BattleRoad, EachEndingHasItsExitCode) {
  struct Case {
    BattleEnd end;
    int errors;
    bool framesAsked;
    int code;
  } cases[] = {
      {BattleEnd::RoundOver, 0, false, 0},
      {BattleEnd::MatchOver, 0, false, 0},
      {BattleEnd::Left, 0, false, 0},
      {BattleEnd::FrameLimit, 0, true, 0},
      {BattleEnd::FrameLimit, 0, false, 5},
      {BattleEnd::RoundOver, 1, false, 1},
      {BattleEnd::FrameLimit, 2, true, 1},
      {BattleEnd::FrameLimit, 2, false, 1},
      // A lost session or a silent relay says so whatever else was logged on the way.
      {BattleEnd::LostSession, 0, false, 3},
      {BattleEnd::LostSession, 3, true, 3},
      {BattleEnd::NoAnswer, 0, false, 4},
      {BattleEnd::NoAnswer, 1, true, 4},
      {BattleEnd::None, 0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(BattleEndName(c.end)) + " errors " + std::to_string(c.errors) +
                 (c.framesAsked ? " --frames" : ""));
    BattleRecord r;
    r.end = c.end;
    r.errors = c.errors;
    EXPECT_EQ(BattleExitCode(r, c.framesAsked), c.code);
  }
}

TEST(BattleRoad, TheReportNamesEachLevelThenThePlaces) {
  EXPECT_EQ(BattleReport(TwoLevels()),
            "battle: level 1, scene 101: 2 kills, crown holder Bot 3, weapons 2000000\n"
            "battle:   4.50 s Bot 2 knocked out by Bot 3\n"
            "battle:   9.25 s Player1 knocked out by the arena\n"
            "battle: level 2, scene 102: 0 kills, crown holder none, weapons none\n"
            "battle: place 1: Bot 3 (bot, seat 3), score 13, 1 kill, 0 deaths, 1 crown\n"
            "battle: place 2: Player1 (player, seat 1), score 3, 0 kills, 1 death, 0 crowns\n"
            "battle: place 3: Bot 2 (bot, seat 2), score 0, 0 kills, 1 death, 0 crowns\n"
            "battle: end round_over after 41.25 s of game time, 2475 frames, 0 errors (4 known error lines)");
  // Before the round's result there are no places; a seat without a record shows as a seat.
  BattleRecord r = TwoLevels();
  r.places.clear();
  r.players.pop_back();
  r.end = BattleEnd::LostSession;
  const std::string report = BattleReport(r);
  EXPECT_EQ(report.find("place "), std::string::npos) << report;
  EXPECT_NE(report.find("crown holder seat 3,"), std::string::npos) << report;
  EXPECT_NE(report.find("battle: end lost_session after"), std::string::npos) << report;
}

TEST(BattleRoad, TheResultFileHasTheRecordsKeysInOrder) {
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(BattleResultJson(TwoLevels()));
  const auto keys = [](const nlohmann::ordered_json& o) {
    std::vector<std::string> k;
    for (const auto& [key, value] : o.items()) k.push_back(key);
    return k;
  };
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keys(j), (Keys{"seed", "room", "duration", "frames", "end", "levels", "players", "places"}));
  EXPECT_EQ(j["seed"], 5);
  EXPECT_EQ(j["room"], 7);
  EXPECT_EQ(j["duration"], 41.25);
  EXPECT_EQ(j["frames"], 2475);
  EXPECT_EQ(j["end"], "round_over");
  ASSERT_EQ(j["levels"].size(), 2u);
  EXPECT_EQ(keys(j["levels"][0]), (Keys{"scene", "king", "kills"}));
  EXPECT_EQ(j["levels"][0]["scene"], 101);
  EXPECT_EQ(j["levels"][0]["king"], 3);
  ASSERT_EQ(j["levels"][0]["kills"].size(), 2u);
  EXPECT_EQ(keys(j["levels"][0]["kills"][0]), (Keys{"killer", "victim", "t"}));
  EXPECT_EQ(j["levels"][0]["kills"][0]["killer"], 3);
  EXPECT_EQ(j["levels"][0]["kills"][0]["victim"], 2);
  EXPECT_EQ(j["levels"][0]["kills"][0]["t"], 4.5);
  EXPECT_TRUE(j["levels"][0]["kills"][1]["killer"].is_null()) << "no credited killer";
  EXPECT_EQ(j["levels"][1]["king"], 0);
  EXPECT_TRUE(j["levels"][1]["kills"].empty());
  ASSERT_EQ(j["players"].size(), 3u);
  EXPECT_EQ(keys(j["players"][0]),
            (Keys{"seat", "uuid", "name", "bot", "kills", "deaths", "crowns", "score", "place"}));
  EXPECT_EQ(j["players"][2]["uuid"], "900000013");
  EXPECT_EQ(j["players"][2]["bot"], true);
  EXPECT_EQ(j["players"][2]["place"], 1);
  EXPECT_EQ(j["players"][0]["bot"], false);
  EXPECT_EQ(j["places"], nlohmann::ordered_json::array({3, 1, 2}));
  // Every ending by its name.
  BattleRecord r;
  for (auto [end, name] : {std::pair{BattleEnd::RoundOver, "round_over"}, {BattleEnd::MatchOver, "match_over"},
                           {BattleEnd::Left, "left"}, {BattleEnd::LostSession, "lost_session"},
                           {BattleEnd::NoAnswer, "no_answer"}, {BattleEnd::FrameLimit, "frame_limit"}}) {
    r.end = end;
    EXPECT_EQ(nlohmann::json::parse(BattleResultJson(r))["end"], name);
  }
}

}  // namespace
