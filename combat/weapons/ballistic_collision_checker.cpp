/*
 * Works out what one raycast hit of a bullet does. HitObject tries damage takers first, then
 * follows the level path or the character path, depending on whether the struck root carries
 * PlayerInfo; both paths play the effects and call Report. On the extended checker Report becomes
 * an event, which the bounce script joins in Awake and leaves in OnDestroy. Effect copies can
 * carry scripts that go on pushing, following or damaging after the bullet has gone; until their
 * Init has run, those scripts do nothing to a character.
 */
#include "combat/weapons/ballistic_collision_checker.h"

#include <algorithm>
#include <iterator>

#include "app/scene/destroy_when_scene_changed.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "characters/combat/team_markers.h"
#include "combat/audio/audio_mgr.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/effects/effect_markers.h"
#include "combat/weapons/ballistic_simulater.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/settings.h"
#include "foundation/core/timers.h"
#include "foundation/pools/game_object_pool.h"
#include "foundation/util/extension.h"
#include "game/core/game_mgr.h"
#include "maps/level/level_markers.h"
#include "maps/objects/bomb_ticker.h"
#include "maps/objects/damage_taker.h"
#include "maps/objects/physical_broken_clip.h"
#include "net/battle/battle_server.h"
#include "net/battle/syncable_object.h"
#include "net/battle/syncable_player.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/template.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/math/random.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/particle_system.h"

using rt::Vector3;

namespace {

// A hit without a collider gives null, and callers hand that null on to their component lookups or
// test it first.
rt::GameObject* StruckObject(const rt::RaycastHit& hit) { return hit.collider ? hit.collider->gameObject() : nullptr; }

// Looks on the root of the hierarchy, so a hit on any limb leads to the same character script.
// Null means the hit was not on a character.
PlayerRootScript* CharacterAt(const rt::Transform* t) {
  return t ? t->root()->GetComponent<PlayerRootScript>() : nullptr;
}

// Placed in the plane at the hit, looking along the bullet's last step.
void PlaceAtHit(rt::GameObject* go, const rt::RaycastHit& hit, const Vector3& along) {
  // Flight runs in the y-z plane, so the sideways part of the hit point is dropped: a hit at (0.3,
  // 1.4, 5.2) shows its effect at (0, 1.4, 5.2).
  go->transform()->SetPosition(Vector3(0, hit.point.y, hit.point.z));
  // A zero direction cannot give a look rotation; the object then keeps the rotation it has.
  if (along != Vector3::zero) go->transform()->SetRotation(rt::Quaternion::LookRotation(along, Vector3::up));
}

void PlayFirstParticles(rt::GameObject* go) {
  if (auto* ps = go->GetComponentInChildren<rt::ParticleSystem>(true)) ps->Play();
}

// The parts of an effect that follow the struck body leave the effect and hold their offset from
// it for 3 s.
void FollowStruck(const std::vector<HitEffectFollow*>& parts, const rt::RaycastHit& hit) {
  rt::Transform* target = hit.collider ? hit.collider->transform() : nullptr;
  // With nothing to follow, the parts stay attached and share the life of their effect.
  if (!target) return;
  for (HitEffectFollow* part : parts) {
    rt::GameObject* go = part->gameObject();
    // Detached with its world pose kept. Left as a child, the part would be destroyed together
    // with the effect, so from here on it needs the timer set on the next line.
    go->transform()->SetParent(nullptr, true);
    DestroyAfterTime::Set(go, 3);
    // A follower already on the part is reused, which keeps its own ignoreRotation setting.
    auto* follow = go->GetComponent<FollowTransformOffset>();
    if (!follow) follow = go->AddComponent<FollowTransformOffset>();
    follow->Init(target, Vector3(0, hit.point.y, hit.point.z));
  }
}

}  // namespace

