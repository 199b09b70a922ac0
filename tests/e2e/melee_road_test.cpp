// Wild melee and melee PK against the real relay, as the user runs them: the host and three bots
// spend their lives, the host asks for the round's end once one player has lives left, the relay
// ends the round, and the players are ranked; the same seed gives the same text. With a second
// client in the room both show the same lives, revivals, black-hole kills and ranks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

Json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  return Json::parse(in);
}

TEST(MeleeRoad, TheRelaysRoundIsOneLevelOfTheMeleeMap) {
  const Json config = ReadJson(fs::path(SOURCE_DIR) / "tools/peers/melee.json");
  EXPECT_EQ(config["relay"]["levelsPerRound"].get<int>(), 1);
  EXPECT_EQ(config["relay"]["levels"], Json::parse(R"([{"scene": 101}])"));
}

TEST(MeleeRoad, LivesRunOutTheRoundEndsAndThePlayersAreRanked) {
  struct Case {
    const char* road;
    const char* prefix;
    int lives;
  } cases[] = {{"wild", "melee: ", 5}, {"pk", "pk: ", 3}};
  const std::string script = std::string(SOURCE_DIR) + "/scripts/run.sh";
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    const testsupport::TempDir dir("melee_road");
    const e2etest::Result a =
        e2etest::RunProgram({script, "--road", c.road, "--seed", "5", "--result", (dir / "a.json").string()});
    const e2etest::Result b = e2etest::RunProgram({script, "--road", c.road, "--seed", "5"});
    ASSERT_EQ(a.exitCode, 0) << a.output;
    ASSERT_EQ(b.exitCode, 0) << b.output;
    EXPECT_EQ(a.output, b.output) << "the same seed plays the same battle";

    const Json r = ReadJson(dir / "a.json");
    EXPECT_EQ(r["end"], "round_over") << "the host's request ended the round";
    ASSERT_EQ(r["players"].size(), 4u);
    std::set<int> ranks;
    int withLives = 0, bestLives = -1, firstLives = -1;
    for (const Json& p : r["players"]) {
      SCOPED_TRACE(p.dump());
      const int lives = p["lives"], rank = p["rank"];
      EXPECT_GE(lives, 0);
      EXPECT_LE(lives, c.lives);
      if (std::string(c.road) == "pk") {
        EXPECT_LE(p["deaths"].get<int>(), c.lives) << "no more deaths than lives";
      }
      withLives += lives > 0;
      bestLives = std::max(bestLives, lives);
      if (rank == 1) firstLives = lives;
      ranks.insert(rank);
    }
    EXPECT_EQ(ranks, (std::set<int>{1, 2, 3, 4})) << "every player has a rank of its own";
    EXPECT_LE(withLives, 1) << "the round ends once at most one player has lives left";
    EXPECT_EQ(firstLives, bestLives) << "the last one standing ranks first";
    for (int rank = 1; rank <= 4; ++rank)
      EXPECT_NE(a.output.find(std::string(c.prefix) + "rank " + std::to_string(rank) + ": "), std::string::npos)
          << a.output;
    // Wild melee's printed places are its ranks (melee PK's come from its own result).
    if (std::string(c.road) == "wild")
      for (const Json& p : r["players"]) {
        EXPECT_EQ(p["place"], p["rank"]) << p.dump();
        std::string line = "battle: place ";
        line.append(std::to_string(p["rank"].get<int>())).append(": ").append(p["name"].get<std::string>());
        EXPECT_NE(a.output.find(line + " ("), std::string::npos) << a.output;
      }
  }
  unsetenv("RT_BIN_DIR");
}

// Two client processes (run.sh --clients 2: two players and two bots, paced to the wall clock):
// the host revives and ends the round, the other client hears each of its steps.
TEST(TwoClients, TheLivesModesWithASecondClientShowTheSameLivesRevivalsAndRanksOnBoth) {
  const std::string script = std::string(SOURCE_DIR) + "/scripts/run.sh";
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  for (const char* road : {"wild", "pk"}) {
    SCOPED_TRACE(road);
    const testsupport::TempDir dir("melee_two_clients");
    const e2etest::Result run = e2etest::RunProgram(
        {script, "--road", road, "--seed", "5", "--clients", "2", "--pace", "4", "--result", (dir / "a.json").string()},
        "", std::chrono::seconds(240));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("the two clients agree"), std::string::npos) << run.output;
    const Json host = ReadJson(dir / "a.json"), other = ReadJson(dir / "a.seat2.json");
    for (const Json* r : {&host, &other}) {
      EXPECT_EQ((*r)["end"], "round_over");
      EXPECT_EQ((*r)["melee"]["round_over_heard"], 1) << "the relay's round over reached both";
    }
    EXPECT_EQ(host["melee"]["round_over_asked"], 1) << "the host asked for the round's end once";
    EXPECT_EQ(other["melee"]["round_over_asked"], 0) << "the other client never asks";
    EXPECT_FALSE(host["melee"]["revivals"].empty()) << host["melee"].dump();
    EXPECT_EQ(host["melee"]["revivals"], other["melee"]["revivals"]) << "each revival the host sent was heard";
    EXPECT_EQ(host["melee"]["black_hole_kills"], other["melee"]["black_hole_kills"]);
    ASSERT_EQ(host["players"].size(), 4u);
    ASSERT_EQ(other["players"].size(), 4u);
    std::set<int> ranks;
    for (size_t i = 0; i < 4; ++i) {
      const Json &a = host["players"][i], &b = other["players"][i];
      SCOPED_TRACE(a.dump() + " / " + b.dump());
      EXPECT_EQ(a["seat"], b["seat"]);
      EXPECT_EQ(a["lives"], b["lives"]);
      EXPECT_EQ(a["rank"], b["rank"]);
      ranks.insert(a["rank"].get<int>());
    }
    EXPECT_EQ(ranks, (std::set<int>{1, 2, 3, 4}));
  }
  unsetenv("RT_BIN_DIR");
}

}  // namespace
