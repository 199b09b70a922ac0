#pragma once
// The weapon a character holds: its tuning values, and one shot when the attack component or a
// level shooter asks for it. Melee weapons carry it too, with `isGun` false; their swing is the
// attack component's.
#include <cstdint>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/math/animation_curve.h"
#include "runtime/math/vector.h"

namespace rt {
class AudioClip;
class AudioSource;
class ParticleSystem;
class Prefab;
class Rigidbody;
class Transform;
}  // namespace rt
namespace AimSound {
class GunSoundSetting;
class GunSoundSource;
}  // namespace AimSound
class PlayerAggress;
class PlayerRootScript;
class PlayerRendererTrailer;
class ScreenShocker;

class ArmedForcesGun : public rt::MonoBehaviour {
 public:
  // The weapon type id of the boss weapon.
  static constexpr int Boss3v1WeaponId = 55;

  void Awake() override;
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
  float forcePushBackToPlayer = 0;
  // Melee swing duration, seconds.
  float timeForUseageRange = 0;
  // The holder's torso.
  rt::Ref<rt::Rigidbody> thisArmerAttachedRigidbody;
  float holdThisArmerNeededForceForV3Rot = 0;
  ScreenShocker* screenShocker = nullptr;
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
  std::vector<rt::Ref<rt::AudioClip>> soundsList;
  float forceAddedToPlayerMainRigidbodyTorso = 0;
  rt::Ref<PlayerRendererTrailer> trailer;
  bool isGun = false;
  float las_time = 0;

 private:
  void FindParts();
  bool partsFound_ = false;
};
