/*
 * Turns physics contacts of body parts and weapons into hits, pushes, flashes, sounds, pick-up
 * requests and kill-zone deaths. A striking body's contact passes the speed, swing-window and
 * once-per-swing filters, then the raised-shield and clash branches; what is left is a landed hit,
 * handed to the touched body unit, which lowers health on the host and shows particles elsewhere.
 * The sets of used targets live on the attacker's PlayerAggress and last until Stamping clears
 * them. Start has to run before contacts count, because it fills the component links that the
 * handlers check first. The tuning classes at the end adjust mass, drag and spin limits.
 */
#include "characters/combat/rigidbodies_body_unit.h"

#include <algorithm>
#include <string>

#include "characters/body/player_physicial_animation.h"
#include "characters/body/player_physics_misc.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/combat/team_markers.h"
#include "combat/effects/battle_effects.h"
#include "combat/effects/effect_markers.h"
#include "combat/effects/screen_shocker.h"
#include "combat/weapons/armed_forces_gun.h"
#include "combat/weapons/weapon_armer.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/const.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/settings.h"
#include "game/core/game_mgr.h"
#include "game/lobby/scene_game_login.h"
#include "game/modes/guide_mgr.h"
#include "maps/level/level_markers.h"
#include "net/battle/battle_server.h"
#include "net/battle/syncable_player.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/components_in_children.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/math/random.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/renderer.h"

using rt::Vector3;

namespace {

// The flash templates are parked here at start; what appears at a hit is a pooled copy moved to
// the contact point.
constexpr Vector3 kOutOfSight{999, 999, 999};
// Idle copies of each punch flash made when the fighter starts: one per landed hit within a
// flash's second of life, as many as a close fight of four lands on one fighter's flash.
constexpr int kPooledHitFlashes = 12;
// A shown flash's particle systems, listed at every landed hit into room taken at load.
std::vector<rt::ParticleSystem*> g_flashSystems = [] {
  // Reserves capacity but leaves the list empty, so up to 32 systems fit before it has to allocate
  // during a fight.
  std::vector<rt::ParticleSystem*> room;
  room.reserve(32);
  return room;
}();

// The attacker or victim holds a weapon.
bool HoldsWeapon(const PlayerRootScript* p) { return p && p->aggress && p->aggress->attachedArmed(); }

// Two characters of one team: neither may hurt the other.
bool SameTeam(const PlayerRootScript* a, const PlayerRootScript* b) {
  // A missing character or team marker counts as no team, so the hit goes through. Ids 1 and 1
  // make TakeDamage false and this true; ids 0 and 0 leave both characters open to each other's
  // hits.
  TeamKeeper* ta = a ? a->teamHolder.get() : nullptr;
  TeamKeeper* tb = b ? b->teamHolder.get() : nullptr;
  return ta && tb && !ta->TakeDamage(tb);
}

// A landed hit calls this for victim and attacker alike; a character without physics or a stand is
// skipped.
void ResetGravityBuildUp(const PlayerRootScript* p) {
  if (p && p->physics && p->physics->stand) p->physics->stand->forceForGravitationalEnergy = 0;
}

// An impulse the host gives, broadcast when the body names its part and its character is synced
// (the add-force message itself goes only in a networked battle). With `onlyMapped` a body
// without a part name is not pushed at all.
void PushBroadcast(rt::Rigidbody* body, const Vector3& v, bool onlyMapped) {
  if (!body) return;
  auto* mapping = body->GetComponent<RigidBodyIdentMapping>();
  if (!mapping && onlyMapped) return;
  // The message carries the part index with the same vector and mode as the local push below.
  // Without a mapping there is no index to send, so the push stays on this client.
  if (auto* sync = mapping ? body->transform()->root()->GetComponent<SyncablePlayer>() : nullptr)
    sync->SendPlayerAddForce(mapping->Index, v, rt::ForceMode::Impulse);
  body->AddForce(v, rt::ForceMode::Impulse);
}

// The aim marker rides on the torso and bots aim at the other torso, so its forward carries some
// depth; pushes along it would walk fighters off the side of the floor. Pushes keep their strength
// within the side-on plane of play (an aim straight into depth pushes nothing).
Vector3 InPlaneOfPlay(Vector3 direction) {
  // x is the depth axis. An aim of (0.6, 0, 0.8) becomes (0, 0, 0.8) and is then stretched back to
  // (0, 0, 1), so leaning into depth does not weaken the push.
  direction.x = 0;
  return direction.normalized();
}

void Shake(const Vector3& v) {
  if (ScreenShocker* s = ScreenShocker::ins()) s->PostShock(v);
}

}  // namespace

