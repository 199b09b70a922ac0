// The scripts' map-editor functions: entering and leaving the editor, its auto-save, the player's
// local map files, publishing, upload and download. Each forwards to the editor utilities, whose
// checks on ids and file names are the only ones: nothing here adds a rule of its own.
#include <optional>
#include <string>
#include <utility>

#include "editor/core/map_editor_utils.h"
#include "editor/core/map_object_root.h"
#include "editor_panels/gallery/map_preview_runner.h"
#include "editor_panels/panels/ui_panel_common_overlay.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

// Keeps a missing text apart from an empty one: an optional holding "" becomes an empty string,
// while an optional without a value becomes nil.
rt::Variant TextOrNil(const std::optional<std::string>& text) { return text ? rt::Variant(*text) : rt::Variant(); }

// A local publish's answer as the scripts take it: the id only when there is one.
MapEditorUtils::LocalPublishCallback ScriptAnswer(std::function<void(int, rt::Variant)> cb) {
  // An absent script callback has to stay an empty function. Wrapped in the lambda below it would
  // look callable to the utilities, and calling it would throw std::bad_function_call.
  if (!cb) return {};
  // The lambda owns the script's callback, so the answer may come after the publishing call has
  // returned. The code goes through unchanged: code 3 without an id reaches the script as (3,
  // nil).
  return [cb = std::move(cb)](int code, const std::optional<std::string>& id) { cb(code, TextOrNil(id)); };
}

}  // namespace

// ---- entry and auto-save ----

bool LuaCodeBridge::MapEditorHasAutoRecover() { return MapEditorUtils::HasRecover(); }
// One of the two answers to MapEditorHasAutoRecover. It does not ask HasRecover again itself; the
// result is whatever RecoverAuto reports.
bool LuaCodeBridge::MapEditorHasAutoRecover_YES() { return MapEditorUtils::RecoverAuto(); }
void LuaCodeBridge::MapEditorHasAutoRecover_NO() { MapEditorUtils::DeleteAutoFile(); }
bool LuaCodeBridge::MapEditorRequestEditLocalMap(const std::string& id) {
  return MapEditorUtils::RequestEditorLocalMap(id);
}
// Go by the call, not the name: this runs SwapToLocalMap, so what becomes of the map is decided
// there.
bool LuaCodeBridge::MapEditorMapRemove(const std::string& id) { return MapEditorUtils::SwapToLocalMap(id); }
void LuaCodeBridge::MapEditorGoMapEditor(int theme_id, int mode) { MapEditorUtils::GoMapEditor(theme_id, mode); }
void LuaCodeBridge::MapEditorSettingQuit() { MapEditorUtils::SettingQuit(); }
// Leaves the editor as MapEditorSettingQuit does, but through the utility that also saves. The
// flag is passed on as given.
void LuaCodeBridge::MapEditorSettingSave(bool isUGCMap) { MapEditorUtils::SettingQuitAndSave(isUGCMap); }
void LuaCodeBridge::MapEditorTrySetCurrentName(const std::string& str) { MapEditorUtils::TrySetCurrentName(str); }
void LuaCodeBridge::MapEditorTrySetCurrentBrief(const std::string& str) { MapEditorUtils::TrySetCurrentBrief(str); }
void LuaCodeBridge::MapEditorTrySetCurrentNameBrief(const std::string& name, const std::string& brief) {
  MapEditorUtils::TrySetCurrentNameBrief(name, brief);
}
// The odd spelling is also the name registered for scripts, so correcting it here and in
// DescribeMapEditor would break the scripts that call it.
std::string LuaCodeBridge::MapEditorTyrGetCurrentEditName() { return MapEditorUtils::TyrGetCurrentEditName(); }
std::string LuaCodeBridge::MapEditorTryGetCurrentBrief() { return MapEditorUtils::TyrGetCurrentEditBrief(); }
// The existence of the MapObjectRoot singleton is the whole test for being in the editor; no
// separate flag is kept.
bool LuaCodeBridge::MapEditorIsMapEditor() { return MapObjectRoot::ins() != nullptr; }
bool LuaCodeBridge::MapEditorIsMapEditorAndCanGoPreview() {
  MapObjectRoot* root = MapObjectRoot::ins();
  // CanGoStartPreview needs a string to put its reason in. The text is dropped here, so a script
  // learns only yes or no, and without an editor root the check is not run and the answer is no.
  std::string reason;
  return root && root->CanGoStartPreview(reason);
}

