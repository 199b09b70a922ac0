// The boss levels against the real relay, as the user runs them: in the hat level one fighter takes
// the hat and turns into the flying boss with the boss weapon in hand, and the level ends with an
// outcome; the run logs no error.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/e2e/run_program.h"

namespace {

TEST(BossRoad, AFighterTakesTheHatArmsTheBossWeaponAndTheLevelEnds) {
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  const e2etest::Result r =
      e2etest::RunProgram({std::string(SOURCE_DIR) + "/scripts/run.sh", "--road", "boss", "--seed", "5"});
  unsetenv("RT_BIN_DIR");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(std::regex_search(r.output, std::regex(R"(\nboss: level 104: .+ is the boss\n)"))) << r.output;
  EXPECT_TRUE(std::regex_search(
      r.output, std::regex(R"(\nboss: level 104: (the challengers beat the boss|the boss won)\n)")))
      << r.output;
  EXPECT_EQ(r.output.find("Can not find weapon index"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("can not find ab"), std::string::npos) << r.output;
}

}  // namespace
