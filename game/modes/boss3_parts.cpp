/*
 * Plays the boss's particle effects, sweeps its laser lines and deals its blast damage.
 * Boss3RayLines gathers the lines when it wakes, and each UpdateMS call then turns a line, casts
 * its ray and fits the beam to what was struck, so the lines move only through that call. Reset
 * empties the hit lists and hides the set, which lets the next run hurt the same characters again.
 * Damage goes through PlayerHealth on the host only, while the beam drawing does not depend on the
 * host.
 */
#include "game/modes/boss3_parts.h"

#include <algorithm>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "game/core/game_mgr.h"
#include "maps/level/map_ray_line.h"
#include "net/battle/battle_server.h"
#include "net/battle/syncable_map_object.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/particle_system.h"

RT_TYPE(Boss3Head, rt::ScriptBehaviour) {
  t.Field("part1", &Boss3Head::part1);
  t.Field("part2", &Boss3Head::part2);
}
RT_TYPE(Boss3DamageParticle, rt::ScriptBehaviour) {}
RT_TYPE(Boss3DieParticle, rt::ScriptBehaviour) {}
RT_TYPE(Boss3RayLineTag, rt::ScriptBehaviour) {
  using T = Boss3RayLineTag;
  t.Field("DirectionIsLeft", &T::DirectionIsLeft);
  t.Field("Speed", &T::Speed);
  t.Field("damage", &T::damage);
  t.Field("RayLineMaskForDistance", &T::RayLineMaskForDistance);
}
RT_TYPE(Boss3RayLines, rt::ScriptBehaviour) {}
RT_TYPE(Boss3BoomBlastObject, rt::ScriptBehaviour) {}

namespace {

// Reads p unchecked, so callers test it first. A character without info or health counts as not
// alive, and both the death flag and the hit points must agree that it lives.
bool Alive(const PlayerRootScript* p) {
  const PlayerHealth* h = p->health.get();
  return p->info && !p->info->isNotAlive && h && h->hp() > 0;
}

}  // namespace

// ---- head and particles ----

void Boss3Head::Awake() {
  if (part1 && part2) return;
  // The search includes inactive children. With a single system below the head, part2 stays null,
  // which Play and Hide tolerate.
  auto systems = GetComponentsInChildren<rt::ParticleSystem>(true);
  if (!part1 && !systems.empty()) part1 = systems[0];
  if (!part2 && systems.size() > 1) part2 = systems[1];
}

void Boss3Head::Play() {
  for (rt::ParticleSystem* p : {part1.get(), part2.get()})
    if (p) p->Play();
}

void Boss3Head::Hide() {
  for (rt::ParticleSystem* p : {part1.get(), part2.get()})
    if (p) p->Stop();
}

void Boss3DamageParticle::Play() {
  if (auto* p = GetComponentInChildren<rt::ParticleSystem>(true); p && !p->isPlaying()) p->Play();
}

void Boss3DieParticle::Play() {
  if (auto* p = GetComponentInChildren<rt::ParticleSystem>(true)) p->Play();
}

// ---- laser lines ----

void Boss3RayLineTag::Awake() { Collect(); }

void Boss3RayLineTag::Collect() {
  rayLineTag = gameObject();
  // Only empty references are searched for, so running this from both the set's Awake and the
  // line's own keeps what was already found.
  if (!child)
    if (auto* beam = GetComponentInChildren<MapRayLine>(true)) child = beam->gameObject();
  if (!part)
    if (auto* particle = GetComponentInChildren<MapRayLineParticle>(true)) part = particle->gameObject();
}

// The stored angle is cleared together with the transform, because UpdateWithRayLine rebuilds the
// local rotation from it; a leftover angle would make the line jump back on its next step.
void Boss3RayLineTag::Reset() {
  hasHit.clear();
  transform()->SetLocalRotation(rt::Quaternion::identity);
  rotation = rt::Vector3::zero;
}

