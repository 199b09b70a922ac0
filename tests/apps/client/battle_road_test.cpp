// What a battle run says when it ends: the exit code of each ending, the printed levels and
// places, and the result file.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "apps/client/battle_agree.h"
#include "apps/client/battle_road.h"

namespace {

BattleRecord TwoLevels() {
  BattleRecord r;
  r.room = 7;
  r.seed = 5;
  r.duration = 41.2504;
  r.frames = 2475;
  r.end = BattleEnd::RoundOver;
  // Scene, crown holder's seat, kills, weapons. A kill gives killer, victim and, last, the time;
  // killer 0 means nobody is credited. The second level has crown holder 0, which is none.
  r.levels.push_back({101, 3, {{3, 2, "", 4.50049}, {0, 1, "", 9.25}}, {2000000}});
  r.levels.push_back({102, 0, {}, {}});
  // The order is seat, account, name, bot, kills, deaths, crowns, score, place. Seat 3 thus has 1
  // kill, 0 deaths, 1 crown, 13 points and place 1.
  r.players = {{1, "10001", "Player1", false, 0, 1, 0, 3, 2},
               {2, "900000012", "Bot 2", true, 0, 1, 0, 0, 3},
               {3, "900000013", "Bot 3", true, 1, 0, 1, 13, 1}};
  // Seats in finishing order, first place first. It has to match the place at the end of each
  // player's row: seat 3 is first, seat 1 second, seat 2 third.
  r.places = {3, 1, 2};
  r.weapons = {2000000, 2000001};
  r.pickups = {{3, 2000000, 2, true}, {1, 2000001, 0, false}};
  r.pullChecks = 120;
  r.pullFarLongest = 0.0834;
  r.host = 1;
  r.knownErrorLines = 4;
  return r;
}

TEST(BattleRoad, EachEndingHasItsExitCode) {
  struct Case {
    BattleEnd end;
    int errors;
    // Whether the run was given a frame count. Reaching the limit is then the expected end and
    // gives 0; without it the same ending gives 5.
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
    // The order of the checks shows in the mixed cases: a lost session with 3 errors is still 3,
    // while a frame limit with 2 errors is 1 whether or not frames were asked for. An ending of
    // None gives 1 even without errors.
    EXPECT_EQ(BattleExitCode(r, c.framesAsked), c.code);
  }
}

TEST(BattleRoad, TheReportNamesEachLevelThenThePlaces) {
  // Levels are numbered from 1 and seats are shown by their player's name. The level's 2 kills
  // include the one by the arena, which no player is credited with, so the places add up to a
  // single kill. "1 kill" and "0 kills" also check the singular and the plural.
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
  // Removes Bot 3, who still holds the crown of the first level, so the report has to fall back to
  // "seat 3".
  r.players.pop_back();
  r.end = BattleEnd::LostSession;
  const std::string report = BattleReport(r);
  // The trailing space makes this match the lines of the places list, such as "place 1:".
  EXPECT_EQ(report.find("place "), std::string::npos) << report;
  EXPECT_NE(report.find("crown holder seat 3,"), std::string::npos) << report;
  EXPECT_NE(report.find("battle: end lost_session after"), std::string::npos) << report;
}

TEST(BattleRoad, TheResultFileHasTheRecordsKeysInOrder) {
  // ordered_json keeps the keys as they stand in the text; the plain json type sorts them by name
  // and would hide a wrong order.
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(BattleResultJson(TwoLevels()));
  const auto keys = [](const nlohmann::ordered_json& o) {
    std::vector<std::string> k;
    for (const auto& [key, value] : o.items()) k.push_back(key);
    return k;
  };
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keys(j), (Keys{"seed", "room", "duration", "frames", "end", "host", "levels", "players", "places",
                           "weapons", "pickups", "pull"}));
  ASSERT_EQ(j["pickups"].size(), 2u);
  EXPECT_EQ(keys(j["pickups"][0]), (Keys{"seat", "weapon", "index", "held"}));
  EXPECT_EQ(j["pickups"][0]["seat"], 3);
  EXPECT_EQ(j["pickups"][0]["weapon"], 2000000);
  EXPECT_EQ(j["pickups"][0]["index"], 2);
  EXPECT_EQ(j["pickups"][0]["held"], true);
  EXPECT_EQ(j["pickups"][1]["held"], false);
  // Three decimals are kept: 0.0834 is written as 0.083.
  EXPECT_EQ(j["pull"], (nlohmann::ordered_json{{"checks", 120}, {"far_longest", 0.083}}));
  EXPECT_EQ(j["host"], 1);
  EXPECT_EQ(j["weapons"], nlohmann::ordered_json::array({2000000, 2000001}));
  EXPECT_EQ(j["seed"], 5);
  EXPECT_EQ(j["room"], 7);
  EXPECT_EQ(j["duration"], 41.25);
  EXPECT_EQ(j["frames"], 2475);
  EXPECT_EQ(j["end"], "round_over");
  ASSERT_EQ(j["levels"].size(), 2u);
  // The weapons of a level go into the printed report but not into its entry here; the file lists
  // them once, at the top level.
  EXPECT_EQ(keys(j["levels"][0]), (Keys{"scene", "king", "kills"}));
  EXPECT_EQ(j["levels"][0]["scene"], 101);
  EXPECT_EQ(j["levels"][0]["king"], 3);
  ASSERT_EQ(j["levels"][0]["kills"].size(), 2u);
  EXPECT_EQ(keys(j["levels"][0]["kills"][0]), (Keys{"killer", "victim", "t"}));
  EXPECT_EQ(j["levels"][0]["kills"][0]["killer"], 3);
  EXPECT_EQ(j["levels"][0]["kills"][0]["victim"], 2);
  // 4.50049 to three decimals is 4.500, which reads back as 4.5.
  EXPECT_EQ(j["levels"][0]["kills"][0]["t"], 4.5);
  // Killer 0 is written as null, whereas a level without a crown holder keeps the number 0, as
  // checked below.
  EXPECT_TRUE(j["levels"][0]["kills"][1]["killer"].is_null()) << "no credited killer";
  EXPECT_EQ(j["levels"][1]["king"], 0);
  EXPECT_TRUE(j["levels"][1]["kills"].empty());
  ASSERT_EQ(j["players"].size(), 3u);
  EXPECT_EQ(keys(j["players"][0]),
            (Keys{"seat", "uuid", "name", "bot", "bot_driven", "kills", "deaths", "crowns", "score", "place"}));
  EXPECT_EQ(j["players"][2]["uuid"], "900000013");
  EXPECT_EQ(j["players"][2]["bot"], true);
  EXPECT_EQ(j["players"][2]["place"], 1);
  EXPECT_EQ(j["players"][0]["bot"], false);
  // TwoLevels never sets this flag, so the file shows its default.
  EXPECT_EQ(j["players"][0]["bot_driven"], false);
  EXPECT_EQ(j["players"][0]["kills"], 0);
  EXPECT_EQ(j["players"][0]["deaths"], 1);
  EXPECT_EQ(j["places"], nlohmann::ordered_json::array({3, 1, 2}));
  // Every ending by its name.
  BattleRecord r;
  for (auto [end, name] : {std::pair{BattleEnd::RoundOver, "round_over"},
                           {BattleEnd::MatchOver, "match_over"},
                           {BattleEnd::Left, "left"},
                           {BattleEnd::LostSession, "lost_session"},
                           {BattleEnd::NoAnswer, "no_answer"},
                           {BattleEnd::FrameLimit, "frame_limit"}}) {
    r.end = end;
    // Just one value is looked up, so the order of the keys does not matter and plain json will
    // do. The record is otherwise empty and must still give a readable file.
    EXPECT_EQ(nlohmann::json::parse(BattleResultJson(r))["end"], name);
  }
}

