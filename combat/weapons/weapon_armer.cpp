/*
 * Runs a weapon that lies free or flies after a throw. SetThrowThisArmer and SetDropThisArmer set
 * the flags and the grace time, Update counts the delays down and restores the collider layer, and
 * OnCollisionEnter turns a fast contact into damage through HitCharacter. They share
 * canTakeDamage, which a throw sets and a drop, a counted hit or slowing down during the grace
 * clears. SpawnPickup builds a new free weapon from a template. Two small helpers turn a free
 * weapon upright and report its loss on the menu's practice ground.
 */
#include "combat/weapons/weapon_armer.h"

#include <algorithm>

#include "app/resources/weapons_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_info.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "combat/effects/screen_shocker.h"
#include "combat/weapons/dark_cricle_object.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/settings.h"
#include "game/core/game_mgr.h"
#include "game/lobby/scene_game_login.h"
#include "net/battle/battle_server.h"
#include "net/battle/syncable_player.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/components_in_children.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/random.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"

void WeaponArmer::Start() {
  attached = GetComponent<rt::Rigidbody>();
  // A black hole that is already running listed its bodies earlier, so a new weapon has to
  // register itself. The body must be fetched first, since null is ignored.
  if (DarkCricleObject* hole = DarkCricleObject::ins()) hole->AddWeaponRigidbody(attached.get());
  hasBeenDiscard = true;
  if (rt::Rigidbody* body = attached.get()) {
    // Holds the weapon in its plane while it falls, flies or is pushed.
    body->SetConstraints(rt::RigidbodyConstraints::FreezePositionX);
    body->SetAngularDrag(1);
    body->SetDrag(0);
  }
  if (!GetComponent<WeaponTransformUpwardStayer>()) gameObject()->AddComponent<WeaponTransformUpwardStayer>();
  pos = transform()->localPosition();
}

void WeaponArmer::ResetCollidersLayer() {
  for (auto* c : rt::ComponentsInChildren<rt::Collider>(this, true)) c->gameObject()->SetLayer(defaultLayer);
}

void WeaponArmer::Update() {
  if (SpawnId < 0 || !attached) return;
  const float dt = rt::Time::deltaTime();
  time += dt;
  if (hasBeenDiscard) canbeArmer -= dt;
  dropTime -= dt;
  // Two ways back to the weapons layer: the grace runs out, or a thrown weapon slows below 10
  // before that. A dropped weapon has canTakeDamage unset, so only the 0.5 s timer applies to it.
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
  // The flag makes this happen once in the weapon's life, not after each throw.
  if (time > 0.316f && !enableColliders) {
    for (auto* c : rt::ComponentsInChildren<rt::Collider>(this, true)) c->SetEnabled(true);
    enableColliders = true;
  }
}

void WeaponArmer::SetThrowThisArmer(PlayerRootScript* d, int) {
  who = d;
  // HasBeenDependedcs and hasBeenDependedcs are two separate fields that differ only in the first
  // letter; OnCollisionEnter reads the capitalised one.
  HasBeenDependedcs = hasBeenDiscard = hasBeenDependedcs = canTakeDamage = canResetColliders = true;
  dropTime = 0.5f;
  defaultLayer = kWeaponLayer;
}

void WeaponArmer::SetDropThisArmer(PlayerRootScript* d) {
  // The thrower in who is left as it was, but with this flag off a contact deals no damage in that
  // name.
  canTakeDamage = false;
  HasBeenDependedcs = hasBeenDiscard = hasBeenDependedcs = canResetColliders = true;
  dropTime = 0.5f;
  defaultLayer = kWeaponLayer;
  droper = d;
}

void WeaponArmer::PlayHitAudio() {
  ConfigGeneral* general = ConfigLoader::ConfigGeneral();
  PlayerRootScript* thrower = who.get();
  // The sound plays from the thrower's own audio source, so a weapon nobody threw stays silent.
  if (!Settings::ins() || !(Settings::EffectVolume() > 0.0001f) || touchSounds.empty() || !thrower || !general) return;
  rt::AudioSource* src = thrower->audioSource.get();
  auto& clip = touchSounds[size_t(rt::Random::Range(0, int(touchSounds.size())))];
  if (src && clip) src->PlayOneShot(clip.get(), Settings::EffectVolume() * general->ThrowAudioFactor);
}

