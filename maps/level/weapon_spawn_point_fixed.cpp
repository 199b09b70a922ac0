/*
 * Deals weapon indices from a list in rotation and readies weapons that stand in a level. The only
 * state a spawn point changes as it runs is its place in the list.
 */
#include "maps/level/weapon_spawn_point_fixed.h"

#include "combat/effects/destroy_after_time.h"
#include "combat/weapons/weapon_armer.h"
#include "maps/level/level_markers.h"
#include "maps/level/scene_level_info.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(WeaponSpawnPointFixed, rt::ScriptBehaviour) {
  t.Field("WeaponSpawnIds", &WeaponSpawnPointFixed::WeaponSpawnIds);
  t.Field("id", &WeaponSpawnPointFixed::id);
  t.Method("GetNextIndex", &WeaponSpawnPointFixed::GetNextIndex);
}
RT_TYPE(FixedMapSpawnWeapon, rt::ScriptBehaviour) {
  t.Field("WeaponIndex", &FixedMapSpawnWeapon::WeaponIndex);
  t.Field("SpawnId", &FixedMapSpawnWeapon::SpawnId);
}

int32_t WeaponSpawnPointFixed::GetNextIndex() {
  if (WeaponSpawnIds.empty()) return 0;
  const int n = int(WeaponSpawnIds.size());
  // Brings a stored position of either sign into 0..n-1, as the list may be shorter than `id`
  // expects: with n = 3, -1 becomes 2 and 7 becomes 1.
  id = ((id % n) + n) % n;
  int32_t pick = WeaponSpawnIds[size_t(id)];
  id = (id + 1) % n;
  return pick;
}

void WeaponSpawnPointFixed::Awake() {
  if (auto* info = gameObject()->GetComponentInParent<SceneLevelInfo>(true)) info->AddWeaponSpawnFixed(this);
}

void FixedMapSpawnWeapon::Start() {
  rt::GameObject* go = gameObject();
  if (!go->GetComponent<DestroyWhenSceneChanged>()) go->AddComponent<DestroyWhenSceneChanged>();
  // The 60 s go only to a timer added here; one already on the object keeps its own time.
  if (!go->GetComponent<DestroyAfterTime>()) go->AddComponent<DestroyAfterTime>()->time = 60;
  if (auto* armer = go->GetComponent<WeaponArmer>()) armer->Init(SpawnId, 2);
}