// ---------------------------------------------------------------- RigidbodiesBodyUnit

void RigidbodiesBodyUnit::Awake() { thisIsWeapon = GetComponent<ArmedForcesGun>() != nullptr; }

void RigidbodiesBodyUnit::Start() {
  // Flashes, info and sync are looked up from the root, but health is looked up through the
  // parents, and parts and aggress hang on that health component. A weapon lying in the level
  // finds no health and keeps an empty parts list.
  rt::Transform* root = transform()->root();
  if (auto* flash = root->GetComponentInChildren<PunchHitOtherParticle>(true)) {
    punchHitOtherParticle = flash;
    flash->transform()->SetPosition(kOutOfSight);
  }
  if (auto* flash = root->GetComponentInChildren<PunchHitParticle>(true)) {
    punchHitPart = flash;
    flash->transform()->SetPosition(kOutOfSight);
  }
  // Landed hits show these flashes from the pool: filled now, so no hit copies a template.
  for (rt::ScriptBehaviour* flash : {static_cast<rt::ScriptBehaviour*>(punchHitPart.get()),
                                     static_cast<rt::ScriptBehaviour*>(punchHitOtherParticle.get())})
    if (flash) BattleEffects::WarmPool(flash->gameObject(), kPooledHitFlashes);
  health = GetComponentInParent<PlayerHealth>(true);
  parts.clear();
  if (PlayerHealth* h = health.get()) {
    aggress = h->GetComponent<PlayerAggress>();
    controllerParent = h->GetComponent<PlayerRootScript>();
    rt::ComponentsInChildren<RigidbodiesBodyUnit> units(h, true);
    parts.reserve(units.size());
    for (auto* unit : units) parts.emplace_back(unit);
  }
  controller = root->GetComponent<PlayerRootScript>();
  info = root->GetComponent<PlayerInfo>();
  sync = root->GetComponent<SyncablePlayer>();
  // Hides the renderer on this object alone; those on child objects stay as they are.
  if (auto* mesh = GetComponent<rt::MeshRenderer>()) mesh->SetEnabled(false);
}

// A missing info counts as dead, so a weapon body without a character ignores damage, flashes and
// contacts through the same test.
bool RigidbodiesBodyUnit::OwnerDead() const { return !info || info->isNotAlive; }

void RigidbodiesBodyUnit::EmitHit(float damage, const Vector3& position, const Vector3& direction) {
  rt::ParticleSystem* ps = animat.get();
  if (!ps) return;
  ps->transform()->SetPosition(position);
  // A zero direction has no rotation to look along, so the particles keep their last one.
  // InPlaneOfPlay can produce such a zero.
  if (direction != Vector3::zero) ps->transform()->SetRotation(rt::Quaternion::LookRotation(direction));
  // Half the damage plus five: a punch of 10 emits 10 particles, and even zero damage emits 5.
  ps->Emit(int(damage * 0.5f) + 5);
}

