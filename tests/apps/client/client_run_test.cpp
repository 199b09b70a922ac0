// Runs the client program itself, as a user does.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/apps/client/run_client.h"

namespace {

using clienttest::ClientResult;
using clienttest::RunClient;

TEST(ClientRun, BadFrameCountsAreRefusedWithTheUsageLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"99999999999", "client: --frames: 99999999999 is out of range (0 to 2147483647)"},
      {"abc", "client: --frames: 'abc' is not a whole number"},
      {"12abc", "client: --frames: '12abc' is not a whole number"},
  };
  for (auto [value, message] : cases) {
    SCOPED_TRACE(value);
    ClientResult r = RunClient(std::string("--frames ") + value);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.output, std::string(message) + "\nusage: client [--frames N] [--package-dir DIR] [--capture FILE.png] [--net-settings FILE] [--help]\n");
  }
}

TEST(ClientRun, HelpPrintsTheUsageAndSucceeds) {
  ClientResult r = RunClient("--help");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.output.find("usage: client"), std::string::npos);
}

TEST(ClientRun, MainJobRunsTheRequestedFramesWithoutErrors) {
  ClientResult r = RunClient("--frames 30");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("client: scene 'Practice', 30 frames, 0.50 s game time, 0 errors"), std::string::npos)
      << r.output;
  // Our scripts came out of the enciphered script bundles and ran.
  EXPECT_NE(r.output.find("[Log] scripts: Main (Lua 5.4)"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("practice: the scripts received "), std::string::npos) << r.output;
}

TEST(ClientRun, PracticeFightBotsPickUpAndFireTheShippedGun) {
  ClientResult r = RunClient("");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The gun dropped in first, between the start points, is taken and fired by the one who took it.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.output, m, std::regex("practice: (Bot[12]) picked up the pistol at ")))
      << r.output;
  const std::regex fired("practice: " + m[1].str() + " fired the pistol ([0-9]+) times? from ");
  ASSERT_TRUE(std::regex_search(r.output, m, fired)) << r.output;
  EXPECT_GE(std::stoi(m[1].str()), 1);
  // Some of the shots point at the other bot (within 30 degrees) when they leave the gun.
  ASSERT_TRUE(std::regex_search(r.output, m, std::regex("practice: ([0-9]+) gun shots? fired \\(([0-9]+) toward the other bot\\), ")))
      << r.output;
  EXPECT_GE(std::stoi(m[1].str()), 1);
  EXPECT_GE(std::stoi(m[2].str()), 1);
  EXPECT_NE(r.output.find(" was knocked out at "), std::string::npos) << r.output;
}

}  // namespace
