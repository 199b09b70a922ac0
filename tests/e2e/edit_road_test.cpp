// The map editor road as a user runs it (scripts/run.sh --edit-demo): the theme chosen by touch, a
// new map edited by touches
// (with a layer moved past the terrain, the spawn and weapon steps, three erasures undone and redone),
// auto-saved, saved, opened again and written the same, test-played with a bot and come back from,
// built into a battle level; --capture
// writes the editor view.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(EditRoad, ANewMapIsEditedSavedAndBuiltIntoABattleLevel) {
  testsupport::TempDir dir{"edit_road"};
  const std::string picture = (dir.path() / "editor.png").string();
  const e2etest::Result r = e2etest::RunProgram({CLIENT_BINARY, "--edit-demo", "--capture", picture});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const char* lines[] = {
      "edit: 7 pieces placed, 2 erased (one undone and redone), 1P moved to (8.0, -8.0)\n",
      "edit: back layer 1 painted with 4 pieces, moved to layer 41 at x -2000, factors (0.5, 0.8)\n",
      "edit: steps: 2P moved to (7.0, -2.0); weapon point 1 holds 0, 1, -1, -1, -1; 3 guide boxes closed\n",
      "edit: overlay: crate scaled 2.00, moved to (8.0, 10.0), turned 90 degrees about x, at (8.80, 10.80)\n",
      "undo: document equal\n",
      "edit: the save button asked the scripts for the settings\n",
      "edit: picture of the saved map: 284 x 160, kept as MapCapture/tmp",
      "round trip: equal\n",
      "test play: player on layer 20, bot on layer 21 in 'MapEditorPreview'\n",
      "test play: back in the editor, the map unchanged, no guide\n",
      // The erased pieces are left out (the crate stays); the terrain merge runs at the save.
      "edit: battle level: 2 layers, 3 objects, 4 terrain, 1 colliders, 4 spawn points, 4 weapon points; 8 pieces "
      "built\n",
  };
  for (const char* line : lines) EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
  // The forward button shows each theme once (from the one preselected at random), then theme 1;
  // the built-in theme has no picture, so the one shown before stays.
  std::smatch themes;
  ASSERT_TRUE(std::regex_search(r.output, themes, std::regex("edit: themes stepped through: (.*); theme 1 chosen\n")))
      << r.output;
  for (const char* seen : {"1 (no picture)", "4 (its picture)", "5 (its picture)"})
    EXPECT_NE(themes[1].str().find(seen), std::string::npos) << seen << r.output;
  EXPECT_TRUE(std::regex_search(r.output, std::regex("edit: auto-saved after [0-9]+\\.[0-9]+ s\n"))) << r.output;
  EXPECT_TRUE(std::regex_search(r.output, std::regex("edit: saved local map [0-9]+, back in 'GameLogin'\n")))
      << r.output;
  EXPECT_EQ(r.output.find("error line"), std::string::npos) << r.output;
  EXPECT_GT(std::filesystem::file_size(picture), 100u);
}

}  // namespace
