#pragma once
// A weapon that lies free in the level or flies after a drop or a throw: its spawn id and type,
// who dropped or threw it, and the delays before it may be picked up again.
#include <cstdint>
#include <vector>

#include "runtime/engine/block_list.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/physics/rigidbody.h"

class PlayerRootScript;
class RigidbodiesBodyUnit;

class WeaponArmer : public rt::ScriptBehaviour {
 public:
  // The pick-up delay a throw gives.
  static constexpr float DEFAULT_CANBEPICKUP_TIME = 0.8f;
  // The weapons layer.
  static constexpr int kWeaponLayer = 13;

  // The thrown weapon's base damage.
  static constexpr int kThrowDamage = 55;

  void Start() override;
  void Update() override;
  // A thrown weapon hurts what it first strikes fast enough; only the host deals that damage.
  void OnCollisionEnter(const rt::Collision& c) override;

  // A free pick-up of 1-based weapon `weaponIndex` named with `spawnId`: shown on the weapons
  // layer with a dynamic body, at the template's place. Null (and an error line) without one.
  static rt::GameObject* SpawnPickup(int weaponIndex, int spawnId);
  // The spawner names the pick-up: its synced id and its 1-based weapon type.
  void Init(int spawnId, int idx) {
    WeaponIndex = idx;
    SpawnId = spawnId;
  }
  // Thrown by `d`: it may hurt until its first contact or until it slows below 10.
  void SetThrowThisArmer(PlayerRootScript* d, int layer);
  // Dropped by `droper`: its flight does no damage.
  void SetDropThisArmer(PlayerRootScript* droper);
  void PlayHitAudio();
  void EnsureForceWithRigidbody(rt::Rigidbody* rig, const rt::Vector3& how);

  // Seconds left before a discarded weapon may be picked up again.
  float canbeArmer = 1;
  // Seconds since the per-frame work began; the colliders switch on after 0.316 s.
  float time = 0;
  // Lies free in the level.
  bool hasBeenDiscard = false;
  // Has had an owner (dropped or thrown).
  bool hasBeenDependedcs = false;
  // Synced id; below 0 the weapon does no per-frame work.
  int32_t SpawnId = -1;
  rt::BlockList<rt::Ref<rt::AudioClip>> touchSounds;
  // Seconds left of the grace after a drop or throw.
  float dropTime = 0;
  rt::Ref<PlayerRootScript> who;
  // Contact damage is tested only while set.
  bool HasBeenDependedcs = false;
  rt::Vector3 pos;
  rt::ForceMode useageType = rt::ForceMode::VelocityChange;
  int32_t defaultLayer = kWeaponLayer;
  bool enableColliders = false;
  rt::Ref<rt::Rigidbody> attached;
  bool canTakeDamage = false;
  // 1-based weapon type.
  int32_t WeaponIndex = 0;
  rt::Ref<PlayerRootScript> droper;
  bool canResetColliders = false;
  rt::Ref<PlayerRootScript> ownner;

 private:
  void ResetCollidersLayer();
  // The host's part of a thrown hit on a character's body part; false when the hit was on the
  // thrower (nothing changes then).
  bool HitCharacter(const rt::Collision& c, RigidbodiesBodyUnit* unit, int how);
};

// Keeps a free weapon upright and turning about the vertical axis.
class WeaponTransformUpwardStayer : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void FixedUpdate() override;

  float range = 2;
  float rateForApply = 100;
  rt::Ref<rt::Rigidbody> attached;
  bool torqueIsUp = false;
  rt::ForceMode forceMode = rt::ForceMode::Acceleration;
};

// Removes a weapon armed on the menu's practice ground together with that scene.
// While the practice ground respawns its free weapons, losing this one starts the next.
class WeaponDestroyInLogin : public rt::ScriptBehaviour {
 public:
  void OnDestroy() override;
};
