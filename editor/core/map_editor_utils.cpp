/*
 * Starts a preview by leaving the map id in the runner's static before the scene loads; the guide
 * variant sets the battle mode first, too.
 */
#include "editor/core/map_editor_utils.h"

#include "app/scene/scene_mgr.h"
#include "editor_panels/gallery/map_preview_runner.h"
#include "game/core/game_mgr.h"

void MapEditorUtils::GoMapPreview(const std::string& uuid) {
  if (uuid.empty()) return;
  MapEditor::MapPreviewRunner::map_preview_uuid = uuid;
  SceneMgr::LoadLevel(MapEditor::MapPreviewRunner::kScene);
}

void MapEditorUtils::GoMapPreviewWithGuide(const std::string& uuid) {
  if (uuid.empty()) return;
  GameMgr::mode = BattleMode::Guide;
  GoMapPreview(uuid);
}
