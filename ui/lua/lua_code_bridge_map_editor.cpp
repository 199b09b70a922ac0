// The scripts' map-editor functions.
#include <string>

#include "editor/core/map_editor_utils.h"
#include "editor_panels/gallery/map_preview_runner.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_code_bridge.h"

void LuaCodeBridge::MapEditorGoMapPreview(const std::string& uuid) { MapEditorUtils::GoMapPreview(uuid); }
std::string LuaCodeBridge::MapEditorGetCurrentMapPreviewUUID() { return MapEditor::MapPreviewRunner::map_preview_uuid; }

void LuaCodeBridge::DescribeMapEditor(rt::TypeBuilder<LuaCodeBridge>& t) {
  using B = LuaCodeBridge;
  t.Method("MapEditorGoMapPreview", &B::MapEditorGoMapPreview);
  t.Method("MapEditorGetCurrentMapPreviewUUID", &B::MapEditorGetCurrentMapPreviewUUID);
}
