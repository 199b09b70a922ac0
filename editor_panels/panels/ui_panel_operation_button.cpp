/*
 * Passes the drag events of one overlay handle on to the operation panel together with the
 * handle's index. The panel is looked up at each event, so without one the drag has no effect.
 */
#include "editor_panels/panels/ui_panel_operation_button.h"

#include "editor_panels/panels/ui_panel_map_editor_operation.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/rect_transform.h"

void UIPanelOperationButton::Awake() { curRecTran = GetComponent<rt::RectTransform>(); }

void UIPanelOperationButton::OnBeginDrag(rt::PointerEventData&) {
  if (auto* overlay = MapEditorUIMgr::GetPanel<UIPanelMapEditorOperation>()) overlay->OnBeginChildDrag(index);
}

void UIPanelOperationButton::OnDrag(rt::PointerEventData& e) {
  rt::Vector3 point;
  rt::RectTransform* r = curRecTran.get();
  // The pointer is projected with the camera of the press, onto the handle's own plane. When it
  // misses that plane the step is dropped and the overlay keeps its last state.
  if (!r || !rt::RectTransformUtility::ScreenPointToWorldPointInRectangle(r, e.position, e.pressEventCamera(), point))
    return;
  if (auto* overlay = MapEditorUIMgr::GetPanel<UIPanelMapEditorOperation>()) overlay->OnChildDrag(index, point);
}

void UIPanelOperationButton::OnEndDrag(rt::PointerEventData&) {
  if (auto* overlay = MapEditorUIMgr::GetPanel<UIPanelMapEditorOperation>()) overlay->OnEndChildDrag(index);
}

RT_TYPE(UIPanelOperationButton, rt::ScriptBehaviour) { t.Field("index", &UIPanelOperationButton::index); }
