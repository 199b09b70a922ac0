/*
 * Wraps one box value so that it can be handed round by shared pointer: the Create functions
 * return a shared box, and a change made through one holder is seen by the others. The setters and
 * queries work straight on the public impl member, so no derived value is cached here and impl may
 * also be changed directly.
 */
#pragma once
// A reference wrapper of an axis-aligned box value.
#include <cstddef>
#include <memory>

#include "runtime/math/geometry.h"

// Used only by reference below, so this declaration is enough and the ray's header need not be
// included.
class RayImpl;

class BoundsImpl {
 public:
  static constexpr float DEFAULT_Z = 0.1f;
  rt::Bounds impl;

  BoundsImpl() = default;
  BoundsImpl(rt::Vector3 center, rt::Vector3 size) : impl(center, size) {}
  // 2D: DEFAULT_Z is both the centre's z and the size's z.
  BoundsImpl(rt::Vector2 center, rt::Vector2 size)
      : impl({center.x, center.y, DEFAULT_Z}, {size.x, size.y, DEFAULT_Z}) {}

  static std::shared_ptr<BoundsImpl> Create() { return std::make_shared<BoundsImpl>(); }
  static std::shared_ptr<BoundsImpl> Create(rt::Vector3 center, rt::Vector3 size) {
    return std::make_shared<BoundsImpl>(center, size);
  }
  static std::shared_ptr<BoundsImpl> Create(rt::Vector2 center, rt::Vector2 size) {
    return std::make_shared<BoundsImpl>(center, size);
  }

  rt::Vector3 center() const { return impl.center; }
  void SetCenter(rt::Vector3 c) { impl.center = c; }
  rt::Vector3 extents() const { return impl.extents; }
  void SetExtents(rt::Vector3 e) { impl.extents = e; }
  rt::Vector3 min() const { return impl.min(); }
  // Moves one corner and keeps the opposite one, so centre and size both change: with min 0 and
  // max 4 on an axis, a new min of 2 gives centre 3 and size 2.
  void SetMin(rt::Vector3 m) { impl.SetMinMax(m, impl.max()); }
  rt::Vector3 max() const { return impl.max(); }
  void SetMax(rt::Vector3 m) { impl.SetMinMax(impl.min(), m); }
  rt::Vector3 size() const { return impl.size(); }
  void SetSize(rt::Vector3 s) { impl.SetSize(s); }

  bool Contains(rt::Vector3 p) const { return impl.Contains(p); }
  bool Contains(rt::Vector2 p) const { return impl.Contains({p.x, p.y, 0}); }
  bool IntersectRayImpl(const RayImpl& ray) const;
  bool IntersectRayImpl(const RayImpl& ray, float& distance) const;
  bool Intersects(const BoundsImpl& other) const { return impl.Intersects(other.impl); }
  float SqrDistance(rt::Vector3 p) const { return impl.SqrDistance(p); }
  size_t GetHashCode() const;

  // Centres and extents each within a squared distance of 1e-10.
  bool operator==(const BoundsImpl& o) const;
  // Defined through operator==, so both use the same tolerance.
  bool operator!=(const BoundsImpl& o) const { return !(*this == o); }
};