// Caches the sibling components once. Either may be absent: the code below tests fly before each
// use and falls back to this object's transform or to no direction.
void BallisticCollisionChecker::OnCreated() {
  fly = GetComponent<BallisticSimulater>();
  gravity = GetComponent<RawGravityTransformDown>();
}

Vector3 BallisticCollisionChecker::Forward() const {
  BallisticSimulater* sim = fly.get();
  return sim ? sim->transform()->forward() : transform()->forward();
}

// The product is cut to a whole number, not rounded: damage 10 with a factor of 1.25 gives 12.
// Without an attacker, info or role the plain damage is returned.
int BallisticCollisionChecker::ScaledDamage() const {
  PlayerRootScript* attacker = who.get();
  if (attacker && attacker->info && attacker->info->role)
    return int(float(damage) * attacker->info->role->HotWeaponDamageFactor);
  return damage;
}

// Both sides need a team keeper, and the attacker's keeper must refuse the target. If either
// keeper is missing the hit counts as hostile and damage goes through.
bool BallisticCollisionChecker::Friendly(const rt::RaycastHit& hit) const {
  PlayerRootScript* attacker = who.get();
  auto* mine = attacker ? attacker->GetComponent<TeamKeeper>() : nullptr;
  if (!mine) return false;
  auto* theirs = Extension::GetComponentFully<TeamKeeper>(StruckObject(hit));
  return theirs && !mine->TakeDamage(theirs);
}

RigidbodiesBodyUnit* BallisticCollisionChecker::PartOf(const rt::RaycastHit& hit) {
  rt::GameObject* go = StruckObject(hit);
  if (!go) return nullptr;
  if (auto* u = go->GetComponent<RigidbodiesBodyUnit>()) return u;
  if (auto* u = go->GetComponentInChildren<RigidbodiesBodyUnit>(true)) return u;
  return go->GetComponentInParent<RigidbodiesBodyUnit>(true);
}

// Returning false means the hit is ignored and the bullet may fly on. The order matters: damage
// takers are asked before the launch grace checks, and those run before any level or character
// handling.
bool BallisticCollisionChecker::HitObject(const rt::RaycastHit& hit) {
  // A point still at the zero vector is treated as no hit at all.
  if (hit.point == ZERO) return false;
  BallisticSimulater* sim = fly.get();
  // The attacker is fetched at the first hit, because the simulator may not have known it yet when
  // this component awoke. Once set, it is kept for later hits.
  if (!who && sim) who = sim->damager;
  const int d = ScaledDamage();
  rt::GameObject* struck = StruckObject(hit);
  if (BattleServer::IsHost()) {
    if (auto* taker = Extension::GetComponentFully<DamageTaker>(struck)) {
      DamageTaker::DamageData data;
      data.type = who ? DamageTaker::DamageType::Player : DamageTaker::DamageType::Normal;
      data.how = d;
      data.who = who;
      // A taker that refuses the damage does not end the matter: the hit goes on below as an
      // ordinary level or character hit. Elsewhere than on the host this block is skipped, so the
      // same object is handled there by the paths below.
      if (taker->TakeDamage(data)) {
        // Damage takers are reported as Player, so a bouncing projectile pays the Player price for
        // them.
        Report(hit, Kind::Player);
        PlayEffect(hit);
        return true;
      }
    }
  }
  rt::Transform* root = hit.transform ? hit.transform->root() : nullptr;
  if (root && sim) {
    rt::GameObject* shooter = sim->ownner.get();
    // Launch grace: a bullet often starts inside its shooter. A hit on the shooter 0.15 s after
    // launch is refused, one at 0.2 s or later counts. The next check does the same for the
    // bullet's own hierarchy, for 0.1 s.
    if (shooter && root->gameObject() == shooter && sim->sinceLaunch < 0.2f) return false;
    if (root == sim->transform()->root() && sim->sinceLaunch < 0.1f) return false;
  }
  // PlayerInfo on the root is what makes a target a character. A hit without a transform has no
  // root and is treated as level geometry.
  if (!root || !root->GetComponent<PlayerInfo>()) {
    HitLevelObject(hit, d);
    return true;
  }
  return HitCharacter(hit, d);
}

