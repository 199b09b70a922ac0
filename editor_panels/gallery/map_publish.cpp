// Publishing a map takes two requests: "upload_map" issues the map id, then the record carries
// the document under it. Only after both succeed is the editor's working copy cleaned up.
#include <memory>
#include <optional>
#include <string>

#include "app/http/http_task_mgr.h"
#include "editor/core/map_editor_runner.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor/core/map_editor_utils.h"
#include "editor/core/map_object_root.h"
#include "editor_panels/gallery/map_service.h"
#include "foundation/containers/hash_table.h"
#include "foundation/containers/json.h"
#include "maps/level/terrain_merge_mgr.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/log.h"
#include "runtime/engine/variant.h"
#include "ui/lua/lua_mgr.h"

namespace {

// A map with terrain but no objects still counts, as does the reverse; only one with neither is
// refused for publishing.
bool HasPieces(const Serializable::Map& map) { return !map.objects.empty() || !map.terrain.empty(); }

// The id of an ok first reply; empty for any other. Publishing under an empty id would report
// success for a map nobody can fetch.
std::string IssuedId(const std::shared_ptr<RpcRespone>& resp) {
  if (!MapService::IsOk(resp)) return "";
  const std::string id = Json::Decode(MapService::ReplyText(resp))->Get("id");
  if (id.empty()) rt::Debug::LogError("upload_map: the reply names no map id");
  return id;
}

// An ok transport is not enough: the reply's JSON must also carry "ret" equal to "ok". A reply
// with "ret" set to "full", for example, is logged with that value and counts as not published.
bool Published(const std::shared_ptr<RpcRespone>& resp, const char* method) {
  if (!MapService::IsOk(resp)) {
    rt::Debug::LogError(std::string(method) + ": no answer");
    return false;
  }
  const std::string ret = Json::Decode(MapService::ReplyText(resp))->Get("ret");
  if (ret != "ok") rt::Debug::LogError(std::string(method) + ": ret is \"" + ret + "\"");
  return ret == "ok";
}

// Called only once the second request has succeeded, because it discards the local map, the auto
// file and the editor's stored data. Without a Lua host the first step is skipped and the other
// two still run.
void FinishPublish(const std::string& local_id) {
  if (LuaMgr* host = LuaMgr::ins()) host->CallGlobalFunction("_____DeleteOneLocalMap", {rt::Variant(local_id)});
  MapEditorUtils::DeleteAutoFile();
  MapEditorStroageData::Clear();
}

// Publishes a map file from the local store. The callback gets 0 and the issued id on success, 2
// when the text cannot be parsed into a map or the map has no pieces, and 1 for the other
// failures: refused id, unreadable file, text that is no map, no issued id, or a failed second
// request. With a null callback nothing is sent.
void PublishFile(const std::string& map_id, const std::string& file, MapEditorUtils::LocalPublishCallback cb,
                 const char* method, bool ugc) {
  if (!cb) return;
  std::optional<std::string> text;
  // The id is checked before the file is read; a refused id leaves the text empty and so ends as
  // code 1 below.
  if (MapEditorUtils::IsSafeLocalMapId(map_id, "publish")) text = MapEditorUtils::ReadLocalMapFile(file);
  if (!text || !Serializable::Map::IsMapJson(*text)) {
    cb(1, std::nullopt);
    return;
  }
  std::shared_ptr<Serializable::Map> map = Serializable::Map::FromJson(*text);
  if (!map || !HasPieces(*map)) {
    cb(2, std::nullopt);
    return;
  }
  // The reply arrives after this function has returned, so the callback owns copies of the text,
  // the ids and the shared map. Capturing the locals by reference would leave it with dead ones.
  MapService::SendText(MapService::kUploadMap, MapService::UuidArg(MapEditorUtils::Uuid()),
                       [map_id, map, text = *text, cb, method, ugc](const std::shared_ptr<RpcRespone>& first) {
                         const std::string id = IssuedId(first);
                         if (id.empty()) {
                           cb(1, std::nullopt);
                           return;
                         }
                         MapEditorStroageData::current_map_name = map->name;
                         MapEditorStroageData::current_map_brief = map->brief;
                         rpc::MapUpload record;
                         // The record carries the file's text as it was read, not the parsed map
                         // written out again, so the parse above serves only for checking and for
                         // the name and brief.
                         record.set_data(text);
                         record.set_uuid(id);
                         record.set_name(map->name);
                         record.set_brief(map->brief);
                         record.set_creator(MapEditorUtils::Uuid());
                         if (ugc) record.set_ugc(1);
                         MapService::SendRecord(method, record,
                                                [map_id, id, cb, method](const std::shared_ptr<RpcRespone>& second) {
                                                  if (!Published(second, method)) {
                                                    cb(1, std::nullopt);
                                                    return;
                                                  }
                                                  // Two ids meet here: map_id names the local copy to
                                                  // remove, while id is the one issued by the service
                                                  // and is what the caller gets.
                                                  FinishPublish(map_id);
                                                  cb(0, id);
                                                });
                       });
}

// A plain file name inside the store: no separator, no "..", not absolute, not empty.
bool IsPlainName(const std::string& name) {
  // Stricter than a path check: "map_12.json" passes, while "a/b.json", "c:x" and even "a..b" are
  // refused, the last because ".." is rejected anywhere in the name.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find("..") == std::string::npos &&
         name.find('\0') == std::string::npos && name.find(':') == std::string::npos;
}

}  // namespace

