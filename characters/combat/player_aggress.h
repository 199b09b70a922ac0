#pragma once
// The fighting component of a character: when it may swing and which limb swings, the held
// weapon's hold forces, firing and bullet count, and weapon pick-up, drop and throw. The local
// character acts on its own controls, bots on their behaviours, every other character on the
// room client's replays (the `Sync...` operations).
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/containers/flat_int_set.h"
#include "foundation/core/callbacks.h"
#include "foundation/core/static_event.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/animation_curve.h"
#include "runtime/math/vector.h"

class ArmedForcesGun;
class DoPunchProcessor;
class PlayerInfo;
class PlayerRootScript;
class ScreenShocker;
class TagPlayerWeapons;
class WeaponArmer;

class PlayerAggress : public rt::ScriptBehaviour {
 public:
  enum class DropWeaponType : int { BulletUseOut = 1, NotSpawn = 2, SpawnNew = 3 };

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  // Index of the held weapon counted from 1; 0 when empty-handed.
  int32_t WeaponId() const { return _weaponId; }
  void SetWeaponId(int32_t v) { _weaponId = v; }
  // The bullet count, kept masked in memory.
  int32_t bulletNumLeft() const { return int32_t(uint32_t(bulletMask) ^ kBulletMask); }
  void SetBulletNumLeft(int32_t v) { bulletMask = int32_t(uint32_t(v) ^ kBulletMask); }
  ArmedForcesGun* attachedArmed() const;
  // Stores the weapon and raises WeaponChangeEvent.
  void SetAttachedArmed(ArmedForcesGun* gun);
  // Whether an attack happened since the last read; reading clears it.
  uint8_t GetAggressStatus() {
    uint8_t b = switchChangeAtk ? 1 : 0;
    switchChangeAtk = false;
    return b;
  }

  // One attack attempt.
  void Attack() {
    int shootStatus = 1;
    Attack(shootStatus);
  }
  // The attack rule; `shootStatus` becomes 0 when a gun fired.
  void Attack(int& shootStatus);
  // The attack control was released: an automatic weapon fires once more.
  void FirePressUp();
  // The attack control was pressed: an empty weapon is dropped (true).
  bool CheckBullet();
  void SyncAttackShoot(int ownner, const rt::Vector3& position, const rt::Vector3& direction);
  void SetPlayerAggressStatus(int) {}
  void UseBulletOne();
  void DoStamping(rt::Rigidbody* rig, float multiplier, float timeToPunch, const rt::AnimationCurve& curve,
                  bool check_rig_alive);
  // One unarmed swing: the left knee when airborne, else the next hand.
  void Stamping();
  void ThrowWeapon();
  void SyncThrowWeapon(int object_id, int weaponIndex, const rt::Vector3& position, const rt::Vector3& direction);
  void DropWeapon(DropWeaponType type);
  void SyncDropWeapon(int object_id, int weapon_index, const rt::Vector3& position);
  void SyncDropWeapon();
  void SyncPlayerDropWeapon(int weaponIndex, int syncId, const rt::Vector3& position, const rt::Vector3& rotation);
  void SyncWeaponPickUp(int index, int id);
  void AssignArmer(int i, rt::GameObject* go = nullptr);
  void AssignNewArmed(ArmedForcesGun* newer, int index);
  void GrabWeapon();
  rt::ConfigurableJoint* GenConfiguarbleJointBindedForPickUpWeapon(rt::Rigidbody* startRig, rt::Rigidbody* endRig);
  void GiveupArm();

  // Whether weapon index `i` (counted from 1) names a weapon template that exists.
  static bool HasWeaponTemplate(int i);

  rt::Vector3 aimTargetForwardNormal;
  // The aim marker: direction of swings and throws, hold target of the weapon.
  rt::Ref<rt::Transform> miaTargetTransform;
  rt::Ref<rt::Transform> miaTargetTransform2;
  // What the current swing has struck already (instance ids).
  FlatIntSet hasUsedTargetRigidbodySet;
  FlatIntSet hasUsedTargetPlayersSet;
  rt::Ref<rt::AudioSource> audioSource;
  int32_t bulletMask = int32_t(kBulletMask);
  rt::Ref<PlayerRootScript> player;
  std::vector<rt::Ref<rt::AudioClip>> stampClips;
  // Seconds since the last attack.
  float timeLeft = 0;
  // The punch cooldown.
  float stampHitTimeAdded = 0;
  // The next hand: false right, true left.
  bool justTarget = false;
  rt::Ref<PlayerInfo> info;
  bool stampUp = false;
  rt::Ref<rt::ConfigurableJoint> configurableBinded;
  rt::Ref<rt::Rigidbody> bodyLPalm;
  // The kicking limb: the left knee.
  rt::Ref<rt::Rigidbody> bodyLFoot;
  int32_t _weaponId = 0;
  bool switchChangeAtk = false;
  // 1 armed, 1.01 unarmed.
  float motivateFactor = 1.01f;
  // Unarmed-swing cooldown timer; a swing needs it above 0.
  float timeStampingHitLeft = 0;
  rt::AnimationCurve stampHitSpline;
  float stampingHitStrength = 100000;
  // Duration of an unarmed swing, seconds.
  float timeStampHit = 0.15f;
  // The weapon hand.
  rt::Ref<rt::Rigidbody> bodyRHand;
  // The scene's screen shaker, looked up at each use: it does not outlive the scene.
  ScreenShocker* socker() const;
  // Seconds since the current swing's force turned on.
  float timeStampRun = 0;
  rt::Ref<rt::Rigidbody> torsoRigidbody;
  std::vector<rt::Ref<rt::AudioClip>> dropClips;
  std::vector<std::shared_ptr<DoPunchProcessor>> _dopunch;
  rt::Ref<ArmedForcesGun> _attachedArmed;
  // Raised after every change of the held weapon.
  StaticEvent<> WeaponChangeEvent;
  rt::Ref<rt::Rigidbody> weaponRigidbody;
  rt::Ref<TagPlayerWeapons> allArmer;
  rt::Vector3 mNetShootPosition, mNetShootDirection;
  static inline bool EnableFirePackage = false;
  rt::Coroutine c_grab_weapon;
  bool HasShoot = false;
  int32_t idx = 0;
  float time_multi_shoot_delay_drop = 0;

 private:
  static constexpr uint32_t kBulletMask = 0x5A3C96E1u;
  bool IsLocal() const;
  void PollFireControl();
  void HoldWeapon();
  // A new usable weapon object of `weapon_index` with `object_id`, or null.
  rt::GameObject* SpawnWeaponObject(int weapon_index, int object_id);
  void DestroyHandJoint();
  void Toss(rt::GameObject* go);
};
