// The login road as programs: scripts/run.sh --login logs in to the local peers and prints the
// status trace, the account and the profile; with a server list naming a realm that is gone, the
// client prints the failed step and exits 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(LoginRoad, RunShLogsInAndPrintsTheTraceTheAccountAndTheProfile) {
  const std::string script = std::string(SOURCE_DIR) + "/scripts/run.sh";
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  const e2etest::Result r =
      e2etest::RunProgram({script, "--login", "--device", "e2e-device"}, "", std::chrono::seconds(90));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const size_t connecting = r.output.find("client: status 1 (Connecting)\n");
  const size_t connected = r.output.find("client: status 2 (Connected)\n");
  ASSERT_NE(connecting, std::string::npos) << r.output;
  ASSERT_NE(connected, std::string::npos) << r.output;
  EXPECT_LT(connecting, connected);
  ASSERT_NE(r.output.find("client: logged in as 10001\n"), std::string::npos) << r.output;
  const auto profile = nlohmann::ordered_json::parse(e2etest::LineAfter(r.output, "client: logged in as 10001\n"));
  EXPECT_EQ(profile.at("uuid"), "10001");
  EXPECT_EQ(profile.size(), 80u);
  // The device id is never printed.
  EXPECT_EQ(r.output.find("e2e-device"), std::string::npos);
}

TEST(LoginRoad, ARealmThatIsGoneEndsTheRoadWithTheFailedStep) {
  const testsupport::TempDir dir("login_road");
  const fs::path config = dir.path() / "config.json";
  const fs::path settings = dir.path() / "peers.json";
  // A server list naming a port where nothing listens.
  std::ofstream(config) << R"({"http":{"serverlist":{"status":1,"list":["127.0.0.1:1"]}}})";
  e2etest::Child peers(
      {PEERS_PROGRAM, "--config", config.string(), "--control", "--write-settings", settings.string()});
  std::string line;
  while (peers.ReadLine(line) && line != "ready") {
  }
  ASSERT_EQ(line, "ready");
  const e2etest::Result r =
      e2etest::RunProgram({CLIENT_BINARY, "--road", "login", "--net-settings", settings.string()});
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("client: status 3 (ConnectFaild)\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("client: login: the realm login failed (status 3, ConnectFaild)\n"), std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("logged in"), std::string::npos);
  peers.Write(R"({"cmd":"quit"})");
}

TEST(LoginRoad, TheLoginRoadNeedsThePeersSettings) {
  const e2etest::Result r = e2etest::RunProgram({CLIENT_BINARY, "--road", "login"});
  EXPECT_EQ(r.exitCode, 2) << r.output;
  EXPECT_NE(r.output.find("--road login needs --net-settings"), std::string::npos) << r.output;
}

}  // namespace
