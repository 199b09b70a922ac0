#pragma once
// What a bullet's hit does. The simulator hands over the first struck collider; the checker
// damages (on the host), pushes, shows the hit effects and sounds, and says whether the hit
// counts. The extended checker also tells listeners what kind of thing was struck, which the
// bouncing projectile uses to spend its bounce budget.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/core/token_listeners.h"
#include "foundation/pools/physics_common.h"
#include "runtime/engine/block_list.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/physics/physics.h"

class BallisticSimulater;
class BallisticSimulaterExtra;
class PlayerHealth;
class PlayerRootScript;
class RawGravityTransformDown;
class RigidbodiesBodyUnit;

class BallisticCollisionChecker : public rt::ScriptBehaviour {
 public:
  static inline const rt::Vector3 ZERO{};

  void Awake() override { OnCreated(); }

  // ---- virtual steps, in slot order ----
  virtual void OnCreated();
  // True when the hit counts (the bullet then ends or reports it).
  virtual bool HitObject(const rt::RaycastHit& hit);
  virtual void PlayBulletHitEffect(const rt::RaycastHit& hit);

  // All effects and the sound of a counted hit.
  void PlayEffect(const rt::RaycastHit& hit);
  // Pushes a struck character's part along the bullet, and its torso.
  void AddForce(rt::Rigidbody* rig, float resistance);

  rt::Ref<BallisticSimulater> fly;
  rt::Ref<rt::Prefab> effectHit;
  rt::Ref<rt::Prefab> effectHitRecycleable;
  rt::Ref<rt::Prefab> effectHitAlways;
  rt::Ref<RawGravityTransformDown> gravity;
  int32_t damage = 10;
  rt::Ref<PlayerRootScript> who;
  rt::BlockList<rt::Ref<rt::AudioClip>> soundsList;
  float force = 100;
  float torsoForce = 10;

 protected:
  using Kind = PhysicsCommon::CollisionObjectType;
  // Reports of the extended checker; nothing in the base.
  virtual void Report(const rt::RaycastHit&, Kind) {}
  // The bullet's damage scaled by its attacker's hot-weapon factor.
  int ScaledDamage() const;
  // The bullet's flight direction (the simulator's forward).
  rt::Vector3 Forward() const;
  // The struck collider's object with a team keeper that refuses the attacker.
  bool Friendly(const rt::RaycastHit& hit) const;
  // The body part: on the struck collider's object, else among its children, else its parents.
  static RigidbodiesBodyUnit* PartOf(const rt::RaycastHit& hit);
  // Extended checkers test the scaled damage where the base tests the template's.
  bool extended_ = false;

 private:
  bool HitCharacter(const rt::RaycastHit& hit, int d);
  void HitLevelObject(const rt::RaycastHit& hit, int d);
};

class BallisticCollisionCheckerExtra : public BallisticCollisionChecker {
 public:
  using HitListener = std::function<void(const rt::RaycastHit&, PhysicsCommon::CollisionObjectType)>;

  void OnCreated() override;
  void PlayBulletHitEffect(const rt::RaycastHit& hit) override;

  // A token for RemoveHitEvent.
  int AddHitEvent(HitListener listener);
  void RemoveHitEvent(int token);
  void ExecuteHitEvent(const rt::RaycastHit& hit, PhysicsCommon::CollisionObjectType type);

 protected:
  void Report(const rt::RaycastHit& hit, Kind kind) override { ExecuteHitEvent(hit, kind); }

 private:
  TokenListeners<const rt::RaycastHit&, PhysicsCommon::CollisionObjectType> hitEvent;
};

// A projectile that bounces off what it strikes until its budget, spent per kind of thing, runs out.
class BallisticBounce : public rt::ScriptBehaviour {
 public:
  struct CollisionObjectTypeForBounceData {
    PhysicsCommon::CollisionObjectType mCollisionObjectType = PhysicsCommon::CollisionObjectType::Player;
    int32_t bounceTimes = 0;
  };

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void SetBounceData(const rt::RaycastHit& hit, PhysicsCommon::CollisionObjectType type);

  std::array<CollisionObjectTypeForBounceData, 4> mCollisionObjectTypeForBounceDatas{{
      {PhysicsCommon::CollisionObjectType::Player, 999},
      {PhysicsCommon::CollisionObjectType::Wall, 1},
      {PhysicsCommon::CollisionObjectType::Explosive, 999},
      {PhysicsCommon::CollisionObjectType::DestructiblePiece, 1},
  }};
  int32_t bounceTimes = 7;
  rt::Ref<rt::Transform> mTransform;
  rt::Ref<BallisticCollisionCheckerExtra> mProjectileCollisionExtra;
  rt::Ref<BallisticSimulaterExtra> mRayCastForwardExtra;
  float startSpeed = 10;
  float cacheSpeed = 0;
  float awakeMarkTime = 0;
  float delayRecoverSpeedTime = 0.5f;
  bool hasChangeSpeed = false;
  rt::Ref<rt::Collider> lastRaycastCollider;

 private:
  int token_ = 0;
};

// A hit effect that pushes the struck character's torso every 0.1 s while it lives (host only).
class AddForceToPlayer : public rt::ScriptBehaviour {
 public:
  void Init(PlayerRootScript* target, const rt::Vector3& force);
  void FixedUpdate() override;

  rt::Ref<rt::Rigidbody> torsoRig;
  float time = 0;
  int32_t idx = 0;
  rt::Ref<PlayerRootScript> target;
  rt::Vector3 force;
};

// A hit effect that deals its damage when it expires, then leaves its own end effect.
class TakeDamageWhenDestroy : public rt::ScriptBehaviour {
 public:
  void Init(PlayerRootScript* controller, PlayerRootScript* ownner, RigidbodiesBodyUnit* body);
  void OnDestroy() override;

  rt::Ref<rt::Prefab> endEffect;
  std::vector<rt::Ref<rt::AudioClip>> AudioClipList;
  rt::Ref<PlayerRootScript> ownner;
  rt::Ref<PlayerRootScript> controller;
  rt::Ref<RigidbodiesBodyUnit> body;
  int32_t how = 0;
  rt::Ref<PlayerHealth> health;
};

// Holds its offset from a target (a struck body part) after every frame.
class FollowTransformOffset : public rt::ScriptBehaviour {
 public:
  void Init(rt::Transform* target, const rt::Vector3& hitPos);
  void LateUpdate() override;

  rt::Ref<rt::Transform> target;
  bool ignoreRotation = true;
  float offsetY = 0, offsetX = 0, offsetZ = 0;
};