void RigidbodiesBodyUnit::TakeDamageWithParticle(float damage, const Vector3& position, const Vector3& direction,
                                                 PlayerRootScript* damager) {
  PlayerRootScript* owner = controller.get();
  PlayerHealth* h = health.get();
  if (!info || !h || !owner || OwnerDead()) return;
  // A weapon body takes the blow on its own hit points and returns, so the holder's health is
  // untouched. With the default hp of 1, a punch of 10 leaves -9 and the host makes the holder
  // drop the weapon. Owners with flyAble set skip this and are damaged through the weapon.
  if (thisIsWeapon && !owner->flyAble) {
    hp -= damage;
    if (hp <= 0 && BattleServer::IsHost()) {
      if (PlayerAggress* a = owner->aggress.get()) a->DropWeapon(PlayerAggress::DropWeaponType::SpawnNew);
    }
    return;
  }
  // Clamped before both uses, so the particle count is bounded along with the health loss: with a
  // fullHp of 100, a hit of 250 counts as 100 and emits 55 particles.
  damage = std::clamp(damage, 0.0f, h->fullHp);
  if (!DevConfig::MemoryOrCpuUseageTypeIsTie()) EmitHit(damage, position, direction);
  // Particles have already been shown here, so a protected character still reacts visibly but
  // records no attacker and loses no health.
  if (info->CanTakeDamage) {
    if (rt::IsAlive(damager)) owner->SetLastTakeDamager(damager);
    // The cast drops the fraction, so a hit below 1 reaches the health component as 0.
    if (BattleServer::IsHost()) h->TakeDamage(damager, int(damage));
  }
  // The practice ground hears of hits on its dummy, which takes no damage.
  if (SceneGameLogin::isInGameLogin && rt::IsAlive(damager) && owner->aggress)
    if (SceneGameLogin* ground = SceneGameLogin::ins()) ground->BroadCastPlayerTakeDamage(owner->gameObject());
}

void RigidbodiesBodyUnit::TakeDamageWithParticlePreShow(float damage, const Vector3& position,
                                                        const Vector3& direction) {
  // The amount sets just the particle count on this path and is not clamped; health, weapon hit
  // points and the last damager stay as they are.
  if (DevConfig::MemoryOrCpuUseageTypeIsTie() || OwnerDead()) return;
  EmitHit(damage, position, direction);
}

void RigidbodiesBodyUnit::TakeDamageWithPunchJustShow(const Vector3& position, const Vector3& direction,
                                                      PlayerRootScript* damagetaker) {
  if (OwnerDead()) return;
  rt::GameObject* flash = nullptr;
  // Despite its name the parameter is the attacker. Blows of other characters use the plain flash
  // at a fixed angle; blows of the local player use the second template, tilted at random and
  // turned with the push.
  if (!PlayerRootScript::IsSelf(damagetaker)) {
    flash = BattleEffects::FromPool(punchHitPart ? punchHitPart->gameObject() : nullptr, 1);
    if (!flash) return;
    flash->transform()->SetPosition(position);
    flash->transform()->SetRotation(rt::Quaternion::Euler(0, 90, 0));
  } else {
    if (!punchHitOtherParticle) {
      rt::Debug::LogWarning("can not find effect ");
      return;
    }
    flash = BattleEffects::FromPool(punchHitOtherParticle->gameObject(), 1);
    if (!flash) return;
    flash->transform()->SetPosition(position);
    // The integer range leaves out its upper bound, so about three flashes in ten tilt by 1 to 30
    // degrees and the others by 120 to 179.
    const float r = rt::Random::Range(0, 10000) <= 3000 ? 180.0f - float(rt::Random::Range(150, 180))
                                                        : float(rt::Random::Range(120, 180));
    // The yaw and the child's last angle flip together, which mirrors the flash for pushes toward
    // negative z. A z of zero takes the other side.
    const bool towardRight = direction.z < 0;
    flash->transform()->SetRotation(rt::Quaternion::Euler(0, towardRight ? -90.0f : 90.0f, 0));
    if (flash->transform()->childCount() > 0)
      flash->transform()->GetChild(0)->SetLocalRotation(rt::Quaternion::Euler(r, 0, towardRight ? -180.0f : 180.0f));
  }
  // The list takes in the children too, which is why Stop and Play below are told not to pass the
  // call on to them. A pooled copy may have played before, so it is recoloured for the struck
  // character and restarted.
  flash->GetComponentsInChildren(true, g_flashSystems);
  for (auto* ps : g_flashSystems) {
    if (info) ps->main.startColor = info->myEffectColor;
    ps->Stop(false);
    ps->Play(false);
  }
}

