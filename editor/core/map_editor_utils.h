#pragma once
// The editor's static helpers: the rules of the player's local map files (one JSON file per map
// in the store "MapTmp", the auto-save file beside them), the entry points through which the
// scripts start and leave the editor, and the way into the map preview.
//
// Every map file is written whole through a temporary and a rename, so a failed or killed write
// leaves the previous file as it was. Local map ids become file names: an id that could leave the
// folder (separators, "..", NUL, control characters) is refused with an error line.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class Texture2D;
}

class MapEditorUtils {
 public:
  static constexpr const char* kAutoSaveIdKey = "___auto_save_tmp_id";
  static constexpr const char* kTimeTableKey = "__local_map_version_time";

  // Stores the id as the map to preview and loads "MapPreview"; nothing for an empty id.
  static void GoMapPreview(const std::string& uuid);
  // The same in the tutorial's battle mode.
  static void GoMapPreviewWithGuide(const std::string& uuid);

  // ---- entering and leaving the editor ----
  // Begins a new map (its id from the two clocks) and loads the editor scene.
  static void GoMapEditor(int theme_id, int mode);
  // Opens a local map (plain file first, then the UGC copy); false when it cannot be opened.
  static bool RequestEditorLocalMap(const std::string& id);
  // Leaves without saving.
  static void SettingQuit();
  // Saves into the local map file named by the stored auto-save id and leaves; nothing without
  // an id; a failed write keeps the editor open and the auto-save as it was. The flag is unused.
  static void SettingQuitAndSave(bool isUGCMap);
  // The scripts' global "IsUGCMap"(); false without one.
  static bool IsUGCMap();
  static void TrySetCurrentNameBrief(const std::string& name, const std::string& brief);
  static void TrySetCurrentName(const std::string& name);
  static void TrySetCurrentBrief(const std::string& brief);
  static std::string TyrGetCurrentEditName();
  static std::string TyrGetCurrentEditBrief();

  // ---- auto-save recovery ----
  static bool HasRecover();
  static bool RecoverAuto();
  static void DeleteAutoFile();

  // ---- local map files ----
  static bool SwapToLocalMap(const std::string& id);
  static bool ModifyLocalMapName(const std::string& map_id, const std::string& map_name);
  static bool ModifyLocalMapBrief(const std::string& map_id, const std::string& map_brief);
  // Nothing stands for the scripts' null.
  static std::optional<std::string> GetLocalMapName(const std::string& map_id);
  static std::optional<std::string> GetLocalMapBrief(const std::string& map_id);
  static bool IsLocalMapValid(const std::string& map_id);
  static bool IsLocalMapExist(const std::string& map_id);
  static void UpdateLocalMapTime(const std::string& id);
  static void UpdateLocalMapTargetTime(const std::string& id, const std::string& time);

  // ---- publishing (the map service's map ids) ----
  using PublishCallback = std::function<void(bool, const std::string&)>;
  // Code 0 published with the id; 1 missing or no map file, or a failed request; 2 an empty or
  // unreadable map. The id is absent unless published.
  using LocalPublishCallback = std::function<void(int, const std::optional<std::string>&)>;
  using DownloadCallback = std::function<void(const std::string&, int)>;
  // Largest map text written by a download.
  static constexpr size_t kMaxDownloadBytes = 8u << 20;

  // The map being edited; (false, "") unless both requests succeed.
  static void SettingPublish(PublishCallback cb);
  // A local map file (the inner editor's method when `isInnerEditor`).
  static void GeneralPublishLocal(const std::string& map_id, LocalPublishCallback cb, bool isInnerEditor);
  // The user-generated copy of a local map.
  static void GeneralPublishUGC(const std::string& map_id, LocalPublishCallback cb);
  // Sends the local file as the cloud copy; cb gets the reply text, "" when not ok.
  static void RequestUploadCloudMap(const std::string& map_id, std::function<void(const std::string&)> cb);
  // Fetches `url` into the local map file `save_name` (a plain name only): ("ok", code), ("", 404),
  // ("1", code) for a text that is no map or too large, ("2", code) for a refused name or a failed
  // write; ("", 0) without an HTTP task manager.
  static void StartDownloadToLocalMapFile(const std::string& url, const std::string& save_name, DownloadCallback cb);

  // ---- batch tools of the inner editor and composite pictures (map_editor_batch.cpp) ----
  // Paths come from downloaded scripts: every tool acts only inside the persistent-data or the
  // temporary-cache folder (links resolved). A path outside them, or one holding "..", is refused
  // with an error line and nothing is touched.
  static bool IsBatchPathAllowed(const std::string& path, const char* what);
  // The cache root + "/InnerEditorData/map_publish_result.txt".
  static std::string BatchPublishInfoFile();
  static void ClearBatchPublishInfo();
  static void ExportBatchPublishInfo(const std::string& localMapId, const std::string& publishMapId);
  // Copies the cached 284 x 160 picture to dir/mapId.jpg and returns that path; "" otherwise.
  static std::string SaveMapToDir(const std::string& mapId, const std::string& dir, bool showWeapon);
  static void SaveMapJsonToDir(const std::string& mapId, const std::string& dir);
  static void DeleteDir(const std::string& dir);
  static std::string ReadStringFromFile(const std::string& fileName);
  static bool CreateMapCommentsTargetFile(const std::string& fileName, const std::vector<std::string>& titleList);
  static bool ExportOneMapComment(const std::string& fileName, int index, const std::vector<std::string>& comments);
  static void ExportWeaponInfo(const std::string& fileName, const std::string& mapId, int row, int startColumn);
  static void ExportLuaMapConfig(const std::string& excelFile, const std::string& luaFile);
  // A new texture with the textures stacked from the bottom in list order: as wide as the last
  // one (wider ones cut, narrower ones at the left), the heights summed. Null for an empty list,
  // a null texture, or a sum above the largest texture side.
  static rt::Texture2D* MergeImage(const std::vector<rt::Texture2D*>& textures);

  // ---- file rules ----
  // The account's uuid text ("" before sign-in).
  static std::string Uuid();
  // uuid + "_" + id + ".json", and the UGC copy's uuid + "_" + id + "_1.json".
  static std::string LocalMapFile(const std::string& id) { return Uuid() + "_" + id + ".json"; }
  static std::string LocalMapUgcFile(const std::string& id) { return Uuid() + "_" + id + "_1.json"; }
  static std::string AutoSaveFile() { return Uuid() + "_auto_save_tmp.json"; }
  // Whether an id may name a local map file; otherwise an error line naming it and `what`.
  static bool IsSafeLocalMapId(const std::string& id, const char* what);
  // The text of a file of the local map store; nothing when missing, unreadable or refused.
  static std::optional<std::string> ReadLocalMapFile(const std::string& file);
  // Replaces a file of the local map store whole; false with an error line.
  static bool WriteLocalMapFile(const std::string& file, const std::string& text);
};
