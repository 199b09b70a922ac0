/*
 * Records a blow, sends its damage and lets the arriving command use up a set of counters.
 * Calculate touches no counter; the change happens in OnSyncMapCustomCmd, which then raises either
 * the destroy or the calculate event. Listeners can read the recorded blow from the object's
 * fields, so it is stored before the command is sent.
 */
#include "maps/objects/map_object_of_destructible.h"

#include <algorithm>

#include "characters/body/player_root_script.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/engine/transform.h"

void MapObjectOfDestructible::OnAwake() {
  mSyncMapObjectType = mSyncMapObjectTypeValue;
  mRigidbody = GetComponent<rt::Rigidbody>();
  mCollider = GetComponent<rt::Collider>();
}

void MapObjectOfDestructible::Calculate(int how, PlayerRootScript* who, const rt::RaycastHit& hit,
                                        const rt::Vector3& forward) {
  damage = how;
  damager = who;
  targetRaycastHit = hit;
  targetHitTransform = hit.transform;
  // The copy outlives the call, so it must not keep raw pointers to objects that may be destroyed.
  targetRaycastHit.collider = nullptr;
  targetRaycastHit.rigidbody = nullptr;
  targetRaycastHit.transform = nullptr;
  forwardVector3 = forward;
  SendMapCustomCmd(how);
}

void MapObjectOfDestructible::OnSyncMapCustomCmd(int32_t k) {
  // Every counter takes the same blow: 40 damage turns a Times counter of 3 into 2 and an HP
  // counter of 100 into 60.
  for (CalculateData& c : mCalculateDatas) {
    // Saturating: the black hole's blow is the largest int.
    const int64_t next = int64_t(c.value) - (c.eCalculateWay == CalculateWay::Times ? 1 : int64_t(k));
    c.value = int32_t(std::max<int64_t>(next, INT32_MIN));
  }
  auto spent = [](const CalculateData& c) { return c.value <= 0; };
  // With no counters, all_of is true and any_of is false, so only a perfect match then counts as
  // destroyed.
  const bool destroyed = isPerfectMatch ? std::all_of(mCalculateDatas.begin(), mCalculateDatas.end(), spent)
                                        : std::any_of(mCalculateDatas.begin(), mCalculateDatas.end(), spent);
  if (destroyed) {
    // Set before the handlers run, because a range search started by one of them skips objects
    // already marked.
    hasBeenDestroyed = true;
    destroyEvent.Call(this);
  } else {
    calculateEvent.Call(this);
  }
}

void MapObjectOfDestructible::OnDestroy() {
  calculateEvent.Clear();
  destroyEvent.Clear();
}

RT_TYPE(MapObjectOfDestructible::CalculateWay) { RT_ENUM_VALUES(t, MapObjectOfDestructible::CalculateWay, Times, HP); }
RT_TYPE(MapObjectOfDestructible::CalculateData) {
  t.Field("eCalculateWay", &MapObjectOfDestructible::CalculateData::eCalculateWay);
  t.Field("value", &MapObjectOfDestructible::CalculateData::value);
}
RT_TYPE(MapObjectOfDestructible, BombTicker) {
  using M = MapObjectOfDestructible;
  t.Field("mSyncMapObjectTypeValue", &M::mSyncMapObjectTypeValue);
  t.Field("isPerfectMatch", &M::isPerfectMatch);
  t.Field("mCalculateDatas", &M::mCalculateDatas);
  t.Field("indexOfGroup", &M::indexOfGroup);
}
