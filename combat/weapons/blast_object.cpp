/*
 * Blasts that hurt and push what lies around their object. Starting a blast first takes its
 * damager from the keeper on the same object, then sets it off at once, after a delay counted in
 * physics steps, or after a delay counted in frames. The plain blast walks the colliders
 * overlapping a sphere and treats body parts, loose bodies, breakable pieces and damage takers in
 * one pass. The extended one sweeps a sphere into a borrowed hit buffer, takes each character once
 * and sends everything else down a separate path. Damage to damage takers is dealt on the host
 * only.
 */
#include "combat/weapons/blast_object.h"

#include <algorithm>
#include <cmath>

#include "app/resources/effects_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_info.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "characters/combat/team_markers.h"
#include "combat/audio/audio_effect_mgr.h"
#include "combat/audio/auto_destroy_audio.h"
#include "foundation/config/const.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/settings.h"
#include "foundation/pools/game_object_pool.h"
#include "foundation/pools/physics_common.h"
#include "foundation/util/extension.h"
#include "maps/objects/bomb_ticker.h"
#include "maps/objects/damage_taker.h"
#include "maps/objects/map_object_of_destructible.h"
#include "maps/objects/physical_broken_clip.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/template.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"

using rt::Vector3;

// Both values are static and outlive any one blast, so they are put back here rather than in an
// object's end.
RT_STATIC_RESET(BlastObject, {
  BlastObject::cache.reset();
  BlastObjectExtra::hasPlayedSoundEffect = false;
});

namespace {

// The rigid body of a collider or of its nearest parent that has one.
rt::Rigidbody* BodyOf(rt::Collider* c) {
  if (rt::Rigidbody* r = c->attachedRigidbody()) return r;
  return c->gameObject()->GetComponentInParent<rt::Rigidbody>();
}

void PlayOn(PlayerRootScript* who, rt::AudioClip* clip) {
  rt::AudioSource* src = who ? who->audioSource.get() : nullptr;
  if (src && clip) src->PlayOneShot(clip, Settings::EffectVolume());
}

// A volume below 0.001 counts as muted.
bool SoundOn() { return Settings::ins() && Settings::EffectVolume() >= 0.001f; }

}  // namespace

// Without a keeper on this object, damager keeps whatever value it already had.
void BlastObject::TakeDamager() {
  th = GetComponent<TagDamagerKeeper>();
  if (TagDamagerKeeper* keeper = th.get()) damager = keeper->damager;
}

void BlastObject::OnStarted() {
  TakeDamager();
  if (blastSelfAct) Blast(true);
}

// Compares the damager's team with the one found from the blast's own object, not from the thing
// struck, so the answer is the same for every target of a blast. Id 0 never matches, even against
// another 0.
bool BlastObject::Friendly() const {
  PlayerRootScript* attacker = damager.get();
  auto* mine = attacker ? attacker->GetComponent<TeamKeeper>() : nullptr;
  auto* here = Extension::GetComponentFully<TeamKeeper>(gameObject());
  return mine && here && mine->id != 0 && mine->id == here->id;
}

// `how` is the amount of damage. The damage counts as a player's only when a damager is known;
// otherwise it is Normal and `who` is empty.
void BlastObject::DamageHolder(rt::GameObject* go, int how) {
  if (!BattleServer::IsHost() || Friendly()) return;
  auto* taker = Extension::GetComponentFully<DamageTaker>(go);
  if (!taker) return;
  DamageTaker::DamageData data;
  data.type = damager ? DamageTaker::DamageType::Player : DamageTaker::DamageType::Normal;
  data.how = how;
  data.who = damager;
  taker->TakeDamage(data);
}

// Two pushes add up: the Impulse one moves heavy bodies less, the VelocityChange one ignores mass.
void BlastObject::ApplyBlastForce(rt::Rigidbody* rigs) {
  if (!rigs) return;
  const Vector3 at = transform()->position();
  rigs->AddExplosionForce(forceNotToPlayer, at, rangeHalfRaius, 1, rt::ForceMode::Impulse);
  rigs->AddExplosionForce(forceNotToPlayer2, at, rangeHalfRaius, 1, rt::ForceMode::VelocityChange);
}

