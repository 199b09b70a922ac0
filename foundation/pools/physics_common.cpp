/*
 * Lends out one shared ray-cast buffer and counts its takers, so that it is dropped with the last
 * release.
 */
#include "foundation/pools/physics_common.h"

#include "runtime/engine/statics.h"

RT_STATIC_RESET(PhysicsCommon, {
  PhysicsCommon::reuseRaycastHits.reset();
  PhysicsCommon::reuseRaycastHitsReferenceCount = 0;
});

const std::shared_ptr<std::vector<rt::RaycastHit>>& PhysicsCommon::GetReuseRaycastHits() {
  ++reuseRaycastHitsReferenceCount;
  if (!reuseRaycastHits) reuseRaycastHits = std::make_shared<std::vector<rt::RaycastHit>>(60);
  return reuseRaycastHits;
}

void PhysicsCommon::SetReuseRaycastHits(int length) {
  if (length <= 0) {
    if (--reuseRaycastHitsReferenceCount <= 0) reuseRaycastHits.reset();
    return;
  }
  // The use count stays as it is, and holders of a copied pointer keep the old buffer.
  reuseRaycastHits = std::make_shared<std::vector<rt::RaycastHit>>(size_t(length));
}
