#include <gtest/gtest.h>

#include <algorithm>

#include "apps/client/practice_scene.h"

namespace {

struct Extent {
  const char* what;
  float zMin, zMax, yMin, yMax;
};

// Whatever the fighters' spread, the view holds all of them with the margin on every side and its
// bottom a margin below the lowest one.
TEST(PracticeView, FitsEveryFighterWithAMargin) {
  constexpr float kAspect = 640.0f / 360.0f, kMargin = 0.75f, kMin = 3;
  const Extent cases[] = {
      {"side by side", -4.2f, 0.3f, 0.0f, 1.9f},
      {"far apart along the plane", -4.1f, 22.9f, 0.0f, 1.9f},
      {"one thrown high", -1.0f, 1.0f, 0.0f, 14.0f},
      {"one fallen below the ground", -3.0f, 3.0f, -6.0f, 1.9f},
      {"a single point", 5.0f, 5.0f, 1.0f, 1.0f},
  };
  for (const Extent& e : cases) {
    SCOPED_TRACE(e.what);
    practice::SideView v = practice::FitSideView(e.zMin, e.zMax, e.yMin, e.yMax, kAspect, kMargin, kMin);
    const float halfWidth = v.halfHeight * kAspect;
    EXPECT_GE(v.halfHeight, kMin);
    EXPECT_LE(v.midZ - halfWidth, e.zMin - kMargin + 1e-4f);
    EXPECT_GE(v.midZ + halfWidth, e.zMax + kMargin - 1e-4f);
    EXPECT_NEAR(v.midY - v.halfHeight, e.yMin - kMargin, 1e-4f);
    EXPECT_GE(v.midY + v.halfHeight, e.yMax + kMargin - 1e-4f);
    // No larger than the wider of the two needs (or the minimum).
    const float need = std::max({kMin, (e.yMax - e.yMin) / 2 + kMargin, ((e.zMax - e.zMin) / 2 + kMargin) / kAspect});
    EXPECT_NEAR(v.halfHeight, need, 1e-4f);
  }
}

}  // namespace
