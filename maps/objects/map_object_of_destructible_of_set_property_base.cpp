/*
 * Reacts to the breaking of a destructible with a push, a spread to neighbours, new body settings
 * or another sync type. Awake subscribes to the target's two events, and the listeners forward to
 * virtual handlers that subclasses override. The base OnDestroyHandler removes both subscriptions;
 * the range, rigidbody and sync type variants do their own work first and call it last. The force
 * and range variants read the blow from the target's fields.
 */
#include "maps/objects/map_object_of_destructible_of_set_property_base.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "foundation/pools/physics_common.h"
#include "maps/objects/map_object_of_destructible.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"

namespace {

// Level arrays may be short: a missing bound keeps its default.
template <class B>
float ClampBy(float v, const rt::Array<B>& bounds, float lo, float hi) {
  if (!bounds.empty()) lo = float(bounds[0]);
  if (bounds.size() > 1) hi = float(bounds[1]);
  // NaN passes through min and max unchanged, so it needs its own answer; 0 damage over a factor
  // of 0 gives one.
  if (std::isnan(v)) return lo;
  // If the bounds come in reverse order, hi wins; std::clamp would be undefined there.
  return std::min(std::max(v, lo), hi);
}

}  // namespace

void MapObjectOfDestructibleOfSetPropertyBase::Awake() {
  if (!targetMapObjectOfDestructible) targetMapObjectOfDestructible = GetComponent<MapObjectOfDestructible>();
  MapObjectOfDestructible* target = targetMapObjectOfDestructible.get();
  if (!target) return;
  // The listeners hold a reference instead of a bare this and check it on each call, since the
  // target may outlive this component.
  rt::Ref<MapObjectOfDestructibleOfSetPropertyBase> self = this;
  calculateToken_ = target->calculateEvent.Add([self](MapObjectOfDestructible* t) {
    if (auto* s = self.get()) s->OnCalculateHandler(t);
  });
  destroyToken_ = target->destroyEvent.Add([self](MapObjectOfDestructible* t) {
    if (auto* s = self.get()) s->OnDestroyHandler(t);
  });
}

void MapObjectOfDestructibleOfSetPropertyBase::OnDestroyHandler(MapObjectOfDestructible*) {
  MapObjectOfDestructible* target = targetMapObjectOfDestructible.get();
  if (!target) return;
  target->calculateEvent.Remove(calculateToken_);
  target->destroyEvent.Remove(destroyToken_);
}

void MapObjectOfDestructibleOfAddForce::OnDestroyHandler(MapObjectOfDestructible*) {
  MapObjectOfDestructible* target = targetMapObjectOfDestructible.get();
  rt::Rigidbody* body = target ? target->mRigidbody.get() : nullptr;
  if (!body) return;
  rt::Vector3 force = forceMultiplierVector3;
  if (isByCalculateData) {
    const float d = float(target->damage);
    // The x component stays 0. With y multiplier 10, forward y 0.5 and damage 200 the push is
    // 1000; damage 2000 gives 10000 and is cut to 5000 when clampForces is empty.
    force = rt::Vector3(0, ClampBy(forceMultiplierVector3.y * target->forwardVector3.y * d, clampForces, -5000, 5000),
                        ClampBy(forceMultiplierVector3.z * target->forwardVector3.z * d, clampForces, -5000, 5000));
  }
  body->AddForce(force, eForceMode);
}

void MapObjectOfDestructibleOfRangeDestroy::Awake() {
  MapObjectOfDestructibleOfSetPropertyBase::Awake();
  reuseRaycastHits = PhysicsCommon::GetReuseRaycastHits();
  found_.reserve(reuseRaycastHits ? reuseRaycastHits->size() : 0);
}

void MapObjectOfDestructibleOfRangeDestroy::OnDestroy() {
  if (reuseRaycastHits) PhysicsCommon::SetReuseRaycastHits(0);
  // Dropping the buffer also turns off the search in OnDestroyHandler, which tests for it.
  reuseRaycastHits.reset();
}

float MapObjectOfDestructibleOfRangeDestroy::RangeOf(int damage) const {
  // With a factor of 100 and no clampRanges, damage 90 gives 0.9 and damage 500 is capped at 1.8.
  return ClampBy(float(damage) / damageForRangeFactor, clampRanges, 0, 1.8f);
}

