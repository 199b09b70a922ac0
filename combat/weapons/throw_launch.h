#pragma once
// A spinning projectile thrown straight along the plane: it flies `speed` units per second along
// its launch direction, spins about x, sweeps the stretch it flew each physics step (a ray, then a
// sphere of radius 0.3) and vanishes at the first thing it meets other than its owner. It deals no
// damage and sends nothing; it destroys itself after 3 s.
#include <cstdint>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class ThrowLaunch : public rt::ScriptBehaviour {
 public:
  // Launches this projectile from `position` along `direction` (both put into the plane) for the
  // owner; only the first call does anything. Returns the projectile's object.
  rt::GameObject* Launch(int32_t ownnerId, rt::GameObject* ownner, const rt::Vector3& position,
                         const rt::Vector3& direction);
  void Update() override;

  int32_t ownnerId = 0;
  // The owner's character object.
  rt::Ref<rt::GameObject> ownner;
  bool mHasLaunch = false;
  // The hit effect template handed to the hit component.
  rt::Ref<rt::Prefab> effeftHit;
  rt::Vector3 direction;
  // The projectile's forward after the launch turn.
  rt::Vector3 forward;
  // Units per second.
  float speed = 0.1f;
  // The spin about x, in degrees (1000 per second).
  float angle = 0;
};
