/*
 * Switches the editor between its three steps. Each OnEnter records the current step, uses Show to
 * set marker visibility and reset the touch input, then reloads the palette with that step's kind
 * of content, keeping the panel's current group.
 */
#include "editor/core/step_base.h"

#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_object_root.h"
#include "editor_panels/panels/ui_editor_guide.h"
#include "editor_panels/panels/ui_panel_map_editor.h"

StepBase::StepBase() : obj_root(MapObjectRoot::ins()) {}

// Looked up on each use: the reference bound in the constructor may be null or its root gone, and
// then the live root takes over.
MapObjectRoot* StepBase::Root() const {
  if (MapObjectRoot* bound = obj_root.get()) return bound;
  return MapObjectRoot::ins();
}

void StepBase::Show(bool spawnPoints, bool weaponPoints) const {
  if (MapObjectRoot* root = Root()) {
    root->SetSpawnPointVisible(spawnPoints);
    root->SetWeaponSpawnPointVisible(weaponPoints);
  }
  MapEditorMgr::ins()->touchBehaviour = TouchBehaviour::Added;
  MapEditorInputMgr::ins()->ClearSelect();
}

bool Step1_MapObject::OnEnter() {
  MapEditorMgr::ins()->CurrentStep = MapEditorStep::MapObject;
  Show(false, false);
  if (auto* down = MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>())
    down->LoadListView(down->_group_id, LoadType::MapObject);
  return false;
}

bool Step2_SpawnPoint::OnEnter() {
  if (UIEditorGuide* guide = UIEditorGuide::ins()) guide->ShowGuideStep2();
  MapEditorMgr::ins()->CurrentStep = MapEditorStep::SpawnPoint;
  Show(true, false);
  if (auto* down = MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>())
    down->LoadListView(down->_group_id, LoadType::SpawPoint);
  return false;
}

bool Step3_WeaponSpawn::OnEnter() {
  if (UIEditorGuide* guide = UIEditorGuide::ins()) guide->ShowGuideStep3();
  MapEditorMgr::ins()->CurrentStep = MapEditorStep::WeaponSpawn;
  Show(false, true);
  // Unlike the other two steps, which fill the palette only if GetPanel finds it, this one asks
  // for the panel to be shown.
  if (UIPanelMapEditorDown* down = MapEditorUIMgr::ShowPanel<UIPanelMapEditorDown>())
    down->LoadListView(down->_group_id, LoadType::Weapon);
  return false;
}
