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

RT_TYPE(UIPanelMapEditor, rt::ScriptBehaviour) {
  t.Method("ChangeToFingerMode", &UIPanelMapEditor::ChangeToFingerMode);
  t.Method("RefreshUndoBtnState", &UIPanelMapEditor::RefreshUndoBtnState);
}