// ---- local map files ----

bool LuaCodeBridge::MapEditorModifyLocalMapName(const std::string& map_id, const std::string& map_name) {
  return MapEditorUtils::ModifyLocalMapName(map_id, map_name);
}
bool LuaCodeBridge::MapEditorModifyLocalMapBrief(const std::string& map_id, const std::string& map_brief) {
  return MapEditorUtils::ModifyLocalMapBrief(map_id, map_brief);
}
// Returns a Variant rather than a string so that nil can report that the utilities had no name to
// give. A script should test for nil before using the result as text.
rt::Variant LuaCodeBridge::MapEditorGetLocalMapName(const std::string& map_id) {
  return TextOrNil(MapEditorUtils::GetLocalMapName(map_id));
}
rt::Variant LuaCodeBridge::MapEditorGetLocalMapBrief(const std::string& map_id) {
  return TextOrNil(MapEditorUtils::GetLocalMapBrief(map_id));
}
bool LuaCodeBridge::MapEditorIsLocalMapValid(const std::string& map_id) {
  return MapEditorUtils::IsLocalMapValid(map_id);
}
bool LuaCodeBridge::MapEditorIsLocalMapExist(const std::string& map_id) {
  return MapEditorUtils::IsLocalMapExist(map_id);
}
// The time travels as text and is neither parsed nor checked here.
void LuaCodeBridge::MapEditorUpdateLocalMapTargetTime(const std::string& map_id, const std::string& time) {
  MapEditorUtils::UpdateLocalMapTargetTime(map_id, time);
}
void LuaCodeBridge::MapEditorShowTips(const std::string& txt) { UIPanelCommonOverlay::ShowTip(txt); }

// ---- publishing, upload and download ----

void LuaCodeBridge::MapEditorSettingPublish(std::function<void(bool, std::string)> cb) {
  // Without a callback the publish is not started at all. The local and UGC publishes below
  // differ: they go ahead and pass an empty callback on.
  if (!cb) return;
  MapEditorUtils::SettingPublish([cb = std::move(cb)](bool ok, const std::string& id) { cb(ok, id); });
}
// Shares GeneralPublishLocal with MapEditorInnerPublishLocal; the last argument, false here and
// true there, is the only difference between the two calls.
void LuaCodeBridge::MapEditorGeneralPublishLocal(const std::string& map_id, std::function<void(int, rt::Variant)> cb) {
  MapEditorUtils::GeneralPublishLocal(map_id, ScriptAnswer(std::move(cb)), false);
}
void LuaCodeBridge::MapEditorInnerPublishLocal(const std::string& map_id, std::function<void(int, rt::Variant)> cb) {
  MapEditorUtils::GeneralPublishLocal(map_id, ScriptAnswer(std::move(cb)), true);
}
// Takes its own route through GeneralPublishUGC, but the answer has the same shape as a local
// publish: a code, then an id or nil.
void LuaCodeBridge::MapEditorPublishUGC(const std::string& map_id, std::function<void(int, rt::Variant)> cb) {
  MapEditorUtils::GeneralPublishUGC(map_id, ScriptAnswer(std::move(cb)));
}
void LuaCodeBridge::MapEditorRequestUploadCloudMap(const std::string& map_id, std::function<void(std::string)> cb) {
  // The upload is requested even when the script gave no callback. The utilities receive a
  // callable lambda in either case, so the test for an empty callback has to sit inside it, at the
  // moment the reply arrives.
  MapEditorUtils::RequestUploadCloudMap(map_id, [cb = std::move(cb)](const std::string& reply) {
    if (cb) cb(reply);
  });
}
void LuaCodeBridge::MapEditorStartDownloadToLocalMapFile(const std::string& url, const std::string& save_name,
                                                         std::function<void(std::string, int)> cb) {
  // The opposite choice to the upload above: with nobody to take the result, nothing is
  // downloaded.
  if (!cb) return;
  MapEditorUtils::StartDownloadToLocalMapFile(
      url, save_name, [cb = std::move(cb)](const std::string& text, int code) { cb(text, code); });
}

