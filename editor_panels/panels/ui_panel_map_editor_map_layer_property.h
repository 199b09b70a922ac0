#pragma once
// The layer property panel: the edit layer's two parallax factors as texts; a save refuses values
// above 1. Movable by the editor panels' drag rule.
#include <string>

#include "editor_panels/panels/map_editor_ui_mgr.h"
#include "editor_panels/panels/panel_drag.h"
#include "runtime/ui/event_system.h"

namespace rt {
class Button;
class InputField;
}  // namespace rt

class UIPanelMapEditorMapLayerProperty : public MapEditorPanel<UIPanelMapEditorMapLayerProperty>,
                                         public rt::IBeginDragHandler,
                                         public rt::IDragHandler {
 public:
  static constexpr const char* kPanelName = "UIPanelMapEditorMapLayerProperty";

  rt::Ref<rt::Button> btnSave, btnClose;
  rt::Ref<rt::InputField> input_Xspeed, input_Yspeed;
  PanelDrag drag;

  void Awake() override;
  // The edit layer's factors into the fields ("0.3", "1"); the fields stay as they are when the
  // edit layer has no record.
  void Init();
  // Stores X and Y on the edit layer (an empty text is 1; a text that is no finite number is 0),
  // unless one is above 1 ("数值不能超过1"); then "保存成功!". The panel stays open.
  void OnClickSave();
  void OnClickClose();

  // A factor as typed: 1 for an empty text, 0 for a text that is not a finite number.
  static float ReadFactor(const std::string& text);

  void OnBeginDrag(rt::PointerEventData& e) override;
  void OnDrag(rt::PointerEventData& e) override;
};