void BlastObject::Blast(bool playEffect) {
  const Vector3 at = transform()->position();
  if (playEffect) {
    // Loaded by the first blast that shows its effect and reused by later ones; a failed load
    // leaves the cache empty, so the next blast tries again.
    if (!cache) {
      if (EffectsLoader* loader = EffectsLoader::ins()) cache = loader->LoadBattle(kEffect);
    }
    if (rt::Prefab* tpl = cache.get()) {
      if (rt::GameObject* fx = Base::GameObjectPool::Alloc(tpl)) {
        fx->SetActive(true);
        fx->transform()->SetPosition(at);
      }
    }
  }
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  rt::GameObject* local = room ? room->LocalPlayer.get() : nullptr;
  if (local && clip && SoundOn()) PlayOn(local->GetComponent<PlayerRootScript>(), clip.get());

  // Only DamageHolder gets this scaled amount; parts, shields and destructibles get plain
  // hpReduce. The product is cut to a whole number: 45 with a factor of 1.5 is 67.5 and becomes
  // 67.
  int a = int(hpReduce);
  PlayerRootScript* attacker = damager.get();
  if (attacker && attacker->info && attacker->info->role)
    a = int(hpReduce * attacker->info->role->HotWeaponDamageFactor);

  // The physics world may change under the loop (a part's death, a piece breaking): work on a copy.
  inReach_ = rt::Physics::OverlapSphere(at, rangeHalfRaius, rt::Physics::AllLayers);
  shieldsHit_.clear();
  bool caughtCharacter = false;
  for (rt::Collider* c : inReach_) {
    // A collider gathered before the loop may have been queued for destruction by an earlier turn
    // of it.
    if (!c || c->IsDestroyQueued()) continue;
    rt::Rigidbody* rb = BodyOf(c);
    RigidbodiesBodyUnit* part = rb ? rb->GetComponent<RigidbodiesBodyUnit>() : nullptr;
    // With hpReduce at 0 or below, a body part falls through to the next branch and is only
    // pushed, like any loose body.
    if (part && hpReduce > 0) {
      PlayerRootScript* victim = part->controller.get();
      if (victim) caughtCharacter = true;
      PlayerDefence* shield = victim ? victim->playerDefence.get() : nullptr;
      if (shield && shield->isDefence) {
        // One shield hit per character and blast, however many parts are in reach.
        const int id = victim->GetInstanceID();
        if (std::find(shieldsHit_.begin(), shieldsHit_.end(), id) == shieldsHit_.end()) {
          shieldsHit_.push_back(id);
          shield->Run();
          shield->TakeDamage(int(hpReduce));
          const Vector3 p = rb->position();
          part->TakeDamageWithParticlePreShow(hpReduce, p, p - at);
        }
      } else {
        // Unlike the shield, this has no limit per character: three unshielded parts in reach make
        // three calls, each with the full hpReduce.
        part->TakeDamageWithParticle(hpReduce, at, Vector3::zero, attacker);
      }
    } else if (rb) {
      ApplyBlastForce(rb);
    }
    // Every body gets this push, damaged parts included; for the others it comes on top of
    // ApplyBlastForce.
    if (rb) rb->AddExplosionForce(float(force), at, rangeHalfRaius, 1, rt::ForceMode::Impulse);
    if (auto* block = rb ? rb->GetComponent<PhysicalBrokenClip>() : nullptr) {
      // The vector points away from the centre with a length of hpReduce times 5, whatever the
      // distance: 20 gives 100.
      block->CheckBrokenable((rb->position() - at).normalized() * hpReduce * 5, 1, false);
      block->who = attacker;
    }
    if (auto* destructible = c->GetComponent<MapObjectOfDestructible>();
        destructible && !destructible->hasBeenDestroyed)
      destructible->Calculate(int(hpReduce), nullptr, rt::RaycastHit{}, c->transform()->position() - at);
    DamageHolder(rb ? rb->gameObject() : c->gameObject(), a);
  }
  // Emptied so that no collider pointers are kept once the blast is over.
  inReach_.clear();
  // A blast with no hpReduce never sets caughtCharacter, so it counts as having caught nobody.
  if (!caughtCharacter && clip && attacker && SoundOn()) PlayOn(attacker, clip.get());
}