bool RigidbodiesBodyUnit::KillZone(const rt::Collision& c) {
  rt::GameObject* other = c.gameObject();
  PlayerRootScript* owner = controller.get();
  PlayerHealth* h = health.get();
  // A parkour race leaves the kill zones to each client's own character; without a race manager
  // every character is judged here.
  if (other->CompareTag("Death")) {
    // A weapon touching the zone does not kill its holder, but returning true still ends the
    // contact, so no pick-up is tried.
    if (thisIsWeapon) return true;
    // GetContact(0) relies on OnCollisionEnter having turned away contacts without points.
    if (PlayerRootScript::IsSelf(owner) && h) h->PlayerDieParticle(Vector3::zero, c.GetContact(0).normal);
    // Goes straight to the health component: TakeDamageWithParticle would clamp the amount to
    // fullHp and refuse it while CanTakeDamage is false. The null damager means nobody is named as
    // the attacker.
    if (h) h->TakeDamage(nullptr, kKillZoneDamage);
    return true;
  }
  // The same death without the die particles.
  if (other->CompareTag("DeathNotEff")) {
    if (!thisIsWeapon && h) h->TakeDamage(nullptr, kKillZoneDamage);
    return true;
  }
  return false;
}

void RigidbodiesBodyUnit::OnCollisionEnter(const rt::Collision& c) {
  if (c.contactCount() <= 0 || !controller || OwnerDead()) return;
  rt::GameObject* other = c.gameObject();
  // Kill zones are judged before the layer test, so they work whatever layer their root is on.
  if (!other || KillZone(c)) return;
  rt::Transform* otherRoot = other->transform()->root();
  // The layer is read from the root, so a weapon carried under another character's root is not
  // asked for.
  if (CONST::Layer::IsPlayerLayer(otherRoot->gameObject()->layer())) return;
  TryPickUp(c);
}

void RigidbodiesBodyUnit::OnTriggerEnter(rt::Collider* other) {
  // Trigger volumes are judged on the host alone, and a weapon body entering one does not kill its
  // holder.
  if (!other || !BattleServer::IsHost() || thisIsWeapon) return;
  PlayerRootScript* owner = controller.get();
  PlayerHealth* h = health.get();
  if (!owner || owner->flyAble || !h || !other->GetComponent<Kill>()) return;
  h->TakeDamage(nullptr, kKillZoneDamage);
}

void RigidbodiesBodyUnit::TryPickUp(const rt::Collision& c) {
  PlayerRootScript* owner = controller.get();
  // Only the local character, bots and the tutorial's robots ask.
  if (!owner) return;
  const bool tutorialRobot = owner->isRobot && GameMgr::mode == BattleMode::Guide && GuideMgr::ins();
  if (owner != PlayerRootScript::self() && !owner->IsAI && !tutorialRobot) return;
  PlayerAggress* a = owner->aggress.get();
  PlayerHealth* h = health.get();
  if (!a || a->attachedArmed() || OwnerDead() || (h && !(h->hp() > 0))) return;
  WeaponArmer* weapon = c.gameObject()->transform()->root()->GetComponent<WeaponArmer>();
  SyncablePlayer* s = sync.get();
  if (!weapon || !s || owner->flyAble) return;
  const float now = rt::Time::time();
  // Limits this part to one request per 0.3 seconds while it keeps bumping into weapons. The stamp
  // starts at -1000, so the first touch passes even at the very start of the game.
  if (!(now - sinceSendPickUpWeapon > 0.3f) || !weapon->hasBeenDiscard) return;
  // A weapon with this flag set needs a negative canbeArmer, and whoever dropped it must also wait
  // until dropTime has run down to zero; other characters skip that second wait.
  if (weapon->hasBeenDependedcs) {
    if (!(weapon->canbeArmer < 0)) return;
    if (weapon->droper.get() == owner && weapon->dropTime > 0) return;
  }
  // Stamped when a request really goes out, so a refused touch does not delay the next one.
  sinceSendPickUpWeapon = now;
  // This just asks: nothing is attached here, and the weapon is named by its index and spawn id.
  s->SendRequestWeaponPickUp(weapon->WeaponIndex, weapon->SpawnId);
}