// Takes the scaled damage in d. Bombs, synced objects and breakable pieces react on the host; the
// effects and the Wall report at the end happen on every machine.
void BallisticCollisionChecker::HitLevelObject(const rt::RaycastHit& hit, int d) {
  rt::GameObject* struck = StruckObject(hit);
  if (BattleServer::IsHost()) {
    if (auto* bomb = Extension::GetComponentFully<BombTicker>(struck)) {
      // The specific kind is reported before the general Wall report at the end. The bounce script
      // ignores a second report for the same collider, so the first kind is the one it charges
      // for.
      Report(hit, Kind::Explosive);
      bomb->Calculate(d, who.get(), hit, Forward());
    }
    if (struck && struck->GetComponent<SyncableObject>()) {
      // Pushes against the surface normal, that is into the object, with a fixed impulse of 100
      // that does not depend on the bullet's force or damage.
      if (hit.rigidbody) hit.rigidbody->AddForce(-hit.normal * 100, rt::ForceMode::Impulse);
    } else if (auto* block = hit.rigidbody ? hit.rigidbody->GetComponent<PhysicalBrokenClip>() : nullptr) {
      if (extended_) rt::Debug::Log(" hit a piece");
      Report(hit, Kind::DestructiblePiece);
      // The attacker is stored before the break check, so the piece already knows whom to credit
      // if it breaks.
      if (PlayerRootScript* attacker = who.get()) block->who = attacker;
      // Weak bullets break twice as far; the extended checker breaks with the scaled damage.
      const float k = damage > 14 ? 1.0f : 2.0f;
      // The threshold of 14 reads the unscaled damage even on the extended checker. With damage 10
      // and a scaled d of 15, k is 2, so the base passes a vector of length 20 and the extended
      // checker one of length 30.
      block->CheckBrokenable(Forward() * float(extended_ ? d : damage) * k, 1, false);
    }
  }
  PlayEffect(hit);
  Report(hit, Kind::Wall);
}

// Returns true on every path: a hit on a character ends or reports the bullet even when it was
// blocked, friendly or worth no damage.
bool BallisticCollisionChecker::HitCharacter(const rt::RaycastHit& hit, int d) {
  RigidbodiesBodyUnit* part = PartOf(hit);
  // A character hit where no body part can be found still counts, with report and effects but
  // without push or damage.
  if (!part) {
    Report(hit, Kind::Player);
    PlayEffect(hit);
    return true;
  }
  PlayerRootScript* victim = CharacterAt(hit.transform);
  PlayerDefence* shield = victim ? victim->playerDefence.get() : nullptr;
  const Vector3 toward = -hit.normal;
  if (shield && shield->isDefence) {
    // Run is called for a teammate's hit too; the team decides only whether the shield plays a hit
    // or takes damage. Behind a raised shield the body part gets just the pre-show call, also on
    // the host, and no push.
    shield->Run();
    if (Friendly(hit)) {
      shield->PlayHit();
    } else {
      shield->TakeDamage(d);
      part->TakeDamageWithParticlePreShow(float(d), hit.point, toward);
    }
  } else {
    // Comes before the team test, so teammates are pushed although they take no damage.
    AddForce(hit.rigidbody, 1);
    BallisticSimulater* sim = fly.get();
    rt::GameObject* owner = sim ? sim->ownner.get() : nullptr;
    const bool host = BattleServer::IsHost();
    // Without a simulator or an owner there is nobody to credit: the damage goes in with a null
    // attacker, and neither the team nor the zero-damage test applies.
    if (!sim || !owner) {
      if (host) {
        part->TakeDamageWithParticle(float(d), hit.point, toward, nullptr);
      } else {
        part->TakeDamageWithParticlePreShow(float(d), hit.point, toward);
      }
    } else if ((extended_ ? d : damage) != 0 && !Friendly(hit)) {
      // The test above differs by checker. With damage 10 and a factor of 0, the scaled d is 0:
      // the extended checker skips the body part, while the base still makes the call with 0,
      // since its own damage is 10.
      if (host) {
        part->TakeDamageWithParticle(float(d), hit.point, toward, CharacterAt(owner->transform()));
      } else {
        part->TakeDamageWithParticlePreShow(float(d), hit.point, toward);
      }
    }
  }
  Report(hit, Kind::Player);
  PlayEffect(hit);
  return true;
}