// ---------------------------------------------------------------- extended blast

void BlastObjectExtra::OnStarted() {
  TakeDamager();
  if (blastSelfAct) {
    // Starting only notes the time; Step sets off the blast. Phase 1 means waiting and 2 means
    // done.
    delayExplosionMarkTime = rt::Time::fixedTime();
    timingPhase = 1;
  }
  mTransform = transform();
  reuseRaycastHits = PhysicsCommon::GetReuseRaycastHits();
  hasPlayedSoundEffect = false;
}

void BlastObjectExtra::Step() {
  // The comparison is strict: marked at 10.0 with a delay of 0.5, the blast comes on the first
  // step later than 10.5. Leaving phase 1 before blasting keeps it to a single blast.
  if (timingPhase != 1 || !(rt::Time::fixedTime() > delayExplosionMarkTime + delayExplosionTime)) return;
  timingPhase = 2;
  Blast(false);
}

void BlastObjectExtra::OnEnded() {
  if (reuseRaycastHits) PhysicsCommon::SetReuseRaycastHits(0);
  reuseRaycastHits.reset();
}

// The argument is ignored, so no effect is spawned here. Before OnStarted has run, or after
// OnEnded, the transform or the buffer is missing and nothing happens.
void BlastObjectExtra::Blast(bool) {
  rt::Transform* self = mTransform.get();
  if (!self || !reuseRaycastHits) return;
  // The buffer is shared: keep it alive for this blast even when a struck object releases its use.
  const std::shared_ptr<std::vector<rt::RaycastHit>> buffer = reuseRaycastHits;
  const Vector3 at = self->position();
  const int n =
      rt::Physics::SphereCastNonAlloc(at, rangeHalfRaius, Vector3::right, *buffer, rangeHalfRaius, searchUnitLayerMask);
  if (n <= 0) return;
  currentUnitHashSet.clear();
  // Only the first n entries belong to this cast; the rest of the shared buffer may hold older
  // hits.
  for (int i = 0; i < n; ++i) {
    const rt::RaycastHit hit = (*buffer)[size_t(i)];
    rt::Transform* struck = hit.transform;
    if (!struck) continue;
    const int layer = struck->gameObject()->layer();
    if (ConstLayers::IsCharacterLayer(layer)) {
      rt::Transform* root = struck->root();
      rt::Transform* parent = struck->parent();
      // On a character layer, only direct children of a node named "Rigidbodies" count; other
      // colliders there are skipped without using up the character's single turn.
      if (!root || !parent || parent->gameObject()->name() != "Rigidbodies") continue;
      // The root's id stands for the character, so the first accepted hit in buffer order decides
      // which part takes the damage and the rest are dropped.
      if (!currentUnitHashSet.insert(root->gameObject()->GetInstanceID()).second) continue;
      if (struck->GetComponent<RigidbodiesBodyUnit>()) {
        HitCharacterPart(hit, at);
        continue;
      }
      // A child without a body unit is handled as an object, through the root of its hierarchy.
      struck = root;
    }
    HitObject(hit, struck, at);
  }
}

// The caller has already checked that the struck transform has a body unit, so `part` is not null.
void BlastObjectExtra::HitCharacterPart(const rt::RaycastHit& hit, const Vector3& at) {
  auto* part = hit.transform->GetComponent<RigidbodiesBodyUnit>();
  PlayerRootScript* victim = part->controller.get();
  PlayerRootScript* attacker = damager.get();
  if (isIgnoreSelf && victim == attacker) return;
  if (isIgnoreTeammate && attacker && victim && attacker->IsSameTeam(victim)) return;
  PlayerDefence* shield = victim ? victim->playerDefence.get() : nullptr;
  if (shield && shield->isDefence) {
    shield->Run();
    shield->TakeDamage(int(hpReduce));
    part->TakeDamageWithParticlePreShow(hpReduce, at, -hit.normal);
  } else if (BattleServer::IsHost()) {
    // Only the host makes the call that names the attacker; other peers use the pre-show variant.
    part->TakeDamageWithParticle(hpReduce, at, -hit.normal, attacker);
  } else {
    part->TakeDamageWithParticlePreShow(hpReduce, at, -hit.normal);
  }
  // The push goes to the torso whichever part was struck, and is skipped when the part has no
  // controller.
  if (rt::Rigidbody* torso = victim ? victim->rigTorso.get() : nullptr)
    torso->AddExplosionForce(float(force), at, rangeHalfRaius, 1, rt::ForceMode::Impulse);
}

