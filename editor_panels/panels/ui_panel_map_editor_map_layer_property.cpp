/*
 * Edits the two move factors of the layer being edited. Init copies them from the layer's record
 * into the input fields, and OnClickSave turns the texts back into numbers, checks them and stores
 * both through EditorLayerMgr. Init has to run after Awake, which finds the fields.
 */
#include "editor_panels/panels/ui_panel_map_editor_map_layer_property.h"

#include <cmath>

#include "editor/core/editor_layer_mgr.h"
#include "editor_panels/inspector/number_text.h"
#include "editor_panels/panels/panel_find.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"
#include "ui/core/ui_pop_msg.h"

RT_TYPE(UIPanelMapEditorMapLayerProperty, rt::ScriptBehaviour) {}

void UIPanelMapEditorMapLayerProperty::Awake() {
  MapEditorPanel::Awake();
  btnSave = PanelFind::Get<rt::Button>(this, "Top/btnSave");
  btnClose = PanelFind::Get<rt::Button>(this, "Top/btnClose");
  input_Xspeed = PanelFind::Get<rt::InputField>(this, "Mid/input_Xspeed");
  input_Yspeed = PanelFind::Get<rt::InputField>(this, "Mid/input_Yspeed");
  PanelFind::Bind(this, btnSave.get(), &UIPanelMapEditorMapLayerProperty::OnClickSave);
  PanelFind::Bind(this, btnClose.get(), &UIPanelMapEditorMapLayerProperty::OnClickClose);
}

void UIPanelMapEditorMapLayerProperty::Init() {
  EditorLayerMgr* layers = EditorLayerMgr::ins();
  const MapEditorStroageData::MapLayerData* data = layers->GetLayerDataByIndex(layers->curEditLayer);
  // With no record for the current layer the fields keep their texts.
  if (!data) return;
  if (rt::InputField* x = input_Xspeed.get()) x->SetText(inspector_numbers::FloatText(data->moveFactorX));
  if (rt::InputField* y = input_Yspeed.get()) y->SetText(inspector_numbers::FloatText(data->moveFactorY));
}

// Empty text means the factor 1, while unreadable text means 0: "" gives 1, "abc" gives 0 and
// "0.5" gives 0.5. The upper limit is left to the caller.
float UIPanelMapEditorMapLayerProperty::ReadFactor(const std::string& text) {
  if (text.empty()) return 1;
  float v = 0;
  // "NaN" and "Infinity" parse, but the map's strict reader refuses them: stored as 0, as any
  // other text that is not a number.
  if (!inspector_numbers::ParseFloat(text, v) || !std::isfinite(v)) return 0;
  return v;
}

void UIPanelMapEditorMapLayerProperty::OnClickSave() {
  // A missing field reads as empty text and so saves as 1.
  const std::string xText = input_Xspeed ? input_Xspeed->text() : std::string();
  const std::string yText = input_Yspeed ? input_Yspeed->text() : std::string();
  rt::Debug::Log("layer factors: " + xText + " " + yText);
  const float x = ReadFactor(xText);
  // Exactly 1 is accepted. Both factors are tested before anything is stored, so 0.5 with 1.5 is
  // refused and the layer keeps both old values.
  if (x > 1) {
    UIPopMsg::Show("数值不能超过1");
    return;
  }
  const float y = ReadFactor(yText);
  if (y > 1) {
    UIPopMsg::Show("数值不能超过1");
    return;
  }
  EditorLayerMgr::ins()->SetMoveFactor(x, y);
  UIPopMsg::Show("保存成功!");
}

void UIPanelMapEditorMapLayerProperty::OnClickClose() {
  MapEditorUIMgr::ClosePanel<UIPanelMapEditorMapLayerProperty>();
}

void UIPanelMapEditorMapLayerProperty::OnBeginDrag(rt::PointerEventData& e) {
  drag.Begin(GetComponent<rt::RectTransform>(), e);
}

void UIPanelMapEditorMapLayerProperty::OnDrag(rt::PointerEventData& e) {
  drag.Drag(GetComponent<rt::RectTransform>(), e);
}
