#include "game/modes/boss3_parts.h"

#include <algorithm>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "maps/level/map_ray_line.h"
#include "net/battle/battle_server.h"
#include "net/battle/syncable_map_object.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/render/particle_system.h"

RT_TYPE(Boss3Head, rt::ScriptBehaviour) {}
RT_TYPE(Boss3DamageParticle, rt::ScriptBehaviour) {}
RT_TYPE(Boss3DieParticle, rt::ScriptBehaviour) {}
RT_TYPE(Boss3RayLines, rt::ScriptBehaviour) {
  t.Field("rotateSpeed", &Boss3RayLines::rotateSpeed);
  t.Field("damage", &Boss3RayLines::damage);
  t.Field("RayLineMaskForDistance", &Boss3RayLines::RayLineMaskForDistance);
}

void Boss3Head::Play() {
  auto systems = GetComponentsInChildren<rt::ParticleSystem>(true);
  for (size_t i = 0; i < systems.size() && i < 2; ++i) systems[i]->Play(false);
}

void Boss3DamageParticle::Play() {
  if (auto* p = GetComponentInChildren<rt::ParticleSystem>(true); p && !p->isPlaying()) p->Play();
}

void Boss3DieParticle::Play() {
  if (auto* p = GetComponentInChildren<rt::ParticleSystem>(true)) p->Play();
}

void Boss3RayLines::Awake() {
  lasers_.clear();
  for (int i = 0; i < transform()->childCount(); ++i) {
    rt::Transform* t = transform()->GetChild(i);
    MapRayLine* line = t->GetComponentInChildren<MapRayLine>(true);
    lasers_.push_back({t, line ? line->transform() : nullptr, t->localEulerAngles().z});
  }
}

bool Boss3RayLines::HitBefore(const PlayerRootScript* p) const {
  return std::any_of(hitList.begin(), hitList.end(), [p](const auto& r) { return r.get() == p; });
}

void Boss3RayLines::Run() { gameObject()->SetActive(true); }

void Boss3RayLines::Reset() {
  for (const Laser& l : lasers_)
    if (rt::Transform* t = l.t.get()) t->SetLocalRotation(rt::Quaternion::Euler(0, 0, l.restZ));
  hitList.clear();
  gameObject()->SetActive(false);
}

void Boss3RayLines::UpdateMS() {
  const float dt = rt::Time::deltaTime();
  for (size_t i = 0; i < lasers_.size(); ++i) {
    rt::Transform* t = lasers_[i].t.get();
    if (!t) continue;
    t->Rotate(rt::Vector3::forward, (i % 2 == 0 ? 1.0f : -1.0f) * rotateSpeed * dt);
    rt::RaycastHit hit;
    const bool met = rt::Physics::Raycast(t->position(), -t->up(), hit, kLength, RayLineMaskForDistance,
                                          rt::QueryTriggerInteraction::Collide);
    if (rt::Transform* beam = lasers_[i].beam.get()) {
      rt::Vector3 s = beam->localScale();
      s.y = met ? hit.distance : 1000;
      beam->SetLocalScale(s);
      beam->SetRotation(t->rotation());
    }
    if (!met || !BattleServer::IsHost()) continue;
    rt::GameObject* struck = hit.collider->gameObject();
    PlayerRootScript* p = struck->transform()->root()->GetComponent<PlayerRootScript>();
    if (!p || HitBefore(p)) continue;
    if (const auto* unit = struck->GetComponent<RigidbodiesBodyUnit>(); unit && unit->thisIsWeapon) continue;
    PlayerHealth* h = p->health.get();
    if (!h || h->hp() <= 0) continue;
    hitList.emplace_back(p);
    h->TakeDamage(nullptr, damage);
  }
}