void MapObjectOfDestructibleOfRangeDestroy::OnDestroyHandler(MapObjectOfDestructible* destroyed) {
  MapObjectOfDestructible* target = targetMapObjectOfDestructible.get();
  // The blows dealt below pass an empty hit, so an object broken by them has no hit transform and
  // does not spread the search further.
  if (target && target->targetHitTransform && reuseRaycastHits) {
    const float r = RangeOf(target->damage);
    std::span<rt::RaycastHit> hits(*reuseRaycastHits);
    const int n = rt::Physics::SphereCastNonAlloc(target->targetRaycastHit.point, r, rt::Vector3::right, hits, r,
                                                  searchLayerMask);
    found_.clear();
    const rt::Vector3 own = transform()->position();
    for (int i = 0; i < n; ++i) {
      rt::Collider* c = hits[size_t(i)].collider;
      auto* other = c ? c->GetComponent<MapObjectOfDestructible>() : nullptr;
      // The broken object itself is skipped too, as its flag is set before its handlers run.
      if (!other || other->hasBeenDestroyed) continue;
      // The largest counter is taken so that one blow spends every HP counter: 30 and 80 become
      // -50 and 0.
      int most = std::numeric_limits<int>::min();
      for (const auto& counter : other->mCalculateDatas) most = std::max(most, int(counter.value));
      found_.push_back({other, most, other->transform()->position() - own});
    }
    // Blows fall only after the hits are read, since a blow may set off other handlers that use
    // the same buffer. The flag is tested again because an object with several colliders can be
    // listed twice.
    for (const Found& f : found_)
      if (MapObjectOfDestructible* other = f.target.get(); other && !other->hasBeenDestroyed)
        other->Calculate(f.damage, nullptr, rt::RaycastHit{}, f.direction);
    found_.clear();
  }
  MapObjectOfDestructibleOfSetPropertyBase::OnDestroyHandler(destroyed);
}

void MapObjectOfDestructibleOfSetRigidbody::OnDestroyHandler(MapObjectOfDestructible* destroyed) {
  MapObjectOfDestructible* target = targetMapObjectOfDestructible.get();
  if (rt::Rigidbody* body = target ? target->mRigidbody.get() : nullptr) {
    body->SetUseGravity(useGravity);
    body->SetIsKinematic(isKinematic);
  }
  MapObjectOfDestructibleOfSetPropertyBase::OnDestroyHandler(destroyed);
}

void MapObjectOfDestructibleOfSetSyncMapObjectType::OnDestroyHandler(MapObjectOfDestructible* destroyed) {
  // Replaces the whole sync type; flags set earlier on the target are not kept.
  if (MapObjectOfDestructible* target = targetMapObjectOfDestructible.get())
    target->mSyncMapObjectType = mSyncMapObjectTypeValue;
  MapObjectOfDestructibleOfSetPropertyBase::OnDestroyHandler(destroyed);
}

RT_TYPE(MapObjectOfDestructibleOfSetPropertyBase, rt::ScriptBehaviour) {
  t.Field("targetMapObjectOfDestructible", &MapObjectOfDestructibleOfSetPropertyBase::targetMapObjectOfDestructible);
}
RT_TYPE(MapObjectOfDestructibleOfAddForce, MapObjectOfDestructibleOfSetPropertyBase) {
  using S = MapObjectOfDestructibleOfAddForce;
  t.Field("eForceMode", &S::eForceMode);
  t.Field("isByCalculateData", &S::isByCalculateData);
  t.Field("forceMultiplierVector3", &S::forceMultiplierVector3);
  t.Field("clampForces", &S::clampForces);
}
RT_TYPE(MapObjectOfDestructibleOfRangeDestroy, MapObjectOfDestructibleOfSetPropertyBase) {
  using S = MapObjectOfDestructibleOfRangeDestroy;
  t.Field("searchLayerMask", &S::searchLayerMask);
  t.Field("damageForRangeFactor", &S::damageForRangeFactor);
  t.Field("clampRanges", &S::clampRanges);
}
RT_TYPE(MapObjectOfDestructibleOfSetRigidbody, MapObjectOfDestructibleOfSetPropertyBase) {
  t.Field("useGravity", &MapObjectOfDestructibleOfSetRigidbody::useGravity);
  t.Field("isKinematic", &MapObjectOfDestructibleOfSetRigidbody::isKinematic);
}
RT_TYPE(MapObjectOfDestructibleOfSetSyncMapObjectType, MapObjectOfDestructibleOfSetPropertyBase) {
  t.Field("mSyncMapObjectTypeValue", &MapObjectOfDestructibleOfSetSyncMapObjectType::mSyncMapObjectTypeValue);
}