// ---------------------------------------------------------------- PlayerStampingHit

void PlayerStampingHit::Awake() {
  ConfigLoader* loader = ConfigLoader::ins();
  ConfigGeneral* general = loader ? loader->GetConfig<ConfigGeneral>() : nullptr;
  if (!general) return;
  noweaponflag = GetComponent<ArmedForcesGun>() == nullptr;
  // Multiplies whatever added already holds, so running this twice would scale the pushes twice.
  // Weapon bodies keep their own value.
  if (noweaponflag) added *= general->PunchForceFactorDefender;
}

void PlayerStampingHit::Start() {
  // Starting the clock now keeps this body from landing a hit in its first 0.2 seconds. The push
  // on the touched body comes before that check and still works.
  timeFormUseage = rt::Time::time();
  rt::Transform* root = transform()->root();
  aggress = root->GetComponent<PlayerAggress>();
  info = root->GetComponent<PlayerInfo>();
  player = root->GetComponent<PlayerRootScript>();
  audioSources = root->GetComponentInChildren<rt::AudioSource>(true);
  // A weapon lying in the level has no character to strike for.
  if (!player) return;
  if (!DevConfig::MemoryOrCpuUseageTypeIsTie()) FindSwingParticle();
  // Without an aim marker the push direction is zero, so contacts can still damage but move
  // nobody.
  if (auto* aim = root->GetComponentInChildren<TagPlayerAim>(true))
    targetTransform = aim->transform();
  else
    rt::Debug::LogWarning("this punch force part can not find aimtarget check this name=" + gameObject()->name());
  if (auto* torso = root->GetComponentInChildren<TagPlayerTorso>(true))
    rigidbodyAttached = torso->GetComponent<rt::Rigidbody>();
  if (!rigidbodyAttached)
    rt::Debug::LogWarning("this punch force part can not find torso check this name=" + gameObject()->name());
}

void PlayerStampingHit::FindSwingParticle() {
  if (auto* marker = transform()->root()->GetComponentInChildren<TagPlayerStampingHitParticle>(true))
    justHitAnimation = marker->GetComponent<rt::ParticleSystem>();
  if (!justHitAnimation)
    rt::Debug::LogWarning("this punch force part can not find check this name=" + gameObject()->name());
}

void PlayerStampingHit::Stamping() {
  if (!DevConfig::MemoryOrCpuUseageTypeIsTie()) {
    // Looks again when Start found no particle.
    if (!justHitAnimation && player) {
      if (auto* marker = transform()->root()->GetComponentInChildren<TagPlayerStampingHitParticle>(true))
        justHitAnimation = marker->GetComponent<rt::ParticleSystem>();
      if (!justHitAnimation)
        rt::Debug::LogWarning("this punch force part can not find check this name22222=" + gameObject()->name());
    }
    if (rt::ParticleSystem* ps = justHitAnimation.get()) {
      ps->transform()->SetPosition(transform()->position());
      if (targetTransform) ps->transform()->SetRotation(targetTransform->rotation());
      ps->Play();
    }
  }
  if (!aggress) return;
  // The sets belong to the character, not to this body: a target struck by one hand is spent for
  // the other hand, the knee and the weapon until the next clear.
  aggress->hasUsedTargetRigidbodySet.clear();
  aggress->hasUsedTargetPlayersSet.clear();
}

