#pragma once
// A weapon marker of the editor and of editor-made levels: the weapons offered there, handed out
// in turn.
#include <cstdint>
#include <vector>

#include "runtime/engine/component.h"

class EditorWeaponSpawnPointTag : public rt::ScriptBehaviour {
 public:
  // Weapon indices counted from 0; -1 marks an empty slot.
  std::vector<int32_t> weapon_ids;
  // Position of the next pick.
  int32_t idx = 0;

  // The next weapon in turn, skipping empty slots and wrapping round; -1 when there is none.
  int32_t GetNextWeaponIndex();
};
