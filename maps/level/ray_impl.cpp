#include "maps/level/ray_impl.h"

#include "foundation/containers/bounds_impl.h"

// The bounds wrapper lives below the maps and knows the ray only by name.
bool BoundsImpl::IntersectRayImpl(const RayImpl& ray) const { return impl.IntersectRay(ray.impl); }

bool BoundsImpl::IntersectRayImpl(const RayImpl& ray, float& distance) const {
  return impl.IntersectRay(ray.impl, distance);
}
