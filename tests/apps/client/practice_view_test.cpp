#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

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
      {"side by side", -4.2f, 0.3f, 0.0f, 1.9f},     {"far apart along the plane", -4.1f, 22.9f, 0.0f, 1.9f},
      {"one thrown high", -1.0f, 1.0f, 0.0f, 14.0f}, {"one fallen below the ground", -3.0f, 3.0f, -6.0f, 1.9f},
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

// A picture sequence follows the fight without jumping with every swing of a limb, and never
// loses a fighter out of the picture.
TEST(PracticeView, ASequenceFollowsSmoothlyAndKeepsEveryoneInside) {
  constexpr float kAspect = 640.0f / 360.0f, kMargin = 0.75f, kMin = 3, kDt = 1.0f / 60;
  struct Step {
    float zMin, zMax, yMin, yMax;
  };
  // The fighters' extent frame by frame: `base` with limbs swinging by up to `jitter`.
  const auto run = [&](Step base, float jitter, float driftZ, int frames, auto&& check) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> swing(-jitter, jitter);
    std::optional<practice::SideView> view;
    for (int i = 0; i < frames; ++i) {
      const float dz = driftZ * float(i);
      const Step e{base.zMin + dz + swing(random), base.zMax + dz + swing(random), base.yMin,
                   base.yMax + swing(random)};
      const practice::SideView target = practice::FitSideView(e.zMin, e.zMax, e.yMin, e.yMax, kAspect, kMargin, kMin);
      const practice::SideView next =
          view ? practice::FollowSideView(*view, target, e.zMin, e.zMax, e.yMin, e.yMax, kAspect, kDt) : target;
      // Everything drawn is inside the picture.
      const float halfWidth = next.halfHeight * kAspect;
      EXPECT_LE(next.midZ - halfWidth, e.zMin) << "frame " << i;
      EXPECT_GE(next.midZ + halfWidth, e.zMax) << "frame " << i;
      EXPECT_LE(next.midY - next.halfHeight, e.yMin) << "frame " << i;
      EXPECT_GE(next.midY + next.halfHeight, e.yMax) << "frame " << i;
      if (view) check(i, *view, next, target);
      view = next;
    }
    return *view;
  };
  // Limbs swinging 0.4 either way move the target by up to 0.4 a frame; the picture moves far less.
  float steadiest = 0, target = 0;
  const Step fight{-6, 4, 0, 2};
  run(fight, 0.4f, 0, 240,
      [&](int i, const practice::SideView& was, const practice::SideView& now, const practice::SideView& t) {
        if (i < 60) return;
        steadiest = std::max({steadiest, std::abs(now.midZ - was.midZ), std::abs(now.halfHeight - was.halfHeight)});
        target = std::max(target, std::abs(t.midZ - now.midZ));
      });
  EXPECT_LT(steadiest, 0.03f);
  EXPECT_GT(target, 0.1f) << "the swings did move the target";
  // Fighters walking along at 3 units a second are followed: the picture keeps up within a margin.
  const practice::SideView end = run(fight, 0, 3.0f / 60, 300, [](int, const auto&, const auto&, const auto&) {});
  EXPECT_NEAR(end.midZ, -1 + 3.0f * 299 / 60, 1.5f);
  // A fight that spreads out then closes up again: the picture grows at once and shrinks back
  // slowly to the close framing.
  std::optional<practice::SideView> view;
  const auto follow = [&](Step e, int frames) {
    for (int i = 0; i < frames; ++i) {
      const auto t = practice::FitSideView(e.zMin, e.zMax, e.yMin, e.yMax, kAspect, kMargin, kMin);
      view = view ? practice::FollowSideView(*view, t, e.zMin, e.zMax, e.yMin, e.yMax, kAspect, kDt) : t;
    }
  };
  follow({-2, 2, 0, 2}, 60);
  const float close = view->halfHeight;
  follow({-12, 12, 0, 2}, 1);
  EXPECT_GE(view->halfHeight * kAspect, 12) << "grown at once to keep everyone in";
  follow({-2, 2, 0, 2}, 30);
  EXPECT_GT(view->halfHeight, close + 2) << "half a second later it is still shrinking";
  follow({-2, 2, 0, 2}, 600);
  EXPECT_NEAR(view->halfHeight, close, 0.01f);
}

}  // namespace
