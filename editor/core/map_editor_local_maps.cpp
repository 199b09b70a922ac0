/*
 * Moves the player into and out of the map editor and keeps local maps on disk. A caller's id
 * passes IsSafeLocalMapId before it becomes part of a file name, and map text passes ParseMap
 * before it is opened or edited. ReadLocalMapFile and WriteLocalMapFile turn storage exceptions
 * into nullopt or false, so the methods above them only test results. The preference under
 * kAutoSaveIdKey ties a session together: entering the editor sets it, saving and recovery build
 * the target file name from it, and DeleteAutoFile removes it with the auto-save.
 */
#include <charconv>
#include <filesystem>
#include <memory>

#include "app/scene/scene_mgr.h"
#include "editor/core/map_editor_config.h"
#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_editor_runner.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor/core/map_editor_utils.h"
#include "editor/core/map_object_root.h"
#include "foundation/config/static_data.h"
#include "foundation/containers/hash_table.h"
#include "foundation/containers/json.h"
#include "foundation/storage/local_storage.h"
#include "foundation/storage/player_prefs_ext.h"
#include "foundation/storage/storage_path.h"
#include "foundation/util/utils.h"
#include "maps/level/terrain_merge_mgr.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/log.h"
#include "runtime/lua/lua_state.h"
#include "ui/lua/lua_mgr.h"

