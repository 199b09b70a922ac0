// The main job's picture: all four fighters framed, feet on the floor or the platform (as their
// fight starts, before any can be knocked out).
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/client/practice_scene.h"
#include "foundation/config/const.h"
#include "tests/apps/client/picture.h"
#include "tests/apps/client/run_client.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using clienttest::Picture;
using clienttest::Rgb;

Rgb ToRgb(const rt::Color& c) {
  auto byte = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {byte(c.r), byte(c.g), byte(c.b)};
}

TEST(ClientCapture, FramesEveryFighterWithTheirFeetOnTheGround) {
  const testsupport::TempDir dir("client_capture");
  const std::string shot = (dir / "shot.png").string();
  // A fifth of a second in: every fighter has dropped in and none has moved yet.
  clienttest::ClientResult r = clienttest::RunClient("--frames 12 --capture '" + shot + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  Picture pic(shot);
  ASSERT_TRUE(pic.ok()) << stbi_failure_reason();
  ASSERT_EQ(pic.width(), 640);
  ASSERT_EQ(pic.height(), 360);
  // The view's top corner is sky, above everything.
  const Rgb sky = pic.At(0, 0);

  for (int colorId : practice::kFighterColorIds) {
    SCOPED_TRACE("colour id " + std::to_string(colorId));
    const Rgb line = ToRgb(HCommonDefine::RoleColor(colorId));
    int count = 0, lowest = -1, left = pic.width(), right = -1, top = pic.height();
    for (int y = 0; y < pic.height(); ++y)
      for (int x = 0; x < pic.width(); ++x)
        if (pic.Is(x, y, line)) {
          ++count;
          lowest = std::max(lowest, y);
          top = std::min(top, y);
          left = std::min(left, x);
          right = std::max(right, x);
        }
    // Visible, whole, and inside the frame's margin.
    EXPECT_GE(count, 100);
    EXPECT_GT(left, 8);
    EXPECT_LT(right, pic.width() - 8);
    EXPECT_GT(top, 8);
    // Standing on slightly bent knees, a fighter spans about 55 rows here.
    EXPECT_GT(lowest - top, 45) << "a standing fighter is drawn head to foot";
    // Directly below the lowest drawn pixels is what the fighter stands on (the floor, or the
    // platform for a start point on it), with no sky between.
    bool touches = false;
    for (int x = left; x <= right && !touches; ++x)
      if (lowest >= 0 && pic.Is(x, lowest, line))
        for (int below = lowest + 1; below <= std::min(lowest + 2, pic.height() - 1); ++below)
          touches = touches || !pic.Is(x, below, sky);
    EXPECT_TRUE(touches) << "lowest fighter row " << lowest;
  }
}

}  // namespace
