// The battle levels' backdrops as the user sees them on the relay roads: each level scene's picture
// fills the view behind the floor and the fighters, through the battle scene's camera, and the
// camera's plain sky colour shows at most above it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/apps/client/picture.h"
#include "tests/e2e/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

struct LevelCase {
  const char* road;
  const char* seed;
  int scene;
  const char* backdrop;  // the level bundle's picture, under content/bundles/scene/
};

bool Near(clienttest::Rgb a, clienttest::Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST(LevelBackdrop, EachBattleLevelShowsItsOwnPictureBehindThePlay) {
  const std::vector<LevelCase> cases{
      {"wild", "1", 101, "level1.ab/Scene/Level1_bg.png"},
      {"boss", "11", 104, "level104.ab/Scene/Level104_bg.png"},
      {"boss", "9", 105, "level105.ab/Scene/Level105_bg.png"},
  };
  const testsupport::TempDir dir("level_backdrop");
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.scene);
    const std::string number = std::to_string(c.scene);
    const std::string picture = (dir / number).replace_extension("png").string();
    setenv("RT_BIN_DIR", BIN_DIR, 1);
    const e2etest::Result r = e2etest::RunProgram({std::string(SOURCE_DIR) + "/scripts/run.sh", "--road", c.road,
                                                   "--seed", c.seed, "--frames", "600", "--capture", picture});
    unsetenv("RT_BIN_DIR");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_NE(r.output.find(std::string("scene ").append(number).append(":")), std::string::npos)
        << "the seed plays this level: " << r.output;
    const clienttest::Picture seen(picture);
    const clienttest::Picture want((std::filesystem::path(SOURCE_DIR) / "content/bundles/scene" / c.backdrop).string());
    ASSERT_TRUE(seen.ok());
    ASSERT_TRUE(want.ok());
    // The picture spans the view's height (its rows map onto the screen's within the camera's small
    // height offset); both side edges, away from the floor and the fighters.
    for (const int row : {seen.height() / 2, seen.height() * 3 / 4, seen.height() - 2}) {
      const clienttest::Rgb expected = want.At(want.width() - 1, row * want.height() / seen.height());
      for (const int column : {3, seen.width() - 4}) {
        const clienttest::Rgb got = seen.At(column, row);
        EXPECT_TRUE(Near(got, expected, 16)) << "at " << column << "," << row << ": " << got.r << "," << got.g << ","
                                             << got.b << " for the backdrop's " << expected.r << "," << expected.g
                                             << "," << expected.b;
      }
    }
  }
}

}  // namespace
