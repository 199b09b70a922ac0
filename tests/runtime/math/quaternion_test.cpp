/*
 * Checks rotation maths by its effect on vectors and by comparison with rotations built another
 * way. Expected values come mostly from turns about one axis, whose result on forward, right or up
 * can be worked out by hand, and these then serve as the yardstick for look, from-to, blending and
 * stepping rotations. Comparisons mostly go through SameRotation, because a quaternion and its
 * negation describe the same turn while == treats them as different. Angles are in degrees
 * throughout.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/math/quaternion.h"
#include "tests/runtime/math/math_test_helpers.h"

namespace rt {
namespace {

using rt_test::Near;
using rt_test::SameAngle;
using rt_test::SameRotation;

TEST(QuaternionEuler, SingleAxisTurnsMoveBasisVectors) {
  struct Case {
    Vector3 euler, in, out;
  };
  // The signs fixed here are used by the later tests: positive yaw takes forward to right,
  // positive pitch takes forward down, positive roll takes right up. The 450 case is a full turn
  // plus 90, so it must match the plain 90 yaw.
  const Case cases[] = {
      {{0, 90, 0}, Vector3::forward, Vector3::right},  // yaw right
      {{0, 90, 0}, Vector3::right, Vector3::back},    {{0, -90, 0}, Vector3::forward, Vector3::left},
      {{90, 0, 0}, Vector3::forward, Vector3::down},                                              // pitch down
      {{90, 0, 0}, Vector3::up, Vector3::forward},    {{0, 0, 90}, Vector3::right, Vector3::up},  // roll
      {{0, 180, 0}, Vector3::forward, Vector3::back}, {{0, 450, 0}, Vector3::forward, Vector3::right},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.in, c.out))
        << "euler (" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")";
}

TEST(QuaternionEuler, AppliesZThenXThenY) {
  // The last triple has a pitch of exactly 90, where yaw and roll turn about the same line.
  // Building the rotation must still work there, even though reading angles back is ambiguous.
  const Vector3 angles[] = {{30, 45, 60}, {-20, 170, 5}, {80, -35, 200}, {0, 270, 33}, {90, 10, 20}};
  for (Vector3 e : angles) {
    // A product acts from right to left, so the rightmost factor, the turn about forward by z,
    // reaches the vector first and the yaw about up comes last.
    Quaternion expected = Quaternion::AngleAxis(e.y, Vector3::up) * Quaternion::AngleAxis(e.x, Vector3::right) *
                          Quaternion::AngleAxis(e.z, Vector3::forward);
    EXPECT_TRUE(SameRotation(Quaternion::Euler(e), expected)) << e.x << ", " << e.y << ", " << e.z;
  }
  // Pitch first sends forward down; the later yaw leaves it there.
  EXPECT_TRUE(Near(Quaternion::Euler(90, 90, 0) * Vector3::forward, Vector3::down));
  // Roll first leaves forward alone; the yaw then turns it.
  EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 90) * Vector3::forward, Vector3::right));
}

TEST(QuaternionEuler, EulerAnglesRoundTripAsRotations) {
  // Several inputs have a pitch of 90, -90 or 270, where many yaw and roll pairs give one
  // rotation. The angles that come back may therefore differ from those put in, so the test
  // rebuilds a rotation from them and compares that.
  const Vector3 angles[] = {{0, 0, 0},     {10, 20, 30},  {-10, -20, -30}, {45, 135, 225},     {89, 10, 20},
                            {-89, 300, 5}, {90, 30, 0},   {270, 30, 0},    {90, 40, 25},       {-90, 0, 60},
                            {180, 0, 0},   {0, 180, 180}, {720, -45, 361}, {359.5f, 0.5f, 180}};
  for (Vector3 e : angles) {
    Quaternion q = Quaternion::Euler(e);
    Vector3 out = q.eulerAngles();
    for (float a : {out.x, out.y, out.z}) {
      // Each angle must be wrapped into the half-open range from 0 to 360. An input such as (720,
      // -45, 361) may not leak out unwrapped, and 360 itself must come back as 0.
      EXPECT_GE(a, 0.0f);
      EXPECT_LT(a, 360.0f);
    }
    EXPECT_TRUE(SameRotation(Quaternion::Euler(out), q, 1e-5f))
        << "in (" << e.x << ", " << e.y << ", " << e.z << ") out (" << out.x << ", " << out.y << ", " << out.z << ")";
  }
}

TEST(QuaternionEuler, EulerAnglesRecoversCanonicalTriples) {
  // These pitches lie strictly between -90 and 90 once wrapped (300 counts as -60). There one
  // wrapped triple belongs to each rotation, so the angles can be compared one by one.
  const Vector3 angles[] = {{10, 20, 30}, {45, 135, 225}, {300, 10, 350}, {0, 90, 0}, {80, 270, 1}};
  for (Vector3 e : angles) {
    Vector3 out = Quaternion::Euler(e).eulerAngles();
    EXPECT_TRUE(SameAngle(out.x, e.x));
    EXPECT_TRUE(SameAngle(out.y, e.y));
    EXPECT_TRUE(SameAngle(out.z, e.z));
  }
}

TEST(QuaternionEuler, RollSurvivesYaw270) {
  // A yaw of 270 has a half angle of 135 degrees, whose cosine is negative, so the quaternion's
  // parts change sign in ways a small yaw never shows. Sweeping the roll through all four
  // quadrants catches a roll that comes back mirrored or shifted by 180.
  for (float r : {0.0f, 1.0f, 15.0f, 90.0f, 135.5f, 179.0f, 180.0f, 181.0f, 250.0f, 270.0f, 359.0f}) {
    Vector3 e = Quaternion::Euler(0, 270, r).eulerAngles();
    EXPECT_TRUE(SameAngle(e.z, r)) << "roll " << r;
    EXPECT_TRUE(SameAngle(e.x, 0)) << "roll " << r;
    EXPECT_TRUE(SameAngle(e.y, 270)) << "roll " << r;
    // The plain difference skips roll 0, since a rounding error there could wrap to just under 360
    // and look like a huge miss. For the other rolls it shows that 359 comes back as 359 and not
    // as -1.
    if (r > 0.5f) {
      EXPECT_NEAR(e.z, r, 1e-3f);
    }
  }
}

TEST(QuaternionAngleAxis, RotatesAboutAxisAndRoundTrips) {
  EXPECT_TRUE(Near(Quaternion::AngleAxis(90, Vector3::up) * Vector3::forward, Vector3::right));
  // The axis need not have unit length: (0, 5, 0) has to give the same turn as up.
  EXPECT_TRUE(Near(Quaternion::AngleAxis(90, {0, 5, 0}) * Vector3::forward, Vector3::right));
  EXPECT_TRUE(Near(Quaternion::AngleAxis(-90, Vector3::forward) * Vector3::up, Vector3::right));
  // A zero axis names no direction, so the 30 degrees are dropped and the result is identity.
  EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(30, Vector3::zero), Quaternion::identity));

  // The axis has length 3, so what comes back should be (1/3, 2/3, -2/3). The angle stays below
  // 180, which keeps the answer distinct from its twin, 287 degrees about the opposite axis.
  Quaternion q = Quaternion::AngleAxis(73, Vector3(1, 2, -2));
  float deg = 0;
  Vector3 axis;
  q.ToAngleAxis(deg, axis);
  EXPECT_NEAR(deg, 73, 1e-3f);
  EXPECT_TRUE(Near(axis, Vector3(1, 2, -2).normalized()));
  EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(deg, axis), q));
}

TEST(QuaternionLookRotation, FacesForwardWithRequestedUp) {
  struct Case {
    Vector3 forward, up, euler;
  };
  // The inputs include directions of other lengths, such as (5, 0, 0) with up (0, 3, 0), and an up
  // that is not perpendicular to forward. Forward with right as its up gives roll 270, because
  // that roll carries up onto right.
  const Case cases[] = {
      {Vector3::forward, Vector3::up, {0, 0, 0}},    {Vector3::right, Vector3::up, {0, 90, 0}},
      {Vector3::back, Vector3::up, {0, 180, 0}},     {Vector3::left, Vector3::up, {0, 270, 0}},
      {{1, 0, 1}, Vector3::up, {0, 45, 0}},          {Vector3::up, Vector3::back, {270, 0, 0}},
      {Vector3::down, Vector3::forward, {90, 0, 0}}, {Vector3::forward, Vector3::right, {0, 0, 270}},
      {{0, -1, 1}, Vector3::up, {45, 0, 0}},         {{5, 0, 0}, {0, 3, 0}, {0, 90, 0}},
  };
  for (const Case& c : cases) {
    Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    EXPECT_TRUE(SameRotation(q, Quaternion::Euler(c.euler)))
        << "forward (" << c.forward.x << ", " << c.forward.y << ", " << c.forward.z << ")";
    EXPECT_TRUE(Near(q * Vector3::forward, c.forward.normalized()));
    // The rotated up lies toward the requested up.
    EXPECT_GT(Vector3::Dot(q * Vector3::up, c.up), 0.0f);
    EXPECT_NEAR(std::sqrt(Quaternion::Dot(q, q)), 1.0f, 1e-5f);
  }
}

TEST(QuaternionLookRotation, DegenerateInputs) {
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero), Quaternion::identity));
  // Forward parallel to up still faces forward.
  Quaternion q = Quaternion::LookRotation(Vector3::up, Vector3::up);
  // With up parallel to forward their cross product is zero and the roll is undetermined, so the
  // test pins down the facing and not a full rotation.
  EXPECT_TRUE(Near(q * Vector3::forward, Vector3::up));
  EXPECT_TRUE(q.IsFinite());
}

TEST(QuaternionFromTo, MapsFromOntoTo) {
  struct Case {
    Vector3 from, to;
    float degrees;
  };
  // Opposite vectors have a zero cross product, so an axis must be picked some other way. A
  // degrees value of 0 skips the angle check below. The last row uses it too, though its vectors
  // are 60 degrees apart (dot 7 over squared length 14).
  const Case cases[] = {{Vector3::forward, Vector3::right, 90},
                        {Vector3::up, {1, 1, 0}, 45},
                        {{2, 0, 0}, {0, 0, -7}, 90},
                        {Vector3::right, Vector3::right, 0},
                        {Vector3::right, Vector3::left, 180},
                        {Vector3::up, Vector3::down, 180},
                        {{1, 2, 3}, {-1, -2, -3}, 180},
                        {{1, 2, 3}, {3, -1, 2}, 0}};
  for (const Case& c : cases) {
    Quaternion q = Quaternion::FromToRotation(c.from, c.to);
    // A rotation keeps lengths, so both sides are normalised first; otherwise (2, 0, 0) could
    // never land on (0, 0, -7).
    EXPECT_TRUE(Near(q * c.from.normalized(), c.to.normalized()))
        << "from (" << c.from.x << ", " << c.from.y << ", " << c.from.z << ")";
    if (c.degrees > 0) {
      EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, q), c.degrees, 0.05f);
    }
    EXPECT_TRUE(q.IsFinite());
  }
}

TEST(QuaternionInterpolation, SlerpMovesAtConstantAngularRate) {
  Quaternion a = Quaternion::identity, b = Quaternion::Euler(0, 160, 0);
  // At t 0.25 the yaw must be 40 degrees. A normalised straight-line blend would reach only about
  // 34.5 there, so this tells the two apart.
  for (float t : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f})
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, t), Quaternion::Euler(0, 160 * t, 0))) << t;
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 3), b));
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, -1), a));
  // Without clamping, t 2 carries on past the target at the same rate, so 40 degrees becomes 80.
  EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, Quaternion::Euler(0, 40, 0), 2), Quaternion::Euler(0, 80, 0)));
  // -b is the same rotation; the short way round must still be taken.
  Quaternion nb{-b.x, -b.y, -b.z, -b.w};
  // The dot of a and nb is -cos 80, about -0.17. Unless one sign is flipped, the path would cover
  // 200 degrees the other way instead of 160.
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, nb, 0.25f), Quaternion::Euler(0, 40, 0)));
  // 350 -> 10 goes through 0, not through 180.
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(Quaternion::Euler(0, 350, 0), Quaternion::Euler(0, 10, 0), 0.5f),
                           Quaternion::identity));
}

TEST(QuaternionInterpolation, LerpIsNormalisedAndTakesShortPath) {
  Quaternion a = Quaternion::Euler(0, 350, 0), b = Quaternion::Euler(0, 10, 0);
  Quaternion m = Quaternion::Lerp(a, b, 0.5f);
  // A weighted sum of two different unit quaternions is shorter than 1, so the length check proves
  // that the blend is rescaled.
  EXPECT_NEAR(Quaternion::Dot(m, m), 1.0f, 1e-5f);
  EXPECT_TRUE(SameRotation(m, Quaternion::identity));
  EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 0), a));
  EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 5), b));
  // Just the bounds are checked, since a straight-line blend does not turn at an even rate and 0.3
  // of the way need not be exactly 27 degrees.
  Quaternion q = Quaternion::Lerp(Quaternion::identity, Quaternion::Euler(0, 90, 0), 0.3f);
  float angle = Quaternion::Angle(Quaternion::identity, q);
  EXPECT_GT(angle, 0.0f);
  EXPECT_LT(angle, 90.0f);
}

TEST(QuaternionOps, InverseUndoesRotation) {
  const Quaternion qs[] = {Quaternion::Euler(10, 20, 30), Quaternion::AngleAxis(170, {1, 1, 0}), Quaternion::identity};
  const Vector3 v{1, -2, 3};
  for (Quaternion q : qs) {
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::identity));
    EXPECT_TRUE(SameRotation(Quaternion::Inverse(q) * q, Quaternion::identity));
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * v), v));
  }
}

TEST(QuaternionOps, ProductComposesRightToLeft) {
  Quaternion a = Quaternion::Euler(0, 90, 0), b = Quaternion::Euler(90, 0, 0);
  const Vector3 v{0.3f, -1, 2};
  EXPECT_TRUE(Near((a * b) * v, a * (b * v)));
  // With a * b the pitch acts first and sends forward down, which the yaw leaves alone. With b * a
  // the yaw sends forward to right, which is the pitch axis and stays put.
  EXPECT_TRUE(Near((a * b) * Vector3::forward, Vector3::down));
  EXPECT_TRUE(Near((b * a) * Vector3::forward, Vector3::right));
  EXPECT_TRUE(Near(Quaternion::identity * v, v));
  EXPECT_NEAR((Quaternion::Euler(33, 66, 99) * v).magnitude(), v.magnitude(), 1e-4f);
}

TEST(QuaternionOps, EqualityUsesDotTolerance) {
  Quaternion q = Quaternion::Euler(20, 40, 60);
  // A roll change of 0.05 degrees lowers the dot by about 1e-7, while 1 degree lowers it by about
  // 4e-5. The tolerance of == has to lie between the two.
  EXPECT_TRUE(q == Quaternion::Euler(20, 40, 60.05f));
  EXPECT_TRUE(q != Quaternion::Euler(20, 40, 61));
  EXPECT_TRUE(Quaternion() == Quaternion::identity);
  // The engine compares the raw dot product, so the negated form is unequal
  // even though it is the same rotation.
  EXPECT_TRUE(q != Quaternion(-q.x, -q.y, -q.z, -q.w));
  EXPECT_TRUE(rt_test::SameRotation(q, Quaternion(-q.x, -q.y, -q.z, -q.w)));
}

TEST(QuaternionOps, AngleBetweenRotations) {
  struct Case {
    Quaternion a, b;
    float degrees;
  };
  // Angle reports the shorter way round, so 350 to 10 is 20, and roll 10 to 250 is 120 and not
  // 240.
  const Case cases[] = {{Quaternion::identity, Quaternion::Euler(0, 90, 0), 90},
                        {Quaternion::Euler(0, 350, 0), Quaternion::Euler(0, 10, 0), 20},
                        {Quaternion::Euler(30, 0, 0), Quaternion::Euler(30, 0, 0), 0},
                        {Quaternion::identity, Quaternion::Euler(180, 0, 0), 180},
                        {Quaternion::Euler(0, 0, 10), Quaternion::Euler(0, 0, 250), 120}};
  for (const Case& c : cases) EXPECT_NEAR(Quaternion::Angle(c.a, c.b), c.degrees, 0.05f);
  Quaternion q = Quaternion::Euler(10, 20, 30);
  // Unlike ==, Angle ignores the overall sign, so a quaternion and its negation are 0 degrees
  // apart.
  EXPECT_NEAR(Quaternion::Angle(q, Quaternion(-q.x, -q.y, -q.z, -q.w)), 0, 1e-3f);
}

TEST(QuaternionOps, RotateTowardsStepsByAtMostDelta) {
  Quaternion from = Quaternion::identity, to = Quaternion::Euler(0, 90, 0);
  Quaternion step = Quaternion::RotateTowards(from, to, 30);
  EXPECT_NEAR(Quaternion::Angle(from, step), 30, 0.05f);
  EXPECT_NEAR(Quaternion::Angle(step, to), 60, 0.05f);
  EXPECT_TRUE(SameRotation(step, Quaternion::Euler(0, 30, 0)));
  // A step larger than the 90 degrees left stops at the target. The next check starts at the
  // target, where the remaining angle is zero and must not be divided by.
  EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 200), to));
  EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(to, to, 5), to));
}

}  // namespace
}  // namespace rt