// Two pushes can result: one on the struck body, scaled by resistance, and one on the torso with
// torsoForce. If the struck body is the torso itself, it gets both.
void BallisticCollisionChecker::AddForce(rt::Rigidbody* rig, float resistance) {
  if (!rig) return;
  const Vector3 f = Forward() * force * resistance;
  const bool networked = BattleServer::IsNetwork();
  // Bodies without an index mapping are not pushed at all, torso included; the warning names the
  // object so that its setup can be found.
  if (!rig->GetComponent<RigidBodyIdentMapping>()) {
    fmt::memory_buffer text;  // room in place: a warning mid-fight takes no heap
    fmt::format_to(std::back_inserter(text), "Could not find rigidbodyindex holder for rigidbody: {}",
                   rig->gameObject()->name());
    rt::Debug::LogWarning(std::string_view(text.data(), text.size()));
    return;
  }
  const bool synced = rig->GetComponentInParent<SyncablePlayer>(true) != nullptr;
  if (networked) {
    // In a network battle only bodies under a SyncablePlayer are pushed, as a velocity change;
    // offline the same vector is applied as an impulse.
    if (synced) rig->AddForce(f, rt::ForceMode::VelocityChange);
  } else {
    rig->AddForce(f, rt::ForceMode::Impulse);
  }
  // A torsoForce of 0 switches the second push off.
  if (torsoForce == 0 || (networked && !synced)) return;
  auto* torso = rig->transform()->root()->GetComponentInChildren<TagPlayerTorso>(true);
  rt::Rigidbody* body = torso ? torso->GetComponent<rt::Rigidbody>() : nullptr;
  if (body) body->AddForce(Forward() * torsoForce, rt::ForceMode::VelocityChange);
}

// Plays up to three things in turn: the replaceable hit effect, the copy of effectHitAlways, and a
// sound if a character was struck. Each prefab is optional.
void BallisticCollisionChecker::PlayEffect(const rt::RaycastHit& hit) {
  if (DevConfig::MemoryOrCpuUseageTypeIsTie()) return;
  PlayerRootScript* victim = CharacterAt(hit.transform);
  PlayBulletHitEffect(hit);
  BallisticSimulater* sim = fly.get();
  // The simulator's normal is the unit direction of its last step, or zero if that step did not
  // move.
  const Vector3 along = sim ? sim->normal : Vector3::zero;
  if (rt::Prefab* tpl = effectHitAlways.get()) {
    if (rt::GameObject* copy = rt::Object::Instantiate(tpl, nullptr, false)) {
      copy->SetActive(true);
      PlaceAtHit(copy, hit, along);
      PlayFirstParticles(copy);
      copy->AddComponent<DestroyWhenSceneChanged>();
      // A prefab that brings its own lifetime keeps it; others are removed after 3 s.
      if (!copy->GetComponent<DestroyAfterTime>()) DestroyAfterTime::Set(copy, 3);
      if (StruckObject(hit)) {
        std::vector<HitEffectFollow*> parts;
        for (auto* p : copy->GetComponentsInChildren<HitEffectFollow>(true))
          if (p->gameObject() != copy) parts.push_back(p);
        // Here the copy itself may be a following part, in which case the whole effect sticks to
        // the body. The list is complete before FollowStruck starts to detach anything.
        for (auto* p : copy->GetComponents<HitEffectFollow>()) parts.push_back(p);
        FollowStruck(parts, hit);
      }
      if (auto* push = copy->GetComponent<AddForceToPlayer>(); push && victim && sim) push->Init(victim, sim->normal);
      // Needs victim and attacker. Without Init the script still leaves its end effect when
      // destroyed, but deals no damage.
      if (auto* later = copy->GetComponent<TakeDamageWhenDestroy>(); later && victim && who)
        later->Init(victim, who.get(), PartOf(hit));
    }
  }
  // From here on it is about the sound, which is reserved for hits on characters.
  if (!victim) return;
  ConfigGeneral* general = ConfigLoader::ConfigGeneral();
  PlayerRootScript* attacker = who.get();
  if (!Settings::ins() || !(Settings::EffectVolume() > 0.0001f) || soundsList.empty() || !attacker || !general) return;
  // The sound comes from the attacker's audio source, not from the point of impact, so an attacker
  // without one hits silently.
  rt::AudioSource* src = attacker->audioSource.get();
  auto& clip = soundsList[size_t(rt::Random::Range(0, int(soundsList.size())))];
  if (src && clip) src->PlayOneShot(clip.get(), Settings::EffectVolume() * general->BulletAudioFactor);
}

