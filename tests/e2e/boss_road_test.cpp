// The boss levels against the real relay, as the user runs them: a boss level ends the round, so the
// relay picks one of the two for each round by the run's seed. In the hat level one fighter takes
// the hat and turns into the flying boss with the boss weapon in hand; in the boss object's level
// the four are challengers, and its lasers and blasts leave no fighter standing for ever; each level
// ends with an outcome and the run logs no error. Several seeds of each level, so that no one lucky
// seed carries the test.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

namespace {

e2etest::Result RunBoss(const std::vector<std::string>& extra) {
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  std::vector<std::string> args{std::string(SOURCE_DIR) + "/scripts/run.sh", "--road", "boss"};
  args.insert(args.end(), extra.begin(), extra.end());
  e2etest::Result r = e2etest::RunProgram(args);
  unsetenv("RT_BIN_DIR");
  return r;
}

bool Has(const std::string& text, const char* pattern) { return std::regex_search(text, std::regex(pattern)); }

TEST(BossRoad, TheDefaultRunShowsTheFormsAndTheBossResult) {
  const e2etest::Result r = RunBoss({});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(Has(r.output, R"(\nboss: level 10[45]: .+ is (the boss|a challenger)\n)")) << r.output;
  EXPECT_TRUE(Has(r.output, R"(\nboss: level 10[45]: (the challengers beat the boss|the boss won|the boss object (fell|won))\n)"))
      << r.output;
}

TEST(BossRoad, OnTheHatLevelAFighterTakesTheHatArmsTheBossWeaponAndEverySeedEnds) {
  int taken = 0;
  const std::vector<int> seeds{1, 4, 6, 8, 10, 11};
  for (int seed : seeds) {
    SCOPED_TRACE(seed);
    const e2etest::Result r = RunBoss({"--seed", std::to_string(seed)});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_NE(r.output.find("\nboss: level 104: the hat level (three against the boss)\n"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("boss: level 105"), std::string::npos) << "one boss level a round";
    EXPECT_TRUE(Has(r.output, R"(\nboss: level 104: (nobody took the hat|the challengers beat the boss|the boss won)\n)"))
        << r.output;
    EXPECT_EQ(r.output.find("Can not find weapon index"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("can not find ab"), std::string::npos) << r.output;
    if (!Has(r.output, R"(\nboss: level 104: .+ is the boss\n)")) continue;
    ++taken;
    EXPECT_TRUE(Has(r.output, R"(\nboss: level 104: (the challengers beat the boss|the boss won)\n)")) << r.output;
  }
  // The hat falls among the fighters, who stay on the floor: most rounds it is taken.
  EXPECT_GT(taken, int(seeds.size()) / 2);
}

TEST(BossRoad, TheBossObjectsLevelMakesEveryoneAChallengerAndEverySeedEndsWithItsOutcome) {
  for (int seed : {2, 3, 5, 7, 9, 12}) {
    SCOPED_TRACE(seed);
    const e2etest::Result r = RunBoss({"--seed", std::to_string(seed)});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_NE(r.output.find("\nboss: level 105: the boss object level (four against it)\n"), std::string::npos)
        << r.output;
    for (const char* who :
         {"Player1 (player, seat 1)", "Bot 2 (bot, seat 2)", "Bot 3 (bot, seat 3)", "Bot 4 (bot, seat 4)"})
      EXPECT_NE(r.output.find(std::string("\nboss: level 105: ") + who + " is a challenger\n"), std::string::npos)
          << who;
    EXPECT_TRUE(Has(r.output, R"(\nboss: level 105: the boss object (fell|won)\n)")) << r.output;
    EXPECT_EQ(r.output.find("boss: level 104"), std::string::npos) << "one boss level a round";
  }
}

}  // namespace