namespace {

// The id as an error line shows it: control characters as \xNN.
std::string Printable(const std::string& id) {
  std::string out;
  // Unsigned, so that bytes from 0x80 up do not turn negative and pass for control characters. A
  // line feed, 0x0a, splits into 0 and 10 and comes out as \x0a.
  for (unsigned char c : id) {
    if (c < 0x20 || c == 0x7f) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

// The text when it is a map document the reader takes.
std::shared_ptr<Serializable::Map> ParseMap(const std::optional<std::string>& text) {
  // Null stands for both a missing text and one that is no map, so callers need a single test.
  if (!text || !Serializable::Map::IsMapJson(*text)) return nullptr;
  return Serializable::Map::FromJson(*text);
}

// The plain file when it holds a map text, else the UGC copy when that does.
std::optional<std::string> ChooseMapFile(const std::string& id) {
  // A plain file that is missing, unreadable or no map does not hide a good UGC copy. Only the
  // name is returned, so callers read the file again.
  for (const std::string& f : {MapEditorUtils::LocalMapFile(id), MapEditorUtils::LocalMapUgcFile(id)}) {
    auto text = MapEditorUtils::ReadLocalMapFile(f);
    if (text && Serializable::Map::IsMapJson(*text)) return f;
  }
  return std::nullopt;
}

// Shared by the name and brief setters; `field` is the member pointer to change and `what` names
// the caller in the error line. An empty value is refused, so a name or brief can be replaced but
// not blanked.
template <class Field>
bool ModifyLocalMap(const std::string& map_id, const std::string& value, Field field, const char* what) {
  if (map_id.empty() || value.empty() || !MapEditorUtils::IsSafeLocalMapId(map_id, what)) return false;
  auto file = ChooseMapFile(map_id);
  if (!file) return false;
  auto map = ParseMap(MapEditorUtils::ReadLocalMapFile(*file));
  if (!map) return false;
  (*map).*field = value;
  // The whole map is written back to the file it was read from, so an edit of a UGC copy stays in
  // that copy.
  return MapEditorUtils::WriteLocalMapFile(*file, map->ToJson());
}

// Nullopt means no map could be read; a map whose field is blank gives an empty string instead.
template <class Field>
std::optional<std::string> LocalMapField(const std::string& map_id, Field field, const char* what) {
  if (map_id.empty() || !MapEditorUtils::IsSafeLocalMapId(map_id, what)) return std::nullopt;
  auto file = ChooseMapFile(map_id);
  if (!file) return std::nullopt;
  auto map = ParseMap(MapEditorUtils::ReadLocalMapFile(*file));
  if (!map) return std::nullopt;
  return (*map).*field;
}

// All times share one JSON table in a single preference, so a change decodes the table, sets one
// entry and stores the whole text again.
void SetTime(const std::string& id, const std::string& time) {
  std::shared_ptr<HashTable> table = Json::Decode(PlayerPrefsExt::GetString(MapEditorUtils::kTimeTableKey));
  table->Set(id, time);
  PlayerPrefsExt::SetString(MapEditorUtils::kTimeTableKey, Json::Encode(*table));
}

// The manager outlives the scene, so its step, touch mode and flags are put back here for the next
// visit.
void LeaveToLogin() {
  SceneMgr::LoadLevel("GameLogin");
  MapEditorMgr::ins()->Clear();
}

}  // namespace

// ---- file rules ----

std::string MapEditorUtils::Uuid() { return StaticData::uuid ? *StaticData::uuid : std::string(); }

// The id ends up inside a file name, so path separators, control characters and ".." anywhere are
// refused, even in "a..b". An empty id passes, which is why callers test for that themselves.
bool MapEditorUtils::IsSafeLocalMapId(const std::string& id, const char* what) {
  bool safe = id.find("..") == std::string::npos;
  for (unsigned char c : id)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) safe = false;
  if (!safe) rt::Debug::LogError(std::string(what) + ": refused local map id '" + Printable(id) + "'");
  return safe;
}

// A read that throws is logged and answered like a file without text.
std::optional<std::string> MapEditorUtils::ReadLocalMapFile(const std::string& file) {
  try {
    return LocalStorageMapTmp::ins()->LoadTextFromDisk(file);
  } catch (const std::exception& e) {
    rt::Debug::LogError("MapEditor Runtime: read " + file + ": " + e.what());
    return std::nullopt;
  }
}

// False when the root folder can't be had, the path can't be joined or the write fails; callers
// rely on it before they delete the auto-save or the downloaded original.
bool MapEditorUtils::WriteLocalMapFile(const std::string& file, const std::string& text) {
  std::string folder;
  try {
    folder = LocalStorageMapTmp::ins()->GetRootDirectory();
  } catch (const std::exception& e) {
    rt::Debug::LogError(std::string("save file error  ") + e.what());
    return false;
  }
  std::optional<std::string> path = StoragePath::Join(folder, file, "save file error ");
  if (!path) return false;
  std::string why;
  if (!rt::WriteFileAtomically(*path, text, &why)) {
    rt::Debug::LogError("save file error  " + why);
    return false;
  }
  return true;
}

// ---- entering and leaving ----

bool MapEditorUtils::IsUGCMap() {
  LuaMgr* host = LuaMgr::ins();
  if (!host || !host->state()) return false;
  // The type test comes first, because calling a global that Lua doesn't define would raise an
  // error. Anything but a real boolean true in the first result counts as false.
  auto r = host->state()->Eval("return type(IsUGCMap) == 'function' and IsUGCMap() == true", "IsUGCMap");
  return r && !r->empty() && (*r)[0].is<bool>() && (*r)[0].as<bool>();
}

void MapEditorUtils::GoMapEditor(int theme_id, int mode) {
  // The sum of both clocks makes the new id: 1700000000000 and 1700000000 give 1701700000000.
  MapEditorRunner::auto_id = Utils::GetTimestampMiliseconds() + int64_t(Utils::GetServerTimestampSeconds());
  // Only the stored id carries the "_1" of a UGC map; auto_id stays the bare number.
  PlayerPrefsExt::SetString(kAutoSaveIdKey, std::to_string(MapEditorRunner::auto_id) + (IsUGCMap() ? "_1" : ""));
  MapEditorConfig::CurrentSelectTheme = theme_id;
  MapEditorConfig::CurrentMapGameMode = MapGameMode(mode);
  // The edge box, name and brief are static and would otherwise carry over from the map edited
  // before.
  MapEditorStroageData::ResetEdgeBox();
  MapEditorStroageData::current_map_name.clear();
  MapEditorStroageData::current_map_brief.clear();
  SceneMgr::LoadLevel("MapEditor");
}

bool MapEditorUtils::RequestEditorLocalMap(const std::string& id) {
  if (id.empty() || !IsSafeLocalMapId(id, "RequestEditorLocalMap")) return false;
  bool ugc = false;
  std::optional<std::string> text = ReadLocalMapFile(LocalMapFile(id));
  // The UGC copy is tried only when the plain file gives no text. A plain file with text that is
  // no map ends in false at the parse below.
  if (!text || text->empty()) {
    text = ReadLocalMapFile(LocalMapUgcFile(id));
    ugc = true;
  }
  if (!text || text->empty()) return false;
  auto map = ParseMap(text);
  if (!map) return false;
  // Nothing shared is changed until the map has parsed. Clear must come before the new document is
  // set, since it resets MapObjectRoot::data.
  MapEditorStroageData::Clear();
  MapEditorConfig::CurrentSelectTheme = map->theme;
  MapEditorConfig::CurrentMapGameMode = MapGameMode(map->MapInfoMode);
  auto doc = std::make_shared<MapEditorStroageData>();
  if (!doc->ReloadJson(*text)) return false;
  MapObjectRoot::data = doc;
  // Kept so that SettingQuitAndSave has a text to save when no root is alive.
  MapObjectRoot::record_json = *text;
  PlayerPrefsExt::SetString(kAutoSaveIdKey, id + (ugc ? "_1" : ""));
  int64_t n = 0;
  auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), n);
  // Only an id that is a number from end to end turns auto-save on. "123" gives 123, while "12ab"
  // stops early and an overflowing number fails, and both give 0, which the runner takes as off.
  MapEditorRunner::auto_id = ec == std::errc() && end == id.data() + id.size() ? n : 0;
  SceneMgr::LoadLevel("MapEditor");
  return true;
}