// The pooled prefab takes precedence over effectHit. Once it is set, effectHit is not used, not
// even when the pool yields nothing.
void BallisticCollisionChecker::PlayBulletHitEffect(const rt::RaycastHit& hit) {
  if (DevConfig::MemoryOrCpuUseageTypeIsTie()) return;
  BallisticSimulater* sim = fly.get();
  const Vector3 along = sim ? sim->normal : Vector3::zero;
  if (rt::Prefab* pooled = effectHitRecycleable.get()) {
    if (rt::GameObject* fx = Base::GameObjectPool::Alloc(pooled)) {
      fx->SetActive(true);
      // A pooled object may still hang under an earlier parent, so it is detached before being
      // placed.
      fx->transform()->SetParent(nullptr, true);
      PlaceAtHit(fx, hit, along);
      if (auto* ps = fx->GetComponentInChildren<rt::ParticleSystem>(true)) {
        // A reused particle system may still be running; stopping it first makes the effect start
        // afresh.
        ps->Stop();
        ps->Play();
      }
    }
    return;
  }
  rt::Prefab* tpl = effectHit.get();
  if (!tpl) return;
  rt::GameObject* copy = rt::Object::Instantiate(tpl, nullptr, false);
  if (!copy) return;
  copy->SetActive(true);
  PlaceAtHit(copy, hit, along);
  PlayFirstParticles(copy);
  DestroyAfterTime::Set(copy, 3);
  copy->AddComponent<DestroyWhenSceneChanged>();
  if (StruckObject(hit)) {
    std::vector<HitEffectFollow*> parts;
    // Parts on the copy's own object are left out, so the main effect stays at the point of impact
    // while its child parts follow the body.
    for (auto* p : copy->GetComponentsInChildren<HitEffectFollow>(true))
      if (p->gameObject() != copy) parts.push_back(p);
    FollowStruck(parts, hit);
  }
}

// ---------------------------------------------------------------- extended checker

void BallisticCollisionCheckerExtra::OnCreated() {
  // The base step must still run, as it finds the simulator that the inherited code reads.
  BallisticCollisionChecker::OnCreated();
  extended_ = true;
}

