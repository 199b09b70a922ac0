/*
 * Fires held guns and their variants. A shot enters at WillAttackThisArmer, which settles origin
 * and direction, hands them to the virtual DoBullet, reports the shot to the network where needed,
 * then applies shake, recoil, balance loss and sound. The base DoBullet launches a fresh copy with
 * pooled flash and shell, while the laser relaunches one beam built in OnCreated. Parts of the
 * holder are looked up in Start, or at a shot that comes before it. OnUpdate runs the timer that
 * ends a burst.
 */
#include "combat/weapons/armed_forces_gun.h"

#include <algorithm>

#include "characters/body/player_physics_misc.h"
#include "characters/body/player_root_script.h"
#include "characters/body/skating_widget.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "combat/audio/gun_sound_setting.h"
#include "combat/audio/gun_sound_source.h"
#include "app/scene/destroy_when_scene_changed.h"
#include "combat/effects/aim_displays.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/effects/follow_position.h"
#include "combat/effects/screen_shocker.h"
#include "combat/weapons/ballistic_simulater.h"
#include "combat/weapons/snake_bullet_spawner.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/settings.h"
#include "foundation/core/timers.h"
#include "foundation/pools/game_object_pool.h"
#include "net/battle/battle_server.h"
#include "net/battle/syncable_player.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/components_in_children.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/template.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/math.h"
#include "runtime/math/random.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/particle_system.h"

using rt::Vector3;

void ArmedForcesGun::Awake() { OnCreated(); }

void ArmedForcesGun::OnEnable() {
  if (actionForAttackNow) actionForAttackNow();
}

void ArmedForcesGun::Start() { FindParts(); }

void ArmedForcesGun::OnDestroy() { OnDestroyed(); }

void ArmedForcesGun::Update() { OnUpdate(); }

