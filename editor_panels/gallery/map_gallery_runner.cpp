/*
 * Plays gallery maps offline through two runners that share the file-local helpers: one asks the
 * map service for a single pick, the other steps through a list of the player's own map ids. In
 * both, OnStart leads to a map id, CoDownload fetches the document and loads the runtime scene
 * beside the runner's own, the builder there creates the level, and the character is spawned last.
 * A death sets just_reload and reloads the runner's scene, so the next OnStart finds the flag and
 * the cached id in statics, which outlive the scene. Replies and coroutines can outlast a runner,
 * so they hold weak references and test them before use.
 */
#include "editor_panels/gallery/map_gallery_runner.h"

#include <charconv>
#include <memory>
#include <string>
#include <unordered_set>

#include "app/scene/destroy_when_scene_changed.h"
#include "app/scene/scene_mgr.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "characters/skins/character_looks.h"
#include "combat/effects/line_renderer_position_modifier.h"
#include "editor/core/map_editor_utils.h"
#include "editor/preview/map_play.h"
#include "editor_panels/gallery/gallery_menus.h"
#include "editor_panels/gallery/map_http_task.h"
#include "editor_panels/gallery/map_service.h"
#include "foundation/containers/hash_table.h"
#include "foundation/containers/json.h"
#include "game/core/game_mgr.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "net/battle/battle_server.h"
#include "net/rpc/rpc_respone.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "ui/widgets/ui_common_dialog.h"
#include "ui/widgets/ui_count_down.h"

// These statics survive scene loads, so they need an explicit way back to their starting values.
// currentIndex goes to -1, not 0, because GetNext advances before it reads.
RT_STATIC_RESET(MapGalleryRunners, {
  MapEditor::MapGalleryRunner::ins_.reset();
  MapEditor::MapGalleryRunner::kv_cache.reset();
  MapEditor::MapGalleryRunner::just_reload = false;
  MapEditor::MapMyGalleryRunner::ins_.reset();
  MapEditor::MapMyGalleryRunner::_cache.clear();
  MapEditor::MapMyGalleryRunner::_cache_hash.clear();
  MapEditor::MapMyGalleryRunner::currentIndex = -1;
  MapEditor::MapMyGalleryRunner::currentId = 0;
  MapEditor::MapMyGalleryRunner::just_reload = false;
});

RT_TYPE(MapEditor::MapGalleryRunner, GameMgrExtensionBase) {}
RT_TYPE(MapEditor::MapMyGalleryRunner, GameMgrExtensionBase) {}
RT_TYPE(MapEditor::MapGalleryRuntimeRunner, rt::ScriptBehaviour) {}
RT_TYPE(MapEditor::MapMyGalleryRuntimeRunner, rt::ScriptBehaviour) {}

