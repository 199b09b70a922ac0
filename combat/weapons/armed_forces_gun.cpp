#include "combat/weapons/armed_forces_gun.h"

#include <algorithm>

#include "characters/body/player_physics_misc.h"
#include "characters/body/player_root_script.h"
#include "characters/body/skating_widget.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "combat/audio/gun_sound_setting.h"
#include "combat/audio/gun_sound_source.h"
#include "combat/effects/aim_displays.h"
#include "combat/effects/screen_shocker.h"
#include "foundation/config/settings.h"
#include "net/battle/battle_server.h"
#include "net/battle/syncable_player.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/template.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/math/mathf.h"
#include "runtime/math/random.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/particle_system.h"

using rt::Vector3;

void ArmedForcesGun::Awake() { OnCreated(); }

void ArmedForcesGun::Start() { FindParts(); }

void ArmedForcesGun::OnDestroy() { OnDestroyed(); }

void ArmedForcesGun::Update() { OnUpdate(); }

// A held copy finds its holder's parts; a shot asked for before the start pass finds them then.
void ArmedForcesGun::FindParts() {
  partsFound_ = true;
  atached = GetComponent<rt::Rigidbody>();
  screenShocker = &ScreenShocker::ins();
  rt::Transform* root = transform()->root();
  aggress = root->GetComponent<PlayerAggress>();
  controller = root->GetComponent<PlayerRootScript>();
  animation = GetComponentInChildren<rt::ParticleSystem>(true);
  transformMiaTarget = transform();
  if (auto* torso = root->GetComponentInChildren<TagPlayerTorso>(true))
    thisArmerAttachedRigidbody = torso->GetComponent<rt::Rigidbody>();
  if (PlayerRootScript* c = controller.get()) {
    audioSource = c->audioSource;
    loopGunSource = c->gunSoundSource;
  }
  trailer = GetComponent<PlayerRendererTrailer>();
  if (auto* shoot = GetComponentInChildren<TagShoot>(true)) attackTransformFollower = shoot->transform();
}

void ArmedForcesGun::OnUpdate() {
  // The burst ends once 1.5 fire intervals pass without a shot; from its second shot it loops.
  if (isGun && enableMultiShoot) {
    if (timeForAttack >= 1.5f * timeForCountDown && !canUseable) {
      gunMultiShootTimes = 0;
      PauseSoundMultiShot();
    } else if (gunMultiShootTimes > 1) {
      PlaySoundMultiShot(0);
    }
  }
  timeForAttack += rt::Time::deltaTime();
}

void ArmedForcesGun::WillAttackThisArmer(bool networkForce, const Vector3& shootPosition, const Vector3& shootDirection) {
  if (!partsFound_) FindParts();
  rt::Transform* muzzle = attackTransformFollower.get();
  if (!muzzle) return;
  timeForAttack = 0;
  actionAble = false;
  const Vector3 fwd = transform()->forward();
  // The spread moves only the recoil, never the bullet.
  float ry = fwd.y + rt::Random::Range(-factorOfBlasted, factorOfBlasted);
  float rz = fwd.z + rt::Random::Range(-factorOfBlasted, factorOfBlasted);
  Vector3 r = firmShootDirection ? Vector3(0, fwd.y, fwd.z) : Vector3(0, ry, rz);
  PlayerRootScript* holder = controller.get();
  const bool botOnHost = holder && holder->IsAI && BattleServer::IsHost();
  const bool ownAim = !networkForce || botOnHost;
  const Vector3 origin = ownAim ? muzzle->position() : shootPosition;
  const Vector3 direction = ownAim ? fwd : shootDirection;
  DoBullet(origin, direction);
  if (holder && holder->syncPlayer && BattleServer::ins() && (holder == PlayerRootScript::self() || botOnHost))
    holder->syncPlayer->AddSendPlayerAttackShoot(origin, direction);
  if (screenShocker) screenShocker->PostShock(-r.normalized() * factorOfTouch);
  if (rt::Rigidbody* own = atached.get()) own->AddForce(-r * forcePushBackToPlayer, rt::ForceMode::VelocityChange);
  if (rt::Rigidbody* torso = thisArmerAttachedRigidbody.get()) {
    torso->AddForce(-r * forceAddedToPlayerMainRigidbodyTorso, rt::ForceMode::VelocityChange);
    if (holder && holder->mSkatingWidget)
      holder->mSkatingWidget->SetDisplacementFactor(-(r.z * forceAddedToPlayerMainRigidbodyTorso) / rt::Time::deltaTime());
  }
  // A strong recoil knocks the holder's balance for a moment.
  if (holder && holder->physics && holder->physics->stand) {
    float s = (-r * 0.003f * forceAddedToPlayerMainRigidbodyTorso).y;
    float& g = holder->physics->stand->forceForGravitationalEnergy;
    g = rt::Mathf::Clamp(g - rt::Mathf::Clamp(s, 0.0f, 100.0f), 0.0f, 1000.0f);
  }
  if (rt::ParticleSystem* p = animation.get()) p->Play();
  if (enableMultiShoot) {
    if (gunMultiShootTimes == 0) PlaySoundMultiShot(1);
    ++gunMultiShootTimes;
  } else {
    PlaySoundOneShot();
  }
}

void ArmedForcesGun::DoBullet(const Vector3& position, const Vector3&) {
  rt::Prefab* tpl = bullet.get();
  if (!tpl) return;
  rt::GameObject* copy = rt::Object::Instantiate(tpl, nullptr, false);
  if (!copy) return;
  copy->transform()->SetPositionAndRotation(position, rt::Quaternion::LookRotation(transform()->forward(), Vector3::up));
  copy->SetActive(true);
  rt::Object::Destroy(copy, 1);
}

void ArmedForcesGun::PlaySoundOneShot() {
  rt::AudioSource* src = audioSource.get();
  if (!src || soundsList.empty() || !Settings::ins()) return;
  src->SetPitch(rt::Random::Range(0.95f, 1.05f));
  src->SetVolume(rt::Random::Range(0.95f, 1.05f));
  auto& clip = soundsList[size_t(rt::Random::Range(0, int(soundsList.size())))];
  if (clip) src->PlayOneShot(clip.get(), Settings::EffectVolume());
}

void ArmedForcesGun::PlaySoundMultiShot(int shotTime) {
  AimSound::GunSoundSource* src = loopGunSource.get();
  AimSound::GunSoundSetting* clip = loopGunClip.get();
  if (!src || !clip || !Settings::ins()) return;
  src->setting = clip;
  src->SetVolume(Settings::EffectVolume());
  src->Play(shotTime);
}

void ArmedForcesGun::PauseSoundMultiShot() {
  if (AimSound::GunSoundSource* src = loopGunSource.get()) src->Stop();
}

void ArmedForcesGun::OnDisarm() {
  if (!isGun || !enableMultiShoot) return;
  gunMultiShootTimes = 0;
  PauseSoundMultiShot();
}
