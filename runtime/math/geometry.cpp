/*
 * Implements the ray, containment and distance queries on planes and axis-aligned boxes. The box
 * queries derive their corners from center and extents on each call, and growth goes back through
 * SetMinMax.
 */
#include "runtime/math/geometry.h"

#include <cmath>

namespace rt {

bool Plane::Raycast(const Ray& ray, float& enter) const {
  float vdot = Vector3::Dot(ray.direction, normal);
  // Solves Dot(origin + direction * t, normal) + distance = 0 for t. From (0, 5, 0) looking down
  // at the plane y = 0, vdot is -1 and ndot is -5, so enter is 5.
  float ndot = -Vector3::Dot(ray.origin, normal) - distance;
  if (std::fabs(vdot) < 1e-6f) {
    enter = 0;
    return false;
  }
  enter = ndot / vdot;
  return enter > 0;
}

bool Bounds::Contains(Vector3 p) const {
  Vector3 mn = min(), mx = max();
  return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

// A default Bounds already holds the origin, so seed the box with a first point before growing it.
void Bounds::Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }

void Bounds::Encapsulate(const Bounds& b) {
  Encapsulate(b.center - b.extents);
  Encapsulate(b.center + b.extents);
}

bool Bounds::Intersects(const Bounds& b) const {
  Vector3 a0 = min(), a1 = max(), b0 = b.min(), b1 = b.max();
  return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
  float tmin = -Math::Infinity, tmax = Math::Infinity;
  Vector3 mn = min(), mx = max();
  for (int i = 0; i < 3; ++i) {
    float o = ray.origin[i], d = ray.direction[i];
    if (std::fabs(d) < 1e-12f) {
      if (o < mn[i] || o > mx[i]) return false;
      continue;
    }
    // Each axis narrows the interval in which the ray is inside the box. With faces at z = -1 and
    // 1 and a ray from z = -5 along +z, t1 is 4 and t2 is 6.
    float t1 = (mn[i] - o) / d, t2 = (mx[i] - o) / d;
    if (t1 > t2) std::swap(t1, t2);
    tmin = Math::Max(tmin, t1);
    tmax = Math::Min(tmax, t2);
    if (tmin > tmax) return false;
  }
  if (tmax < 0) return false;
  distance = tmin > 0 ? tmin : 0;
  return true;
}

Vector3 Bounds::ClosestPoint(Vector3 p) const { return Vector3::Min(Vector3::Max(p, min()), max()); }

float Bounds::SqrDistance(Vector3 p) const { return (ClosestPoint(p) - p).sqrMagnitude(); }

}  // namespace rt
