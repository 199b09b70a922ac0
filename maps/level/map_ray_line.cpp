/*
 * Lets a laser beam kill the characters that touch it. Awake looks at the parents to decide
 * whether this collider does the striking or only marks the line; trigger and collision events
 * both end in Strike, which filters what was touched and deals the damage.
 */
#include "maps/level/map_ray_line.h"

#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "maps/objects/ray_map_object.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/render/particle_system.h"

RT_TYPE(MapRayLine, rt::ScriptBehaviour) { t.Field("isUseCollider", &MapRayLine::isUseCollider); }
RT_TYPE(MapRayLineParticle, rt::ScriptBehaviour) {}
RT_TYPE(MapObjectCollision, rt::ScriptBehaviour) {}

void MapRayLine::Awake() {
  // The emitters' rays do the killing; their beams only mark the line, as triggers that block nothing.
  if (GetComponentInParent<RayMapObjectStandalone>(true)) {
    // Strike returns at once while this is false, so the trigger's events do no harm.
    isUseCollider = false;
    if (auto* box = GetComponent<rt::BoxCollider>()) {
      box->SetEnabled(true);
      box->SetIsTrigger(true);
    }
  } else if (GetComponentInParent<ConfigMapRayObject>(true) && gameObject()->name() == "Cube") {
    // Applies only to the child named "Cube"; unlike the branch above, it adds a box when there is
    // none.
    gameObject()->SetLayer(30);
    isUseCollider = false;
    auto* box = GetComponent<rt::BoxCollider>();
    if (!box) box = gameObject()->AddComponent<rt::BoxCollider>();
    box->SetEnabled(true);
    box->SetIsTrigger(true);
  }
}

void MapRayLine::OnTriggerEnter(rt::Collider* other) { Strike(other); }

void MapRayLine::OnCollisionEnter(const rt::Collision& c) { Strike(c.collider()); }

void MapRayLine::Strike(rt::Collider* other) {
  // Only the host gets past this test, so a client deals no damage of its own.
  if (!isUseCollider || !other || !BattleServer::IsHost()) return;
  rt::GameObject* struck = other->gameObject();
  // Character health lives on the root of the fighter; the touching collider is one of its parts.
  PlayerRootScript* character = struck->transform()->root()->GetComponent<PlayerRootScript>();
  if (!character) return;
  // A weapon part shares the character's root, so without this test a weapon touching the beam
  // would kill its holder.
  if (const auto* unit = struck->GetComponent<RigidbodiesBodyUnit>(); unit && unit->thisIsWeapon) return;
  if (PlayerHealth* h = character->health.get()) h->TakeDamage(nullptr, 2000);
}

void MapRayLineParticle::Start() {
  if (auto* p = GetComponent<rt::ParticleSystem>()) p->Play();
}