// Leaves without saving: the auto-save goes too, so nothing is offered for recovery afterwards.
void MapEditorUtils::SettingQuit() {
  MapEditorStroageData::Clear();
  MapEditorRunner::auto_id = 0;
  DeleteAutoFile();
  LeaveToLogin();
}

void MapEditorUtils::SettingQuitAndSave(bool isUGCMap) {
  (void)isUGCMap;
  const std::string id = PlayerPrefsExt::GetString(kAutoSaveIdKey);
  if (id.empty() || !IsSafeLocalMapId(id, "SettingQuitAndSave")) return;
  // This drops the document and MapObjectRoot::json but not record_json or the current name and
  // brief, which the branch without a root reads below.
  MapEditorStroageData::Clear();
  MapEditorRunner::auto_id = 0;
  std::string text;
  if (MapObjectRoot* root = MapObjectRoot::ins()) {
    TerrainMergeMgr::ins()->needMerge = true;
    text = root->SerializeToJson();
  } else {
    // Without a root only the name and brief can have changed, and an empty one means keep what
    // the map has. If neither is set, the recorded text is saved as it stands rather than written
    // anew from the parsed map.
    auto map = ParseMap(MapObjectRoot::record_json);
    if (!map) return;
    bool changed = false;
    if (!MapEditorStroageData::current_map_brief.empty()) {
      map->brief = MapEditorStroageData::current_map_brief;
      changed = true;
    }
    if (!MapEditorStroageData::current_map_name.empty()) {
      map->name = MapEditorStroageData::current_map_name;
      changed = true;
    }
    text = changed ? map->ToJson() : MapObjectRoot::record_json;
  }
  // A map the writer refused is not saved over the old file.
  if (text.empty() || !WriteLocalMapFile(Uuid() + "_" + id + ".json", text)) return;
  // Reached only after the map is on disk; a failed write returns earlier and leaves the auto-save
  // and its id for recovery. The id was copied at the top because this call deletes the
  // preference.
  DeleteAutoFile();
  // Captures and times are filed under the id without the UGC mark, so "123_1" becomes "123".
  std::string plain = id;
  for (size_t at = plain.find("_1"); at != std::string::npos; at = plain.find("_1")) plain.erase(at, 2);
  LocalStorageMapCaptureImage::ins()->DeleteFiles("tmp" + plain, "_*_*.jpg");
  UpdateLocalMapTime(plain);
  LeaveToLogin();
}

// The setters change memory only; the values reach a file when the map is next written.
void MapEditorUtils::TrySetCurrentNameBrief(const std::string& name, const std::string& brief) {
  MapEditorStroageData::current_map_name = name;
  MapEditorStroageData::current_map_brief = brief;
}
void MapEditorUtils::TrySetCurrentName(const std::string& name) { MapEditorStroageData::current_map_name = name; }
void MapEditorUtils::TrySetCurrentBrief(const std::string& brief) { MapEditorStroageData::current_map_brief = brief; }
std::string MapEditorUtils::TyrGetCurrentEditName() { return MapEditorStroageData::current_map_name; }
std::string MapEditorUtils::TyrGetCurrentEditBrief() { return MapEditorStroageData::current_map_brief; }

// ---- recovery ----

bool MapEditorUtils::HasRecover() {
  // More than a query: when there is no id or the auto-save is no readable map, the leftover file
  // and the id are deleted, so a later call finds nothing.
  const std::string id = PlayerPrefsExt::GetString(kAutoSaveIdKey);
  if (!id.empty() && ParseMap(ReadLocalMapFile(AutoSaveFile()))) return true;
  DeleteAutoFile();
  return false;
}

