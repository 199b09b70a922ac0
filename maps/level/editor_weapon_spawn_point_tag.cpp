/*
 * Hands out a marker's weapons in rotation, keeping its place in `idx` between calls.
 */
#include "maps/level/editor_weapon_spawn_point_tag.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(EditorWeaponSpawnPointTag, rt::ScriptBehaviour) {
  t.Field("weapon_ids", &EditorWeaponSpawnPointTag::weapon_ids);
  t.Field("idx", &EditorWeaponSpawnPointTag::idx);
  t.Method("GetNextWeaponIndex", &EditorWeaponSpawnPointTag::GetNextWeaponIndex);
}

int32_t EditorWeaponSpawnPointTag::GetNextWeaponIndex() {
  const int n = int(weapon_ids.size());
  if (n == 0) return -1;
  if (idx < 0 || idx >= n) idx = 0;
  auto takeFrom = [&](int from, int to) -> int32_t {
    for (int i = from; i < to; ++i) {
      if (weapon_ids[size_t(i)] != -1) {
        idx = i + 1;
        return weapon_ids[size_t(i)];
      }
    }
    return -1;
  };
  // With {5, -1, 7} and `idx` 1, the first pass skips the -1, returns 7 and leaves `idx` at 3,
  // which the next call resets to 0.
  const int start = idx;
  if (int32_t w = takeFrom(start, n); w != -1) return w;
  return takeFrom(0, start);
}