// Publishes the map open in the editor. With a live MapObjectRoot its current state is serialized;
// without one the text kept in record_json is used. The callback gets false and an empty id on
// failure, true and the issued id on success.
void MapEditorUtils::SettingPublish(PublishCallback cb) {
  if (!cb) return;
  std::string text = MapObjectRoot::record_json;
  if (MapObjectRoot* root = MapObjectRoot::ins()) {
    TerrainMergeMgr::ins()->needMerge = true;
    text = root->SerializeToJson();
  }
  // Name, brief and local id are copied before the first request, so both replies work with the
  // values of this moment even if the editor's statics change meanwhile.
  const std::string name = MapEditorStroageData::current_map_name;
  const std::string brief = MapEditorStroageData::current_map_brief;
  const int64_t local_id = MapEditorRunner::auto_id;
  std::shared_ptr<Serializable::Map> map = text.empty() ? nullptr : Serializable::Map::FromJson(text);
  if (local_id < 1 || !map || !HasPieces(*map)) {
    cb(false, "");
    return;
  }
  MapService::SendText(MapService::kUploadMap, MapService::UuidArg(Uuid()),
                       [text, name, brief, local_id, cb](const std::shared_ptr<RpcRespone>& first) {
                         const std::string id = IssuedId(first);
                         if (id.empty()) {
                           cb(false, "");
                           return;
                         }
                         rpc::MapUpload record;
                         record.set_data(text);
                         record.set_uuid(id);
                         record.set_name(name);
                         record.set_brief(brief);
                         record.set_creator(Uuid());
                         MapService::SendRecord(MapService::kUploadMapInfo, record,
                                                [id, local_id, cb](const std::shared_ptr<RpcRespone>& second) {
                                                  if (!Published(second, MapService::kUploadMapInfo)) {
                                                    cb(false, "");
                                                    return;
                                                  }
                                                  // The cleanup takes the local id as text, so a
                                                  // local_id of 12 is passed on as "12".
                                                  FinishPublish(std::to_string(local_id));
                                                  cb(true, id);
                                                });
                       });
}

void MapEditorUtils::GeneralPublishLocal(const std::string& map_id, LocalPublishCallback cb, bool isInnerEditor) {
  PublishFile(map_id, LocalMapFile(map_id), std::move(cb),
              isInnerEditor ? MapService::kUploadMapInfoInner : MapService::kUploadMapInfo, false);
}

void MapEditorUtils::GeneralPublishUGC(const std::string& map_id, LocalPublishCallback cb) {
  PublishFile(map_id, LocalMapUgcFile(map_id), std::move(cb), MapService::kUploadMapInfo, true);
}

// A single request that asks for no new id: the record goes under the map's own id. The callback
// gets the reply's text, which is empty when the answer was not ok.
void MapEditorUtils::RequestUploadCloudMap(const std::string& map_id, std::function<void(const std::string&)> cb) {
  std::optional<std::string> text;
  if (IsSafeLocalMapId(map_id, "RequestUploadCloudMap")) text = ReadLocalMapFile(LocalMapFile(map_id));
  rpc::MapUpload record;
  if (text) record.set_data(*text);
  record.set_uuid(map_id);
  record.set_creator(Uuid());
  MapService::SendRecord(MapService::kCloudUpload, record, [cb](const std::shared_ptr<RpcRespone>& resp) {
    if (cb) cb(MapService::ReplyText(resp));
  });
}

// Fetches a map document and stores it under save_name. The callback's first argument is "ok" when
// stored, "1" for a body that is too large or no map, "2" for a refused name or failed write, and
// empty for a 404 or a missing HTTP manager. Empty arguments or a null callback return without a
// request or a call.
void MapEditorUtils::StartDownloadToLocalMapFile(const std::string& url, const std::string& save_name,
                                                 DownloadCallback cb) {
  if (url.empty() || save_name.empty() || !cb) return;
  HttpTaskMgr* http = HttpTaskMgr::ins();
  if (!http) {
    cb("", 0);
    return;
  }
  http->AddTask2(url, [save_name, cb](std::string text, int code) {
    if (code == 404) {
      cb("", 404);
      return;
    }
    // The size test stands first so that an oversized body is never parsed; a body of exactly
    // kMaxDownloadBytes is already refused.
    if (text.size() >= kMaxDownloadBytes || !Serializable::Map::IsMapJson(text) || !Serializable::Map::FromJson(text)) {
      cb("1", code);
      return;
    }
    if (!IsPlainName(save_name)) {
      rt::Debug::LogError("StartDownloadToLocalMapFile: refused file name \"" + save_name + "\"");
      cb("2", code);
      return;
    }
    cb(WriteLocalMapFile(save_name, text) ? "ok" : "2", code);
  });
}
