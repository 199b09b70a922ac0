#pragma once
// A second, simpler layer list over the same rows: back and fore decoration only, a taller row,
// its own close, and a confirmation box before a delete.
#include "editor_panels/panels/panel_drag.h"
#include "editor_panels/panels/ui_panel_layer_item.h"
#include "runtime/engine/component.h"
#include "runtime/ui/event_system.h"

namespace rt {
class Button;
}

class UIPanelLayer : public rt::ScriptBehaviour, public rt::IBeginDragHandler, public rt::IDragHandler {
 public:
  static constexpr float kRowHeight = 100;
  // The last created instance.
  static UIPanelLayer* ins() { return ins_.get(); }

  // The layer the confirmation box deletes; 0 until set.
  int deletedLayerIndex = 0;
  rt::Ref<rt::Button> btnSave, btnClose, btnAddBackDec, btnAddForeDec, btnOK, btnCancel;
  rt::Ref<rt::GameObject> messageBox;
  LayerRows rows;
  PanelDrag drag;

  void Awake() override;
  void OnDestroy() override;
  // The controls are found and the list built the first time the panel becomes active.
  void OnEnable() override;

  void LoadListView();
  // Rows follow the records; the list keeps its height.
  void Refresh() { rows.Refresh(); }
  void Show();
  void Hide();
  void Clear() { rows.Clear(); }
  void ShowMsgBox();
  // Hides the highlight of the row of layer `index` (1 or more).
  void OnUnSelectLayer(int index);
  int GetLayerCount() const { return rows.Count(); }
  void ResizeContent(int count) { rows.Resize(count, kRowHeight); }

  void OnClickSave();
  void OnClickClose() { Hide(); }
  void OnClickAddbackdec();
  void OnClickAddforedec();
  void OnClickOK();
  void OnClickCancel();

  void OnBeginDrag(rt::PointerEventData& e) override;
  void OnDrag(rt::PointerEventData& e) override;

 private:
  bool built_ = false;
  static inline rt::Ref<UIPanelLayer> ins_;
  friend struct UIPanelLayerReset;
};