void BlastObjectExtra::HitObject(const rt::RaycastHit& hit, rt::Transform* struck, const Vector3& at) {
  rt::GameObject* go = struck->gameObject();
  // The three cases exclude each other: a breakable piece or a bomb never also reaches
  // DamageHolder.
  if (auto* block = go->GetComponent<PhysicalBrokenClip>()) {
    block->CheckBrokenable((go->transform()->position() - at).normalized() * hpReduce * 5, 1, false);
    block->who = damager.get();
  } else if (auto* bomb = Extension::GetComponentFully<BombTicker>(go)) {
    bomb->Calculate(int(hpReduce), damager.get(), hit, transform()->forward());
  } else {
    DamageHolder(go, int(hpReduce));
  }
  if (rt::Rigidbody* body = go->GetComponent<rt::Rigidbody>())
    body->AddExplosionForce(forceNotToPlayer, at, rangeHalfRaius, 1, rt::ForceMode::Impulse);
  // Sound and self-destruction belong to struck objects, so a blast that meets only body parts
  // triggers neither.
  PlaySound();
  if (isAutomaticDestroy) rt::Object::Destroy(gameObject());
}

void BlastObjectExtra::PlaySound() {
  AudioEffectMgr* mgr = AudioEffectMgr::ins();
  if (!clip || !mgr) return;
  // When the check is true, every struck object plays the clip; otherwise the static flag allows
  // one play until another extended blast starts and clears it.
  if (!DevConfig::MemoryOrCpuUseageTypeIsTie()) {
    if (hasPlayedSoundEffect) return;
    hasPlayedSoundEffect = true;
  }
  // The player component sits on the manager's object, so the sound does not end when this blast
  // is destroyed.
  mgr->gameObject()->AddComponent<AutoDestroyAudio>()->Play(clip.get(), Settings::EffectVolume());
}

// ---------------------------------------------------------------- delayed blast

void DelayBlastObject::OnStarted() {
  TakeDamager();
  // Delays of 0.001 or less blast during the start itself.
  if (delayTime > 0.001f) {
    waiting_ = true;
    waited_ = 0;
  } else {
    Blast(true);
  }
}

void DelayBlastObject::Update() {
  if (!waiting_) return;
  waited_ += rt::Time::deltaTime();
  // The wait ends on the first frame that reaches the delay: 0.05 with frames of 0.02 fires on the
  // third, at 0.06.
  if (waited_ < delayTime) return;
  waiting_ = false;
  Blast(true);
}

RT_TYPE(BlastObject, rt::ScriptBehaviour) {
  using B = BlastObject;
  t.Field("forceNotToPlayer", &B::forceNotToPlayer);
  t.Field("hpReduce", &B::hpReduce);
  t.Field("rangeHalfRaius", &B::rangeHalfRaius);
  t.Field("force", &B::force);
  t.Field("forceNotToPlayer2", &B::forceNotToPlayer2);
  t.Field("clip", &B::clip);
  t.Field("blastSelfAct", &B::blastSelfAct);
}
// Lists only the fields this type adds; those of BlastObject are registered above.
RT_TYPE(BlastObjectExtra, BlastObject) {
  using B = BlastObjectExtra;
  t.Field("searchUnitLayerMask", &B::searchUnitLayerMask);
  t.Field("isIgnoreSelf", &B::isIgnoreSelf);
  t.Field("isIgnoreTeammate", &B::isIgnoreTeammate);
  t.Field("isAutomaticDestroy", &B::isAutomaticDestroy);
  t.Field("delayExplosionTime", &B::delayExplosionTime);
}
RT_TYPE(DelayBlastObject, BlastObject) { t.Field("delayTime", &DelayBlastObject::delayTime); }
