#pragma once
// The layer list panel: one row per layer whose record is visible, buttons that add a back
// decoration, fore decoration or terrain layer; movable by the editor panels' drag rule.
#include "editor_panels/panels/map_editor_ui_mgr.h"
#include "editor_panels/panels/panel_drag.h"
#include "editor_panels/panels/ui_panel_layer_item.h"
#include "runtime/ui/event_system.h"

namespace rt {
class Button;
}

class UIPanelMapEditorMapLayer : public MapEditorPanel<UIPanelMapEditorMapLayer>,
                                 public rt::IBeginDragHandler,
                                 public rt::IDragHandler {
 public:
  static constexpr const char* kPanelName = "UIPanelMapEditorMapLayer";
  // Row height of the list.
  static constexpr float kRowHeight = 60;

  rt::Ref<rt::Button> btnSave, btnClose, btnAddBackDec, btnAddForeDec, btnAddTerrain;
  // The list's rows under "Mid/List/Viewport/ListContent".
  LayerRows rows;
  PanelDrag drag;

  // Finds the controls by their paths and binds the buttons that exist.
  void Awake() override;
  // The list is built the first time the panel becomes active.
  void OnEnable() override;

  void LoadListView();
  void Refresh();
  int GetLayerCount() const { return rows.Count(); }
  void ResizeContent(int count) { rows.Resize(count, kRowHeight); }

  void OnClickSave();
  void OnClickClose();
  void OnClickAddbackdec();
  void OnClickAddforedec();
  void OnClickAddterrain();

  void OnBeginDrag(rt::PointerEventData& e) override;
  void OnDrag(rt::PointerEventData& e) override;

 private:
  bool built_ = false;
};
