#pragma once
// The editor's theme and map mode for the whole run.
#include <cstdint>

enum class MapGameMode : int32_t { Normal = 0, Parkour = 1, Share = 2, Creation = 3 };

class MapEditorConfig {
 public:
  static inline int32_t CurrentSelectTheme = 1;  // 0 or less: none
  static inline MapGameMode CurrentMapGameMode = MapGameMode::Normal;
};
