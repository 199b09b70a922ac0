/*
 * Checks the vector types against results worked out by hand, with the three-component type
 * covered most fully and the two- and four-component ones sampled beside it. Near allows for
 * rounding, while exact comparison is kept for results that must be precisely zero, whole numbers
 * or copied components. Many tests pair an ordinary case with its edge: zero length, a step past
 * the target, a blend factor outside 0 to 1, or a zero time step.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/math/vector.h"
#include "tests/runtime/math/math_test_helpers.h"

namespace rt {
namespace {

using rt_test::Near;

TEST(VectorEquality, ToleratesDifferencesBelowAboutOneHundredThousandth) {
  const Vector3 a{1, 2, 3};
  // Neighbouring floats near 1 are about 1.2e-7 apart, so an offset of 5e-6 survives rounding and
  // really tests the tolerance.
  EXPECT_TRUE(a == Vector3(1 + 5e-6f, 2, 3));
  EXPECT_FALSE(a == Vector3(1 + 2e-5f, 2, 3));
  EXPECT_TRUE(a != Vector3(1, 2, 3.001f));
  EXPECT_TRUE(Vector2(1, 2) == Vector2(1, 2 + 5e-6f));
  EXPECT_FALSE(Vector2(1, 2) == Vector2(1, 2 + 2e-5f));
  EXPECT_TRUE(Vector4(1, 2, 3, 4) == Vector4(1, 2, 3, 4 + 5e-6f));
  EXPECT_FALSE(Vector4(1, 2, 3, 4) == Vector4(1, 2, 3, 4.001f));
}

TEST(VectorArithmetic, OperatorsAndDot) {
  Vector3 a{1, 2, 3}, b{-4, 5, 0.5f};
  EXPECT_TRUE(Near(a + b, {-3, 7, 3.5f}));
  EXPECT_TRUE(Near(a - b, {5, -3, 2.5f}));
  EXPECT_TRUE(Near(-a, {-1, -2, -3}));
  EXPECT_TRUE(Near(a * 2, {2, 4, 6}));
  EXPECT_TRUE(Near(2 * a, {2, 4, 6}));
  EXPECT_TRUE(Near(a / 2, {0.5f, 1, 1.5f}));
  Vector3 c = a;
  // The in-place steps cancel: a + b - a leaves b, then times 2 and over 4 leaves half of b.
  c += b;
  c -= a;
  c *= 2;
  c /= 4;
  EXPECT_TRUE(Near(c, b * 0.5f));
  EXPECT_FLOAT_EQ(Vector3::Dot(a, b), -4 + 10 + 1.5f);
  EXPECT_TRUE(Near(Vector3::Scale(a, b), {-4, 10, 1.5f}));
  EXPECT_FLOAT_EQ(Vector2::Dot({1, 2}, {3, -4}), -5);
  EXPECT_FLOAT_EQ(Vector4::Dot({1, 2, 3, 4}, {1, 1, 1, 1}), 10);
}

TEST(VectorCross, AxesFollowTheStandardFormula) {
  struct Case {
    Vector3 a, b, out;
  };
  // Going round the cycle right, up, forward gives the next axis, and going against it gives the
  // negative. For the last row the x part is 2 * 6 - 3 * 5 = -3.
  const Case cases[] = {{Vector3::right, Vector3::up, Vector3::forward},
                        {Vector3::up, Vector3::forward, Vector3::right},
                        {Vector3::forward, Vector3::right, Vector3::up},
                        {Vector3::up, Vector3::right, Vector3::back},
                        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}}};
  for (const Case& c : cases) {
    EXPECT_TRUE(Near(Vector3::Cross(c.a, c.b), c.out));
    // Swapping the operands must flip the sign, so each row is checked in both orders.
    EXPECT_TRUE(Near(Vector3::Cross(c.b, c.a), -c.out));
  }
  EXPECT_TRUE(Near(Vector3::Cross({2, 0, 0}, {4, 0, 0}), Vector3::zero));
}

TEST(VectorMagnitude, MagnitudeNormalizeAndDistance) {
  // The squares are 9, 16 and 144, which add up to 169, or 13 squared.
  EXPECT_FLOAT_EQ(Vector3(3, 4, 12).magnitude(), 13);
  EXPECT_FLOAT_EQ(Vector3(3, 4, 12).sqrMagnitude(), 169);
  EXPECT_TRUE(Near(Vector3(0, 3, 4).normalized(), {0, 0.6f, 0.8f}));
  EXPECT_TRUE(Near(Vector2(3, 4).normalized(), {0.6f, 0.8f}));
  EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {4, 5, 1}), 5);
  EXPECT_FLOAT_EQ(Vector2::Distance({1, 1}, {4, 5}), 5);

  // Zero and near-zero vectors normalise to zero instead of NaN.
  const Vector3 tiny[] = {Vector3::zero, {1e-7f, 0, 0}, {0, -3e-6f, 0}};
  // The longest of these is 3e-6, so the cutoff must lie above that. The comparison is exact
  // because the result has to be zero itself and not a short remainder.
  for (Vector3 v : tiny) {
    Vector3 n = v.normalized();
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 0.0f);
  }
  Vector2 z2 = Vector2::zero.normalized();
  EXPECT_EQ(z2.x, 0.0f);
  EXPECT_EQ(z2.y, 0.0f);
  Vector3 v{10, 0, 0};
  v.Normalize();
  EXPECT_TRUE(Near(v, Vector3::right));
}

TEST(VectorAngle, UnsignedDegrees) {
  struct Case {
    Vector3 from, to;
    float degrees;
  };
  // Lengths must cancel out: (0, 0, 3) and (0, -1, -1) have dot -3 over 3 * 1.414, which is -0.707
  // and so 135 degrees. A zero vector has no angle, and 0 is the agreed answer.
  const Case cases[] = {{Vector3::right, Vector3::up, 90},    {Vector3::up, Vector3::right, 90},
                        {Vector3::right, Vector3::left, 180}, {Vector3::right, {5, 0, 0}, 0},
                        {Vector3::right, {1, 1, 0}, 45},      {{0, 0, 3}, {0, -1, -1}, 135},
                        {Vector3::zero, Vector3::up, 0}};
  for (const Case& c : cases) EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.degrees, 1e-2f);
  EXPECT_NEAR(Vector2::Angle({1, 0}, {-1, 1}), 135, 1e-2f);
  EXPECT_NEAR(Vector2::Angle({0, 1}, {1, 0}), 90, 1e-2f);
}

TEST(VectorAngle, SignedAngleFollowsAxis) {
  // Turning forward toward right about up is positive, as a positive yaw does.
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::up), 90, 1e-3f);
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::left, Vector3::up), -90, 1e-3f);
  // The axis decides which way counts as positive, so turning it over negates the same turn.
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::down), -90, 1e-3f);
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, {1, 0, 1}, Vector3::up), 45, 1e-3f);
  // In two dimensions there is no axis to pass: counter-clockwise, from right to up, is positive.
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::right, Vector2::up), 90, 1e-3f);
  EXPECT_NEAR(Vector2::SignedAngle(Vector2::up, Vector2::right), -90, 1e-3f);
  EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {-1, -1}), -135, 1e-3f);
}

TEST(VectorLerp, ClampedAndUnclamped) {
  Vector3 a{0, 10, 0}, b{10, 20, -10};
  // Each component moves 0.3 of its own gap: 0 + 3, 10 + 3 and 0 - 3.
  EXPECT_TRUE(Near(Vector3::Lerp(a, b, 0.3f), {3, 13, -3}));
  EXPECT_TRUE(Near(Vector3::Lerp(a, b, 1.5f), b));
  EXPECT_TRUE(Near(Vector3::Lerp(a, b, -1), a));
  EXPECT_TRUE(Near(Vector3::LerpUnclamped(a, b, 1.5f), {15, 25, -15}));
  EXPECT_TRUE(Near(Vector3::LerpUnclamped(a, b, -1), {-10, 0, 10}));
  EXPECT_TRUE(Near(Vector2::Lerp({0, 0}, {2, 4}, 3), {2, 4}));
  EXPECT_TRUE(Near(Vector2::LerpUnclamped({0, 0}, {2, 4}, -1), {-2, -4}));
  EXPECT_TRUE(Vector4::Lerp({0, 0, 0, 0}, {4, 4, 4, 4}, 2) == Vector4(4, 4, 4, 4));
}

TEST(VectorMoveTowards, StepsAlongTheLineAndStopsAtTarget) {
  Vector3 from{0, 0, 0}, to{3, 4, 0};
  // The target is 5 away, so a step of 1 covers a fifth of (3, 4, 0).
  EXPECT_TRUE(Near(Vector3::MoveTowards(from, to, 1), {0.6f, 0.8f, 0}));
  EXPECT_TRUE(Near(Vector3::MoveTowards(from, to, 5), to));
  EXPECT_TRUE(Near(Vector3::MoveTowards(from, to, 50), to));
  // Starting at the target leaves a distance of zero, which must not be used as a divisor.
  EXPECT_TRUE(Near(Vector3::MoveTowards(to, to, 1), to));
  EXPECT_TRUE(Near(Vector2::MoveTowards({0, 0}, {0, 10}, 2.5f), {0, 2.5f}));
  EXPECT_TRUE(Near(Vector2::MoveTowards({0, 0}, {0, 1}, 2.5f), {0, 1}));
}

TEST(VectorProjection, ProjectAndProjectOnPlaneSplitTheVector) {
  Vector3 v{3, 4, 5};
  // The normal has length 2, so the dot of 8 must be divided by the squared length 4. That gives 2
  // times the normal, or (0, 4, 0); skipping the division would give (0, 16, 0).
  EXPECT_TRUE(Near(Vector3::Project(v, {0, 2, 0}), {0, 4, 0}));
  EXPECT_TRUE(Near(Vector3::ProjectOnPlane(v, {0, 2, 0}), {3, 0, 5}));
  // Here the dot is 3 - 8 + 2.5 = -2.5, so the part along n points against n. The checks below use
  // the defining properties instead of fixed numbers: the parts add up to v, one is perpendicular
  // to n and the other parallel.
  Vector3 n{1, -2, 0.5f};
  Vector3 along = Vector3::Project(v, n), across = Vector3::ProjectOnPlane(v, n);
  EXPECT_TRUE(Near(along + across, v));
  EXPECT_NEAR(Vector3::Dot(across, n), 0, 1e-4f);
  EXPECT_NEAR(Vector3::Cross(along, n).magnitude(), 0, 1e-4f);
  // A zero normal has no direction: nothing along it, everything on the plane.
  EXPECT_TRUE(Near(Vector3::Project(v, Vector3::zero), Vector3::zero));
  EXPECT_TRUE(Near(Vector3::ProjectOnPlane(v, Vector3::zero), v));
}

TEST(VectorReflect, MirrorsAcrossNormal) {
  // With a unit normal the result is v minus twice its dot with the normal: the dot is -1, so 2 is
  // added to y and -1 becomes 1.
  EXPECT_TRUE(Near(Vector3::Reflect({1, -1, 0}, Vector3::up), {1, 1, 0}));
  EXPECT_TRUE(Near(Vector3::Reflect({0, 0, 5}, Vector3::back), {0, 0, -5}));
  EXPECT_TRUE(Near(Vector2::Reflect({2, -3}, {0, 1}), {2, 3}));
  // Perpendicular is a quarter turn counter-clockwise that keeps the length.
  EXPECT_TRUE(Near(Vector2::Perpendicular({2, 1}), {-1, 2}));
}

TEST(VectorClampMagnitude, ShortensOnlyLongVectors) {
  // The length 5 is cut to 2, so each component is scaled by 0.4.
  EXPECT_TRUE(Near(Vector3::ClampMagnitude({3, 4, 0}, 2), {1.2f, 1.6f, 0}));
  EXPECT_TRUE(Near(Vector3::ClampMagnitude({3, 4, 0}, 10), {3, 4, 0}));
  EXPECT_TRUE(Near(Vector3::ClampMagnitude({3, 4, 0}, 0), Vector3::zero));
  EXPECT_TRUE(Near(Vector2::ClampMagnitude({0, -8}, 2), {0, -2}));
  EXPECT_TRUE(Near(Vector2::ClampMagnitude({0.5f, 0}, 2), {0.5f, 0}));
}

TEST(VectorMinMax, ComponentWise) {
  EXPECT_TRUE(Near(Vector3::Min({1, 5, -2}, {3, 0, -1}), {1, 0, -2}));
  EXPECT_TRUE(Near(Vector3::Max({1, 5, -2}, {3, 0, -1}), {3, 5, -1}));
  EXPECT_TRUE(Near(Vector2::Min({1, 5}, {3, 0}), {1, 0}));
}

TEST(VectorSlerpRotateTowards, TurnsAlongTheArc) {
  // The length is blended separately from the direction: halfway between 1 and 3 is 2. A
  // straight-line blend would give (0.5, 0, 1.5), only about 1.58 long.
  Vector3 mid = Vector3::Slerp(Vector3::right, Vector3::forward * 3, 0.5f);
  EXPECT_NEAR(mid.magnitude(), 2.0f, 1e-4f);
  EXPECT_NEAR(Vector3::Angle(mid, Vector3::right), 45, 1e-2f);
  EXPECT_NEAR(Vector3::Angle(mid, Vector3::forward), 45, 1e-2f);

  // The turn limit is in radians, unlike the degrees Angle returns, so PI / 6 is 30 degrees.
  // Length has its own limit and may grow from 1 to 1.25 at most.
  Vector3 r = Vector3::RotateTowards(Vector3::right, Vector3::forward * 2, Math::PI / 6, 0.25f);
  EXPECT_NEAR(Vector3::Angle(r, Vector3::right), 30, 1e-2f);
  EXPECT_NEAR(r.magnitude(), 1.25f, 1e-4f);
  EXPECT_TRUE(Near(Vector3::RotateTowards(Vector3::right, Vector3::forward * 2, 10, 10), Vector3::forward * 2));
}

TEST(VectorSmoothDamp, ConvergesWithoutOvershoot) {
  Vector3 pos{0, 0, 0}, vel{0, 0, 0};
  const Vector3 target{4, -2, 8};
  for (int i = 0; i < 600; ++i) {
    // The velocity is passed in and updated by each call, so the same variable must be carried
    // from step to step. 600 steps of 1/60 make 10 seconds, 40 times the smoothing time.
    pos = Vector3::SmoothDamp(pos, target, vel, 0.25f, Math::Infinity, 1.0f / 60);
    // Motion starts at the origin, so the remaining path points along target until it is passed; a
    // negative dot means the position has gone beyond it.
    ASSERT_GE(Vector3::Dot(target - pos, target), -1e-4f) << "overshoot at step " << i;
  }
  EXPECT_TRUE(Near(pos, target, 1e-3f));
  EXPECT_TRUE(vel.IsFinite());

  Vector3 still{1, 1, 1}, v0{0, 0, 0};
  // A zero time step must not lead to a division that leaves NaN in the position or the velocity.
  EXPECT_TRUE(Near(Vector3::SmoothDamp(still, still, v0, 0.25f, Math::Infinity, 0), still));
  EXPECT_TRUE(v0.IsFinite());
}

TEST(VectorConversions, IntVectorsAndWidening) {
  Vector3Int a{1, -2, 3}, b{4, 5, -6};
  EXPECT_EQ(a + b, Vector3Int(5, 3, -3));
  EXPECT_EQ(a - b, Vector3Int(-3, -7, 9));
  EXPECT_TRUE(Near(Vector3(a), {1, -2, 3}));
  Vector2Int c{7, -1};
  EXPECT_EQ(c + Vector2Int(1, 1), Vector2Int(8, 0));
  EXPECT_EQ(c - Vector2Int(7, -1), Vector2Int(0, 0));
  EXPECT_TRUE(Near(Vector2(c), {7, -1}));
  // Initialising with = requires the conversions to be implicit: widening fills the new component
  // with 0, and narrowing drops z.
  Vector3 fromTwo = Vector2(2, 3);
  EXPECT_TRUE(Near(fromTwo, {2, 3, 0}));
  Vector2 dropped = Vector3(2, 3, 4);
  EXPECT_TRUE(Near(dropped, {2, 3}));
  Vector4 w = Vector3(1, 2, 3);
  EXPECT_EQ(w.w, 0.0f);
  EXPECT_EQ(Vector3(1, 2, 3)[2], 3.0f);
  EXPECT_EQ(Vector4(1, 2, 3, 4)[3], 4.0f);
}

}  // namespace
}  // namespace rt