namespace MapEditor {

namespace {

constexpr const char* kTitle = "提示";
constexpr const char* kNetworkFailed = "网络,请求失败!请稍后重试";
constexpr const char* kEditorHub = "MapEditorEntry";

void Dialog(const std::string& text, const char* scene) {
  // The scene name is copied into the callback, which runs only once the player confirms. Without
  // a dialog instance nothing is shown and no scene is loaded.
  if (UICommonDialog* d = UICommonDialog::ins())
    d->ShowOK(text, [scene = std::string(scene)] { SceneMgr::LoadLevel(scene); }, kTitle);
}

// Accepts text only if all of it is one number that fits 64 bits: "12" passes, while "", "12a" and
// " 12" fail. "0" and "-5" do parse, so callers test for an id below 1 themselves.
bool ParseId(const std::string& text, int64_t& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && !text.empty();
}

template <class Builder>
Builder* FindBuilder(const char* sceneName) {
  const rt::Scene scene = rt::SceneManager::GetSceneByName(sceneName);
  for (rt::GameObject* root : scene.GetRootGameObjects())
    if (auto* b = root->GetComponentInChildren<Builder>(true)) return b;
  return nullptr;
}

// The limbs and the head in the info's colour (the default yellow without an info).
void Colour(PlayerRootScript* c) {
  const PlayerInfo* info = c->info.get();
  const rt::Color colour = info ? info->myColor : rt::Color{0.9019608f, 0.74509805f, 0, 1};
  const int head = info ? info->id_in_room : 0;
  for (auto* line : c->GetComponentsInChildren<LineRendererPositionModifier>(true)) line->SetColor(colour);
  for (auto* visual : c->GetComponentsInChildren<PlayerHeadVisual>(true)) visual->SetColor(colour, head);
}

// Parkour maps count in for a race, the others for a fight; no camera changes here.
void CountIn(SceneLevelInfo* level) {
  // A missing level or map record counts as not parkour and gets the fight count-in.
  const Serializable::Map* map = level ? level->CurrentSerializeMap.get() : nullptr;
  if (map && map->MapInfoMode == 1) {
    if (UICountDownGo* go = UICountDownGo::ins()) go->Play();
  } else if (UICountDown* fight = UICountDown::ins()) {
    fight->Play();
  }
}

// The map of `id` downloaded (the download task shows its own dialog on failure), built into the
// runtime scene, then the character.
template <class Runner, class Builder>
rt::Routine CoDownload(rt::Ref<Runner> self, std::string id) {
  // Shared between this coroutine and the success callback. It stays empty when the download
  // fails, which is how the code after the wait recognises a failure.
  auto text = std::make_shared<std::string>();
  // Named, not temporaries of the awaited call.
  VoidFuncString ok = [text](const std::string& json) { *text = json; };
  VoidFuncVoid error;
  co_await MapHttpTask::Download(id, ok, error, false);
  // The runner may have been destroyed while this routine was suspended, so self is tested again
  // after each wait before anything of the runner is used.
  if (!self || text->empty()) co_return;
  // Additive, so the scene that holds the runner stays loaded while the map is built in a second
  // one.
  auto op = SceneMgr::LoadLevelAdditiveAsync(Runner::kRuntimeScene);
  if (!op) co_return;
  co_await rt::WaitForOperation(op);
  if (!self) co_return;
  // Can only be looked up after the load has finished, since the builder is an object of the scene
  // just loaded.
  Builder* builder = FindBuilder<Builder>(Runner::kRuntimeScene);
  if (!builder) {
    rt::Debug::LogError(std::string("gallery: no runtime builder in ") + Runner::kRuntimeScene);
    co_return;
  }
  builder->LoadFromJson(*text);
  // The level's own information takes the built record, so its mode (a race map's count-in, the
  // game manager's rule of no restart on race and wide maps) is known; its synced objects are
  // not numbered here as the preview's are.
  if (auto* info = builder->template GetComponent<SceneLevelInfo>()) info->Init();
  MapPlay::OwnSpawn how;
  how.who = "gallery:";
  how.startLevel = [](GameMgr*, SceneLevelInfo* level) { CountIn(level); };
  how.colour = Colour;
  how.jointsFromSkin = false;
  // Runs as a routine of the runner, so a later StopAllRoutines on it also ends a spawn still in
  // progress.
  self->StartRoutine(MapPlay::SpawnOwnCharacter(self, std::move(how)));
}

template <class Runner>
void TearDown(Runner* runner) {
  for (auto* marked : rt::FindObjectsOfType<DestroyWhenSceneChanged>(true))
    if (marked) rt::Object::DestroyImmediate(marked->gameObject());
  // Read after the loop above, so a character already destroyed there is not destroyed twice.
  if (rt::GameObject* p = runner->player.get()) rt::Object::DestroyImmediate(p);
}

rt::Routine CoRestart(const char* scene) {
  return MapPlay::RestartAfterKill([scene = std::string(scene)] { SceneMgr::LoadLevel(scene); });
}

}  // namespace

// Needs a RuntimeSerialize on the same object; without one it returns false and builds nothing.
bool MapGalleryRuntimeRunner::LoadFromJson(const std::string& json) {
  auto* serialize = GetComponent<RuntimeSerialize>();
  return serialize && serialize->LoadFromJson(json);
}

bool MapMyGalleryRuntimeRunner::LoadFromJson(const std::string& json) {
  auto* serialize = GetComponent<RuntimeSerialize>();
  return serialize && serialize->LoadFromJson(json);
}

// ---- the server's pick ----

void MapGalleryRunner::Awake() {
  ins_ = this;
  self = this;
}

void MapGalleryRunner::OnDestroy() {
  // Cleared only while it still points here, so a runner that has registered itself in the
  // meantime is not unregistered by the old one going away.
  if (ins_.get() == this) ins_.reset();
  TearDown(this);
}

void MapGalleryRunner::OnStart(GameMgr* mgs) {
  // The flag alone is not enough: with no cached reply a new pick is requested. In a network
  // battle neither branch loads a map and only mgr is stored.
  if (just_reload && kv_cache) {
    if (!BattleServer::IsNetwork()) {
      if (UIPanelGalleryMenu* menu = UIPanelGalleryMenu::ins()) menu->Sync(kv_cache->GetLong("like"));
      StopAllRoutines();
      // The cached id needs no second check, because OnGalleryReply stores a reply only after its
      // id has passed.
      StartRoutine(CoDownload<MapGalleryRunner, MapGalleryRuntimeRunner>(this, kv_cache->Get("uuid")));
    }
  } else if (!BattleServer::IsNetwork()) {
    StopAllRoutines();
    _ReqOneGallery();
  }
  mgr = mgs;
}

void MapGalleryRunner::_ReqOneGallery() {
  MapService::SendText(MapService::kGalleryOne, kGalleryArg,
                       [weak = rt::Ref<MapGalleryRunner>(this)](const std::shared_ptr<RpcRespone>& resp) {
                         // A reply after the runner went is nobody's.
                         if (MapGalleryRunner* runner = weak.get()) runner->OnGalleryReply(resp);
                       });
}

void MapGalleryRunner::OnGalleryReply(const std::shared_ptr<RpcRespone>& resp) {
  if (!self) return;
  if (!MapService::IsOk(resp)) {
    Dialog(kNetworkFailed, "GameLogin");
    return;
  }
  const std::string text = MapService::ReplyText(resp);
  std::shared_ptr<HashTable> kv = Json::Decode(text);
  // Tested before "ret", so an empty gallery gets its own message and leads to the editor hub
  // instead of the login scene.
  if (kv->Get("msg") == "none") {
    Dialog("当前暂无地图!", kEditorHub);
    return;
  }
  if (kv->Get("ret") != "ok") {
    rt::Debug::LogWarning("map_info_gallery_one: ret is \"" + kv->Get("ret") + "\"");
    Dialog(kNetworkFailed, "GameLogin");
    return;
  }
  const std::string id = kv->Get("uuid");
  int64_t parsed = 0;
  // The id becomes a file name and an address: only a plain number goes on.
  if (!ParseId(id, parsed) || parsed < 1) {
    rt::Debug::LogError("map_info_gallery_one: the reply names no map id");
    Dialog(kNetworkFailed, "GameLogin");
    return;
  }
  if (UIPanelGalleryMenu* menu = UIPanelGalleryMenu::ins()) menu->Sync(kv->GetLong("like"));
  // Reached only by a fully accepted reply; a rejected one leaves the previous pick in the cache.
  kv_cache = kv;
  rt::Debug::Log(text);
  StartRoutine(CoDownload<MapGalleryRunner, MapGalleryRuntimeRunner>(this, id));
}

void MapGalleryRunner::OnIsNetworkFalseKillPlayerDone() {
  just_reload = true;
  // Must come before StartRoutine, or it would stop the restart as well. It also ends a download
  // or spawn still running.
  StopAllRoutines();
  StartRoutine(CoRestart(kScene));
}

// ---- the player's own maps ----

void MapMyGalleryRunner::Awake() { ins_ = this; }

void MapMyGalleryRunner::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
  TearDown(this);
}