// Replaces the base effect: no pool, no following parts and no timer set here. A copy with a
// DelayAction is destroyed when that action fires.
void BallisticCollisionCheckerExtra::PlayBulletHitEffect(const rt::RaycastHit& hit) {
  if (DevConfig::MemoryOrCpuUseageTypeIsTie()) return;
  rt::Prefab* tpl = effectHit.get();
  if (!tpl) return;
  rt::GameObject* copy = rt::Object::Instantiate(tpl, nullptr, false);
  if (!copy) return;
  // The event is set before the copy is activated, so it is in place whenever the delay runs out.
  if (auto* delay = copy->GetComponent<DelayAction>())
    delay->SetDelayEvent([](DelayAction* a) { rt::Object::Destroy(a->gameObject()); });
  copy->SetActive(true);
  BallisticSimulater* sim = fly.get();
  PlaceAtHit(copy, hit, sim ? sim->normal : Vector3::zero);
}

int BallisticCollisionCheckerExtra::AddHitEvent(HitListener listener) { return hitEvent.Add(std::move(listener)); }

void BallisticCollisionCheckerExtra::RemoveHitEvent(int token) { hitEvent.Remove(token); }

// Report comes through here, so listeners can hear of one hit twice, as with Explosive followed by
// Wall for a bomb.
void BallisticCollisionCheckerExtra::ExecuteHitEvent(const rt::RaycastHit& hit,
                                                     PhysicsCommon::CollisionObjectType type) {
  hitEvent.Call(hit, type);
}

// ---------------------------------------------------------------- bounce

void BallisticBounce::Awake() {
  // Subscribes to the checker's hits and swaps the simulator's speed value for startSpeed. The old
  // value is cached first, because Update writes it back later.
  mTransform = transform();
  mProjectileCollisionExtra = GetComponent<BallisticCollisionCheckerExtra>();
  mRayCastForwardExtra = GetComponent<BallisticSimulaterExtra>();
  if (BallisticCollisionCheckerExtra* checker = mProjectileCollisionExtra.get()) {
    rt::Ref<BallisticBounce> self = this;
    token_ = checker->AddHitEvent([self](const rt::RaycastHit& hit, PhysicsCommon::CollisionObjectType type) {
      // The listener holds a reference, not a bare pointer, and does nothing once the bounce
      // script is gone.
      if (BallisticBounce* b = self.get()) b->SetBounceData(hit, type);
    });
  }
  if (BallisticSimulaterExtra* sim = mRayCastForwardExtra.get()) {
    cacheSpeed = sim->speed;
    sim->speed = startSpeed;
  }
  awakeMarkTime = rt::Time::time();
}

void BallisticBounce::Update() {
  // Runs its effect once: awake at 2.0 s with a delay of 0.5 s, the first update after 2.5 s
  // restores the cached speed.
  if (hasChangeSpeed || !(rt::Time::time() > awakeMarkTime + delayRecoverSpeedTime)) return;
  if (BallisticSimulaterExtra* sim = mRayCastForwardExtra.get()) sim->speed = cacheSpeed;
  hasChangeSpeed = true;
}

void BallisticBounce::SetBounceData(const rt::RaycastHit& hit, PhysicsCommon::CollisionObjectType type) {
  // Repeated reports of the collider struck last cost nothing and do not turn the projectile
  // again. It can be charged again after another collider was struck in between.
  if (hit.collider && hit.collider == lastRaycastCollider.get()) return;
  lastRaycastCollider = hit.collider;
  const size_t i = size_t(type);
  // The enum value is used directly as the index, so the table must stay in enum order; an entry's
  // own mCollisionObjectType is not consulted. With a budget of 7 and a wall price of 1, six walls
  // are bounced off and the seventh ends the projectile; one Player hit at 999 ends it at once.
  if (i < mCollisionObjectTypeForBounceDatas.size()) bounceTimes -= mCollisionObjectTypeForBounceDatas[i].bounceTimes;
  if (bounceTimes <= 0) {
    rt::Object::Destroy(gameObject());
    return;
  }
  rt::Transform* t = transform();
  // Mirrors the heading at the surface: (0, -0.6, 0.8) on a floor with normal (0, 1, 0) becomes
  // (0, 0.6, 0.8). Turning the transform is enough, since the straight flight reads its forward
  // anew at each step.
  const Vector3 turned = Vector3::Reflect(t->forward(), hit.normal);
  if (turned != Vector3::zero) t->SetRotation(rt::Quaternion::LookRotation(turned, Vector3::up));
}

