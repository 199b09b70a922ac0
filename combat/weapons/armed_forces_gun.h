#pragma once
// The weapon a character holds: its tuning values, and one shot when the attack component or a
// level shooter asks for it. Melee weapons carry it too, with `isGun` false; their swing is the
// attack component's.
#include <cstdint>
#include <vector>

#include "foundation/core/callbacks.h"
#include "runtime/engine/block_list.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/animation_curve.h"
#include "runtime/math/vector.h"
#include "runtime/physics/physics.h"

namespace AimSound {
class GunSoundSetting;
class GunSoundSource;
}  // namespace AimSound
class BallisticSimulaterExtra;
class PlayerAggress;
class PlayerRootScript;
class PlayerRendererTrailer;
class ScreenShocker;

class ArmedForcesGun : public rt::ScriptBehaviour {
 public:
  // The weapon type id of the boss weapon.
  static constexpr int Boss3v1WeaponId = 55;

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // ---- virtual steps, in slot order ----
  // Creates and launches one bullet from the bullet template (nothing without one).
  virtual void DoBullet(const rt::Vector3& position, const rt::Vector3& direction);
  // One shot, whatever the cooldown: bullet, screen shake, recoil, sound. Nothing without a muzzle.
  virtual void WillAttackThisArmer(bool networkForce, const rt::Vector3& shootPosition,
                                   const rt::Vector3& shootDirection);
  virtual void OnCreated() {}
  // The burst bookkeeping and the time since the last shot.
  virtual void OnUpdate();
  virtual void OnDestroyed() {}

  // With `networkForce` false (or a bot's gun on the host) the gun aims by itself from its muzzle;
  // otherwise it fires from the given position along the given direction (a replayed shot).
  void WillAttackThisArmerInterface(bool networkForce, const rt::Vector3& shootPosition,
                                    const rt::Vector3& shootDirection) {
    WillAttackThisArmer(networkForce, shootPosition, shootDirection);
  }
  // One random clip of `soundsList` on the holder's source, pitch and volume drawn from 0.95-1.05.
  void PlaySoundOneShot();
  // The holder's gun sound source plays this gun's setting: `shotTime` shots, endless for 0.
  void PlaySoundMultiShot(int shotTime);
  void PauseSoundMultiShot();
  // The character lets go: an automatic gun ends its burst and its looping sound.
  void OnDisarm();

  bool enableMultiShoot = true;
  int32_t weaponIndex = 0;
  bool actionAble = true;
  // Fire interval, seconds.
  float timeForCountDown = 0.1f;
  bool reloadImdietie = false;
  // The holder's gun sound source, taken at start.
  rt::Ref<AimSound::GunSoundSource> loopGunSource;
  // Shots in the current burst.
  int32_t gunMultiShootTimes = 0;
  // This gun's looping shot sound.
  rt::Ref<AimSound::GunSoundSetting> loopGunClip;
  rt::Ref<PlayerRootScript> controller;
  int32_t atkTimes = 0;
  // Its forward is the shot direction.
  rt::Ref<rt::Transform> transformMiaTarget;
  rt::Ref<rt::AudioSource> audioSource;
  rt::Ref<PlayerAggress> aggress;
  // The recoil ignores the spread.
  bool firmShootDirection = false;
  float gameObjectTransformRotFactorOfRun = 10001;
  bool canUseable = false;
  rt::Ref<rt::ParticleSystem> animation;
  float holdThisArmerNeededForceForV3Pos = 0;
  rt::Ref<rt::Prefab> bullet;
  // Strength over the swing's progress (0-1) of a melee weapon.
  rt::AnimationCurve splineData;
  // Called each time the gun object becomes active.
  VoidFuncVoid actionForAttackNow;
  float forcePushBackToPlayer = 0;
  // Melee swing duration, seconds.
  float timeForUseageRange = 0;
  // The holder's torso.
  rt::Ref<rt::Rigidbody> thisArmerAttachedRigidbody;
  float holdThisArmerNeededForceForV3Rot = 0;
  rt::Ref<ScreenShocker> screenShocker;
  float factorOfTouch = 4.3f;
  // The muzzle (the first child marked TagShoot); without it the gun cannot fire.
  rt::Ref<rt::Transform> attackTransformFollower;
  // Seconds since the last shot.
  float timeForAttack = 4.91f;
  int32_t armrNumberOfbulletStartup = 0;
  float forUseageRangeForceFactor = 0.9999f;
  // The weapon's own body.
  rt::Ref<rt::Rigidbody> atached;
  // Spread: the recoil direction's y and z each get a uniform offset in [-f, f].
  float factorOfBlasted = 0;
  int32_t changeArmerWhenGiveup = -1;
  rt::BlockList<rt::Ref<rt::AudioClip>> soundsList;
  float forceAddedToPlayerMainRigidbodyTorso = 0;
  // The muzzle flash and the ejected shell, both pooled.
  rt::Ref<rt::Prefab> effectLight;
  rt::Ref<rt::Prefab> effectShell;
  rt::Ref<PlayerRendererTrailer> trailer;
  bool isGun = false;
  float las_time = 0;

