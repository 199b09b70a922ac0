#pragma once
#include <string>
#include <vector>

#include "editor_panels/panels/map_editor_ui_mgr.h"

// The layer panel: the list of the editor's layers.
class UIPanelMapEditorMapLayer : public MapEditorPanel<UIPanelMapEditorMapLayer> {
 public:
  static constexpr const char* kPanelName = "UIPanelMapEditorMapLayer";
  // One row per layer slot in use, in slot order: its label by band ("背景层" + n, "地形层" +
  // (n - 20), "前景层" + (n - 40)) and whether it shows.
  struct Row {
    int index = 0;
    std::string label;
    bool visible = true;
  };
  std::vector<Row> rows;

  // Redraws the rows from the editor's layers.
  void Refresh();
};
