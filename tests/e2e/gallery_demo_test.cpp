// The gallery demo as a program: scripts/run.sh --gallery-demo logs in to the local peers, makes a
// map in the editor and publishes it from the editing session to their map service, likes it from
// the lobby's panel and plays the gallery's pick: the map downloaded from the peers' web server,
// built, and the character spawned. A second device (its own login and data folder) plays the
// map the first published from the gallery alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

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
  // Then a second device, another player, fetches the same bytes into its own folder and spawns.
  const size_t second = r.output.find("run.sh: a second device plays map " + published[1].str() + " from the gallery\n");
  ASSERT_NE(second, std::string::npos) << r.output;
  const std::string firstPart = r.output.substr(0, second), secondPart = r.output.substr(second);
  std::smatch firstPlayer, secondPlayer;
  ASSERT_TRUE(std::regex_search(firstPart, firstPlayer, std::regex("client: logged in as ([0-9]+)\n"))) << r.output;
  ASSERT_TRUE(std::regex_search(secondPart, secondPlayer, std::regex("client: logged in as ([0-9]+)\n"))) << r.output;
  EXPECT_NE(firstPlayer[1].str(), secondPlayer[1].str());
  EXPECT_NE(secondPart.find("client: gallery map " + published[1].str() + " downloaded " + played[2].str() + " bytes\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(secondPart.find("client: spawned\n"), std::string::npos) << r.output;
}

// The answer to a control line of the peers (their log lines skipped).
std::string Ask(e2etest::Child& peers, const std::string& command) {
  peers.Write(command);
  std::string line;
  while (peers.ReadLine(line))
    if (line.rfind("ok ", 0) == 0 || line.rfind("error ", 0) == 0) return line;
  return "";
}

// The file NAME in the map store of the data folder DIR (a folder "Map" within it), or "" when none.
std::filesystem::path InMapStore(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
    if (e.path().filename() == name && e.path().parent_path().filename() == "Map") return e.path();
  return {};
}

std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two devices, each with its own login and data folder, against the same peers: the first
// publishes a map it edited; the second only opens the gallery, which downloads that map into its
// own map store, builds it and spawns its character. A gallery whose pick is not the map asked for
// is a failure.
TEST(GalleryDemo, ASecondDevicePlaysTheMapTheFirstPublishedFromTheGallery) {
  namespace fs = std::filesystem;
  const testsupport::TempDir dir("gallery_devices");
  const std::string settings = (dir.path() / "peers.json").string();
  e2etest::Child peers({PEERS_PROGRAM, "--control", "--write-settings", settings});
  ASSERT_TRUE(peers.WaitForLine("ready"));
  const fs::path firstData = dir.path() / "first";
  const e2etest::Result first = e2etest::RunProgram(
      {CLIENT_BINARY, "--road", "gallery", "--net-settings", settings, "--device", "gallery-first", "--data-dir",
       firstData.string()},
      "", std::chrono::seconds(90));
  ASSERT_EQ(first.exitCode, 0) << first.output;
  const std::string id = e2etest::LineAfter(first.output, "client: published ");
  ASSERT_FALSE(id.empty()) << first.output;
  const fs::path firstFile = InMapStore(firstData, id + ".json");
  ASSERT_FALSE(firstFile.empty()) << "the first device stored no " << id << ".json";

  const std::string size = std::to_string(fs::file_size(firstFile));
  struct Row {
    std::string asked;   // --gallery-map
    std::string folder;  // the second device's data folder
    int exitCode;
    std::vector<std::string> says;
  };
  const std::vector<Row> rows = {
      {id, "second", 0, {"client: gallery map " + id + " downloaded " + size + " bytes\n", "client: spawned\n"}},
      // Again on the same folder: the stored file is played, nothing fetched.
      {id, "second", 0, {"client: gallery map " + id + " from the map store, " + size + " bytes\n", "client: spawned\n"}},
      {id + "7", "third", 1, {"client: gallery: the gallery picked map '" + id + "', not " + id + "7\n"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.asked + " in " + row.folder);
    const fs::path data = dir.path() / row.folder;
    const e2etest::Result second = e2etest::RunProgram(
        {CLIENT_BINARY, "--road", "gallery", "--gallery-map", row.asked, "--net-settings", settings, "--device",
         "gallery-" + row.folder, "--data-dir", data.string()},
        "", std::chrono::seconds(90));
    EXPECT_EQ(second.exitCode, row.exitCode) << second.output;
    for (const std::string& line : row.says) EXPECT_NE(second.output.find(line), std::string::npos) << line << second.output;
    if (row.exitCode != 0) {
      EXPECT_EQ(second.output.find("client: spawned"), std::string::npos) << second.output;
    }
    // Its own player, and nothing edited or published on this device.
    const std::string player = e2etest::LineAfter(second.output, "client: logged in as ");
    EXPECT_FALSE(player.empty()) << second.output;
    EXPECT_NE(player, e2etest::LineAfter(first.output, "client: logged in as "));
    EXPECT_EQ(second.output.find("client: published"), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("client: edited"), std::string::npos) << second.output;
    // The map came over the web into this device's own folder, byte for byte the first's.
    const fs::path file = InMapStore(data, id + ".json");
    ASSERT_FALSE(file.empty()) << "no " << id << ".json in the second device's map store";
    EXPECT_EQ(Bytes(file), Bytes(firstFile));
  }
  peers.Write(R"({"cmd":"quit"})");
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
