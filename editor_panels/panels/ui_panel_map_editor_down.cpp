#include "editor_panels/panels/ui_panel_map_editor_down.h"

#include "editor/core/map_editor_config.h"
#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/map_object_base.h"
#include "editor/core/one_map_object.h"
#include "editor/core/step_base.h"
#include "foundation/config/game_config.h"
#include "runtime/engine/type_registry.h"
#include "ui/core/ui_pop_msg.h"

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

RT_TYPE(UIPanelMapEditorDown, rt::ScriptBehaviour) {}