bool MapEditorUtils::RecoverAuto() {
  const std::string id = PlayerPrefsExt::GetString(kAutoSaveIdKey);
  // A stored id that could leave the folder writes nothing and keeps the auto-save.
  if (!id.empty() && !IsSafeLocalMapId(id, "RecoverAuto")) return false;
  std::optional<std::string> text = id.empty() ? std::nullopt : ReadLocalMapFile(AutoSaveFile());
  if (!text || text->empty()) {
    DeleteAutoFile();
    return false;
  }
  // The stored id keeps its "_1", so with Uuid "u7" the id "123_1" is written to "u7_123_1.json".
  // The auto-save is deleted only once this write has succeeded.
  if (!WriteLocalMapFile(Uuid() + "_" + id + ".json", *text)) return false;
  DeleteAutoFile();
  return true;
}

void MapEditorUtils::DeleteAutoFile() {
  if (auto path = LocalStorageMapTmp::ins()->GetLocalPathIfExist(AutoSaveFile())) {
    // With an error code, remove reports failure without throwing, and the id is deleted whether
    // or not a file was there.
    std::error_code ec;
    std::filesystem::remove(*path, ec);
  }
  PlayerPrefsExt::DeleteKey(kAutoSaveIdKey);
}

// ---- local map files ----

bool MapEditorUtils::SwapToLocalMap(const std::string& id) {
  if (id.empty() || !IsSafeLocalMapId(id, "SwapToLocalMap")) return false;
  std::optional<std::string> text;
  try {
    text = LocalStorageMap::ins()->LoadTextFromDisk(id + ".json");
  } catch (const std::exception& e) {
    rt::Debug::LogError(std::string("SwapToLocalMap: ") + e.what());
    return false;
  }
  // The text must parse before it may replace a local file.
  if (!ParseMap(text)) return false;
  if (!WriteLocalMapFile(LocalMapFile(id), *text)) return false;
  auto downloaded = LocalStorageMap::ins()->GetLocalPathIfExist(id + ".json");
  std::error_code ec;
  // The download is removed only after the local copy is written, so a failure never leaves the
  // player with neither. False at this point means the copy exists but the captures and the time
  // were left alone.
  if (!downloaded || !std::filesystem::remove(*downloaded, ec)) return false;
  LocalStorageMapCaptureImage::ins()->DeleteFiles(id, "_*_*.jpg");
  UpdateLocalMapTime(id);
  return true;
}

bool MapEditorUtils::ModifyLocalMapName(const std::string& map_id, const std::string& map_name) {
  return ModifyLocalMap(map_id, map_name, &Serializable::Map::name, "ModifyLocalMapName");
}

bool MapEditorUtils::ModifyLocalMapBrief(const std::string& map_id, const std::string& map_brief) {
  return ModifyLocalMap(map_id, map_brief, &Serializable::Map::brief, "ModifyLocalMapBrief");
}

std::optional<std::string> MapEditorUtils::GetLocalMapName(const std::string& map_id) {
  return LocalMapField(map_id, &Serializable::Map::name, "GetLocalMapName");
}

std::optional<std::string> MapEditorUtils::GetLocalMapBrief(const std::string& map_id) {
  return LocalMapField(map_id, &Serializable::Map::brief, "GetLocalMapBrief");
}

// Either copy will do, but it must hold map text; a file with other content counts as absent.
bool MapEditorUtils::IsLocalMapExist(const std::string& map_id) {
  return !map_id.empty() && IsSafeLocalMapId(map_id, "IsLocalMapExist") && ChooseMapFile(map_id).has_value();
}

// Stricter than IsLocalMapExist: only the plain file is read, and it needs at least one object or
// terrain piece. A map with nothing but spawn points is not valid.
bool MapEditorUtils::IsLocalMapValid(const std::string& map_id) {
  if (map_id.empty() || !IsSafeLocalMapId(map_id, "IsLocalMapValid")) return false;
  auto map = ParseMap(ReadLocalMapFile(LocalMapFile(map_id)));
  return map && (!map->objects.empty() || !map->terrain.empty());
}

// Stored as decimal text in whole seconds of server time, whereas UpdateLocalMapTargetTime stores
// the caller's text unchanged.
void MapEditorUtils::UpdateLocalMapTime(const std::string& id) {
  SetTime(id, std::to_string(Utils::GetServerTimestampSeconds()));
}

void MapEditorUtils::UpdateLocalMapTargetTime(const std::string& id, const std::string& time) { SetTime(id, time); }
