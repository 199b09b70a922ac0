#pragma once
// A weapon point of a hand-made level: its weapons handed out in turn.
#include <cstdint>
#include <vector>

#include "runtime/engine/component.h"

class WeaponSpawnPointFixed : public rt::ScriptBehaviour {
 public:
  // Weapon indices (template data).
  std::vector<int32_t> WeaponSpawnIds;
  // Position of the next pick.
  int32_t id = 0;

  // 0 for an empty list; else the entry at `id` (wrapping), after which `id` moves on.
  int32_t GetNextIndex();
  // Registers with the level information on this object or its nearest parent.
  void Awake() override;
};

// A weapon object placed in a level: loose once the level starts, gone 60 s after it started.
class FixedMapSpawnWeapon : public rt::ScriptBehaviour {
 public:
  // Template data; nothing reads it.
  int32_t WeaponIndex = 0;
  // Given by the map root at load.
  int32_t SpawnId = 0;

  void Start() override;
};