void PlayerStampingHit::OnCollisionEnter(const rt::Collision& c) {
  PlayerAggress* a = aggress.get();
  if (!a) return;
  PlayerRootScript* me = player.get();
  const float now = rt::Time::time();
  // Worked out here but tested just before a hit lands, so shield blocks and clashes are not held
  // back by the rate.
  const bool rateOk = !(me && now - me->lastPunchForceTS < kRate);
  PlayerInfo* myInfo = info.get();
  float damage = 10;
  // A role with a limb factor of 1.5 punches for 15 instead of 10; weapon bodies use the cold
  // weapon factor.
  if (me && myInfo && myInfo->role)
    damage = 10 * (noweaponflag ? myInfo->role->NoWeaponDamageFactor : myInfo->role->ColdWeaponDamageFactor);

  rt::GameObject* other = c.gameObject();
  if (!other || c.relativeVelocity().magnitude() < kMinRelativeSpeed) return;
  rt::Transform* otherRoot = other->transform()->root();
  if (otherRoot == transform()->root()) return;
  // While timeStampHit is below 1.0001, timeStampRun must be at most 0.2001: 0.1 counts, 0.5 does
  // not. Above 1.0001 the run time no longer matters and stampUp decides.
  const bool inWindow =
      (a->timeStampRun <= kRate || a->timeStampHit >= 1.0001f) && (a->timeStampHit <= 1.0001f || a->stampUp);
  if (!inWindow) return;
  rt::Rigidbody* body = c.rigidbody();
  // Static colliders take damage only through a level object's damage taker, which levels carry
  // with their health handlers.
  if (!body) return;
  if (!myInfo || myInfo->isNotAlive) return;

  PlayerRootScript* victim = otherRoot->GetComponent<PlayerRootScript>();
  // Characters are remembered by their root component and other objects by the touched body, so a
  // second limb of the same victim is ignored. The entry is made before the shield and clash
  // branches, so a blocked blow uses up its target as well.
  if (!victim) {
    if (!a->hasUsedTargetRigidbodySet.insert(body->GetInstanceID()).second) return;
  } else if (!a->hasUsedTargetPlayersSet.insert(victim->GetInstanceID()).second) {
    return;
  }

  PlayerDefence* shield = otherRoot->GetComponent<PlayerDefence>();
  const bool raised = shield && shield->isDefence;
  // A raised shield halves f from 5 to 2.5, and with it each push and shake below that is built
  // from f.
  const float d = raised && !alwaysIsStamping ? 0.5f : 1.0f;
  const float f = 5 * d;
  const Vector3 forward = InPlaneOfPlay(targetTransform ? targetTransform->forward() : Vector3::zero);
  const bool host = BattleServer::IsHost();

  // The touched body is pushed when its root has no shield component, when this body ignores
  // shields, or when the shield is down and timeForLastDefenceRun is above zero.
  if (!shield || alwaysIsStamping || (!shield->isDefence && shield->timeForLastDefenceRun > 0)) {
    const Vector3 v = forward * (f * added * 100);
    // Bodies under 300 mass lose 70 percent of their speed first, so the push sets the new motion
    // instead of merely adding to the old. At an added of 1 the push is 500.
    if (body->mass() < 300) body->SetVelocity(body->velocity() * 0.3f);
    if (host) PushBroadcast(body, v, true);
  }

  // Other objects are finished after the push. For characters, this body must also be more than
  // 0.2 seconds past its last landed hit.
  if (!victim || !(now - timeFormUseage > 0.2f)) return;
  Shake(forward * (f * 0.01f));
  auto* unit = body->GetComponent<RigidbodiesBodyUnit>();
  const Vector3 point = c.GetContact(0).point;

  // d drops below 1 just for bodies that respect shields, so an alwaysIsStamping body carries on
  // to the hit below.
  if (raised && d < 1) {
    a->timeLeft = -1.5f;
    shield->Run();
    if (unit) {
      if (SameTeam(me, victim)) {
        shield->PlayHit();
      } else {
        // The blow costs the shield 30 while the body unit shows particles without losing health.
        unit->TakeDamageWithParticlePreShow(damage, point, forward);
        shield->TakeDamage(30);
        if (!HoldsWeapon(victim)) unit->TakeDamageWithPunchJustShow(point, forward, me);
      }
    }
    // The attacker is thrown back along its own aim, with 2500 at the halved f.
    if (rt::Rigidbody* torso = rigidbodyAttached.get()) torso->AddForce(-forward * (f * 1000), rt::ForceMode::Impulse);
    return;
  }

  PlayerAggress* theirs = victim->aggress.get();
  // A clash: the victim's timeStampRun is under 0.05, or it is larger than the attacker's but
  // still under 0.3. With 0.25 against the attacker's 0.1 the attacker bounces back and nobody is
  // hurt; with 0.1 against 0.15 the blow lands. Leaving here does not use up the hit rate.
  if (theirs && !alwaysIsStamping &&
      (theirs->timeStampRun < 0.05f || (theirs->timeStampRun > a->timeStampRun && theirs->timeStampRun < 0.3f))) {
    if (rt::Rigidbody* torso = rigidbodyAttached.get())
      torso->AddForce(-forward * (f * added * 200), rt::ForceMode::Impulse);
    return;
  }

  if (!rateOk) return;
  // This stamp is shared by the whole character, so two fists arriving within 0.2001 seconds land
  // one hit; timeFormUseage limits this body by itself.
  if (me) me->lastPunchForceTS = now;
  timeFormUseage = now;
  if (unit) {
    if (PlayerRootScript::IsSelf(me)) {
      if (!soundsList.empty() && audioSources) {
        auto& clip = soundsList[size_t(rt::Random::Range(0, int(soundsList.size())))];
        if (clip) audioSources->PlayOneShot(clip.get(), Settings::EffectVolume());
      }
      Shake(forward * (f * 0.02f));
    }
    // Team-mates are spared damage and flash, but the reset and the pushes below apply to them
    // too.
    if (!SameTeam(me, victim)) {
      if (host)
        unit->TakeDamageWithParticle(damage, point, forward, me);
      else
        unit->TakeDamageWithParticlePreShow(damage, point, forward);
      if (!HoldsWeapon(victim)) unit->TakeDamageWithPunchJustShow(point, forward, me);
    }
    ResetGravityBuildUp(victim);
    a->timeLeft = 0.1f;
    if (host) {
      // With false an unnamed torso is still pushed, just without a message. At an added of 1 the
      // victim gets 1000 and the attacker 500 the same way, which carries the attacker after the
      // blow.
      PushBroadcast(victim->rigTorso.get(), forward * (f * added * 200), false);
      PushBroadcast(rigidbodyAttached.get(), forward * (f * 100), false);
    }
  }
  myInfo->timeForPlayerTouchTerrained = 0;
  ResetGravityBuildUp(me);
}