void Boss3RayLineTag::UpdateWithRayLine() {
  rt::GameObject* beam = child.get();
  rt::GameObject* end = part.get();
  if (!beam || !end) return;
  // The angle accumulates here rather than being read back from the transform. At Speed 10 and a
  // frame of 0.02 s, x changes by 0.2 degrees, downward when DirectionIsLeft is set.
  rotation.x += rt::Time::deltaTime() * Speed * (DirectionIsLeft ? -1.0f : 1.0f);
  rt::Transform* t = transform();
  t->SetLocalRotation(rt::Quaternion::Euler(rotation));
  const auto stretch = [beam](float length) {
    rt::Vector3 s = beam->transform()->localScale();
    s.y = length;
    beam->transform()->SetLocalScale(s);
  };
  rt::RaycastHit hit;
  // Cast after the turn, so the ray follows this frame's direction. On a miss the beam gets the
  // fixed length 1000 and the end particle, having no surface to sit on, is moved far away instead
  // of being switched off.
  if (!rt::Physics::Raycast(t->position(), -t->up(), hit, kRayLength, RayLineMaskForDistance)) {
    stretch(kMissLength);
    end->transform()->SetPosition({-5, -3000, -3000});
    return;
  }
  rt::GameObject* struck = hit.collider->gameObject();
  // Terrain measures the beam from the beam object's position, other surfaces from the line's own.
  // Both take only y and z from the hit and fix the particle's x, at -4 on terrain and -5
  // elsewhere.
  if (SyncableMapObject::IsTerrainLayer(struck->layer())) {
    stretch(rt::Vector3::Distance(hit.point, beam->transform()->position()));
    end->transform()->SetPosition({-4, hit.point.y, hit.point.z});
    return;
  }
  // The struck collider may sit on any part of the body, so the character is looked up on the root
  // of its hierarchy.
  if (PlayerRootScript* p = struck->transform()->root()->GetComponent<PlayerRootScript>()) {
    // The beam and its end stay as they were this frame.
    const bool hitBefore = std::any_of(hasHit.begin(), hasHit.end(), [p](const auto& r) { return r.get() == p; });
    // The ray can rest on one character for many frames; without the list the damage of 150 would
    // be taken on every one of them.
    if (BattleServer::IsHost() && Alive(p) && !hitBefore) {
      hasHit.emplace_back(p);
      p->health->TakeDamage(nullptr, damage);
    }
    return;
  }
  stretch(rt::Vector3::Distance(hit.point, t->position()));
  end->transform()->SetPosition({-5, hit.point.y, hit.point.z});
}

void Boss3RayLines::Awake() {
  tags.clear();
  for (Boss3RayLineTag* tag : GetComponentsInChildren<Boss3RayLineTag>(true)) {
    // A line under an inactive object has not woken yet.
    tag->Collect();
    tags.emplace_back(tag);
  }
  collected_ = true;
}

void Boss3RayLines::Run() { gameObject()->SetActive(true); }

void Boss3RayLines::UpdateMS() {
  for (const auto& ref : tags)
    if (Boss3RayLineTag* tag = ref.get()) tag->UpdateWithRayLine();
}

void Boss3RayLines::Reset() {
  if (!collected_) return;
  for (const auto& ref : tags)
    if (Boss3RayLineTag* tag = ref.get()) tag->Reset();
  gameObject()->SetActive(false);
}

// ---- blasts ----

void Boss3BoomBlastObject::Awake() {
  GameMgr* mgr = GameMgr::ins();
  if (!BattleServer::IsNetwork() || !BattleServer::IsHost() || !mgr) return;
  const rt::Vector3 at = transform()->position();
  // A kill leaves the living list: walk a copy.
  const auto living = mgr->characterWhoIsNotDeath;
  for (const auto& ref : living) {
    PlayerRootScript* p = ref.get();
    rt::Rigidbody* hip = p ? p->hipRig.get() : nullptr;
    // A null p gives a null hip, so this test also keeps null away from Alive. A hip at a distance
    // of exactly 1 is still hit; at 1.01 it is not.
    if (!hip || !Alive(p) || rt::Vector3::Distance(hip->position(), at) > kReach) continue;
    p->health->TakeDamage(nullptr, kDamage);
  }
}