void MapMyGalleryRunner::OnStart(GameMgr* mgs) {
  mgr = mgs;
  // The list is static, so after a scene reload it is still filled and no second request is made.
  if (_cache.empty())
    _ReqMyGallery();
  else
    LoadNext();
}

void MapMyGalleryRunner::_ReqMyGallery() {
  MapService::SendText(MapService::kMyGalleryAll, MapService::UuidArg(MapEditorUtils::Uuid()),
                       [weak = rt::Ref<MapMyGalleryRunner>(this)](const std::shared_ptr<RpcRespone>& resp) {
                         if (MapMyGalleryRunner* runner = weak.get()) runner->OnListReply(resp);
                       });
}

// For "5,7,5,9" the result is 5, 7: the second 5 is a repeat and 9 has no comma after it. For
// "5,x,7," it is just 5, since parsing ends at the first bad piece.
std::vector<int64_t> MapMyGalleryRunner::ParseList(const std::string& text, bool* hasComma) {
  std::vector<int64_t> out;
  const bool comma = text.find(',') != std::string::npos;
  // Reported apart from the ids because a text such as "0," has a comma yet yields none.
  // OnListReply treats only a missing comma as having no maps.
  if (hasComma) *hasComma = comma;
  std::unordered_set<int64_t> seen;
  size_t start = 0;
  // Every piece but the one after the last comma.
  for (size_t end; (end = text.find(',', start)) != std::string::npos; start = end + 1) {
    int64_t id = 0;
    if (!ParseId(text.substr(start, end - start), id) || id < 1) {
      rt::Debug::Log("parse list has reach end");
      break;
    }
    // A repeated id keeps its first place, so each map plays once a round.
    if (seen.insert(id).second) out.push_back(id);
  }
  return out;
}

