/*
 * Passes hits on a collider to the health handler found at creation, so several colliders under
 * one object can share its hit points.
 */
#include "maps/objects/damage_taker.h"

#include "characters/body/player_root_script.h"
#include "foundation/util/extension.h"
#include "maps/objects/common_health_handler.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(DamageTaker::DamageType) { RT_ENUM_VALUES(t, DamageTaker::DamageType, Normal, Player); }
RT_TYPE(DamageTaker, rt::ScriptBehaviour) {}

void DamageTaker::Awake() {
  health = Extension::GetComponentFully<CommonHealthHandler>(gameObject());
  if (!health) rt::Debug::LogError("make sure this has not health");
}

bool DamageTaker::TakeDamage(const DamageData& data) {
  CommonHealthHandler* h = health.get();
  if (!h) return false;
  // The handler may still discard the hit, for example on a networked client that is not the host.
  h->TakeDamage(data.who.get(), data.type, data.how);
  return true;
}
