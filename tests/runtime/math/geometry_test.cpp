/*
 * Checks rays, planes, boxes and rectangles against distances and corners worked out by hand. Ray
 * normalises its direction, so the plane and box cases can read their hit distances as lengths in
 * space whatever direction vector was passed in. The two region types treat edges differently:
 * Bounds includes its faces and counts touching boxes as intersecting, while Rect leaves out its
 * maximum edges and needs shared area to overlap.
 */
#include <gtest/gtest.h>

#include "runtime/math/geometry.h"
#include "tests/runtime/math/math_test_helpers.h"

namespace rt {
namespace {

using rt_test::Near;

TEST(RayTest, DirectionIsNormalisedSoPointsAreAtDistance) {
  // The direction has length 10, yet GetPoint(4) moves z from 3 to 7 and not to 43, because the
  // constructor normalises it.
  Ray r({1, 2, 3}, {0, 0, 10});
  EXPECT_TRUE(Near(r.direction, Vector3::forward));
  EXPECT_TRUE(Near(r.GetPoint(4), {1, 2, 7}));
  EXPECT_TRUE(Near(r.GetPoint(-1), {1, 2, 2}));
  // (3, 4, 0) has length 5, so distance 5 lands exactly on it.
  Ray diag({0, 0, 0}, {3, 4, 0});
  EXPECT_TRUE(Near(diag.GetPoint(5), {3, 4, 0}));
  Ray2D r2({1, 1}, {0, -2});
  EXPECT_TRUE(Near(r2.GetPoint(3), {1, -2}));
}

TEST(PlaneTest, RaycastReportsDistanceAlongRay) {
  const Plane ground(Vector3::up, Vector3(0, 2, 0));
  struct Case {
    Ray ray;
    bool hit;
    float enter;
  };
  // The plane lies at y = 2. The slanted ray drops 3 units at 45 degrees, so it travels 3 times
  // the square root of 2. A plane behind the ray is a miss but still reports its negative
  // distance, while a parallel ray reports 0.
  const Case cases[] = {
      {Ray({0, 5, 0}, Vector3::down), true, 3},
      {Ray({4, 12, -1}, {0, -2, 0}), true, 10},
      {Ray({0, 5, 0}, {0, -1, 1}), true, 3 * 1.41421356f},
      {Ray({0, -1, 0}, Vector3::up), true, 3},     // from below
      {Ray({0, 5, 0}, Vector3::up), false, -3},    // plane is behind the ray
      {Ray({0, 5, 0}, Vector3::right), false, 0},  // parallel
  };
  for (const Case& c : cases) {
    // No row expects 123, so a Raycast that left enter unwritten on a miss would fail here.
    float enter = 123;
    EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit);
    EXPECT_NEAR(enter, c.enter, 1e-4f);
    if (c.hit) {
      EXPECT_NEAR(c.ray.GetPoint(enter).y, 2, 1e-4f);
    }
  }
}

TEST(PlaneTest, DistanceSideAndClosestPoint) {
  const Plane p(Vector3(0, 3, 0), Vector3(0, 2, 0));  // normal gets normalised
  EXPECT_TRUE(Near(p.normal, Vector3::up));
  // The stored distance is minus the dot product of the normal and a point on the plane, here -2.
  // Signed distance is then dot(normal, point) + distance: for y = 5 that is 5 - 2 = 3.
  EXPECT_FLOAT_EQ(p.distance, -2);
  EXPECT_FLOAT_EQ(p.GetDistanceToPoint({7, 5, -1}), 3);
  EXPECT_FLOAT_EQ(p.GetDistanceToPoint({7, -1, -1}), -3);
  EXPECT_TRUE(p.GetSide({0, 3, 0}));
  EXPECT_FALSE(p.GetSide({0, 1, 0}));
  EXPECT_TRUE(Near(p.ClosestPointOnPlane({7, 5, -1}), {7, 2, -1}));
  // The normal becomes (1, 1, 0) divided by the square root of 2, so the point (1, 1, 0) lies 2 /
  // 1.414 = 1.414 away.
  const Plane tilted({1, 1, 0}, Vector3::zero);
  EXPECT_NEAR(tilted.GetDistanceToPoint({1, 1, 0}), 1.41421356f, 1e-5f);
}

TEST(BoundsTest, ContainsIsInclusiveOfFaces) {
  // The second constructor argument is the full size, so the box reaches half of it to either side
  // of the centre.
  const Bounds b({1, 0, 0}, {2, 4, 6});  // x in [0,2], y in [-2,2], z in [-3,3]
  EXPECT_TRUE(Near(b.min(), {0, -2, -3}));
  EXPECT_TRUE(Near(b.max(), {2, 2, 3}));
  struct Case {
    Vector3 p;
    bool in;
  };
  const Case cases[] = {{{1, 0, 0}, true},      {{0, -2, -3}, true},     {{2, 2, 3}, true},     {{2, 0, 0}, true},
                        {{2.01f, 0, 0}, false}, {{1, -2.01f, 0}, false}, {{1, 0, 3.5f}, false}, {{-1, 0, 0}, false}};
  for (const Case& c : cases) EXPECT_EQ(b.Contains(c.p), c.in) << c.p.x << ", " << c.p.y << ", " << c.p.z;
}

TEST(BoundsTest, EncapsulateGrowsToCover) {
  Bounds b({0, 0, 0}, {2, 2, 2});
  // The box grows just on the side that needs it: x goes from [-1, 1] to [-1, 5], which moves the
  // centre to x = 2.
  b.Encapsulate(Vector3(5, 0, 0));
  EXPECT_TRUE(Near(b.min(), {-1, -1, -1}));
  EXPECT_TRUE(Near(b.max(), {5, 1, 1}));
  EXPECT_TRUE(Near(b.center, {2, 0, 0}));
  b.Encapsulate(Vector3(0, 0, 0));  // already inside: no change
  EXPECT_TRUE(Near(b.max(), {5, 1, 1}));
  // This box spans y in [-11, -9] and z in [-4, 4], so y grows downwards and z both ways, while x
  // already covers it.
  b.Encapsulate(Bounds({0, -10, 0}, {1, 2, 8}));
  EXPECT_TRUE(Near(b.min(), {-1, -11, -4}));
  EXPECT_TRUE(Near(b.max(), {5, 1, 4}));
  // The amount is added to the full size, 1 unit per face here: (6, 12, 8) becomes (8, 14, 10).
  b.Expand(2);
  EXPECT_TRUE(Near(b.size(), {8, 14, 10}));
  Bounds mm;
  mm.SetMinMax({-1, 2, 3}, {1, 4, 9});
  EXPECT_TRUE(Near(mm.center, {0, 3, 6}));
  EXPECT_TRUE(Near(mm.extents, {1, 1, 3}));
}

TEST(BoundsTest, IntersectsIncludingTouchingFaces) {
  const Bounds a({0, 0, 0}, {2, 2, 2});
  struct Case {
    Bounds b;
    bool hit;
  };
  // The first box spans [-1, 1] on each axis. A centre at x = 2 gives [1, 3], which touches and
  // counts. The last row touches in x and y but spans z in [4.5, 5.5], and one separated axis is
  // enough to miss.
  const Case cases[] = {{Bounds({1, 0, 0}, {2, 2, 2}), true},     {Bounds({2, 0, 0}, {2, 2, 2}), true},
                        {Bounds({2.1f, 0, 0}, {2, 2, 2}), false}, {Bounds({0, 0, 0}, {0.1f, 0.1f, 0.1f}), true},
                        {Bounds({0, 0, 0}, {10, 10, 10}), true},  {Bounds({1.5f, 1.5f, 5}, {1, 1, 1}), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(a.Intersects(c.b), c.hit);
    // The test must give the same answer with the boxes swapped, also when one contains the other.
    EXPECT_EQ(c.b.Intersects(a), c.hit);
  }
}

TEST(BoundsTest, IntersectRayGivesEntryDistance) {
  const Bounds b({0, 0, 10}, {2, 2, 2});  // z in [9, 11]
  struct Case {
    Ray ray;
    bool hit;
    float distance;
  };
  // The entry distance is the latest entry over the axes. The ray from (-3, 0, 6) reaches x = -1
  // after 2 units per axis and z = 9 after 3, so it enters at 3 times the square root of 2. The
  // last ray leaves the y range after 1 unit per axis, long before z = 9, and misses.
  const Case cases[] = {
      {Ray({0, 0, 0}, Vector3::forward), true, 9},
      {Ray({0.5f, -0.5f, 20}, Vector3::back), true, 9},
      {Ray({0, 0, 10}, Vector3::right), true, 0},    // starts inside
      {Ray({0, 0, 0}, Vector3::back), false, 0},     // points away
      {Ray({0, 5, 0}, Vector3::forward), false, 0},  // parallel, outside the slab
      {Ray({1, 1, 0}, Vector3::forward), true, 9},   // grazes the edge
      {Ray({-5, 0, 10}, {1, 0, 0}), true, 4},
      {Ray({-3, 0, 6}, {1, 0, 1}), true, 3 * 1.41421356f},  // through the corner region diagonally
      {Ray({0, 0, 0}, {0, 1, 1}), false, 0},
  };
  for (const Case& c : cases) {
    float d = -1;
    EXPECT_EQ(b.IntersectRay(c.ray, d), c.hit)
        << "origin " << c.ray.origin.x << ", " << c.ray.origin.y << ", " << c.ray.origin.z;
    EXPECT_EQ(b.IntersectRay(c.ray), c.hit);
    if (c.hit) {
      EXPECT_NEAR(d, c.distance, 1e-4f);
    }
  }
}

TEST(BoundsTest, ClosestPointAndSqrDistance) {
  const Bounds b({0, 0, 0}, {2, 4, 6});  // half sizes 1, 2, 3
  struct Case {
    Vector3 p, closest;
    float sqr;
  };
  // The closest point clamps each coordinate to the box. For (2, 3, 5) the overshoots are 1, 1 and
  // 2, giving a squared distance of 6.
  const Case cases[] = {{{0.5f, 1, -2}, {0.5f, 1, -2}, 0},  // inside
                        {{4, 0, 0}, {1, 0, 0}, 9},
                        {{0, -5, 0}, {0, -2, 0}, 9},
                        {{2, 3, 5}, {1, 2, 3}, 1 + 1 + 4},  // beyond a corner
                        {{1, 2, 3}, {1, 2, 3}, 0}};
  for (const Case& c : cases) {
    EXPECT_TRUE(Near(b.ClosestPoint(c.p), c.closest));
    EXPECT_NEAR(b.SqrDistance(c.p), c.sqr, 1e-5f);
  }
}

TEST(RectTest, ContainsIsHalfOpen) {
  // The arguments are x, y, width and height. Half-open edges let rectangles that share an edge
  // split the points on it without counting one twice.
  const Rect r(1, 2, 3, 4);  // x in [1,4), y in [2,6)
  struct Case {
    Vector2 p;
    bool in;
  };
  const Case cases[] = {{{1, 2}, true},  {{2, 3}, true},      {{3.99f, 5.99f}, true}, {{4, 3}, false},
                        {{2, 6}, false}, {{0.99f, 3}, false}, {{2, 1.99f}, false}};
  for (const Case& c : cases) EXPECT_EQ(r.Contains(c.p), c.in) << c.p.x << ", " << c.p.y;
  // A negative size spans the other way.
  const Rect flipped(4, 6, -3, -4);
  EXPECT_TRUE(flipped.Contains({2, 3}));
  // With a width of -3 from x = 4, the smaller edge is 1, so xMin gives the true minimum and not
  // the stored x.
  EXPECT_EQ(flipped.xMin(), 1.0f);
  EXPECT_EQ(flipped.yMax(), 6.0f);
}

TEST(RectTest, OverlapsNeedsSharedArea) {
  const Rect a(0, 0, 2, 2);
  struct Case {
    Rect b;
    bool hit;
  };
  const Case cases[] = {{Rect(1, 1, 2, 2), true},     {Rect(2, 0, 2, 2), false},  // sharing an edge only
                        {Rect(0, 2, 2, 2), false},    {Rect(0.5f, 0.5f, 1, 1), true},
                        {Rect(-5, -5, 20, 20), true}, {Rect(3, 3, 1, 1), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(a.Overlaps(c.b), c.hit) << c.b.x << ", " << c.b.y;
    EXPECT_EQ(c.b.Overlaps(a), c.hit);
  }
  // The arguments are the corners (1, 2) and (4, 7), which give width 3 and height 5.
  EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 7), Rect(1, 2, 3, 5));
  EXPECT_TRUE(Near(Rect(1, 2, 4, 6).center(), {3, 5}));
}

}  // namespace
}  // namespace rt
