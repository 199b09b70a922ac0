// Runs the client program itself, as a user does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "tests/apps/client/run_client.h"

namespace {

using clienttest::ClientResult;
using clienttest::RunClient;

TEST(ClientRun, HelpListsTheOptionsAndTheBattleMaps) {
  ClientResult r = RunClient("--help");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.output.find("Usage: client [OPTIONS]\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\nBattle maps (--map): flat_arena, platforms, slope_steps\n"), std::string::npos)
      << r.output;
}

// A map the package does not hold as a battle map (the tutorial has one start point) is refused
// before anything runs, with the maps there are.
TEST(ClientRun, AnUnknownMapIsRefusedWithTheMapList) {
  for (const char* name : {"nowhere", "tutorial", "flat_arena.json", "../maps/flat_arena"}) {
    SCOPED_TRACE(name);
    ClientResult r = RunClient(std::string("--map '") + name + "'");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.output, std::string("client: --map: no battle map '") + name +
                            "'; the maps: flat_arena, platforms, slope_steps\n");
  }
}

TEST(ClientRun, MainJobRunsTheRequestedFramesWithoutErrors) {
  ClientResult r = RunClient("--frames 30");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("client: scene 'Practice', seed 1, 30 frames, 0.50 s game time, 0 errors"), std::string::npos)
      << r.output;
  // Our scripts came out of the enciphered script bundles and ran.
  EXPECT_NE(r.output.find("[Log] scripts: Main (Lua 5.4)"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("practice: the scripts received "), std::string::npos) << r.output;
}

// The package's physics settings hold from the start of every road, also one that builds no fight
// of its own (they were set only where a scene happened to apply them, and a fighter's own parts
// collided with each other on the networked battle).
TEST(ClientRun, ThePhysicsSettingsHoldFromTheStartOfEveryRoad) {
  ClientResult r = RunClient("--road menu --frames 2 --verbose");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("client: physics: 12 solver iterations, 2 velocity iterations, a fighter's parts never "
                          "collide with each other\n"),
            std::string::npos)
      << r.output;
}

TEST(ClientRun, PracticeFightBotsPickUpAndFireTheShippedGun) {
  // One fight's shots may all leave while nobody stands in front of the gun: the aim is judged over
  // a few seeds' fights.
  int toward = 0;
  for (const char* seed : {"3", "4", "5"}) {
    SCOPED_TRACE(seed);
    ClientResult r = RunClient(std::string("--seed ") + seed);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The gun dropped in first, between the start points, is taken and fired by the one who took it.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.output, m, std::regex("practice: (Player1|Bot[234]) picked up the pistol at ")))
        << r.output;
    const std::regex fired("practice: " + m[1].str() + " fired the pistol ([0-9]+) times? from ");
    ASSERT_TRUE(std::regex_search(r.output, m, fired)) << r.output;
    EXPECT_GE(std::stoi(m[1].str()), 1);
    ASSERT_TRUE(std::regex_search(
        r.output, m, std::regex("practice: ([0-9]+) gun shots? fired \\(([0-9]+) toward another fighter\\), ")))
        << r.output;
    EXPECT_GE(std::stoi(m[1].str()), 1);
    toward += std::stoi(m[2].str());
    EXPECT_NE(r.output.find(" was knocked out at "), std::string::npos) << r.output;
  }
  // Some of the shots point at another fighter (within 30 degrees) when they leave the gun.
  EXPECT_GE(toward, 1);
}

// The lines of the run's summary that start with `prefix` ("" keeps all but the engine's log).
std::string Summary(const std::string& output, const std::string& prefix = "") {
  std::string out, line;
  for (size_t at = 0; at < output.size();) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    line = output.substr(at, end - at);
    if (line.rfind("[Log]", 0) != 0 && line.rfind(prefix, 0) == 0) out += line + "\n";
    at = end + 1;
  }
  return out;
}

// What happened in the fight, without the run's own line (which names the seed).
std::string FightLines(const std::string& output) { return Summary(output, "practice: "); }

