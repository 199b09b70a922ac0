// The inner editor's batch tools: publishing results, copies of cached map pictures and files,
// and plain file access for its scripts, all kept inside the application's own folders.
#include <string>
#include <vector>

#include "editor/core/map_editor_utils.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_code_bridge.h"

void LuaCodeBridge::ClearBatchPublishInfo() { MapEditorUtils::ClearBatchPublishInfo(); }

void LuaCodeBridge::ExportBatchPublishInfo(const std::string& localMapId, const std::string& publishMapId) {
  MapEditorUtils::ExportBatchPublishInfo(localMapId, publishMapId);
}

std::string LuaCodeBridge::SaveMapToDir(const std::string& mapId, const std::string& dir, bool showWeapon) {
  return MapEditorUtils::SaveMapToDir(mapId, dir, showWeapon);
}

void LuaCodeBridge::SaveMapJsonToDir(const std::string& mapId, const std::string& dir) {
  MapEditorUtils::SaveMapJsonToDir(mapId, dir);
}

void LuaCodeBridge::DeleteDir(const std::string& dir) { MapEditorUtils::DeleteDir(dir); }

std::string LuaCodeBridge::ReadStringFromFile(const std::string& fileName) {
  return MapEditorUtils::ReadStringFromFile(fileName);
}

bool LuaCodeBridge::CreateMapCommentsTargetFile(const std::string& fileName, const std::vector<std::string>& titleList) {
  return MapEditorUtils::CreateMapCommentsTargetFile(fileName, titleList);
}

bool LuaCodeBridge::ExportOneMapComment(const std::string& fileName, int index,
                                        const std::vector<std::string>& comments) {
  return MapEditorUtils::ExportOneMapComment(fileName, index, comments);
}

void LuaCodeBridge::ExportWeaponInfo(const std::string& fileName, const std::string& mapId, int row, int startColumn) {
  MapEditorUtils::ExportWeaponInfo(fileName, mapId, row, startColumn);
}

void LuaCodeBridge::ExportLuaMapConfig(const std::string& excelFile, const std::string& luaFile) {
  MapEditorUtils::ExportLuaMapConfig(excelFile, luaFile);
}

void LuaCodeBridge::DescribeMapBatch(rt::TypeBuilder<LuaCodeBridge>& t) {
  using B = LuaCodeBridge;
  t.Method("ClearBatchPublishInfo", &B::ClearBatchPublishInfo);
  t.Method("ExportBatchPublishInfo", &B::ExportBatchPublishInfo);
  t.Method("SaveMapToDir", &B::SaveMapToDir);
  t.Method("SaveMapJsonToDir", &B::SaveMapJsonToDir);
  t.Method("DeleteDir", &B::DeleteDir);
  t.Method("ReadStringFromFile", &B::ReadStringFromFile);
  t.Method("CreateMapCommentsTargetFile", &B::CreateMapCommentsTargetFile);
  t.Method("ExportOneMapComment", &B::ExportOneMapComment);
  t.Method("ExportWeaponInfo", &B::ExportWeaponInfo);
  t.Method("ExportLuaMapConfig", &B::ExportLuaMapConfig);
}