void MapMyGalleryRunner::OnListReply(const std::shared_ptr<RpcRespone>& resp) {
  if (!MapService::IsOk(resp)) {
    if (UICommonDialog* d = UICommonDialog::ins())
      d->ShowYesNo(
          "网络错误是否重试?",
          [weak = rt::Ref<MapMyGalleryRunner>(this)] {
            if (MapMyGalleryRunner* runner = weak.get()) runner->_ReqMyGallery();
          },
          [] {}, "确定", "取消", nullptr, kTitle);
    return;
  }
  const std::string text = MapService::ReplyText(resp);
  rt::Debug::Log(text);
  bool hasComma = false;
  const std::vector<int64_t> ids = ParseList(text, &hasComma);
  if (!hasComma) {
    Dialog("当前没有地图快去创建把!", kEditorHub);
    return;
  }
  // Ids go into both containers together, so each entry of _cache has its key in _cache_hash,
  // which GetNext checks. An id already known keeps its place and its like count.
  for (int64_t id : ids)
    if (_cache_hash.emplace(id, 0).second) _cache.push_back(id);
  LoadNext();
}

int64_t MapMyGalleryRunner::GetNext() {
  if (_cache.empty()) return 0;
  // With three maps the index runs from -1 to 0, 1, 2 and then back to 0.
  currentIndex = (currentIndex + 1) % int(_cache.size());
  currentId = _cache[size_t(currentIndex)];
  if (_cache_hash.count(currentId)) return currentId;
  rt::Debug::LogError("can not exist in hash table check this");
  return 0;
}

void MapMyGalleryRunner::LoadNext() {
  // A replay skips GetNext, so currentIndex stays put and the round continues from the same place
  // afterwards.
  const int64_t id = just_reload ? currentId : GetNext();
  // Covers an empty list as well as an unusable id. If no dialog exists the hub is loaded
  // directly, so the player is not left in a scene without a map.
  if (id < 1) {
    if (UICommonDialog* d = UICommonDialog::ins())
      d->ShowOK("未知错误001", [] { SceneMgr::LoadLevel(kEditorHub); }, kTitle);
    else
      SceneMgr::LoadLevel(kEditorHub);
    return;
  }
  currentId = id;
  StopAllRoutines();
  StartRoutine(CoDownload<MapMyGalleryRunner, MapMyGalleryRuntimeRunner>(this, std::to_string(id)));
  AsyncSyncMapInfo(id);
}

void MapMyGalleryRunner::AsyncSyncMapInfo(int64_t id) {
  // Clears the count of the previous map from the menu until the one for this id is known.
  if (UIPanelMyGalleryMenu* menu = UIPanelMyGalleryMenu::ins()) menu->Sync(0);
  if (id <= 0) return;
  auto known = _cache_hash.find(id);
  // Zero stands for unknown, so a map whose count really is 0 is asked about again each time it is
  // loaded.
  if (known != _cache_hash.end() && known->second != 0) {
    if (UIPanelMyGalleryMenu* menu = UIPanelMyGalleryMenu::ins()) menu->Sync(known->second);
    return;
  }
  // The callback captures only the id and works on statics and the menu, so it does not depend on
  // this runner still existing.
  MapService::SendText(MapService::kPublic, MapService::UuidArg(std::to_string(id)),
                       [id](const std::shared_ptr<RpcRespone>& resp) {
                         if (!MapService::IsOk(resp)) return;
                         std::shared_ptr<HashTable> kv = Json::Decode(MapService::ReplyText(resp));
                         if (kv->Get("ret") != "ok") return;
                         UIPanelMyGalleryMenu* menu = UIPanelMyGalleryMenu::ins();
                         if (!menu) return;
                         _cache_hash[id] = kv->GetLong("like");
                         menu->Sync(_cache_hash[id]);
                       });
}

void MapMyGalleryRunner::OnIsNetworkFalseKillPlayerDone() {
  // Makes LoadNext take currentId again once the reloaded scene calls OnStart.
  just_reload = true;
  StopAllRoutines();
  StartRoutine(CoRestart(kScene));
}

}  // namespace MapEditor
