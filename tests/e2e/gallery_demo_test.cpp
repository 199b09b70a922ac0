// The gallery demo as a program: scripts/run.sh --gallery-demo logs in to the local peers, makes a
// map in the editor and publishes it from the editing session to their map service, likes it from
// the lobby's panel and plays the gallery's pick: the map downloaded from the peers' web server,
// built, and the character spawned.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(GalleryDemo, RunShPublishesLikesAndPlaysThePublishedMapInTheGallery) {
  const std::string script = std::string(SOURCE_DIR) + "/scripts/run.sh";
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  const e2etest::Result r =
      e2etest::RunProgram({script, "--gallery-demo", "--device", "gallery-e2e"}, "", std::chrono::seconds(90));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::smatch edited;
  ASSERT_TRUE(std::regex_search(r.output, edited, std::regex("client: edited a map of ([0-9]+) pieces\n"))) << r.output;
  EXPECT_GT(std::stoi(edited[1].str()), 0);
  std::smatch published;
  ASSERT_TRUE(std::regex_search(r.output, published, std::regex("client: published ([0-9]+)\n"))) << r.output;
  EXPECT_NE(r.output.find("client: likes 1\n"), std::string::npos) << r.output;
  std::smatch played;
  ASSERT_TRUE(std::regex_search(r.output, played,
                                 std::regex("client: gallery map ([0-9]+) downloaded ([0-9]+) bytes(.*)\n")))
      << r.output;
  // The only published map, the edited one, is the gallery's pick, fetched byte for byte.
  EXPECT_EQ(played[1].str(), published[1].str());
  EXPECT_GT(std::stoll(played[2].str()), 0);
  EXPECT_EQ(played[3].str(), ", the published text");
  EXPECT_NE(r.output.find("client: spawned\n"), std::string::npos) << r.output;
  // The player's own list holds that one map.
  EXPECT_NE(r.output.find("client: my gallery map " + published[1].str() + " of 1\n"), std::string::npos) << r.output;
}

// The answer to a control line of the peers (their log lines skipped).
std::string Ask(e2etest::Child& peers, const std::string& command) {
  peers.Write(command);
  std::string line;
  while (peers.ReadLine(line))
    if (line.rfind("ok ", 0) == 0 || line.rfind("error ", 0) == 0) return line;
  return "";
}

// A second run on the same device data: the relay's level plays the published map, which the
// web server no longer gives out; the battle builds it from the file the gallery stored.
TEST(GalleryDemo, APublishedMapPlaysInANetworkedBattleFromTheFileTheGalleryStored) {
  namespace fs = std::filesystem;
  const testsupport::TempDir dir("gallery_battle");
  const fs::path data = dir.path() / "data";
  std::ofstream(dir.path() / "config.json") << R"({"relay":{"levels":[{"scene":103,"customId":100001}],"levelsPerRound":1}})";
  const std::string settings = (dir.path() / "peers.json").string();
  e2etest::Child peers({PEERS_PROGRAM, "--config", (dir.path() / "config.json").string(), "--control",
                        "--write-settings", settings});
  ASSERT_TRUE(peers.WaitForLine("ready"));
  const e2etest::Result gallery = e2etest::RunProgram(
      {CLIENT_BINARY, "--road", "gallery", "--net-settings", settings, "--device", "gallery-battle", "--data-dir",
       data.string()},
      "", std::chrono::seconds(90));
  ASSERT_EQ(gallery.exitCode, 0) << gallery.output;
  ASSERT_NE(gallery.output.find("client: published 100001\n"), std::string::npos) << gallery.output;
  ASSERT_EQ(Ask(peers, R"({"cmd":"fault","path":"/maps/map_100001.json","fault":{"status":404}})"), "ok fault");
  const std::string room = Ask(peers, R"({"cmd":"room","players":[{"account":10001}],"bots":1,"seed":1})");
  ASSERT_EQ(room.rfind("ok room ", 0), 0u) << room;
  std::ofstream(dir.path() / "room.json") << room.substr(8);
  const fs::path result = dir.path() / "result.json";
  const e2etest::Result battle = e2etest::RunProgram(
      {CLIENT_BINARY, "--net-settings", settings, "--room", (dir.path() / "room.json").string(), "--frames", "900",
       "--pace", "2", "--result", result.string(), "--data-dir", data.string()},
      "", std::chrono::seconds(90));
  peers.Write(R"({"cmd":"quit"})");
  ASSERT_EQ(battle.exitCode, 0) << battle.output;
  EXPECT_NE(battle.output.find("load map done index=103 custom=100001"), std::string::npos) << battle.output;
  EXPECT_EQ(battle.output.find("地图下载失败"), std::string::npos) << battle.output;
  std::ifstream in(result);
  const nlohmann::json r = nlohmann::json::parse(in);
  ASSERT_FALSE(r["levels"].empty()) << battle.output;
  EXPECT_EQ(r["levels"][0]["scene"], 103);
}

}  // namespace
