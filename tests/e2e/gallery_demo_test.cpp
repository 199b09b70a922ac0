// The gallery demo as a program: scripts/run.sh --gallery-demo logs in to the local peers, makes a
// map in the editor and publishes it from the editing session to their map service, likes it from
// the lobby's panel and plays the gallery's pick: the map downloaded from the peers' web server,
// built, and the character spawned.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/e2e/run_program.h"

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

}  // namespace