void WeaponArmer::OnCollisionEnter(const rt::Collision& c) {
  if (!HasBeenDependedcs) return;
  ConfigGeneral* general = ConfigLoader::ConfigGeneral();
  const float threshold = general ? general->WeaponThrowHitVelocity : 20;
  rt::Rigidbody* struck = c.rigidbody();
  rt::Rigidbody* own = attached.get();
  // A collider without a rigid body, such as plain level geometry, ends here with canTakeDamage
  // still set, so a weapon that bounces off it can still hurt someone.
  if (!canTakeDamage || !struck || !own || !(own->velocity().magnitude() > threshold)) return;
  int how = kThrowDamage;
  PlayerRootScript* thrower = who.get();
  // The result is cut to a whole number: a factor of 1.5 gives 82.5 and so 82.
  if (thrower && thrower->info && thrower->info->role) how = int(kThrowDamage * thrower->info->role->ThrowDamageFactor);
  // Clients skip the damage but still go on to clear the flag and reset the layer, as they do for
  // a struck body that is no character's part.
  if (auto* unit = struck->GetComponent<RigidbodiesBodyUnit>(); unit && BattleServer::IsHost()) {
    // False means the weapon touched its own thrower. Returning here keeps it armed, or it could
    // be spent on leaving the hand.
    if (!HitCharacter(c, unit, how)) return;
  }
  // A thrown weapon hurts at most once, on its first fast contact.
  canTakeDamage = false;
  ResetCollidersLayer();
}

// Settles one hit in order: the thrower is ruled out, a raised shield ends the matter early, and
// otherwise damage, knock-back, shake and sound follow.
bool WeaponArmer::HitCharacter(const rt::Collision& c, RigidbodiesBodyUnit* unit, int how) {
  PlayerRootScript* thrower = who.get();
  rt::Transform* victimRoot = unit->transform()->root();
  PlayerRootScript* victim = victimRoot->GetComponent<PlayerRootScript>();
  if (victim && victim == thrower) return false;
  // Teams count only in the 2v2 mode; elsewhere a hit on a character of the same team does full
  // damage.
  const bool friendly = GameMgr::IsTeam2V2() && thrower && victim && thrower->IsSameTeam(victim);
  const rt::Vector3 toward = -c.relativeVelocity();
  const rt::Vector3 at = transform()->position();
  PlayerDefence* shield = victim ? victim->playerDefence.get() : nullptr;
  if (shield && shield->isDefence) {
    // The shield takes it: no push, no shake, and the weapon can hurt no more.
    if (!friendly) {
      shield->Run();
      shield->TakeDamage(how);
      unit->TakeDamageWithParticlePreShow(float(how), at, toward);
    }
    // A teammate's shield loses nothing, yet it stops the weapon just the same.
    canTakeDamage = false;
    ResetCollidersLayer();
    PlayHitAudio();
    return true;
  }
  auto* torsoTag = victimRoot->GetComponentInChildren<TagPlayerTorso>(true);
  if (!friendly) {
    if (unit->thisIsWeapon) {
      // A weapon held up is struck: its holder's torso takes the hit, credited to nobody.
      if (auto* torsoUnit = torsoTag ? torsoTag->GetComponent<RigidbodiesBodyUnit>() : nullptr)
        torsoUnit->TakeDamageWithParticle(float(how), at, toward, nullptr);
    } else {
      unit->TakeDamageWithParticle(float(how), at, toward, thrower);
    }
  }
  if (torsoTag) {
    // Knock-back, teammates included.
    const rt::Vector3 d = -c.relativeVelocity().normalized();
    rt::Rigidbody* struck = c.rigidbody();
    rt::Rigidbody* torso = torsoTag->GetComponent<rt::Rigidbody>();
    auto* struckIndex = struck ? struck->GetComponent<RigidBodyIdentMapping>() : nullptr;
    auto* torsoIndex = torso ? torso->GetComponent<RigidBodyIdentMapping>() : nullptr;
    // Both bodies need an index, because the network message names a body by it. If either lacks
    // one, neither is pushed, not even locally.
    if (struckIndex && torsoIndex) {
      if (auto* sync = victimRoot->GetComponent<SyncablePlayer>()) {
        // The struck part gets 50 and the torso 80 along the same unit direction. When the torso
        // itself is struck it receives both, 130 in all. The default VelocityChange mode ignores
        // mass, so light and heavy characters gain the same speed.
        sync->SendPlayerAddForce(struckIndex->Index, d * 50, useageType);
        sync->SendPlayerAddForce(torsoIndex->Index, d * 80, useageType);
      }
      struck->AddForce(d * 50, useageType);
      torso->AddForce(d * 80, useageType);
    }
  }
  // The shake is 0.005 of the impact velocity: 40 units per second gives 0.2.
  if (ScreenShocker* shaker = ScreenShocker::ins()) shaker->PostShock(toward * 0.1f / 20);
  PlayHitAudio();
  return true;
}

