/*
 * Answers a theme number with its weapon list; the three lists are separate copies of one
 * constant.
 */
#include "editor_panels/panels/config_panel_up_sort.h"

#include "runtime/engine/statics.h"

namespace {
// Must stay above the lists: objects in one source file are initialised in order of definition,
// and the lists copy this one.
const std::vector<int32_t> kWeapons = {0, 1, 2, 3, 4, 5, 6, 7, 10, 12, 14, 15, 16, 19, 22, 24, 26, 32, 38, 41};
}

const std::vector<int32_t> ConfigPanelUpSort::weapon1 = kWeapons;
const std::vector<int32_t> ConfigPanelUpSort::weapon3 = kWeapons;
const std::vector<int32_t> ConfigPanelUpSort::weapon8 = kWeapons;
const std::vector<int32_t> ConfigPanelUpSort::theme = {1, 3, 8};

RT_STATIC_RESET(ConfigPanelUpSort, { ConfigPanelUpSort::CurrentSelectTheme = 1; });

const std::vector<int32_t>* ConfigPanelUpSort::GetWeapons(int32_t theme) {
  switch (theme) {
    case 1:
      return &weapon1;
    case 3:
      return &weapon3;
    case 8:
      return &weapon8;
    default:
      // Theme 2, for example, has no list, so callers must test for null.
      return nullptr;
  }
}