// A held copy finds its holder's parts; a shot asked for before the start pass finds them then.
void ArmedForcesGun::FindParts() {
  partsFound_ = true;
  atached = GetComponent<rt::Rigidbody>();
  screenShocker = ScreenShocker::ins();
  // The holder's parts are searched from the hierarchy's root, so the gun has to be parented to
  // its character by now; without one the references stay null and a shot skips what needs them.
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

ScreenShocker* ArmedForcesGun::Shaker() {
  if (!screenShocker) screenShocker = ScreenShocker::ins();
  return screenShocker.get();
}

rt::GameObject* ArmedForcesGun::HolderObject() const {
  PlayerRootScript* holder = controller.get();
  return holder ? holder->gameObject() : nullptr;
}

void ArmedForcesGun::OnUpdate() {
  // The burst ends once 1.5 fire intervals pass without a shot; from its second shot it loops.
  if (isGun && enableMultiShoot) {
    // With the default interval of 0.1 the burst ends at 0.15 s; while canUseable is set it does
    // not time out. An idle gun takes this branch again on every frame, so the stop is repeated,
    // not sent once.
    if (timeForAttack >= 1.5f * timeForCountDown && !canUseable) {
      gunMultiShootTimes = 0;
      PauseSoundMultiShot();
    } else if (gunMultiShootTimes > 1) {
      PlaySoundMultiShot(0);
    }
  }
  timeForAttack += rt::Time::deltaTime();
}

void ArmedForcesGun::WillAttackThisArmer(bool networkForce, const Vector3& shootPosition,
                                         const Vector3& shootDirection) {
  if (!partsFound_) FindParts();
  rt::Transform* muzzle = attackTransformFollower.get();
  if (!muzzle) return;
  timeForAttack = 0;
  actionAble = false;
  const Vector3 fwd = transform()->forward();
  // The spread moves only the recoil, never the bullet.
  const float ry = fwd.y + rt::Random::Range(-factorOfBlasted, factorOfBlasted);
  const float rz = fwd.z + rt::Random::Range(-factorOfBlasted, factorOfBlasted);
  // With a forward of (0, 0, 1) and a spread of 0.1, y falls in -0.1 to 0.1 and z in 0.9 to 1.1.
  // The vector is not normalized, so the spread also varies the strength of the pushes below; x is
  // 0 to keep them in the y-z plane.
  const Vector3 r = firmShootDirection ? Vector3(0, fwd.y, fwd.z) : Vector3(0, ry, rz);
  PlayerRootScript* holder = controller.get();
  const bool botOnHost = holder && holder->IsAI && BattleServer::IsHost();
  const bool ownAim = !networkForce || botOnHost;
  const Vector3 origin = ownAim ? muzzle->position() : shootPosition;
  const Vector3 direction = ownAim ? fwd : shootDirection;
  DoBullet(origin, direction);
  // Only the local player's shots and, on the host, those of bots are sent. Another player's
  // replayed shot fails this test and is not echoed back.
  if (holder && holder->syncPlayer && BattleServer::ins() && (holder == PlayerRootScript::self() || botOnHost))
    holder->syncPlayer->AddSendPlayerAttackShoot(origin, direction);
  // Normalizing leaves factorOfTouch alone to set the strength of the shake; the spread only tilts
  // its direction.
  if (ScreenShocker* shaker = Shaker()) shaker->PostShock(-r.normalized() * factorOfTouch);
  if (rt::Rigidbody* own = atached.get()) own->AddForce(-r * forcePushBackToPlayer, rt::ForceMode::VelocityChange);
  if (rt::Rigidbody* torso = thisArmerAttachedRigidbody.get()) {
    torso->AddForce(-r * forceAddedToPlayerMainRigidbodyTorso, rt::ForceMode::VelocityChange);
    if (holder && holder->mSkatingWidget)
      holder->mSkatingWidget->SetDisplacementFactor(-(r.z * forceAddedToPlayerMainRigidbodyTorso) /
                                                    rt::Time::deltaTime());
  }
  // A strong recoil knocks the holder's balance for a moment.
  if (holder && holder->physics && holder->physics->stand) {
    // Only an upward push costs balance: aiming down with r.y at -0.5 and a torso force of 1000
    // gives s = 1.5, while aiming up makes s negative, which the clamp turns into 0.
    const float s = (-r * 0.003f * forceAddedToPlayerMainRigidbodyTorso).y;
    float& g = holder->physics->stand->forceForGravitationalEnergy;
    // One shot takes at most 100, and the result stays within 0 to 1000.
    g = rt::Math::Clamp(g - rt::Math::Clamp(s, 0.0f, 100.0f), 0.0f, 1000.0f);
  }
  if (rt::ParticleSystem* p = animation.get()) p->Play();
  if (enableMultiShoot) {
    // The count still holds the number of earlier shots here, so only the burst's opening shot
    // asks for a single sound; OnUpdate takes over with the endless loop once the count reaches 2.
    if (gunMultiShootTimes == 0) PlaySoundMultiShot(1);
    ++gunMultiShootTimes;
  } else {
    PlaySoundOneShot();
  }
}

rt::GameObject* ArmedForcesGun::LaunchBullet(const Vector3& position, const Vector3& direction) {
  rt::Prefab* tpl = bullet.get();
  if (!tpl) return nullptr;
  // A new copy for every shot: bullets are not pooled.
  rt::GameObject* copy = rt::Object::Instantiate(tpl, nullptr, false);
  if (!copy) return nullptr;
  // A copy with a simulator is switched on before Init gives it the shooter, origin and direction,
  // and the simulators found under it get the holder after that. No lifetime is set on such a copy
  // here.
  if (auto* sim = copy->GetComponent<BallisticSimulater>()) {
    copy->SetActive(true);
    sim->Init(HolderObject(), position, direction);
    for (auto* each : rt::ComponentsInChildren<BallisticSimulater>(copy, true)) each->InitInChild(controller.get());
    return copy;
  }
  copy->transform()->SetPositionAndRotation(position,
                                            rt::Quaternion::LookRotation(transform()->forward(), Vector3::up));
  copy->SetActive(true);
  DestroyAfterTime::Set(copy, 1);
  copy->AddComponent<DestroyWhenSceneChanged>();
  if (auto* snake = copy->GetComponent<SnakeBulletSpawner>()) snake->ownner = controller.get();
  return copy;
}

// The bullet comes first and the rest is decoration: without a copy neither flash nor shell
// appears. The flash needs a simulator on the bullet and a muzzle; the shell needs neither, but is
// left out at low quality. On the lowest device tier both are skipped.
void ArmedForcesGun::DoBullet(const Vector3& position, const Vector3& direction) {
  rt::GameObject* copy = LaunchBullet(position, direction);
  if (!copy) return;
  const bool tie = DevConfig::MemoryOrCpuUseageTypeIsTie();
  rt::Transform* muzzle = attackTransformFollower.get();
  if (!tie && muzzle && copy->GetComponent<BallisticSimulater>()) {
    if (rt::GameObject* flash = Base::GameObjectPool::Alloc(effectLight.get())) {
      flash->SetActive(true);
      rt::Transform* ft = flash->transform();
      ft->SetParent(transform(), true);
      ft->SetPositionAndRotation(muzzle->position(), rt::Quaternion::LookRotation(transform()->forward(), Vector3::up));
      if (auto* ps = flash->GetComponentInChildren<rt::ParticleSystem>(true)) {
        // A pooled flash can still hold particles from its last use, so it is stopped and cleared
        // to make Play start afresh.
        ps->Stop(true, rt::ParticleSystemStopBehavior::StopEmittingAndClear);
        ps->Play();
      }
      DestroyAfterTimeRecycleable2::Set(flash, 1);
      auto* follow = flash->GetComponent<FollowPosition>();
      if (!follow) follow = flash->AddComponent<FollowPosition>();
      follow->transformFollowed = muzzle;
    }
  }
  if (tie || Settings::_QualityLevel == QualityLevel::Low) return;
  if (rt::GameObject* shell = Base::GameObjectPool::Alloc(effectShell.get())) {
    shell->SetActive(true);
    if (auto* body = shell->GetComponent<rt::Rigidbody>()) {
      // A shell from the pool can keep the velocity of its last flight; zeroing it lets the push
      // below start from rest.
      body->SetVelocity(Vector3::zero);
      body->AddForce(transform()->forward() * 500, rt::ForceMode::Force);
    }
    shell->transform()->SetPosition(transform()->position());
  }
}

void ArmedForcesGun::PlaySoundOneShot() {
  rt::AudioSource* src = audioSource.get();
  if (!src || soundsList.empty() || !Settings::ins()) return;
  src->SetPitch(rt::Random::Range(0.95f, 1.05f));
  src->SetVolume(rt::Random::Range(0.95f, 1.05f));
  // With 3 clips the draw gives 0, 1 or 2. An empty list has already returned above, as it has no
  // valid index.
  auto& clip = soundsList[size_t(rt::Random::Range(0, int(soundsList.size())))];
  if (clip) src->PlayOneShot(clip.get(), Settings::EffectVolume());
}

void ArmedForcesGun::PlaySoundMultiShot(int shotTime) {
  AimSound::GunSoundSource* src = loopGunSource.get();
  AimSound::GunSoundSetting* clip = loopGunClip.get();
  if (!src || !clip || !Settings::ins()) return;
  // The source belongs to the holder, not to the gun, so each gun puts in its own setting before
  // it plays.
  src->setting = clip;
  src->SetVolume(Settings::EffectVolume());
  src->Play(shotTime);
}

void ArmedForcesGun::PauseSoundMultiShot() {
  if (AimSound::GunSoundSource* src = loopGunSource.get()) src->Stop();
}

void ArmedForcesGun::OnDisarm() {
  if (!isGun || !enableMultiShoot) return;
  // The count has to go back to 0 along with the sound: left above 1, an OnUpdate within the
  // burst's time would start the loop again.
  gunMultiShootTimes = 0;
  PauseSoundMultiShot();
}

// ---------------------------------------------------------------- ShotWeapon

void ShotWeapon::WillAttackThisArmer(bool networkForce, const Vector3& shootPosition, const Vector3& shootDirection) {
  // Hidden before the base launches the bullet, so the loaded model and the flying projectile do
  // not show together. Nothing in this class switches it back on.
  if (rt::GameObject* model = projectile.get()) model->SetActive(false);
  ArmedForcesGun::WillAttackThisArmer(networkForce, shootPosition, shootDirection);
}

// ---------------------------------------------------------------- ArmedForcesGunExtra

void ArmedForcesGunExtra::DoBullet(const Vector3& position, const Vector3& direction) {
  rt::GameObject* copy = LaunchBullet(position, direction);
  if (!copy) return;
  if (auto* sim = copy->GetComponent<BallisticSimulaterExtra>()) {
    // The bullet ends at its first accepted hit.
    auto token = std::make_shared<int>(0);
    *token = sim->AddHitEvent([token](BallisticSimulaterExtra* s, const rt::RaycastHit&) {
      // The token is known only once AddHitEvent has returned, after the lambda was built. The
      // shared int lets the listener read the value stored later; an int captured by value would
      // still be 0.
      s->RemoveHitEvent(*token);
      rt::Object::Destroy(s->gameObject());
    });
  }
  if (rt::Transform* muzzle = attackTransformFollower.get()) {
    if (rt::Prefab* tpl = effectLight.get()) {
      if (rt::GameObject* flash = rt::Object::Instantiate(tpl, muzzle, false)) {
        flash->transform()->SetLocalPosition(Vector3::zero);
        flash->transform()->SetLocalRotation(rt::Quaternion::identity);
        flash->SetActive(true);
        if (auto* delay = flash->GetComponent<DelayAction>())
          delay->SetDelayEvent([](DelayAction* d) { rt::Object::Destroy(d->gameObject()); });
      }
    }
  }
  if (Settings::_QualityLevel == QualityLevel::Low) return;
  if (rt::Prefab* tpl = effectShell.get()) {
    if (rt::GameObject* shell = rt::Object::Instantiate(tpl, nullptr, false)) {
      shell->SetActive(true);
      if (auto* body = shell->GetComponent<rt::Rigidbody>())
        body->AddForce(transform()->forward() * 500, rt::ForceMode::Force);
      DestroyAfterTime::Set(shell, 2);
      shell->AddComponent<DestroyWhenSceneChanged>();
      shell->transform()->SetPosition(transform()->position());
    }
  }
}

void ArmedForcesGunExtra::OnDestroyed() {
  // Both lists are walked to the shorter length, so an object without a matching flag is left as
  // it is: three objects and two flags switch only the first two.
  for (size_t i = 0; i < objects.size() && i < activeWhenDestroy.size(); ++i)
    if (rt::GameObject* go = objects[i].get()) go->SetActive(activeWhenDestroy[i]);
}

// ---------------------------------------------------------------- WeaponOfLaser

void WeaponOfLaser::OnCreated() {
  ArmedForcesGun::OnCreated();
  if (rt::Prefab* tpl = bullet.get()) {
    if (rt::GameObject* beam = rt::Object::Instantiate(tpl, nullptr, false)) {
      // The beam stays off until the first DoBullet. It has no parent, so it does not go with the
      // gun and OnDestroyed has to destroy it.
      beam->SetActive(false);
      projectileInstanceTransform = beam->transform();
      if (beam->transform()->childCount() > 0) laserInstanceTransform = beam->transform()->GetChild(0);
      if (auto* sim = beam->GetComponentInChildren<BallisticSimulaterExtra>(true)) {
        projectileInstanceRayCastForwardExtra = sim;
        // The listener holds a reference instead of a raw this, so a hit reported after the gun is
        // gone finds null and does nothing.
        rt::Ref<WeaponOfLaser> self = this;
        hitToken_ = sim->AddHitEvent([self](BallisticSimulaterExtra* s, const rt::RaycastHit& hit) {
          if (WeaponOfLaser* laser = self.get()) laser->ChangeLaserLength(s, hit);
        });
      }
    }
  }
  if (rt::Prefab* tpl = effectLight.get()) {
    auto* shoot = GetComponentInChildren<TagShoot>(true);
    if (rt::GameObject* fx = rt::Object::Instantiate(tpl, shoot ? shoot->transform() : transform(), false)) {
      fx->SetActive(false);
      fx->transform()->SetLocalPosition(Vector3::zero);
      fx->transform()->SetLocalRotation(rt::Quaternion::identity);
      muzzleEffect = fx;
    }
  }
}

void WeaponOfLaser::DoBullet(const Vector3& position, const Vector3& direction) {
  rt::Transform* beam = projectileInstanceTransform.get();
  BallisticSimulaterExtra* sim = projectileInstanceRayCastForwardExtra.get();
  if (!beam || !sim) return;
  if (!beam->gameObject()->activeSelf()) beam->gameObject()->SetActive(true);
  // A hit switches the simulator's object off in ChangeLaserLength, so the next shot has to switch
  // it on again before Init relaunches it.
  if (!sim->gameObject()->activeSelf()) sim->gameObject()->SetActive(true);
  sim->Init(HolderObject(), position, direction);
  // The visible beam is kept in the y-z plane. A direction purely along x leaves nothing to look
  // along, so the beam then keeps its previous rotation.
  const Vector3 along(0, direction.y, direction.z);
  beam->SetPosition(Vector3(0, position.y, position.z));
  if (along != Vector3::zero) beam->SetRotation(rt::Quaternion::LookRotation(along, Vector3::up));
  for (auto* each : rt::ComponentsInChildren<BallisticSimulater>(beam, true)) each->InitInChild(controller.get());
  if (rt::GameObject* fx = muzzleEffect.get()) {
    // Switching off and on restarts a one-shot effect at every shot. A looping one is left
    // running, and OnUpdate switches it off once muzzleEffectDuration has passed since
    // fireMarkTime, 0.5 s by default.
    if (!isMuzzleEffectLoop) {
      fx->SetActive(false);
      fx->SetActive(true);
    } else if (!fx->activeSelf()) {
      fx->SetActive(true);
    }
  }
  fireMarkTime = rt::Time::time();
}

void WeaponOfLaser::OnUpdate() {
  ArmedForcesGun::OnUpdate();
  rt::GameObject* fx = muzzleEffect.get();
  if (isMuzzleEffectLoop && fx && fx->activeSelf() && rt::Time::time() > fireMarkTime + muzzleEffectDuration)
    fx->SetActive(false);
}

void WeaponOfLaser::ChangeLaserLength(BallisticSimulaterExtra* sim, const rt::RaycastHit& hit) {
  if (rt::Transform* visible = laserInstanceTransform.get()) {
    rt::Transform* muzzle = attackTransformFollower.get();
    const Vector3 from = muzzle ? muzzle->position() : transform()->position();
    Vector3 scale = visible->localScale();
    // With the default sss of 2, a hit 10 away gives a z scale of 20. The distance runs from the
    // muzzle's current position, or from the gun itself when there is no muzzle.
    scale.z = Vector3::Distance(from, hit.point) * sss;
    visible->SetLocalScale(scale);
  }
  if (sim) sim->gameObject()->SetActive(false);
}

void WeaponOfLaser::OnDestroyed() {
  if (BallisticSimulaterExtra* sim = projectileInstanceRayCastForwardExtra.get()) sim->RemoveHitEvent(hitToken_);
  if (rt::Transform* beam = projectileInstanceTransform.get()) rt::Object::Destroy(beam->gameObject());
  ArmedForcesGun::OnDestroyed();
}

// ---------------------------------------------------------------- SnipeRayLine

void SnipeRayLine::FixedUpdate() {
  rt::Transform* root = transform()->root();
  // A line that is its own root, or whose root has no aim marker, is on no character's gun and
  // destroys itself.
  auto* aim = root && root != transform() ? root->GetComponentInChildren<TagPlayerAim>(true) : nullptr;
  if (!aim) {
    rt::Object::Destroy(gameObject());
    return;
  }
  rt::RaycastHit hit;
  // A hit 10 away gives an x scale of 20. When the ray meets nothing within range, the line keeps
  // the length of its last hit.
  if (rt::Physics::Raycast(aim->transform()->position(), aim->transform()->forward(), hit,
                           BallisticSimulater::MAX_DISTANCE))
    transform()->SetLocalScale(Vector3(2 * hit.distance, 0.05f, 1));
}

// Fields filled by FindParts or counted while firing, such as controller and gunMultiShootTimes,
// are not registered.
RT_TYPE(ArmedForcesGun, rt::ScriptBehaviour) {
  using G = ArmedForcesGun;
  t.Field("enableMultiShoot", &G::enableMultiShoot);
  t.Field("timeForCountDown", &G::timeForCountDown);
  t.Field("firmShootDirection", &G::firmShootDirection);
  t.Field("gameObjectTransformRotFactorOfRun", &G::gameObjectTransformRotFactorOfRun);
  t.Field("canUseable", &G::canUseable);
  t.Field("holdThisArmerNeededForceForV3Pos", &G::holdThisArmerNeededForceForV3Pos);
  t.Field("bullet", &G::bullet);
  t.Field("splineData", &G::splineData);
  t.Field("forcePushBackToPlayer", &G::forcePushBackToPlayer);
  t.Field("timeForUseageRange", &G::timeForUseageRange);
  t.Field("holdThisArmerNeededForceForV3Rot", &G::holdThisArmerNeededForceForV3Rot);
  t.Field("factorOfTouch", &G::factorOfTouch);
  t.Field("armrNumberOfbulletStartup", &G::armrNumberOfbulletStartup);
  t.Field("forUseageRangeForceFactor", &G::forUseageRangeForceFactor);
  t.Field("factorOfBlasted", &G::factorOfBlasted);
  t.Field("soundsList", &G::soundsList);
  t.Field("forceAddedToPlayerMainRigidbodyTorso", &G::forceAddedToPlayerMainRigidbodyTorso);
  t.Field("isGun", &G::isGun);
  t.Field("loopGunClip", &G::loopGunClip);
  t.Field("effectLight", &G::effectLight);
  t.Field("effectShell", &G::effectShell);
}

RT_TYPE(ShotWeapon, ArmedForcesGun) { t.Field("projectile", &ShotWeapon::projectile); }
RT_TYPE(ArmedForcesGunExtra, ArmedForcesGun) {
  t.Field("objects", &ArmedForcesGunExtra::objects);
  t.Field("activeWhenDestroy", &ArmedForcesGunExtra::activeWhenDestroy);
}
RT_TYPE(WeaponOfLaser, ArmedForcesGun) {
  t.Field("isMuzzleEffectLoop", &WeaponOfLaser::isMuzzleEffectLoop);
  t.Field("muzzleEffectDuration", &WeaponOfLaser::muzzleEffectDuration);
  t.Field("sss", &WeaponOfLaser::sss);
}
RT_TYPE(SnipeRayLine, rt::ScriptBehaviour) {}