void BallisticBounce::OnDestroy() {
  lastRaycastCollider.reset();
  // token_ has a meaning only if a checker was found in Awake, which is the same condition tested
  // here.
  if (BallisticCollisionCheckerExtra* checker = mProjectileCollisionExtra.get()) checker->RemoveHitEvent(token_);
}

// ---------------------------------------------------------------- hit-effect parts

namespace {

rt::Rigidbody* TorsoOf(PlayerRootScript* p) {
  auto* torso = p->transform()->root()->GetComponentInChildren<TagPlayerTorso>(true);
  return torso ? torso->GetComponent<rt::Rigidbody>() : nullptr;
}

}  // namespace

// The target doubles as the on switch: if the torso has no index mapping, it is cleared again and
// FixedUpdate never pushes.
void AddForceToPlayer::Init(PlayerRootScript* who, const Vector3& push) {
  if (!who) return;
  force = push;
  target = who;
  rt::Rigidbody* torso = TorsoOf(who);
  auto* mapping = torso ? torso->GetComponent<RigidBodyIdentMapping>() : nullptr;
  if (!mapping) {
    target.reset();
    return;
  }
  idx = mapping->Index;
  // Offline the body is pushed directly; in a network battle it is addressed by idx, so no
  // reference is kept.
  if (!BattleServer::IsNetwork()) torsoRig = torso;
}

void AddForceToPlayer::FixedUpdate() {
  time += rt::Time::fixedDeltaTime();
  if (!(time > 0.1f)) return;
  // The remainder is dropped rather than carried over. With fixed steps of 0.04 s a push comes at
  // every third step, thus every 0.12 s.
  time = 0;
  PlayerRootScript* who = target.get();
  if (!who || !BattleServer::IsHost()) return;
  if (BattleServer::IsNetwork()) {
    if (auto* sync = who->GetComponent<SyncablePlayer>()) {
      // PlayEffect passes a unit direction, so each push is a velocity change of 10.
      sync->SendPlayerAddForce(idx, force * 10, rt::ForceMode::VelocityChange);
      sync->SyncPlayerAddForce(idx, force * 10, rt::ForceMode::VelocityChange);
    }
  } else if (rt::Rigidbody* torso = torsoRig.get()) {
    torso->AddForce(force * 10, rt::ForceMode::VelocityChange);
  }
}

void TakeDamageWhenDestroy::Init(PlayerRootScript* victim, PlayerRootScript* attacker, RigidbodiesBodyUnit* part) {
  if (!victim) return;
  controller = victim;
  ownner = attacker;
  body = part;
  // Kept as a second way to deal the damage, for when no body part was found or it has gone by the
  // time the effect ends.
  health = victim->health;
}

void TakeDamageWhenDestroy::OnDestroy() {
  if (controller) {
    rt::Transform* t = transform();
    if (RigidbodiesBodyUnit* part = body.get()) {
      // A part that is a weapon takes nothing, and the damage is not passed on to the health
      // instead.
      if (!part->thisIsWeapon) {
        if (BattleServer::IsHost()) {
          part->TakeDamageWithParticle(float(how), t->position(), t->forward(), ownner.get());
        } else {
          part->TakeDamageWithParticlePreShow(float(how), t->position(), t->forward());
        }
      }
    } else if (PlayerHealth* h = health.get()) {
      h->TakeDamage(ownner.get(), how);
    }
  }
  GameMgr* game = GameMgr::ins();
  rt::Prefab* tpl = endEffect.get();
  // Destruction also comes with the end of a round, when no new objects should appear. The damage
  // above does not depend on this check.
  if (!game || game->has_run_game_round_over || !tpl) return;
  rt::GameObject* copy = rt::Object::Instantiate(tpl, transform()->position(), transform()->rotation());
  if (!copy) return;
  AudioMgr::PlayInGameSound(copy, &AudioClipList);
  PlayFirstParticles(copy);
  DestroyAfterTime::Set(copy, 3);
  copy->AddComponent<DestroyWhenSceneChanged>();
}