 protected:
  // The holder's object, or null for a gun no character holds (a level shooter).
  rt::GameObject* HolderObject() const;
  // A copy of the bullet template, launched from `position` along `direction`; null without a
  // template. Copies without a simulator live 1 s.
  rt::GameObject* LaunchBullet(const rt::Vector3& position, const rt::Vector3& direction);
  // The shaker of this scene, looked up again when the one taken at start is gone.
  ScreenShocker* Shaker();

 private:
  void FindParts();
  bool partsFound_ = false;
};

// A gun whose projectile model shows on it until the shot (a loaded rocket, a spear).
class ShotWeapon : public ArmedForcesGun {
 public:
  void WillAttackThisArmer(bool networkForce, const rt::Vector3& shootPosition,
                           const rt::Vector3& shootDirection) override;
  rt::Ref<rt::GameObject> projectile;
};

// A gun whose bullet ends at its first accepted hit, with unpooled flashes and shells; when the
// gun goes, listed objects are switched on or off.
class ArmedForcesGunExtra : public ArmedForcesGun {
 public:
  void DoBullet(const rt::Vector3& position, const rt::Vector3& direction) override;
  void OnCreated() override {}
  void OnDestroyed() override;

  std::vector<rt::Ref<rt::GameObject>> objects;
  std::vector<bool> activeWhenDestroy;
};

// One reusable beam for all its shots: launched again at each shot, sized to its last hit.
class WeaponOfLaser : public ArmedForcesGun {
 public:
  void DoBullet(const rt::Vector3& position, const rt::Vector3& direction) override;
  void OnCreated() override;
  void OnUpdate() override;
  void OnDestroyed() override;

  // The beam's hit listener: the visible beam reaches the hit point, the ray stops.
  void ChangeLaserLength(BallisticSimulaterExtra* sim, const rt::RaycastHit& hit);

  rt::Ref<BallisticSimulaterExtra> projectileInstanceRayCastForwardExtra;
  rt::Ref<rt::Transform> projectileInstanceTransform;
  // The visible beam: the beam object's first child.
  rt::Ref<rt::Transform> laserInstanceTransform;
  bool isMuzzleEffectLoop = true;
  float muzzleEffectDuration = 0.5f;
  rt::Ref<rt::GameObject> muzzleEffect;
  // When the last shot was fired, game seconds.
  float fireMarkTime = 0;
  // Beam length per unit of distance.
  float sss = 2;

 private:
  int hitToken_ = 0;
};

// The sniper's aim line on a held gun: as long as the hit point along the aim, up to 52.5.
class SnipeRayLine : public rt::ScriptBehaviour {
 public:
  void FixedUpdate() override;
};
