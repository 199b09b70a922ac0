/*
 * Start caches the player script and the dust system from the character's root; each collision
 * then passes a chain of rejections before the dust is moved to the first contact point and
 * played. A missing reference at any stage ends the handler without effect.
 */
#include "combat/effects/play_foot_ash_particle.h"

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_info.h"
#include "foundation/config/const.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/physics.h"
#include "runtime/render/particle_system.h"

void PlayFootAshParticle::Start() {
  rt::Transform* root = transform()->root();
  controller = root->GetComponentInChildren<PlayerRootScript>(true);
  if (auto* dust = root->GetComponentInChildren<TagPlayerToushTerrainAshPart>(true))
    ani = dust->GetComponent<rt::ParticleSystem>();
}

void PlayFootAshParticle::OnCollisionEnter(const rt::Collision& c) {
  rt::ParticleSystem* dust = ani.get();
  PlayerRootScript* p = controller.get();
  if (!dust || !p || c.contactCount() == 0) return;
  const PlayerInfo* info = p->info.get();
  if (!info || info->isNotAlive) return;
  const rt::Transform* other = c.transform();
  if (!other) return;
  const int otherLayer = other->root()->gameObject()->layer();
  // The layer of the other object's root decides, so a limb's collider is judged by the character
  // it hangs from, not by a layer of its own.
  if (otherLayer == gameObject()->layer() || ConstLayers::IsCharacterLayer(otherLayer)) return;
  const rt::ContactPoint contact = c.GetContact(0);
  if (rt::Vector3::Angle(up, contact.normal) > 70) return;
  dust->transform()->SetPosition(contact.point);
  dust->Play();
}

RT_TYPE(PlayFootAshParticle, rt::ScriptBehaviour) { t.Field("up", &PlayFootAshParticle::up); }
