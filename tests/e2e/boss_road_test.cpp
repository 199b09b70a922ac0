// The boss levels against the real relay, as the user runs them: a boss level ends the round, so the
// relay picks one of the two for each round by the run's seed. In the hat level one fighter takes
// the hat and turns into the flying boss with the boss weapon in hand; in the boss object's level
// the four are challengers; each level ends with an outcome and the run logs no error.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/e2e/run_program.h"

namespace {

TEST(BossRoad, AFighterTakesTheHatArmsTheBossWeaponAndTheLevelEnds) {
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  const e2etest::Result r =
      e2etest::RunProgram({std::string(SOURCE_DIR) + "/scripts/run.sh", "--road", "boss", "--seed", "11"});
  unsetenv("RT_BIN_DIR");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(std::regex_search(r.output, std::regex(R"(\nboss: level 104: .+ is the boss\n)"))) << r.output;
  EXPECT_TRUE(std::regex_search(
      r.output, std::regex(R"(\nboss: level 104: (the challengers beat the boss|the boss won)\n)")))
      << r.output;
  EXPECT_EQ(r.output.find("Can not find weapon index"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("can not find ab"), std::string::npos) << r.output;
}

TEST(BossRoad, TheBossObjectsLevelMakesEveryoneAChallengerAndEndsWithItsOutcome) {
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  const e2etest::Result r =
      e2etest::RunProgram({std::string(SOURCE_DIR) + "/scripts/run.sh", "--road", "boss", "--seed", "9"});
  unsetenv("RT_BIN_DIR");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("\nboss: level 105: the boss object level (four against it)\n"), std::string::npos)
      << r.output;
  for (const char* who : {"Player1 (player, seat 1)", "Bot 2 (bot, seat 2)", "Bot 3 (bot, seat 3)", "Bot 4 (bot, seat 4)"})
    EXPECT_NE(r.output.find(std::string("\nboss: level 105: ") + who + " is a challenger\n"), std::string::npos)
        << who;
  EXPECT_TRUE(std::regex_search(r.output, std::regex(R"(\nboss: level 105: the boss object (fell|won)\n)")))
      << r.output;
  EXPECT_EQ(r.output.find("boss: level 104"), std::string::npos) << "one boss level a round";
}

}  // namespace
