#include "editor_panels/panels/ui_panel_map_editor.h"

#include "editor/core/editor_layer_mgr.h"
#include "editor/core/map_editor_config.h"
#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/step_base.h"
#include "foundation/config/game_config.h"
#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor/core/map_object_base.h"
#include "editor/core/one_map_object.h"
#include "editor/core/map_object_root.h"
#include "editor/preview/map_editor_preview_runner.h"
#include "maps/level/terrain_merge_mgr.h"
#include "editor/runtime/editor_undo.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "ui/core/ui_pop_msg.h"

void UIPanelMapEditor::OnPointerDown(const rt::Vector3& pos, bool inside) {
  if (!inside) {
    rt::Debug::Log("OnPointerDown out");
    return;
  }
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  switch (MapEditorMgr::ins()->touchBehaviour) {
    case TouchBehaviour::Added:
      input->UpdateWithAdded(pos);
      break;
    case TouchBehaviour::Deleted:
      input->UpdateWithDelete(pos);
      break;
    case TouchBehaviour::Select:
      input->UpdateWithSelected(pos);
      break;
  }
}

void UIPanelMapEditor::OnDrag(const rt::Vector3& pos, bool inside) {
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  if (inside && !input->OnSpawnOrWeaponPointMove(pos)) {
    switch (MapEditorMgr::ins()->touchBehaviour) {
      case TouchBehaviour::Added:
        input->OnDragMoveOrAdd(pos);
        break;
      case TouchBehaviour::Deleted:
        input->UpdateWithDelete(pos);
        break;
      case TouchBehaviour::Select:
        input->UpdateWithSelected(pos);
        break;
    }
  }
  input->EndMapObjectPressed();
}

void UIPanelMapEditor::OnPointerUp() { MapEditorInputMgr::ins()->EndMapObjectPressed(); }

void UIPanelMapEditor::Update() { MapEditorInputMgr::ins()->OnUpdate(); }

bool UIPanelMapEditor::OnClickRun(std::string& error) {
  MapObjectRoot* root = MapObjectRoot::ins();
  if (!root || !root->CanGoStartPreview(error)) return false;
  auto doc = std::make_shared<MapEditorStroageData>();
  doc->Save(root);
  MapObjectRoot::data = doc;
  TerrainMergeMgr::ins()->needMerge = true;
  root->SerializeToJson();
  root->SetPreviewColliderEnable(false);
  root->SetAllGameObjectActive(false);
  MapEditorPreviewRunner::LoadScenes();
  return true;
}

void UIPanelMapEditor::ChangeToFingerMode() {
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  if (input->CurrentSelectObject && !MapEditorInputMgr::CanChangeToFingerMode(input->CurrentSelectObject.get())) return;
  MapEditorMgr* mgr = MapEditorMgr::ins();
  if (mgr->touchBehaviour == TouchBehaviour::Added || mgr->touchBehaviour == TouchBehaviour::Deleted)
    mgr->touchBehaviour = TouchBehaviour::Select;
}

void UIPanelMapEditor::RefreshUndoBtnState() { undoActive = EditorUndo::GetStackCount() > 0; }

void UIPanelMapEditorDown::LoadListView(int groupId, LoadType type) {
  group_id = groupId;
  loaded = type;
  cells.clear();
  if (type == LoadType::Weapon) {
    for (int32_t id : MapEditorConfig::GetWeapons()) cells.push_back(id);
    return;
  }
  if (type != LoadType::MapObject) return;
  for (const auto& row : GameConfig::instance()->GetComponentsByGroup(groupId)) cells.push_back(row->id);
  MapEditorMgr* mgr = MapEditorMgr::ins();
  if (mgr->CurrentStep != MapEditorStep::MapObject && !mgr->list_step.empty()) {
    mgr->list_step[size_t(mgr->CurrentStep)]->OnExit();
    mgr->list_step[0]->OnEnter();
  }
}

void UIPanelMapEditorDown::OnCellClick(OneMapObjectBase* cell) {
  if (!cell) return;
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  input->currentSelectId = cell->id;
  input->touchBehaviour = TouchBehaviour::Added;
  MapEditorMgr* mgr = MapEditorMgr::ins();
  if (mgr->CurrentStep != MapEditorStep::MapObject && !mgr->list_step.empty()) {
    mgr->list_step[size_t(mgr->CurrentStep)]->OnExit();
    mgr->list_step[0]->OnEnter();
    input->currentSelectId = cell->id;  // entering the step cleared the choice
  }
  input->ClearSelectObject();
  if (mgr->touchBehaviour == TouchBehaviour::Deleted || mgr->touchBehaviour == TouchBehaviour::Select)
    mgr->touchBehaviour = TouchBehaviour::Added;
}

void UIPanelMapEditorDown::OnCellWeaponClick(OneMapObjectWeapon* cell) {
  MapObjectWeaponSpawnPoint* marker = shown.get();
  if (MapEditorMgr::ins()->CurrentStep == MapEditorStep::WeaponSpawn && marker) {
    marker->OnClick(cell);
    return;
  }
  UIPopMsg::Show("请先选择一个武器出生点!");
}

void UIPanelMapEditorDown::Sync(MapObjectWeaponSpawnPoint* marker) {
  if (MapEditorMgr::ins()->CurrentStep != MapEditorStep::WeaponSpawn) return;
  if (!marker || marker == shown.get()) return;
  if (MapObjectWeaponSpawnPoint* old = shown.get()) old->FillEmpty();
  shown = marker;
  for (const auto& c : weaponCells)
    if (OneMapObjectWeapon* cell = c.get()) cell->SetNumber(0);
  for (size_t slot = 0; slot < marker->_weapon_ids.size(); ++slot)
    for (const auto& c : weaponCells)
      if (OneMapObjectWeapon* cell = c.get(); cell && cell->id == marker->_weapon_ids[slot] && cell->id != -1)
        cell->SetNumber(int(slot) + 1);
}

void UIPanelMapEditorMapLayer::Refresh() {
  rows.clear();
  EditorLayerMgr* layers = EditorLayerMgr::ins();
  for (int n = 1; n <= EditorLayerMgr::MAX_LAYER_COUNT; ++n) {
    rt::Transform* t = layers->GetLayerObjectByIndex(n);
    if (!t) continue;
    const std::string label = n <= 20   ? "背景层" + std::to_string(n)
                              : n <= 40 ? "地形层" + std::to_string(n - 20)
                                        : "前景层" + std::to_string(n - 40);
    rows.push_back({n, label, t->gameObject()->activeSelf()});
  }
}

RT_TYPE(UIPanelMapEditorMapLayer, rt::ScriptBehaviour) {}
RT_TYPE(UIPanelMapEditor, rt::ScriptBehaviour) {
  t.Method("ChangeToFingerMode", &UIPanelMapEditor::ChangeToFingerMode);
  t.Method("RefreshUndoBtnState", &UIPanelMapEditor::RefreshUndoBtnState);
}
RT_TYPE(UIPanelMapEditorDown, rt::ScriptBehaviour) {}
RT_TYPE(UIPanelMapEditorOperation, rt::ScriptBehaviour) {}
