/*
 * Pulls characters and loose bodies into a black hole, one physics step at a time. Start takes a
 * list of the rigid bodies that exist at that moment and starts a silent sound loop, which Update
 * then fades in. FixedUpdate works out strength and centre once per step and passes both to
 * PullCharacter and PullBodies. Characters are looked up afresh each step, while loose bodies come
 * from the list made in Start and from the weapons registered later. Each pull is an explosion
 * force with a negative sign, so it draws inward at positive strength. Only the kill at the core
 * depends on being host.
 */
#include "combat/weapons/dark_cricle_object.h"

#include <algorithm>
#include <vector>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_health.h"
#include "combat/audio/audio_mgr.h"
#include "combat/effects/screen_shocker.h"
#include "game/core/game_mgr.h"
#include "game/modes/wild_melee_mgr.h"
#include "maps/objects/map_object_of_destructible.h"
#include "maps/objects/physical_broken_clip.h"
#include "net/battle/battle_server.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/math.h"
#include "runtime/math/random.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/renderer.h"

using rt::Vector3;

// The instance reference is private, so the reset reaches it through this struct, which the class
// names as a friend.
struct DarkCricleObjectReset {
  static void Run() { DarkCricleObject::ins_.reset(); }
};
RT_STATIC_RESET(DarkCricleObject, { DarkCricleObjectReset::Run(); });

void DarkCricleObject::AddWeaponRigidbody(rt::Rigidbody* newWeapon) {
  if (!newWeapon) return;
  // A body listed twice would be pulled and slowed twice in the same step.
  if (std::any_of(_list.begin(), _list.end(), [&](const rt::Ref<rt::Rigidbody>& r) { return r.get() == newWeapon; }))
    return;
  _list.emplace_back(newWeapon);
}

// A scale of 35 counts as 20, which also caps the distances derived from it, such as the
// swallowing reach of 4 * 20 + 1 = 81.
float DarkCricleObject::Strength() const { return rt::Math::Clamp(transform()->localScale().x, -Factor, Factor); }

void DarkCricleObject::Start() {
  // A later black hole takes over here, and weapons that start from then on register with that one
  // alone.
  ins_ = this;
  // The launcher found here is credited with the damage at the core.
  if (auto* keeper = GetComponentInParent<TagDamagerKeeper>(true)) whoLaunchThis = keeper->damager;
  worldAllAttachedFhysicsBodies.clear();
  for (rt::Rigidbody* body : rt::FindObjectsOfType<rt::Rigidbody>()) worldAllAttachedFhysicsBodies.emplace_back(body);
  if (!m_pAudioSource) m_pAudioSource = GetComponent<rt::AudioSource>();
  if (rt::AudioSource* src = m_pAudioSource.get()) {
    src->SetClip(m_pLoopAudioClip.get());
    src->SetLoop(true);
    src->SetVolume(0);
    src->Play();
  }
}

void DarkCricleObject::Update() {
  // The fade adds 0.05 per second, so after 10 s the loop plays at half the volume AudioMgr gives.
  m_fVolume += rt::Time::deltaTime() * 0.05f;
  if (rt::AudioSource* src = m_pAudioSource.get()) src->SetVolume(m_fVolume * AudioMgr::GetVolume());
}

// Acts on the torso alone. A character without one is skipped altogether, the kill at the core
// included.
void DarkCricleObject::PullCharacter(PlayerRootScript* p, const Vector3& centre, float s, float dt, bool host) {
  rt::Rigidbody* torso = p->rigTorso.get();
  if (!torso) return;
  const float dis = Vector3::Distance(centre, torso->position());
  // Close in, a much stronger pull is added to the wide one. At strength 2 it starts within 6.42
  // units; with the default multiplier and a 0.02 s step its force is -10000, against -300 for the
  // wide pull.
  if (dis < 3.21f * s)
    torso->AddExplosionForce(forceMultiplierToPlayer * -500000 * dt * 2, centre, 500, 0, rt::ForceMode::Force);
  torso->AddExplosionForce((s + 1) * forceMultiplierToPlayer * -5000 * dt * 2, centre, 28 * s, 0, rt::ForceMode::Force);
  // Takes a fifth of the speed each step, 10 becoming 8, so that the repeated pull does not build
  // up without limit. A torso with higher drag is left to that drag.
  if (torso->drag() < 1.0001f) torso->SetVelocity(torso->velocity() * 0.8f);
  // The core: in the lives modes its kill takes every life left first (networked only).
  if (s > dis && host) {
    if (BattleServer::IsNetwork())
      if (WildMeleeMgr* melee = WildMeleeMgr::ins()) melee->SendBlackHoleKillSomeone(p);
    if (PlayerHealth* h = p->health.get()) h->TakeDamage(whoLaunchThis.get(), kCoreDamage);
  }
}

