#pragma once
// What a contact does in a fight. The physics and the swings run on every client, so the same
// contacts happen everywhere; only the host applies damage and the knock-back of a landed hit
// (broadcast as add-force messages), the others only show the hit.
//
// RigidbodiesBodyUnit sits on every body part and on every weapon body: the one entry of damage to
// a character, the hit particles, the level's kill zones and the weapon pick-up by touch.
// PlayerStampingHit sits on the striking bodies (hands, the kicking knee, melee weapons).
#include <vector>

#include "runtime/engine/block_list.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class PlayerAggress;
class PlayerHealth;
class PlayerInfo;
class PlayerRootScript;
class PunchHitOtherParticle;
class PunchHitParticle;
class SyncablePlayer;

class RigidbodiesBodyUnit : public rt::ScriptBehaviour {
 public:
  // The damage of the level's kill zones: it passes spawn protection.
  static constexpr int kKillZoneDamage = 20000;

  void Awake() override;
  void Start() override;
  void OnCollisionEnter(const rt::Collision& c) override;
  void OnTriggerEnter(rt::Collider* other) override;

  // The single entry of damage to a character part (punches, bullets, blasts, thrown weapons,
  // hazards); the host applies it, every caller shows the particles.
  void TakeDamageWithParticle(float damage, const rt::Vector3& position, const rt::Vector3& direction,
                              PlayerRootScript* damager);
  // Only the hit particles (clients that are not host, hits on a raised shield).
  void TakeDamageWithParticlePreShow(float damage, const rt::Vector3& position, const rt::Vector3& direction);
  // The punch flash; `damagetaker` is the attacker.
  void TakeDamageWithPunchJustShow(const rt::Vector3& position, const rt::Vector3& direction,
                                   PlayerRootScript* damagetaker);

  // The owning character, or null for a weapon lying in the level.
  rt::Ref<PlayerRootScript> controller;
  bool thisIsWeapon = false;
  // Every body unit under the health component, filled at start (also by units of a new weapon copy).
  rt::BlockList<rt::Ref<RigidbodiesBodyUnit>> parts;
  rt::Ref<PlayerRootScript> controllerParent;
  rt::Ref<PunchHitOtherParticle> punchHitOtherParticle;
  rt::Ref<PlayerInfo> info;
  // When this part last asked for a weapon, game seconds.
  float sinceSendPickUpWeapon = -1000;
  rt::Ref<rt::ParticleSystem> animat;
  // Hit points of a weapon body.
  float hp = 1;
  rt::Ref<PlayerAggress> aggress;
  rt::Ref<PlayerHealth> health;
  rt::Ref<PunchHitParticle> punchHitPart;
  rt::Ref<SyncablePlayer> sync;

 private:
  bool OwnerDead() const;
  void EmitHit(float damage, const rt::Vector3& position, const rt::Vector3& direction);
  // The kill-zone tags of the touched object; true when one ended the contact.
  bool KillZone(const rt::Collision& c);
  // A weapon the owner may ask for at this touch.
  void TryPickUp(const rt::Collision& c);
};

// A striking body: during a swing its contacts damage, push, or bounce off a raised shield.
class PlayerStampingHit : public rt::ScriptBehaviour {
 public:
  // The rate of landed hits of one character, and the swing window, in seconds.
  static constexpr float kRate = 0.2001f;
  static constexpr float kMinRelativeSpeed = 5.001f;

  void Awake() override;
  void Start() override;
  void OnCollisionEnter(const rt::Collision& c) override;
  // The swing's force turned on: the swing particle plays and every target may be struck again.
  void Stamping();

  rt::Ref<PlayerInfo> info;
  // The attacker's torso.
  rt::Ref<rt::Rigidbody> rigidbodyAttached;
  // The aim marker: its forward is the direction of every push.
  rt::Ref<rt::Transform> targetTransform;
  rt::Ref<PlayerRootScript> player;
  rt::BlockList<rt::Ref<rt::AudioClip>> soundsList;
  // When this body last landed a hit, game seconds.
  float timeFormUseage = 0;
  rt::Ref<PlayerAggress> aggress;
  // Strength factor of the pushes.
  float added = 1;
  // A limb (not a weapon body).
  bool noweaponflag = true;
  rt::Ref<rt::ParticleSystem> justHitAnimation;
  // Ignores a raised shield's halving, always pushes, never clashes.
  bool alwaysIsStamping = false;
  rt::Ref<rt::AudioSource> audioSources;

 private:
  void FindSwingParticle();
};

// Tunes the rigid bodies of a template once at start.
class RigidbodyProperty : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void CheckProperty(rt::Rigidbody* rig);

  float angularDrag = 0;
  float drag = 0;
  float maxAngularVelocity = 1000;
  float weightMultiplier = 1;
};

class RigidbodyPropertyModifier : public rt::ScriptBehaviour {
 public:
  void Start() override { ApplyModifyProperty(); }
  void ApplyModifyProperty();

  float maxAngular = 0;
  rt::Ref<rt::Rigidbody> rig;
};