// ---------------------------------------------------------------- tuning

void RigidbodyProperty::Start() {
  for (auto* rb : GetComponentsInChildren<rt::Rigidbody>(true)) CheckProperty(rb);
}

void RigidbodyProperty::CheckProperty(rt::Rigidbody* rig) {
  rt::Transform* parent = rig->transform()->parent();
  // The tag is read from the parent and exempts the body from all tuning, whereas IgnoreDrag sits
  // on the body itself and spares just its drag and the drag processor.
  if (parent && parent->gameObject()->CompareTag("IgnoreRigidbody")) return;
  const bool ignoreDrag = rig->gameObject()->CompareTag("IgnoreDrag");
  // A body that already has its own drag keeps it.
  if (!ignoreDrag && rig->drag() == 0) rig->SetDrag(drag);
  // Scales the present mass, so a second pass would compound: 10 at a factor of 1.5 gives 15, then
  // 22.5.
  rig->SetMass(rig->mass() * weightMultiplier);
  rig->SetMaxAngularVelocity(maxAngularVelocity);
  if (!ignoreDrag && !rig->GetComponent<DragProcessor>()) rig->gameObject()->AddComponent<DragProcessor>();
}

void RigidbodyPropertyModifier::ApplyModifyProperty() {
  if (!rig) rig = GetComponent<rt::Rigidbody>();
  // CheckProperty writes the same limit, so on a body covered by both the later call wins.
  if (rt::Rigidbody* r = rig.get()) r->SetMaxAngularVelocity(maxAngular);
}