// ---- preview ----

void LuaCodeBridge::MapEditorGoMapPreview(const std::string& uuid) { MapEditorUtils::GoMapPreview(uuid); }
std::string LuaCodeBridge::MapEditorGetCurrentMapPreviewUUID() { return MapEditor::MapPreviewRunner::map_preview_uuid; }

// Scripts reach these functions by the strings below, so a new function stays unknown to them
// until it has a line here.
void LuaCodeBridge::DescribeMapEditor(rt::TypeBuilder<LuaCodeBridge>& t) {
  using B = LuaCodeBridge;
  t.Method("MapEditorHasAutoRecover", &B::MapEditorHasAutoRecover);
  t.Method("MapEditorHasAutoRecover_YES", &B::MapEditorHasAutoRecover_YES);
  t.Method("MapEditorHasAutoRecover_NO", &B::MapEditorHasAutoRecover_NO);
  t.Method("MapEditorRequestEditLocalMap", &B::MapEditorRequestEditLocalMap);
  t.Method("MapEditorMapRemove", &B::MapEditorMapRemove);
  t.Method("MapEditorGoMapEditor", &B::MapEditorGoMapEditor);
  t.Method("MapEditorSettingQuit", &B::MapEditorSettingQuit);
  // The default lets a script leave the argument out; isUGCMap is then false.
  t.Method("MapEditorSettingSave", &B::MapEditorSettingSave).Defaults({rt::Variant(false)});
  t.Method("MapEditorTrySetCurrentName", &B::MapEditorTrySetCurrentName);
  t.Method("MapEditorTrySetCurrentBrief", &B::MapEditorTrySetCurrentBrief);
  t.Method("MapEditorTrySetCurrentNameBrief", &B::MapEditorTrySetCurrentNameBrief);
  t.Method("MapEditorTyrGetCurrentEditName", &B::MapEditorTyrGetCurrentEditName);
  t.Method("MapEditorTryGetCurrentBrief", &B::MapEditorTryGetCurrentBrief);
  t.Method("MapEditorIsMapEditor", &B::MapEditorIsMapEditor);
  t.Method("MapEditorIsMapEditorAndCanGoPreview", &B::MapEditorIsMapEditorAndCanGoPreview);
  t.Method("MapEditorModifyLocalMapName", &B::MapEditorModifyLocalMapName);
  t.Method("MapEditorModifyLocalMapBrief", &B::MapEditorModifyLocalMapBrief);
  t.Method("MapEditorGetLocalMapName", &B::MapEditorGetLocalMapName);
  t.Method("MapEditorGetLocalMapBrief", &B::MapEditorGetLocalMapBrief);
  t.Method("MapEditorIsLocalMapValid", &B::MapEditorIsLocalMapValid);
  t.Method("MapEditorIsLocalMapExist", &B::MapEditorIsLocalMapExist);
  t.Method("MapEditorUpdateLocalMapTargetTime", &B::MapEditorUpdateLocalMapTargetTime);
  t.Method("MapEditorShowTips", &B::MapEditorShowTips);
  t.Method("MapEditorSettingPublish", &B::MapEditorSettingPublish);
  t.Method("MapEditorGeneralPublishLocal", &B::MapEditorGeneralPublishLocal);
  t.Method("MapEditorInnerPublishLocal", &B::MapEditorInnerPublishLocal);
  t.Method("MapEditorPublishUGC", &B::MapEditorPublishUGC);
  t.Method("MapEditorRequestUploadCloudMap", &B::MapEditorRequestUploadCloudMap);
  t.Method("MapEditorStartDownloadToLocalMapFile", &B::MapEditorStartDownloadToLocalMapFile);
  t.Method("MapEditorGoMapPreview", &B::MapEditorGoMapPreview);
  t.Method("MapEditorGetCurrentMapPreviewUUID", &B::MapEditorGetCurrentMapPreviewUUID);
}
