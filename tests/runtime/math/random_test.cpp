/*
 * Tests a generator whose state is shared by all calls to Random, so each test seeds or sets that
 * state first and the order of draws matters. Seeding and state tests compare replayed sequences
 * exactly. Range and shape tests draw thousands of samples, check the bounds of each, and then
 * check counts or averages against the expected distribution. Fixed seeds make these statistical
 * checks repeatable.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "runtime/math/random.h"
#include "tests/runtime/math/math_test_helpers.h"

namespace rt {
namespace {

// Moves the shared generator forward, so a caller that wants the same numbers again must reset the
// state first.
std::vector<uint32_t> Draw(int n) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(Random::NextUInt());
  return out;
}

TEST(RandomSeeding, SameSeedReplaysSequence) {
  for (int seed : {0, 1, 42, -7, 2147483647}) {
    Random::InitState(seed);
    std::vector<uint32_t> a = Draw(32);
    float fa = Random::value();
    int ia = Random::Range(0, 1000);
    Random::InitState(seed);
    // The replay must make its calls in the same order as the first pass: 32 draws, then value,
    // then Range. Swapping them would compare results taken from different states.
    EXPECT_EQ(Draw(32), a) << seed;
    EXPECT_EQ(Random::value(), fa) << seed;
    EXPECT_EQ(Random::Range(0, 1000), ia) << seed;
  }
  Random::InitState(1);
  std::vector<uint32_t> one = Draw(8);
  Random::InitState(2);
  EXPECT_NE(Draw(8), one);
}

TEST(RandomSeeding, StateCanBeSavedAndRestored) {
  Random::InitState(99);
  Draw(5);
  Random::State saved = Random::state();
  std::vector<uint32_t> next = Draw(10);
  EXPECT_NE(Random::state(), saved);
  Random::SetState(saved);
  EXPECT_EQ(Draw(10), next);
}

TEST(RandomRange, IntExcludesMaxAndReachesEveryValue) {
  Random::InitState(7);
  struct Case {
    int lo, hi;
  };
  // The range 10 to 11 holds the single value 10, as the maximum is excluded. No range has more
  // than 10 values, so 4000 draws leave practically no chance of missing one.
  const Case cases[] = {{0, 5}, {-3, 3}, {10, 11}, {-100, -90}};
  for (const Case& c : cases) {
    std::set<int> seen;
    for (int i = 0; i < 4000; ++i) {
      int v = Random::Range(c.lo, c.hi);
      ASSERT_GE(v, c.lo);
      ASSERT_LT(v, c.hi);
      seen.insert(v);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), c.hi - c.lo) << c.lo << ".." << c.hi;
  }
}

TEST(RandomRange, IntWithEmptyOrReversedRange) {
  Random::InitState(3);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(4, 4), 4);
  // Reversed bounds draw from (max, min], mirroring the normal case.
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(5, 2);
    ASSERT_GT(v, 2);
    ASSERT_LE(v, 5);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{3, 4, 5}));
}

TEST(RandomRange, FloatStaysWithinClosedRange) {
  Random::InitState(11);
  // The limits start crossed, beyond the opposite ends of the range, so the first sample replaces
  // both.
  float lo = 10, hi = -10;
  for (int i = 0; i < 20000; ++i) {
    float v = Random::Range(-2.5f, 7.5f);
    ASSERT_GE(v, -2.5f);
    ASSERT_LE(v, 7.5f);
    lo = Math::Min(lo, v);
    hi = Math::Max(hi, v);
  }
  // The lowest 0.1 of a range 10 wide should receive about 200 of the 20000 samples, and so should
  // the highest.
  EXPECT_LT(lo, -2.4f);
  EXPECT_GT(hi, 7.4f);
  EXPECT_EQ(Random::Range(3.0f, 3.0f), 3.0f);
}

TEST(RandomValue, CoversZeroToOneInclusive) {
  Random::InitState(5);
  double sum = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    float v = Random::value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    sum += v;
  }
  EXPECT_NEAR(sum / n, 0.5, 0.02);
  // Both ends are reachable: a zero draw and a draw with all 23 mantissa bits set.
  Random::SetState({0, 0, 0, 0});
  EXPECT_EQ(Random::value(), 0.0f);
  Random::SetState({0, 0, 0, 0x007FFFF0u});
  EXPECT_EQ(Random::value(), 1.0f);
  // The state is set again because the call to value has moved it on. A value of 1 then maps to 2
  // + 1 * 3, the upper bound itself.
  Random::SetState({0, 0, 0, 0x007FFFF0u});
  EXPECT_EQ(Random::Range(2.0f, 5.0f), 5.0f);
}

TEST(RandomShapes, InsideUnitCircleIsUniformOverTheDisc) {
  Random::InitState(21);
  const int n = 20000;
  int inner = 0;
  Vector2 mean;
  for (int i = 0; i < n; ++i) {
    Vector2 p = Random::insideUnitCircle();
    ASSERT_LE(p.magnitude(), 1.0f + 1e-6f);
    // Drawing the radius evenly would put half the points in here, crowding the centre.
    if (p.magnitude() < 0.5f) ++inner;
    mean += p;
  }
  // A quarter of the area lies inside radius one half.
  EXPECT_NEAR(inner / double(n), 0.25, 0.02);
  EXPECT_TRUE(rt_test::Near(mean / n, Vector2::zero, 0.03f));
}

TEST(RandomShapes, SphereAndRotationSamples) {
  Random::InitState(8);
  int innerHalf = 0;
  const int n = 10000;
  for (int i = 0; i < n; ++i) {
    ASSERT_NEAR(Random::onUnitSphere().magnitude(), 1.0f, 1e-5f);
    Vector3 p = Random::insideUnitSphere();
    ASSERT_LE(p.magnitude(), 1.0f + 1e-6f);
    // The cube of one half is 0.125; an evenly drawn radius would give 0.5.
    if (p.magnitude() < 0.5f) ++innerHalf;
    Quaternion q = Random::rotation();
    ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    Color c = Random::ColorHSV();
    ASSERT_GE(c.r, 0.0f);
    ASSERT_LE(c.r, 1.0f);
  }
  // One eighth of the volume lies inside radius one half.
  EXPECT_NEAR(innerHalf / double(n), 0.125, 0.02);
}

}  // namespace
}  // namespace rt
