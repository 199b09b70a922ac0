// The scripts' tutorial and map-preview functions.
#include <string>

#include "editor/core/map_editor_utils.h"
#include "editor_panels/gallery/map_preview_runner.h"
#include "game/modes/guide_mgr.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_code_bridge.h"

// Sends preview requests to the editor utilities, reads the preview runner's current uuid, and
// gives scripts access to the static flag GuideMgr::needReportGuideEvent. The flag's setter and
// getter share that one variable and keep no copy here, so the getter answers with the last value
// written by whatever code wrote it.
void LuaCodeBridge::GoMapPreviewWithGuide(const std::string& uuid) { MapEditorUtils::GoMapPreviewWithGuide(uuid); }
void LuaCodeBridge::MapEditorGoMapPreview(const std::string& uuid) { MapEditorUtils::GoMapPreview(uuid); }
std::string LuaCodeBridge::MapEditorGetCurrentMapPreviewUUID() { return MapEditor::MapPreviewRunner::map_preview_uuid; }
// Only stores the flag; no event is sent from here.
void LuaCodeBridge::SetNeedReportGuideEvent(bool needReport) { GuideMgr::needReportGuideEvent = needReport; }
bool LuaCodeBridge::CheckNeedReportGuideEvent() { return GuideMgr::needReportGuideEvent; }

void LuaCodeBridge::DescribeGuide(rt::TypeBuilder<LuaCodeBridge>& t) {
  using B = LuaCodeBridge;
  t.Method("GoMapPreviewWithGuide", &B::GoMapPreviewWithGuide);
  t.Method("MapEditorGoMapPreview", &B::MapEditorGoMapPreview);
  t.Method("MapEditorGetCurrentMapPreviewUUID", &B::MapEditorGetCurrentMapPreviewUUID);
  t.Method("SetNeedReportGuideEvent", &B::SetNeedReportGuideEvent);
  t.Method("CheckNeedReportGuideEvent", &B::CheckNeedReportGuideEvent);
}
