/*
 * Holds the geometric value types and their small inline operations. A plane is the set of points
 * where Dot(normal, p) + distance is 0, and a box is a centre with half sizes. Rect instead stores
 * a corner with a size that may be negative, so its queries go through xMin, xMax, yMin and yMax.
 */
#pragma once
// Rays, planes, axis-aligned bounds and 2D rectangles.
#include "runtime/math/vector.h"

namespace rt {

struct Ray {
  Vector3 origin;
  Vector3 direction{0, 0, 1};  // always normalised
  Ray() = default;
  // The unit direction is what makes the parameter of GetPoint, and the result of Plane::Raycast,
  // a length. Code that writes direction itself must keep it normalised.
  Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Ray2D {
  Vector2 origin;
  Vector2 direction{1, 0};
  Ray2D() = default;
  Ray2D(Vector2 o, Vector2 d) : origin(o), direction(d.normalized()) {}
  Vector2 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Plane {
  Vector3 normal{0, 1, 0};
  float distance = 0;
  Plane() = default;
  // distance reads the normalised member, not inNormal, so normal must stay declared before it. A
  // normal of (0, 2, 0) through (0, 3, 0) stores (0, 1, 0) and -3.
  Plane(Vector3 inNormal, Vector3 inPoint) : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, inPoint)) {}
  // d is stored as given, so it must already fit the unit normal, not the unnormalised one.
  Plane(Vector3 inNormal, float d) : normal(inNormal.normalized()), distance(d) {}
  // Signed: positive on the side the normal points to. GetSide therefore returns false for a point
  // exactly on the plane.
  float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
  bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0; }
  Vector3 ClosestPointOnPlane(Vector3 p) const { return p - normal * GetDistanceToPoint(p); }
  // Distance along the ray to the plane; false when parallel or behind (enter is then set as the engine does).
  bool Raycast(const Ray& ray, float& enter) const;
};

struct Bounds {
  Vector3 center;
  Vector3 extents;
  Bounds() = default;
  Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

  Vector3 size() const { return extents * 2.0f; }
  void SetSize(Vector3 s) { extents = s * 0.5f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  void SetMinMax(Vector3 mn, Vector3 mx) {
    // extents must be set first because center is built from it. Corners (0, 0, 0) and (4, 2, 2)
    // give extents (2, 1, 1) and center (2, 1, 1).
    extents = (mx - mn) * 0.5f;
    center = mn + extents;
  }
  bool Contains(Vector3 p) const;
  void Encapsulate(Vector3 p);
  void Encapsulate(const Bounds& b);
  // amount is added to the full size, so Expand(2) moves each face outward by 1.
  void Expand(float amount) { extents += Vector3::one * (amount * 0.5f); }
  void Expand(Vector3 amount) { extents += amount * 0.5f; }
  bool Intersects(const Bounds& b) const;
  // Entry distance of the ray (0 when it starts inside).
  bool IntersectRay(const Ray& ray, float& distance) const;
  bool IntersectRay(const Ray& ray) const {
    // Stays unset on a miss, which is fine because it is discarded.
    float d;
    return IntersectRay(ray, d);
  }
  float SqrDistance(Vector3 p) const;
  Vector3 ClosestPoint(Vector3 p) const;
  bool operator==(const Bounds& o) const { return center == o.center && extents == o.extents; }
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  Rect(Vector2 pos, Vector2 size) : x(pos.x), y(pos.y), width(size.x), height(size.y) {}
  // The corners are not reordered; swapped ones produce a negative size.
  static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }

  // With x = 10 and width = -4 the rectangle spans 6 to 10, so x itself is the right edge.
  float xMin() const { return Math::Min(x, x + width); }
  float xMax() const { return Math::Max(x, x + width); }
  float yMin() const { return Math::Min(y, y + height); }
  float yMax() const { return Math::Max(y, y + height); }
  Vector2 position() const { return {x, y}; }
  Vector2 size() const { return {width, height}; }
  Vector2 center() const { return {x + width / 2, y + height / 2}; }
  Vector2 min() const { return {xMin(), yMin()}; }
  Vector2 max() const { return {xMax(), yMax()}; }
  // Half-open like the engine: min inclusive, max exclusive.
  bool Contains(Vector2 p) const { return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax(); }
  // Strict comparisons: rectangles that merely share an edge do not overlap, whereas
  // Bounds::Intersects counts touching faces.
  bool Overlaps(const Rect& o) const {
    return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
  }
  constexpr bool operator==(const Rect&) const = default;
};

// Edge offsets of a rectangle (padding, margins, borders), in pixels.
struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  constexpr RectOffset() = default;
  constexpr RectOffset(int l, int r, int t, int b) : left(l), right(r), top(t), bottom(b) {}
  constexpr int horizontal() const { return left + right; }
  constexpr int vertical() const { return top + bottom; }
  // Grows a rectangle (y down or up alike: top is taken off y).
  Rect Add(const Rect& r) const { return {r.x - left, r.y - top, r.width + horizontal(), r.height + vertical()}; }
  // Undoes Add. Offsets larger than the rectangle make the size negative: width 10 less 8 and 6
  // leaves -4.
  Rect Remove(const Rect& r) const { return {r.x + left, r.y + top, r.width - horizontal(), r.height - vertical()}; }
  constexpr bool operator==(const RectOffset&) const = default;
};

struct RectInt {
  int x = 0, y = 0, width = 0, height = 0;
  constexpr bool operator==(const RectInt&) const = default;
};

}  // namespace rt