// Two clients' results agree on what is fixed between them and on nothing less; what varies from
// run to run is not compared.
TEST(BattleAgree, TheFirstFieldThatDiffersIsNamed) {
  using J = nlohmann::ordered_json;
  // Starts from the written file, not from the record, so a change can reach each key just as the
  // comparison will read it.
  const J base = J::parse(BattleResultJson(TwoLevels()));
  struct Case {
    const char* name;
    std::function<void(J&)> change;
    const char* differs;  // "" when they still agree
  } cases[] = {
      {"the same record", [](J&) {}, ""},
      {"durations, frames, kill times and ends",
       [](J& j) {
         j["duration"] = 3;
         j["frames"] = 9;
         j["end"] = "left";
         j["levels"][0]["kills"][0]["t"] = 8.5;
         // The seed belongs to what may differ between two clients, along with the times, the
         // frame count and the ending.
         j["seed"] = 77;
       },
       ""},
      // Each client hears the other's name only through the profiles: a name that never crossed
      // shows here.
      {"a player's name", [](J& j) { j["players"][0]["name"] = "Other"; }, "players[seat 1].name"},
      {"the room", [](J& j) { j["room"] = 8; }, "room"},
      {"the final host", [](J& j) { j["host"] = 2; }, "host"},
      {"a weapon id", [](J& j) { j["weapons"][1] = 2000009; }, "weapons"},
      {"one weapon more", [](J& j) { j["weapons"].push_back(2000002); }, "weapons"},
      {"the places",
       [](J& j) {
         // Same seats in another order: the list is compared by position, not as a set.
         j["places"] = J::array({1, 3, 2});
       },
       "places"},
      {"a level's scene", [](J& j) { j["levels"][1]["scene"] = 101; }, "levels[1].scene"},
      {"a level's crown holder", [](J& j) { j["levels"][0]["king"] = 1; }, "levels[0].king"},
      {"a level fewer", [](J& j) { j["levels"].erase(1); }, "the number of levels"},
      {"a seat", [](J& j) { j["players"][1]["seat"] = 4; }, "players[1].seat"},
      {"a bot that is none", [](J& j) { j["players"][1]["bot"] = false; }, "players[seat 2].bot"},
      {"a player's account", [](J& j) { j["players"][0]["uuid"] = "10002"; }, "players[seat 1].uuid"},
      {"kills", [](J& j) { j["players"][2]["kills"] = 2; }, "players[seat 3].kills"},
      {"deaths", [](J& j) { j["players"][0]["deaths"] = 0; }, "players[seat 1].deaths"},
      {"crowns", [](J& j) { j["players"][2]["crowns"] = 0; }, "players[seat 3].crowns"},
      {"score", [](J& j) { j["players"][0]["score"] = 4; }, "players[seat 1].score"},
      {"place", [](J& j) { j["players"][1]["place"] = 2; }, "players[seat 2].place"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so exactly one row's change is in play and the field named must
    // be the one it touched.
    J other = base;
    c.change(other);
    const std::string d = BattleResultsDisagree(base.dump(), other.dump());
    if (*c.differs == 0) {
      EXPECT_EQ(d, "") << c.name;
    } else {
      // rfind with position 0 matches at the very start of the text or not at all, so this is a
      // prefix test and what follows "differs" is left open. Levels are named by index from 0,
      // players by seat; when the seat itself differs there is no common seat to name, and the
      // index is used: "players[1].seat".
      EXPECT_EQ(d.rfind(std::string(c.differs) + " differs", 0), 0u) << c.name << ": " << d;
    }
  }
  // Text that does not parse and valid JSON of the wrong kind get separate messages: "{" breaks
  // off, while "[]" parses but is an array.
  EXPECT_NE(BattleResultsDisagree("{", base.dump()).find("not JSON"), std::string::npos);
  EXPECT_NE(BattleResultsDisagree("[]", base.dump()).find("not a JSON object"), std::string::npos);
}

}  // namespace
