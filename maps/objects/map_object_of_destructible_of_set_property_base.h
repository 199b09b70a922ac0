#pragma once
// Small setters that react when a MapObjectOfDestructible breaks: a push, damage to destructible
// neighbours in a radius, a change of the rigid body or of the sync flags. They read the blow the
// object stored on this client (bullets call it on the host only, so pushes and range searches act
// there; the others follow through the transform sync and the neighbours' commands).
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/vector.h"
#include "runtime/physics/physics.h"

class MapObjectOfDestructible;

class MapObjectOfDestructibleOfSetPropertyBase : public rt::ScriptBehaviour {
 public:
  // Joins the target's handler lists (the own object's destructible when none is set).
  void Awake() override;
  virtual void OnCalculateHandler(MapObjectOfDestructible* target) { (void)target; }
  // Leaves both lists: a setter acts once unless it overrides this without calling it.
  virtual void OnDestroyHandler(MapObjectOfDestructible* target);

  rt::Ref<MapObjectOfDestructible> targetMapObjectOfDestructible;

 private:
  int calculateToken_ = 0;
  int destroyToken_ = 0;
};

class MapObjectOfDestructibleOfAddForce : public MapObjectOfDestructibleOfSetPropertyBase {
 public:
  // Pushes at every destroy event of its target.
  void OnDestroyHandler(MapObjectOfDestructible* target) override;

  rt::ForceMode eForceMode = rt::ForceMode::Impulse;
  bool isByCalculateData = true;
  rt::Vector3 forceMultiplierVector3{0, 50, 50};
  rt::Array<int32_t> clampForces{-5000, 5000};
};

class MapObjectOfDestructibleOfRangeDestroy : public MapObjectOfDestructibleOfSetPropertyBase {
 public:
  void Awake() override;
  void OnDestroyHandler(MapObjectOfDestructible* target) override;
  void OnDestroy() override;
  // Radius of the search after a blow of `damage`.
  float RangeOf(int damage) const;

  int32_t searchLayerMask = 1 << 14;
  float damageForRangeFactor = 50;
  rt::Array<float> clampRanges{0, 1.8f};
  std::shared_ptr<std::vector<rt::RaycastHit>> reuseRaycastHits;

 private:
  // Neighbours found by one search, damaged once the shared buffer is no longer read (their own
  // setters search with it again).
  struct Found {
    rt::Ref<MapObjectOfDestructible> target;
    int damage;
    rt::Vector3 direction;
  };
  std::vector<Found> found_;
};

class MapObjectOfDestructibleOfSetRigidbody : public MapObjectOfDestructibleOfSetPropertyBase {
 public:
  void OnDestroyHandler(MapObjectOfDestructible* target) override;

  bool useGravity = true;
  bool isKinematic = false;
};

class MapObjectOfDestructibleOfSetSyncMapObjectType : public MapObjectOfDestructibleOfSetPropertyBase {
 public:
  void OnDestroyHandler(MapObjectOfDestructible* target) override;

  // Cmd and Lerp_Linear: from now on the host simulates the piece and the others follow it.
  int32_t mSyncMapObjectTypeValue = 6;
};
