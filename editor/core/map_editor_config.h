#pragma once
// The editor's theme and map mode for the whole run.
#include <cstdint>

#include "game/core/battle_types.h"

class MapEditorConfig {
 public:
  static inline int32_t CurrentSelectTheme = 1;  // 0 or less: none
  static inline MapGameMode CurrentMapGameMode = MapGameMode::Normal;

  // The theme table's row of `theme` asks for a background effect (bg_effect 1).
  static bool GetNeedBgEffect(int theme);
};