// ---------------------------------------------------------------- follower

void FollowTransformOffset::Init(rt::Transform* t, const Vector3& hitPos) {
  // A null target is stored as well, which turns LateUpdate off.
  target = t;
  if (!t) return;
  // The offset is taken along world axes: a target at (0, 1, 5) and a hit at (0, 1.4, 5.2) give
  // (0, 0.4, 0.2). It does not turn when the target turns.
  const Vector3 o = hitPos - t->position();
  offsetX = o.x;
  offsetY = o.y;
  offsetZ = o.z;
}

void FollowTransformOffset::LateUpdate() {
  rt::Transform* t = target.get();
  // When the target is gone, the object stays where it was last placed.
  if (!t) return;
  transform()->SetPosition(t->position() + Vector3(offsetX, offsetY, offsetZ));
  if (!ignoreRotation) transform()->SetRotation(t->rotation());
}

RT_TYPE(PhysicsCommon::CollisionObjectType) {
  using K = PhysicsCommon::CollisionObjectType;
  RT_ENUM_VALUES(t, K, Player, Wall, Explosive);
  RT_ENUM_VALUES(t, K, DestructiblePiece);
}
// fly, gravity and who are not registered; they are filled in at run time.
RT_TYPE(BallisticCollisionChecker, rt::ScriptBehaviour) {
  using C = BallisticCollisionChecker;
  t.Field("effectHit", &C::effectHit);
  t.Field("effectHitRecycleable", &C::effectHitRecycleable);
  t.Field("effectHitAlways", &C::effectHitAlways);
  t.Field("damage", &C::damage);
  t.Field("soundsList", &C::soundsList);
  t.Field("force", &C::force);
  t.Field("torsoForce", &C::torsoForce);
}
RT_TYPE(BallisticCollisionCheckerExtra, BallisticCollisionChecker) {}
RT_TYPE(BallisticBounce::CollisionObjectTypeForBounceData) {
  t.Field("mCollisionObjectType", &BallisticBounce::CollisionObjectTypeForBounceData::mCollisionObjectType);
  t.Field("bounceTimes", &BallisticBounce::CollisionObjectTypeForBounceData::bounceTimes);
}
// The price table per kind is not among the registered fields, so these entries do not cover it;
// its starting values are the defaults in the class.
RT_TYPE(BallisticBounce, rt::ScriptBehaviour) {
  t.Field("bounceTimes", &BallisticBounce::bounceTimes);
  t.Field("startSpeed", &BallisticBounce::startSpeed);
  t.Field("delayRecoverSpeedTime", &BallisticBounce::delayRecoverSpeedTime);
}
RT_TYPE(AddForceToPlayer, rt::ScriptBehaviour) {}
RT_TYPE(TakeDamageWhenDestroy, rt::ScriptBehaviour) {
  t.Field("endEffect", &TakeDamageWhenDestroy::endEffect);
  t.Field("AudioClipList", &TakeDamageWhenDestroy::AudioClipList);
  t.Field("how", &TakeDamageWhenDestroy::how);
}
RT_TYPE(FollowTransformOffset, rt::ScriptBehaviour) {
  t.Field("ignoreRotation", &FollowTransformOffset::ignoreRotation);
  t.Field("offsetY", &FollowTransformOffset::offsetY);
  t.Field("offsetX", &FollowTransformOffset::offsetX);
  t.Field("offsetZ", &FollowTransformOffset::offsetZ);
}
