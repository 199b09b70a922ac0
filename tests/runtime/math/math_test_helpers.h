/*
 * Gives the math tests readable failure output and tolerant comparisons. The PrintTo overloads sit
 * in namespace rt because GoogleTest finds them by argument-dependent lookup, next to the types
 * they print. The comparisons in rt_test return an AssertionResult, so EXPECT_TRUE can show both
 * values when they differ.
 */
#pragma once
// Comparison helpers shared by the math tests; they print the values on failure.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "runtime/math/rt_math.h"

namespace rt {
inline void PrintTo(const Vector2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const Vector3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
inline void PrintTo(const Vector4& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline void PrintTo(const Quaternion& q, std::ostream* os) {
  *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline void PrintTo(const Color& c, std::ostream* os) {
  *os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
// The bytes are cast to int because a stream would print a uint8_t as a character.
inline void PrintTo(const Color32& c, std::ostream* os) {
  *os << "rgba32(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
}  // namespace rt

namespace rt_test {

inline ::testing::AssertionResult Near(rt::Vector3 a, rt::Vector3 b, float tol = 1e-4f) {
  // The tolerance bounds the length of the difference and not each component. A NaN makes the
  // comparison false and so fails.
  if ((a - b).magnitude() <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

inline ::testing::AssertionResult Near(rt::Vector2 a, rt::Vector2 b, float tol = 1e-4f) {
  return Near(rt::Vector3(a), rt::Vector3(b), tol);
}

// q and -q are the same rotation.
inline ::testing::AssertionResult SameRotation(rt::Quaternion a, rt::Quaternion b, float tol = 1e-5f) {
  // For unit quaternions the absolute dot product is the cosine of half the angle between the
  // rotations, and fabs merges q with -q. The default tolerance of 1e-5 therefore accepts about
  // half a degree.
  float d = std::fabs(rt::Quaternion::Dot(a.normalized(), b.normalized()));
  if (d >= 1 - tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "|dot| = " << d << " for (" << a.x << ", " << a.y << ", " << a.z << ", "
                                       << a.w << ") vs (" << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// Angles compared on the circle, so 359.9999 matches 0.
inline ::testing::AssertionResult SameAngle(float a, float b, float tol = 1e-3f) {
  // Whole turns drop out, so 370 and 10 differ by 0.
  float d = std::fabs(rt::Math::DeltaAngle(a, b));
  if (d <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs " << b << " (off by " << d << " degrees)";
}

}  // namespace rt_test
