/*
 * Checks the scalar helpers: rounding, clamping, interpolation, wrapping, angles, damped motion
 * and powers of two. Most groups run a table of inputs, with the edge cases among the plain ones.
 * The SmoothDamp tests instead run simulations, feeding the returned position and the velocity,
 * which is updated by reference, back into the next step. They compare the motion with the exact
 * spring formula and then check overshoot, the speed limit and a zero time step.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/math/math.h"
#include "tests/runtime/math/math_test_helpers.h"

namespace rt {
namespace {

TEST(MathRound, HalvesGoToEvenNeighbour) {
  struct Case {
    float in, out;
  };
  // Exact halves go to the even neighbour, so 1.5 and 2.5 both give 2 and rounding a run of halves
  // does not drift upwards.
  const Case cases[] = {{0.5f, 0},   {1.5f, 2}, {2.5f, 2}, {3.5f, 4},   {-0.5f, -0.0f}, {-1.5f, -2},
                        {-2.5f, -2}, {2.4f, 2}, {2.6f, 3}, {-2.6f, -3}, {7, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(Math::Round(c.in), c.out) << c.in;
    EXPECT_EQ(Math::RoundToInt(c.in), static_cast<int>(c.out)) << c.in;
  }
  // The table cannot show this, because -0.0f == 0.0f compares equal.
  EXPECT_TRUE(std::signbit(Math::Round(-0.5f)));
}

TEST(MathRound, FloorAndCeilToInt) {
  struct Case {
    float in;
    int floor, ceil;
  };
  // Negative inputs tell floor from a plain cast: -1.5 floors to -2, where a cast to int gives -1.
  const Case cases[] = {{1.5f, 1, 2}, {-1.5f, -2, -1}, {-0.2f, -1, 0}, {3, 3, 3}, {-3, -3, -3}};
  for (const Case& c : cases) {
    EXPECT_EQ(Math::FloorToInt(c.in), c.floor) << c.in;
    EXPECT_EQ(Math::CeilToInt(c.in), c.ceil) << c.in;
  }
}

TEST(MathSign, ZeroCountsAsPositive) {
  EXPECT_EQ(Math::Sign(0.0f), 1.0f);
  // Negative zero must give 1 too, so the sign has to come from a comparison and not from the sign
  // bit.
  EXPECT_EQ(Math::Sign(-0.0f), 1.0f);
  EXPECT_EQ(Math::Sign(2.5f), 1.0f);
  EXPECT_EQ(Math::Sign(-1e-30f), -1.0f);
}

TEST(MathClampLerp, ClampAndInterpolation) {
  EXPECT_EQ(Math::Clamp(5.0f, 0.0f, 3.0f), 3.0f);
  EXPECT_EQ(Math::Clamp(-5.0f, 0.0f, 3.0f), 0.0f);
  EXPECT_EQ(Math::Clamp(1.25f, 0.0f, 3.0f), 1.25f);
  EXPECT_EQ(Math::Clamp(7, 0, 3), 3);
  EXPECT_EQ(Math::Clamp01(1.5f), 1.0f);
  EXPECT_EQ(Math::Clamp01(-0.5f), 0.0f);

  EXPECT_FLOAT_EQ(Math::Lerp(10, 20, 0.25f), 12.5f);
  EXPECT_EQ(Math::Lerp(10, 20, 2.0f), 20.0f);
  EXPECT_EQ(Math::Lerp(10, 20, -1.0f), 10.0f);
  EXPECT_FLOAT_EQ(Math::LerpUnclamped(10, 20, 2.0f), 30.0f);
  EXPECT_FLOAT_EQ(Math::LerpUnclamped(10, 20, -1.0f), 0.0f);
}

TEST(MathClampLerp, InverseLerp) {
  EXPECT_FLOAT_EQ(Math::InverseLerp(10, 20, 12.5f), 0.25f);
  // A reversed range works as well: (12.5 - 20) / (10 - 20) = 0.75.
  EXPECT_FLOAT_EQ(Math::InverseLerp(20, 10, 12.5f), 0.75f);
  EXPECT_EQ(Math::InverseLerp(10, 20, 30), 1.0f);
  EXPECT_EQ(Math::InverseLerp(10, 20, 0), 0.0f);
  // An empty range must not divide by zero.
  EXPECT_EQ(Math::InverseLerp(5, 5, 5), 0.0f);
  EXPECT_EQ(Math::InverseLerp(5, 5, 9), 0.0f);
}

TEST(MathMoveTowards, StepsWithoutOvershoot) {
  EXPECT_EQ(Math::MoveTowards(0, 10, 3), 3.0f);
  EXPECT_EQ(Math::MoveTowards(0, -10, 3), -3.0f);
  // The gap of 1 is smaller than the step of 3, so the target itself is returned.
  EXPECT_EQ(Math::MoveTowards(9, 10, 3), 10.0f);
  EXPECT_EQ(Math::MoveTowards(10, 10, 3), 10.0f);
  // A negative delta pushes away from the target.
  EXPECT_EQ(Math::MoveTowards(0, 10, -2), -2.0f);
}

TEST(MathApproximately, RelativeToleranceWithTinyFloor) {
  // The permitted gap grows with the values: at 1e6 a difference of 0.5 passes, while at 1 a
  // difference of 0.00001 fails.
  EXPECT_TRUE(Math::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Math::Approximately(1.0f, 1.00001f));
  EXPECT_TRUE(Math::Approximately(1e6f, 1e6f + 0.5f));
  EXPECT_FALSE(Math::Approximately(1e6f, 1e6f + 4.0f));
  EXPECT_TRUE(Math::Approximately(0.0f, Math::Epsilon));
  // 1e-40f is a subnormal float, so this result needs a build that does not flush such values to
  // zero.
  EXPECT_FALSE(Math::Approximately(0.0f, 1e-40f));
  EXPECT_TRUE(Math::Approximately(-3.0f, -3.0f));
}

TEST(MathRepeat, WrapsNegativeAndPositiveInputs) {
  struct Case {
    float t, length, out;
  };
  // Wrapping rounds the quotient down, so negative input lands in [0, length), where fmod would
  // keep the sign: -7 with length 3 gives -7 + 9 = 2. A whole multiple gives 0 and not the length.
  const Case cases[] = {{5.5f, 2, 1.5f}, {-0.5f, 2, 1.5f}, {-2, 2, 0},     {4, 2, 0},
                        {0, 3, 0},       {-7, 3, 2},       {370, 360, 10}, {-10, 360, 350}};
  for (const Case& c : cases) EXPECT_NEAR(Math::Repeat(c.t, c.length), c.out, 1e-5f) << c.t << " mod " << c.length;
}

TEST(MathRepeat, PingPongBouncesBetweenZeroAndLength) {
  struct Case {
    float t, out;
  };
  // With length 3 the pattern repeats every 6 units: 4 is one past the top and comes back to 2,
  // and -1 acts like 5 and gives 1.
  const Case cases[] = {{0, 0}, {2, 2}, {3, 3}, {4, 2}, {6, 0}, {7.5f, 1.5f}, {-1, 1}, {-4, 2}};
  for (const Case& c : cases) EXPECT_NEAR(Math::PingPong(c.t, 3), c.out, 1e-5f) << c.t;
}

TEST(MathAngles, DeltaAngleIsShortestSignedDifference) {
  struct Case {
    float current, target, out;
  };
  // Differences wrap into (-180, 180]: 10 to 350 is 340, which becomes -20. A half turn gives +180
  // in both directions.
  const Case cases[] = {{0, 90, 90},   {0, 270, -90}, {10, -10, -20}, {350, 10, 20},  {10, 350, -20},
                        {0, 180, 180}, {180, 0, 180}, {0, 540, 180},  {-180, 180, 0}, {720, 45, 45}};
  for (const Case& c : cases)
    EXPECT_NEAR(Math::DeltaAngle(c.current, c.target), c.out, 1e-4f) << c.current << " -> " << c.target;
}

TEST(MathAngles, DeltaAngleStaysInHalfOpenRange) {
  // Steps of 22.5 and 37.5 are exact in binary, so the loop values pick up no rounding error.
  for (float a = -720; a <= 720; a += 22.5f) {
    for (float b = -720; b <= 720; b += 37.5f) {
      // a + d - b should be a multiple of 360. The check below shifts it by 180 before wrapping,
      // so a tiny negative error reads as just under 180 and not as nearly 360.
      float d = Math::DeltaAngle(a, b);
      EXPECT_GT(d, -180.0f) << a << " -> " << b;
      EXPECT_LE(d, 180.0f) << a << " -> " << b;
      // Adding the delta must land on the target angle.
      EXPECT_NEAR(Math::Repeat(a + d - b + 180.0f, 360.0f), 180.0f, 1e-3f) << a << " -> " << b;
    }
  }
}

TEST(MathAngles, LerpAndMoveTowardsAngleTakeTheShortWay) {
  // The short way is +20, so halfway is 360, and the result is not wrapped back to 0.
  EXPECT_NEAR(Math::LerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);
  EXPECT_NEAR(Math::MoveTowardsAngle(350, 10, 5), 355.0f, 1e-4f);
  // The step of 30 covers the remaining 20, so the target comes back as given, 10 and not 370.
  EXPECT_EQ(Math::MoveTowardsAngle(350, 10, 30), 10.0f);
}

// Closed form of a critically damped spring released at rest.
float CriticallyDamped(float x0, float omega, float t) { return x0 * (1 + omega * t) * std::exp(-omega * t); }

TEST(MathSmoothDamp, FollowsCriticallyDampedSpring) {
  const float smoothTime = 0.5f, dt = 1.0f / 240.0f;
  // This is the spring rate that matches smoothTime, here 4. After 0.5 s the formula gives 10 * 3
  // * exp(-2), about 4.06.
  const float omega = 2.0f / smoothTime;
  float x = 10.0f, v = 0.0f;
  int steps = 0;
  for (float checkAt : {0.25f, 0.5f, 1.0f, 2.0f}) {
    // The small margin stops rounding in steps * dt from adding one step too many. Position and
    // velocity carry on from one checkpoint to the next.
    while (steps * dt < checkAt - 1e-6f) {
      x = Math::SmoothDamp(x, 0.0f, v, smoothTime, Math::Infinity, dt);
      ++steps;
    }
    EXPECT_NEAR(x, CriticallyDamped(10.0f, omega, checkAt), 0.02f) << "t=" << checkAt;
  }
}

TEST(MathSmoothDamp, ApproachesMonotonicallyAndConverges) {
  struct Case {
    float from, to, smoothTime, dt;
  };
  // The last row takes steps ten times as long as its smoothing time, which would make a naive
  // explicit integration unstable.
  const Case cases[] = {{0, 10, 0.3f, 1.0f / 60}, {10, -5, 0.1f, 1.0f / 30}, {-3, 4, 1.0f, 0.2f}, {0, 1, 0.05f, 0.5f}};
  for (const Case& c : cases) {
    float x = c.from, v = 0;
    float prevGap = std::fabs(c.to - c.from);
    for (int i = 0; i < 2000; ++i) {
      x = Math::SmoothDamp(x, c.to, v, c.smoothTime, Math::Infinity, c.dt);
      float gap = std::fabs(c.to - x);
      // The gap may not grow from step to step beyond rounding slack, and an assert stops at the
      // first bad step.
      ASSERT_LE(gap, prevGap + 1e-6f) << "step " << i << " from " << c.from;
      // Never crosses to the far side of the target.
      ASSERT_GE((c.to - x) * (c.to - c.from), 0.0f) << "overshoot at step " << i << " from " << c.from;
      prevGap = gap;
    }
    EXPECT_NEAR(x, c.to, 1e-3f) << c.from << " -> " << c.to;
    EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(MathSmoothDamp, FastApproachStopsOnTarget) {
  struct Case {
    float from, to, velocity;
  };
  // The start speeds are large for the gap: 50 units/s over 0.1 s is 5 units, where the target is
  // 1 away.
  const Case cases[] = {{0, 1, 50}, {5, -5, -400}, {2, 2.5f, 30}};
  for (const Case& c : cases) {
    float v = c.velocity;
    float x = Math::SmoothDamp(c.from, c.to, v, 0.3f, Math::Infinity, 0.1f);
    // Carried momentum would pass the target; the step lands on it and stops.
    EXPECT_EQ(x, c.to) << c.from << " -> " << c.to;
    EXPECT_EQ(v, 0.0f);
  }
  // A gentle start speed must not trigger the stop, so the value ends between start and target and
  // keeps moving.
  float v = 1;
  float x = Math::SmoothDamp(0, 1, v, 0.3f, Math::Infinity, 0.1f);
  EXPECT_GT(x, 0.0f);
  EXPECT_LT(x, 1.0f);
  EXPECT_GT(v, 0.0f);
}

TEST(MathSmoothDamp, MaxSpeedLimitsProgress) {
  float x = 0, v = 0;
  const float dt = 1.0f / 60, maxSpeed = 2.0f;
  for (int i = 0; i < 60; ++i) x = Math::SmoothDamp(x, 100.0f, v, 0.1f, maxSpeed, dt);
  // One second at 2 units/s; an unlimited spring would be almost at 100.
  EXPECT_LT(x, 2.5f);
  // The lower bound shows that the limit slows the motion without stalling it.
  EXPECT_GT(x, 1.0f);
}

TEST(MathSmoothDamp, ZeroDeltaTimeAtTargetKeepsVelocityFinite) {
  // A velocity taken as distance over time would be 0 / 0 here, which is NaN. The later step
  // reuses v, so a NaN would spread into x.
  float v = 0;
  float x = Math::SmoothDamp(5.0f, 5.0f, v, 0.3f, Math::Infinity, 0.0f);
  EXPECT_EQ(x, 5.0f);
  EXPECT_TRUE(std::isfinite(v));
  x = Math::SmoothDamp(x, 6.0f, v, 0.3f, Math::Infinity, 1.0f / 60);
  EXPECT_TRUE(std::isfinite(x));
  EXPECT_GT(x, 5.0f);
}

TEST(MathSmoothDamp, AngleVariantWrapsThroughZero) {
  float a = 350, v = 0;
  a = Math::SmoothDampAngle(a, 10, v, 0.2f, Math::Infinity, 1.0f / 60);
  EXPECT_GT(a, 350.0f);  // heads up through 360 rather than down through 180
  for (int i = 0; i < 600; ++i) a = Math::SmoothDampAngle(a, 10, v, 0.2f, Math::Infinity, 1.0f / 60);
  // The value climbs through 360, so it may settle near 370. SameAngle accepts that as 10.
  EXPECT_TRUE(rt_test::SameAngle(a, 10.0f));
}

TEST(MathPowerOfTwo, NextAndClosest) {
  struct Case {
    int in, next, closest;
  };
  // 5 is nearer to 4 than to 8, so its two answers differ. 3 lies midway between 2 and 4, and the
  // tie goes up.
  const Case cases[] = {{1, 1, 1}, {3, 4, 4}, {4, 4, 4}, {5, 8, 4}, {7, 8, 8}, {33, 64, 32}, {1000, 1024, 1024}};
  for (const Case& c : cases) {
    EXPECT_EQ(Math::NextPowerOfTwo(c.in), c.next) << c.in;
    EXPECT_EQ(Math::ClosestPowerOfTwo(c.in), c.closest) << c.in;
  }
  EXPECT_EQ(Math::NextPowerOfTwo(0), 0);
  EXPECT_TRUE(Math::IsPowerOfTwo(64));
  // Zero needs its own check, since the usual test x & (x - 1) == 0 would accept it.
  EXPECT_FALSE(Math::IsPowerOfTwo(0));
  EXPECT_FALSE(Math::IsPowerOfTwo(12));
}

}  // namespace
}  // namespace rt
