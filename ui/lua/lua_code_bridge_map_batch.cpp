// The inner editor's batch tools: publishing results, copies of cached map pictures and files,
// and plain file access for its scripts. The editor's utilities are the functions themselves; they
// keep every path inside the application's own folders.
#include "editor/core/map_editor_utils.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_code_bridge.h"

void LuaCodeBridge::DescribeMapBatch(rt::TypeBuilder<LuaCodeBridge>& t) {
  using U = MapEditorUtils;
  t.Method("ClearBatchPublishInfo", &U::ClearBatchPublishInfo);
  t.Method("ExportBatchPublishInfo", &U::ExportBatchPublishInfo);
  t.Method("SaveMapToDir", &U::SaveMapToDir);
  t.Method("SaveMapJsonToDir", &U::SaveMapJsonToDir);
  t.Method("DeleteDir", &U::DeleteDir);
  t.Method("ReadStringFromFile", &U::ReadStringFromFile);
  t.Method("CreateMapCommentsTargetFile", &U::CreateMapCommentsTargetFile);
  t.Method("ExportOneMapComment", &U::ExportOneMapComment);
  t.Method("ExportWeaponInfo", &U::ExportWeaponInfo);
  t.Method("ExportLuaMapConfig", &U::ExportLuaMapConfig);
}
