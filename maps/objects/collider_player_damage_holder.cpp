/*
 * Turns one collision into damage, a short-lived effect and the removal of the piece. The host
 * deals the real damage, through the body part when one was struck and otherwise straight to the
 * character's health; other clients only preview a hit on a body part. The effect and the removal
 * follow whatever was touched.
 */
#include "maps/objects/collider_player_damage_holder.h"

#include "app/scene/destroy_when_scene_changed.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "combat/effects/destroy_after_time.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/physics.h"

void ColliderPlayerDamageHolder::Start() { DestroyAfterTime::Set(gameObject(), kLifetime); }

void ColliderPlayerDamageHolder::OnCollisionEnter(const rt::Collision& c) {
  // Further contacts may be reported before the removal takes effect; they must not hurt or spawn
  // the effect again.
  if (hasHit) return;
  rt::Transform* own = transform();
  if (rt::GameObject* other = c.gameObject()) {
    PlayerRootScript* character = other->transform()->root()->GetComponent<PlayerRootScript>();
    RigidbodiesBodyUnit* part = other->GetComponent<RigidbodiesBodyUnit>();
    // A struck weapon leaves part set but body false, so neither damage path runs, yet the piece
    // is still spent.
    const bool body = part && !part->thisIsWeapon;
    if (character && BattleServer::IsHost()) {
      if (!part) {
        if (PlayerHealth* h = character->health.get()) h->TakeDamage(nullptr, damage);
      } else if (body) {
        part->TakeDamageWithParticle(float(damage), own->position(), own->forward(), nullptr);
      }
    } else if (character && body) {
      part->TakeDamageWithParticlePreShow(float(damage), own->position(), own->forward());
    }
  }
  if (rt::Prefab* tpl = hit_effect.get()) {
    if (rt::GameObject* fx = tpl->Instantiate(own->position(), own->rotation())) {
      // An effect prefab that already carries this component does not get a second one.
      if (!fx->GetComponent<DestroyWhenSceneChanged>()) fx->AddComponent<DestroyWhenSceneChanged>();
      DestroyAfterTime::Set(fx, 3);
      fx->SetActive(true);
    }
  }
  hasHit = true;
  rt::Object::Destroy(gameObject());
}

RT_TYPE(ColliderPlayerDamageHolder, rt::ScriptBehaviour) {
  using D = ColliderPlayerDamageHolder;
  t.Field("damage", &D::damage);
  t.Field("hit_effect", &D::hit_effect);
  t.Field("hasHit", &D::hasHit);
}
