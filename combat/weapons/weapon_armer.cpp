#include "combat/weapons/weapon_armer.h"

#include <algorithm>

#include "characters/body/player_root_script.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/settings.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/math/random.h"
#include "runtime/physics/collider.h"

void WeaponArmer::Start() {
  attached = GetComponent<rt::Rigidbody>();
  hasBeenDiscard = true;
  if (rt::Rigidbody* body = attached.get()) {
    body->SetConstraints(rt::RigidbodyConstraints::FreezePositionX);
    body->SetAngularDrag(1);
    body->SetDrag(0);
  }
  if (!GetComponent<WeaponTransformUpwardStayer>()) gameObject()->AddComponent<WeaponTransformUpwardStayer>();
  pos = transform()->localPosition();
}

void WeaponArmer::ResetCollidersLayer() {
  for (auto* c : GetComponentsInChildren<rt::Collider>(true)) c->gameObject()->SetLayer(defaultLayer);
}

void WeaponArmer::Update() {
  if (SpawnId < 0 || !attached) return;
  const float dt = rt::Time::deltaTime();
  time += dt;
  if (hasBeenDiscard) canbeArmer -= dt;
  dropTime -= dt;
  if (canResetColliders) {
    if (dropTime < 0 && hasBeenDiscard) {
      ResetCollidersLayer();
      canResetColliders = false;
    } else if (attached->velocity().magnitude() < 10 && canTakeDamage) {
      ResetCollidersLayer();
      canTakeDamage = false;
      canResetColliders = false;
    }
  }
  if (time > 0.316f && !enableColliders) {
    for (auto* c : GetComponentsInChildren<rt::Collider>(true)) c->SetEnabled(true);
    enableColliders = true;
  }
}

void WeaponArmer::SetThrowThisArmer(PlayerRootScript* d, int) {
  who = d;
  HasBeenDependedcs = hasBeenDiscard = hasBeenDependedcs = canTakeDamage = canResetColliders = true;
  dropTime = 0.5f;
  defaultLayer = kWeaponLayer;
}

void WeaponArmer::SetDropThisArmer(PlayerRootScript* d) {
  canTakeDamage = false;
  HasBeenDependedcs = hasBeenDiscard = hasBeenDependedcs = canResetColliders = true;
  dropTime = 0.5f;
  defaultLayer = kWeaponLayer;
  droper = d;
}

void WeaponArmer::PlayHitAudio() {
  ConfigLoader* loader = ConfigLoader::ins();
  auto* general = loader ? loader->GetConfig<ConfigGeneral>() : nullptr;
  PlayerRootScript* thrower = who.get();
  if (!Settings::ins() || !(Settings::EffectVolume() > 0.0001f) || touchSounds.empty() || !thrower || !general) return;
  rt::AudioSource* src = thrower->audioSource.get();
  auto& clip = touchSounds[size_t(rt::Random::Range(0, int(touchSounds.size())))];
  if (src && clip) src->PlayOneShot(clip.get(), Settings::EffectVolume() * general->ThrowAudioFactor);
}

void WeaponArmer::EnsureForceWithRigidbody(rt::Rigidbody* rig, const rt::Vector3& how) {
  if (rig) rig->AddForce(how, useageType);
}

void WeaponTransformUpwardStayer::Start() { attached = GetComponent<rt::Rigidbody>(); }

void WeaponTransformUpwardStayer::FixedUpdate() {
  rt::Rigidbody* body = attached.get();
  if (!body) return;
  rt::Transform* t = transform();
  if (rt::Vector3::Dot(t->up(), rt::Vector3::down) > -1) {
    rt::Vector3 e = t->eulerAngles();
    float a = torqueIsUp ? e.y : e.z;
    float c = (a > 0 && a < 180) ? -std::min(a, range) : std::min(std::fabs(a - 360), range);
    body->AddTorque((torqueIsUp ? t->up() : t->forward()) * rateForApply * c, forceMode);
  }
  body->AddTorque(rt::Vector3::up * 50.0001f, forceMode);
}
