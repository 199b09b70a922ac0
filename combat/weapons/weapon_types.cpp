// Reflection of the weapon components, so the weapon templates carry their tuning values.
#include "combat/audio/gun_sound_setting.h"
#include "combat/weapons/armed_forces_gun.h"
#include "combat/weapons/weapon_armer.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/template.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"

// The strings are the keys of a component's data in the template text. WeaponBuilder sets tuning
// values on a live gun, writes them out under these names, then patches asset references into the
// parsed text by the same names and by the type name, so a name changed here must change there
// too.
RT_TYPE(ArmedForcesGun, rt::ScriptBehaviour) {
  using G = ArmedForcesGun;
  t.Field("enableMultiShoot", &G::enableMultiShoot);
  // The rifle uses 0.1 here, equal to the shotLoopInterval of its looping sound.
  t.Field("timeForCountDown", &G::timeForCountDown);
  t.Field("firmShootDirection", &G::firmShootDirection);
  t.Field("gameObjectTransformRotFactorOfRun", &G::gameObjectTransformRotFactorOfRun);
  t.Field("canUseable", &G::canUseable);
  t.Field("holdThisArmerNeededForceForV3Pos", &G::holdThisArmerNeededForceForV3Pos);
  t.Field("bullet", &G::bullet);
  t.Field("splineData", &G::splineData);
  t.Field("forcePushBackToPlayer", &G::forcePushBackToPlayer);
  t.Field("timeForUseageRange", &G::timeForUseageRange);
  // AddGun starts this at 20; BuildHeld raises it to 1000 for guns, so only the bat keeps 20.
  t.Field("holdThisArmerNeededForceForV3Rot", &G::holdThisArmerNeededForceForV3Rot);
  t.Field("factorOfTouch", &G::factorOfTouch);
  t.Field("armrNumberOfbulletStartup", &G::armrNumberOfbulletStartup);
  t.Field("forUseageRangeForceFactor", &G::forUseageRangeForceFactor);
  t.Field("factorOfBlasted", &G::factorOfBlasted);
  t.Field("soundsList", &G::soundsList);
  t.Field("forceAddedToPlayerMainRigidbodyTorso", &G::forceAddedToPlayerMainRigidbodyTorso);
  t.Field("isGun", &G::isGun);
  // Refers to the setting on the gun's own "GunSound" child, not to an asset; the clips are
  // patched into that component's data.
  t.Field("loopGunClip", &G::loopGunClip);
  t.Field("effectLight", &G::effectLight);
  t.Field("effectShell", &G::effectShell);
}

RT_TYPE(ShotWeapon, ArmedForcesGun) { t.Field("projectile", &ShotWeapon::projectile); }
RT_TYPE(ArmedForcesGunExtra, ArmedForcesGun) {
  t.Field("objects", &ArmedForcesGunExtra::objects);
  t.Field("activeWhenDestroy", &ArmedForcesGunExtra::activeWhenDestroy);
}
// A laser is recorded under this type name, so PatchLaser looks up "WeaponOfLaser" even for fields
// declared on the base, such as bullet.
RT_TYPE(WeaponOfLaser, ArmedForcesGun) {
  t.Field("isMuzzleEffectLoop", &WeaponOfLaser::isMuzzleEffectLoop);
  t.Field("muzzleEffectDuration", &WeaponOfLaser::muzzleEffectDuration);
  t.Field("sss", &WeaponOfLaser::sss);
}
RT_TYPE(SnipeRayLine, rt::ScriptBehaviour) {}

RT_TYPE(WeaponArmer, rt::ScriptBehaviour) {
  t.Field("touchSounds", &WeaponArmer::touchSounds);
  t.Field("canbeArmer", &WeaponArmer::canbeArmer);
}

RT_TYPE(WeaponTransformUpwardStayer, rt::ScriptBehaviour) {
  using W = WeaponTransformUpwardStayer;
  t.Field("range", &W::range);
  t.Field("rateForApply", &W::rateForApply);
  t.Field("torqueIsUp", &W::torqueIsUp);
  t.Field("forceMode", &W::forceMode);
}

RT_TYPE(WeaponDestroyInLogin, rt::ScriptBehaviour) {}
