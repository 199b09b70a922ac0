/*
 * Holds one rt::Ray and passes reads, writes and GetPoint to it, so holders of the same shared_ptr
 * from Create see each other's changes.
 */
#pragma once
// A reference wrapper of a ray value.
#include <memory>

#include "runtime/math/geometry.h"

class RayImpl {
 public:
  static constexpr float DEFAULT_Z = 1.0f;
  rt::Ray impl;

  RayImpl() = default;
  RayImpl(rt::Vector3 origin, rt::Vector3 direction) : impl(origin, direction) {}
  RayImpl(float ox, float oy, float dx, float dy) : impl({ox, oy, 0}, {dx, dy, 0}) {}

  static std::shared_ptr<RayImpl> Create() { return std::make_shared<RayImpl>(); }
  static std::shared_ptr<RayImpl> Create(rt::Vector3 center, rt::Vector3 size) {
    return std::make_shared<RayImpl>(center, size);
  }
  // The second argument ends up as the direction, not as an extent: center (1, 2) with size (0, 3)
  // gives origin (1, 2, 0) and a ray along y.
  static std::shared_ptr<RayImpl> Create(rt::Vector2 center, rt::Vector2 size) {
    return std::make_shared<RayImpl>(center.x, center.y, size.x, size.y);
  }

  rt::Vector3 origin() const { return impl.origin; }
  void SetOrigin(rt::Vector3 o) { impl.origin = o; }
  rt::Vector3 direction() const { return impl.direction; }
  void SetDirection(rt::Vector3 d) { impl.direction = d.normalized(); }
  rt::Vector3 GetPoint(float distance) const { return impl.GetPoint(distance); }
};