TEST(ClientRun, TheOfflineRoadRunsEveryDeathThroughTheKillHandlingUntilOneIsLeft) {
  // A fight whose knock-outs lie seconds apart, so the slow motion after each shows.
  ClientResult r = RunClient("--seed 3");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string summary = Summary(r.output);
  const std::set<std::string> roundTexts = {"本回合结束", "胜负已分", "漂亮的一击", "下一回合见"};
  const std::regex death(
      "practice: (Player1|Bot[234]) was knocked out at ([0-9.]+) s by (Player1|Bot[234]|the arena), round text \"([^\"]*)\"(.*), left: (.*)\n");
  std::set<std::string> out;
  size_t lastLeft = 4;
  std::string leftAlone;
  for (auto it = std::sregex_iterator(summary.begin(), summary.end(), death); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    SCOPED_TRACE(m[0].str());
    EXPECT_TRUE(out.insert(m[1].str()).second) << "knocked out twice";
    EXPECT_NE(m[1].str(), m[3].str());
    // Shown by the game manager's offline round end, from the shipped round-text table.
    EXPECT_TRUE(roundTexts.count(m[4].str())) << m[4].str();
    EXPECT_EQ(m[5].str(), "");
    const std::string left = m[6].str();
    const size_t n = left == "nobody" ? 0 : size_t(std::count(left.begin(), left.end(), ',') + 1);
    EXPECT_LT(n, lastLeft);
    EXPECT_EQ(left.find(m[1].str()), std::string::npos);
    if (n == 1) leftAlone = left;
    lastLeft = n;
  }
  EXPECT_GE(out.size(), 3u) << summary;
  // The fight stood on the packaged map, not on the plain ground that stands in without it.
  EXPECT_NE(summary.find(
                "practice: level \"平地竞技场 Flat arena\" (map 1 from the map store), fighters on its start points\n"),
            std::string::npos)
      << summary;
  // The one left when the third went out wins (it may still fall in the second before the end).
  std::smatch m;
  ASSERT_TRUE(std::regex_search(summary, m, std::regex("practice: (Player1|Bot[234]) is the last one left, at ")))
      << summary;
  EXPECT_EQ(m[1].str(), leftAlone) << summary;
  // Deaths slow time down: the game clock runs behind the frames.
  ASSERT_TRUE(std::regex_search(summary, m,
                                std::regex("client: scene 'Practice', seed 3, ([0-9]+) frames, ([0-9.]+) s game time")))
      << summary;
  EXPECT_LT(std::stod(m[2].str()), std::stoi(m[1].str()) / 60.0 - 1);
}

TEST(ClientRun, TheSeedDecidesTheWholeFight) {
  // The same seed prints the same run, byte for byte.
  const ClientResult first = RunClient("--seed 5");
  EXPECT_NE(first.output.find("client: scene 'Practice', seed 5, "), std::string::npos) << first.output;
  EXPECT_NE(first.output.find(" was knocked out at "), std::string::npos) << first.output;
  EXPECT_EQ(RunClient("--seed 5").output, first.output);
  // Each seed its own fight: the settings reseed the generator from the wall clock at the start,
  // and the seed sets where that clock starts.
  std::map<std::string, int> seen;
  for (int seed = 1; seed <= 20; ++seed) {
    const std::string fight = FightLines(RunClient("--seed " + std::to_string(seed)).output);
    const auto [at, fresh] = seen.emplace(fight, seed);
    EXPECT_TRUE(fresh) << "seeds " << at->second << " and " << seed << " fought the same fight:\n" << fight;
  }
}

// The consent given in a run is kept in its data folder: a second run there passes the panel; a
// run without --data-dir starts in a new folder and asks again.
TEST(ClientRun, ConsentIsKeptInTheDataFolderAndEveryPlainRunIsAFirstRun) {
  const testsupport::TempDir data("consent_data");
  const std::string dir = " --data-dir '" + data.string() + "'";
  const std::string reached = "client: boot Init 0.00 s, FirstScene ";
  const std::string stuck = "client: boot Init 0.00 s, not at GameLogin after 300 frames, 0 errors\n";
  struct Case {
    std::string args;
    bool passes;  // reaches the menu with a user who never answers
  };
  const Case cases[] = {
      {"--road menu --consent wait --frames 300", false},
      {"--road menu --frames 10 --consent agree" + dir, true},
      {"--road menu --frames 300 --consent wait" + dir, true},
      {"--road menu --frames 300 --consent wait", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ClientResult r = RunClient(c.args);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    if (c.passes) {
      EXPECT_NE(r.output.find(reached), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("client: scene 'GameLogin', seed 1, "), std::string::npos) << r.output;
    } else {
      EXPECT_NE(r.output.find(stuck), std::string::npos) << r.output;
    }
  }
  EXPECT_TRUE(std::filesystem::exists(data / "prefs.dat"));
}

}  // namespace
