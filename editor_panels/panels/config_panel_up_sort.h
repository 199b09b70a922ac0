#pragma once
// The editor's static weapon lists of the built-in themes 1, 3 and 8, looked up by theme number.
#include <cstdint>
#include <vector>

class ConfigPanelUpSort {
 public:
  static const std::vector<int32_t> weapon1, weapon3, weapon8;
  static const std::vector<int32_t> theme;
  static inline int32_t CurrentSelectTheme = 1;

  // The list named "weapon" + `theme`; null when there is none.
  static const std::vector<int32_t>* GetWeapons(int32_t theme);
  static const std::vector<int32_t>* GetWeapons() { return GetWeapons(CurrentSelectTheme); }
};
