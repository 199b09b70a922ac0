#pragma once
// The editor's theme and map mode for the whole run.
#include <cstdint>
#include <vector>

#include "game/core/battle_types.h"

class MapEditorConfig {
 public:
  static inline int32_t CurrentSelectTheme = 1;  // 0 or less: none
  static inline MapGameMode CurrentMapGameMode = MapGameMode::Normal;

  // The theme table's row of `theme` asks for a background effect (bg_effect 1).
  static bool GetNeedBgEffect(int theme);
  // The theme row's weapon ids: "0" gives 0, other pieces are kept when they read as a number
  // above 0; empty without a row.
  static std::vector<int32_t> GetWeapons(int theme);
  static std::vector<int32_t> GetWeapons() { return GetWeapons(CurrentSelectTheme); }
  // The theme's data table: its object and decoration ids (empty when the table is missing).
  static std::vector<int32_t> GetMapObject(int theme);
  static std::vector<int32_t> GetMapObject() { return GetMapObject(CurrentSelectTheme); }
  static std::vector<int32_t> GetMapObjectD(int theme);
  static std::vector<int32_t> GetMapObjectD() { return GetMapObjectD(CurrentSelectTheme); }
};
