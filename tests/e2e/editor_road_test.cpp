// The editor road as a program: scripts/run.sh --editor-demo starts the local peers and the client
// with the scripted fake ad networks, and tests/scripts/editor_road.lua takes the player from the
// menu scene through the map editor (save, publish, a download) and a rewarded ad back to the menu.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/e2e/run_program.h"

namespace {

TEST(EditorRoad, TheScriptSavesPublishesDownloadsAndWatchesAnAdThroughTheFacade) {
  const std::string script = std::string(SOURCE_DIR) + "/scripts/run.sh";
  setenv("RT_BIN_DIR", BIN_DIR, 1);
  const e2etest::Result r =
      e2etest::RunProgram({script, "--editor-demo", "--device", "editor-e2e"}, "", std::chrono::seconds(120));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("editor: menu: character, weapons\n"), std::string::npos) << r.output;
  std::smatch placed;
  ASSERT_TRUE(
      std::regex_search(r.output, placed, std::regex("editor: placed 2 pieces in the new map, local id ([0-9]+)\n")))
      << r.output;
  const std::string id = placed[1].str();
  // The id the save used is the one the script checked and published.
  EXPECT_NE(r.output.find("editor: saved: local map " + id + " \"Two blocks\"\n"), std::string::npos) << r.output;
  // Its picture at the asked size shows more than the background.
  std::smatch picture;
  ASSERT_TRUE(
      std::regex_search(r.output, picture, std::regex("editor: picture: 284 x 160, ([0-9]+) pixels not background\n")))
      << r.output;
  EXPECT_GT(std::stoi(picture[1].str()), 0);
  EXPECT_TRUE(std::regex_search(r.output, std::regex("editor: published: local map " + id + " as [0-9]+\n")))
      << r.output;
  EXPECT_NE(r.output.find("editor: downloaded: map 900002 \""), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("editor: ad: AdShowFinish 1\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("editor: menu again\neditor: done\n"), std::string::npos) << r.output;
}

}  // namespace
