#pragma once
// The hit part of a thrown projectile: each physics step it sweeps from where it was to where it is
// (the first step after launch casts nothing: there is no previous place yet), and at the first
// struck collider, or contact, outside its owner it destroys its projectile. ThworCollider leaves a
// hit effect where it struck first.
#include <cstdint>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class ThrowCollider : public rt::ScriptBehaviour {
 public:
  // Radius of the sweep tried when the ray misses.
  static constexpr float kSweepRadius = 0.3f;

  void Init(int32_t ownnerId, rt::GameObject* ownner, rt::Prefab* effectHit);
  void FixedUpdate() override;
  void OnCollisionEnter(const rt::Collision& c) override;
  // Nothing for the owner's or the projectile's own colliders; else the effect (ThworCollider)
  // and the projectile goes.
  void HitObject(rt::Collider* collider);
  // Empty here.
  virtual void PlayEffect() {}

  int32_t ownnerId = 0;
  rt::Ref<rt::GameObject> ownner;
  // The place at the last physics step; (0, 0, 0) means none yet.
  rt::Vector3 mLastPosition;
  rt::Ref<rt::Prefab> effectHit;
  // Where the projectile struck.
  rt::Vector3 hit_position;

 private:
  bool gone_ = false;
};

class ThworCollider : public ThrowCollider {
 public:
  // A copy of `effectHit` at `hit_position`, its first particle system playing, gone after 3 s.
  void PlayEffect() override;
};
