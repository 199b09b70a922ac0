/*
 * Equality and hashing of the box wrapper, both worked out from centre and extents.
 */
#include "foundation/containers/bounds_impl.h"

#include <functional>

size_t BoundsImpl::GetHashCode() const {
  std::hash<float> h;
  size_t seed = 0;
  for (float f : {impl.center.x, impl.center.y, impl.center.z, impl.extents.x, impl.extents.y, impl.extents.z})
    seed ^= h(f) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}

bool BoundsImpl::operator==(const BoundsImpl& o) const {
  // Squared lengths are compared, so 1e-10 stands for a distance of about 1e-5.
  return (impl.center - o.impl.center).sqrMagnitude() < 1e-10f &&
         (impl.extents - o.impl.extents).sqrMagnitude() < 1e-10f;
}