void WeaponArmer::EnsureForceWithRigidbody(rt::Rigidbody* rig, const rt::Vector3& how) {
  if (rig) rig->AddForce(how, useageType);
}

void WeaponTransformUpwardStayer::Start() { attached = GetComponent<rt::Rigidbody>(); }

void WeaponTransformUpwardStayer::FixedUpdate() {
  rt::Rigidbody* body = attached.get();
  if (!body) return;
  rt::Transform* t = transform();
  // The dot product is -1 only when the weapon stands exactly upright, and then no correcting
  // torque is needed.
  if (rt::Vector3::Dot(t->up(), rt::Vector3::down) > -1) {
    rt::Vector3 e = t->eulerAngles();
    float a = torqueIsUp ? e.y : e.z;
    // Turns the angle into a signed correction of at most range. With range 2, an angle of 30
    // gives -2, 1 gives -1 and 359 gives 1, so the torque works back toward 0 from either side.
    float c = (a > 0 && a < 180) ? -std::min(a, range) : std::min(std::fabs(a - 360), range);
    body->AddTorque((torqueIsUp ? t->up() : t->forward()) * rateForApply * c, forceMode);
  }
  // Outside the test above, so the steady turn goes on even when the weapon is upright.
  body->AddTorque(rt::Vector3::up * 50.0001f, forceMode);
}

void WeaponDestroyInLogin::OnDestroy() {
  // Weapons destroyed outside the menu scene report nothing.
  if (!SceneGameLogin::isInGameLogin) return;
  if (SceneGameLogin* ground = SceneGameLogin::ins(); ground && ground->WeaponRevive) ground->OneWeaponDestroyed();
}

rt::GameObject* WeaponArmer::SpawnPickup(int weaponIndex, int spawnId) {
  // Zero and below count as no weapon and return without an error line, unlike an index that has
  // no template.
  if (weaponIndex <= 0) return nullptr;
  WeaponsLoader* loader = WeaponsLoader::ins();
  // The loader counts from 0, so weapon 1 loads entry 0.
  rt::Prefab* tpl = loader ? loader->LoadSpawn(weaponIndex - 1) : nullptr;
  if (!tpl) {
    rt::Debug::LogError("Can not find weapon index =" + std::to_string(weaponIndex));
    return nullptr;
  }
  rt::GameObject* go = rt::Object::Instantiate(tpl, nullptr, false);
  if (!go) return nullptr;
  go->SetLayer(kWeaponLayer);
  go->SetActive(true);
  // Update does nothing while SpawnId is below 0, its default, so without this call the pick-up
  // delay would not run and the colliders would not be switched on.
  if (auto* armer = go->GetComponent<WeaponArmer>()) armer->Init(spawnId, weaponIndex);
  // A kinematic body would ignore gravity, the black hole's pull and the upright torque.
  if (auto* body = go->GetComponent<rt::Rigidbody>()) body->SetIsKinematic(false);
  return go;
}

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