void DarkCricleObject::PullBodies(const Vector3& centre, float s, float dt) {
  const float t = 2 * dt;
  // At strength 2, pieces and destructibles are swallowed within 9 units.
  const float reach = 4 * s + 1;
  for (const rt::Ref<rt::Rigidbody>& ref : worldAllAttachedFhysicsBodies) {
    rt::Rigidbody* body = ref.get();
    if (!body || body->isKinematic()) continue;
    rt::Transform* root = body->transform()->root();
    // Bodies under a character's root are left out because PullCharacter already moves that
    // character by its torso.
    if (root->GetComponent<PlayerRootScript>() || body->GetComponent<TagIgnoreBlackHole>()) continue;
    float b = 1;
    // A broken piece in reach loses its collider, so contacts no longer hold it back, and gets b =
    // 5, which multiplies both force and radius. At strength 2 the radius grows from 60 to 300.
    if (body->GetComponent<PhysicalBrokenClip>()) {
      auto* look = body->GetComponent<rt::Renderer>();
      if (look && Vector3::Distance(look->bounds().center, centre) < reach) {
        if (auto* c = body->GetComponent<rt::Collider>()) c->SetEnabled(false);
        b = 5;
      }
    }
    // The hasBeenDestroyed test keeps a destructible that stays in the list from being broken
    // again on later steps.
    if (auto* d = body->GetComponent<MapObjectOfDestructible>();
        d && !d->hasBeenDestroyed && Vector3::Distance(body->position(), centre) < reach) {
      d->Calculate(2147483647, nullptr, rt::RaycastHit{}, Vector3::zero);
      if (rt::Collider* c = d->mCollider.get()) c->SetEnabled(false);
    }
    body->AddExplosionForce(-250 * t * b * (1 + s), centre, 30 * s * b, 0, rt::ForceMode::Acceleration);
    body->SetVelocity(body->velocity() * 0.9f);
  }
  // Registered weapons are only pulled and slowed; the swallowing above does not apply to them.
  for (const rt::Ref<rt::Rigidbody>& ref : _list) {
    if (rt::Rigidbody* weapon = ref.get()) {
      weapon->AddExplosionForce(-250 * t * (s + 1), centre, 28 * s, 0, rt::ForceMode::Acceleration);
      weapon->SetVelocity(weapon->velocity() * 0.88f);
    }
  }
}

void DarkCricleObject::FixedUpdate() {
  const float dt = rt::Time::fixedDeltaTime();
  const float s = Strength();
  rt::Transform* parent = transform()->parent();
  const Vector3 centre = parent ? parent->position() : transform()->position();
  const bool host = BattleServer::IsHost();
  if (BattleServer::IsNetwork()) {
    GameMgr* game = GameMgr::ins();
    if (game) {
      // A kill by the core takes its victim out of the living list: walk a copy, kept between steps.
      thread_local std::vector<rt::Ref<PlayerRootScript>> living;
      living.assign(game->characterWhoIsNotDeath.begin(), game->characterWhoIsNotDeath.end());
      for (const auto& ref : living)
        if (PlayerRootScript* p = ref.get(); p && p->health) PullCharacter(p, centre, s, dt, host);
      // Drops the references but keeps the vector's capacity, so the next step can fill it without
      // allocating.
      living.clear();
    }
  } else {
    for (PlayerRootScript* p : rt::FindObjectsOfType<PlayerRootScript>()) PullCharacter(p, centre, s, dt, host);
  }
  PullBodies(centre, s, dt);
  // The shake grows with strength: at strength 20 and a 0.02 s step the vector is at most 0.2
  // long.
  if (ScreenShocker* shaker = ScreenShocker::ins())
    shaker->PostShock(2 * rt::Random::insideUnitSphere() * s * dt * 0.25f);
}

RT_TYPE(DarkCricleObject, rt::ScriptBehaviour) {
  t.Field("forceMultiplierToPlayer", &DarkCricleObject::forceMultiplierToPlayer);
  t.Field("m_pAudioSource", &DarkCricleObject::m_pAudioSource);
  t.Field("m_pLoopAudioClip", &DarkCricleObject::m_pLoopAudioClip);
}
