/*
 * Runs the layer list panel: Awake wires the buttons, the first activation builds the rows, and
 * the add buttons pass their request to EditorLayerMgr. The add handlers don't touch the rows
 * themselves, so a new layer shows up here through Refresh.
 */
#include "editor_panels/panels/ui_panel_map_editor_map_layer.h"

#include "editor/core/editor_layer_mgr.h"
#include "editor_panels/panels/panel_find.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"

RT_TYPE(UIPanelMapEditorMapLayer, rt::ScriptBehaviour) {}

void UIPanelMapEditorMapLayer::Awake() {
  MapEditorPanel::Awake();
  btnSave = PanelFind::Get<rt::Button>(this, "Top/btnSave");
  btnClose = PanelFind::Get<rt::Button>(this, "Top/btnClose");
  btnAddBackDec = PanelFind::Get<rt::Button>(this, "Mid/btnAddBackDec");
  btnAddForeDec = PanelFind::Get<rt::Button>(this, "Mid/btnAddForeDec");
  btnAddTerrain = PanelFind::Get<rt::Button>(this, "Mid/btnAddTerrain");
  rows.content = PanelFind::Get<rt::RectTransform>(this, "Mid/List/Viewport/ListContent");
  PanelFind::Bind(this, btnSave.get(), &UIPanelMapEditorMapLayer::OnClickSave);
  PanelFind::Bind(this, btnClose.get(), &UIPanelMapEditorMapLayer::OnClickClose);
  PanelFind::Bind(this, btnAddBackDec.get(), &UIPanelMapEditorMapLayer::OnClickAddbackdec);
  PanelFind::Bind(this, btnAddForeDec.get(), &UIPanelMapEditorMapLayer::OnClickAddforedec);
  PanelFind::Bind(this, btnAddTerrain.get(), &UIPanelMapEditorMapLayer::OnClickAddterrain);
}

void UIPanelMapEditorMapLayer::OnEnable() {
  // Later activations keep the existing rows and do not refresh them.
  if (built_) return;
  built_ = true;
  LoadListView();
}

// Needs rows.content, which Awake finds.
void UIPanelMapEditorMapLayer::LoadListView() {
  rows.Build(transform());
  ResizeContent(GetLayerCount());
  Refresh();
}

void UIPanelMapEditorMapLayer::Refresh() {
  rows.Refresh();
  // The count is read again after the rows are refreshed, so the content's size follows the rows
  // now listed.
  ResizeContent(GetLayerCount());
}

void UIPanelMapEditorMapLayer::OnClickSave() { rt::Debug::Log("OnClickBtnSave"); }

void UIPanelMapEditorMapLayer::OnClickClose() { MapEditorUIMgr::ClosePanel<UIPanelMapEditorMapLayer>(); }

void UIPanelMapEditorMapLayer::OnClickAddbackdec() { EditorLayerMgr::ins()->CreateBackDecLayer(); }

void UIPanelMapEditorMapLayer::OnClickAddforedec() { EditorLayerMgr::ins()->CreateForeDecLayer(); }

void UIPanelMapEditorMapLayer::OnClickAddterrain() { EditorLayerMgr::ins()->CreateTerrainLayer(); }

// Both drag handlers hand over the panel's own rectangle, so the whole panel moves and not just
// the part under the pointer.
void UIPanelMapEditorMapLayer::OnBeginDrag(rt::PointerEventData& e) {
  drag.Begin(GetComponent<rt::RectTransform>(), e);
}

void UIPanelMapEditorMapLayer::OnDrag(rt::PointerEventData& e) { drag.Drag(GetComponent<rt::RectTransform>(), e); }
