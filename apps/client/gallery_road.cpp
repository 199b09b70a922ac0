#include "apps/client/gallery_road.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "account/bridge/player_data.h"
#include "apps/client/client_options.h"
#include "apps/client/login_road.h"
#include "apps/client/roads.h"
#include "app/scene/scene_mgr.h"
#include "characters/body/player_root_script.h"
#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/map_editor_utils.h"
#include "editor/core/map_object_root.h"
#include "editor_panels/gallery/gallery_menus.h"
#include "editor_panels/gallery/map_gallery_runner.h"
#include "editor_panels/gallery/map_service.h"
#include "foundation/containers/hash_table.h"
#include "foundation/containers/json.h"
#include "net/rpc/rpc_respone.h"
#include "foundation/config/static_data.h"
#include "foundation/storage/local_storage.h"
#include "game/core/game_mgr.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/scene_level_info.h"
#include "maps/level/terrain_merge_mgr.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/transform.h"
#include "runtime/netfw/framework.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/camera.h"
#include "runtime/ui/canvas.h"
#include "runtime/web/web_request.h"
#include "tools/command_line/command_line.h"

namespace {

constexpr int kDirt = 14001;  // a terrain-brush piece of the palette

struct Frames {
  double frameTime;
  int left;
  // Frames until `done` (each waiting for the network and the web layer a little), at most `left`
  // in all and 20 s of wall time for this step.
  bool Until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    rt::net::Framework* fw = rt::net::Framework::Current();
    while (!done()) {
      if (left-- <= 0 || std::chrono::steady_clock::now() > deadline) return false;
      if (rt::WebRequest::inFlight() > 0) rt::WebRequest::WaitForCompletions(20);
      if (fw) fw->context().WaitForWork(std::chrono::milliseconds(2));
      rt::Engine::Tick(frameTime);
    }
    return true;
  }
};

int Fail(const std::string& why) {
  std::printf("client: gallery: %s\n", why.c_str());
  std::fflush(stdout);
  return 1;
}

// A new map in the editor: a floor of terrain pieces under the four start markers (y 6, z -10 to
// 8), placed by touches as a player places them. The text the editor's publish sends; empty when
// the editor did not open or placed nothing.
std::string EditedMap(Frames& frames) {
  if (!MapLevelTemplates::LoadComponentTable()) return "";
  MapEditorUtils::GoMapEditor(1, 0);
  // The editor's root makes its markers in its first frames.
  int after = 0;
  frames.Until([&] { return MapObjectRoot::ins() && MapEditorInputMgr::ins() && ++after > 2; });
  MapObjectRoot* root = MapObjectRoot::ins();
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  rt::Camera* cam = rt::Camera::main();
  if (!root || !input || !cam) return "";
  input->currentSelectId = kDirt;
  const size_t before = root->_list_map_object.size();
  for (int z = -13; z <= 11; ++z) {
    rt::Vector3 at = cam->WorldToScreenPoint({0, 0.5f, float(z) + 0.5f});
    at.z = 0;
    input->UpdateWithAdded(at);
  }
  const size_t placed = root->_list_map_object.size() - before;
  std::printf("client: edited a map of %zu pieces\n", placed);
  if (placed == 0) return "";
  TerrainMergeMgr::ins()->needMerge = true;
  return root->SerializeToJson();
}

// The character is in a built map, released on its start point.
bool Released() {
  PlayerRootScript* self = PlayerRootScript::self();
  GameMgr* game = GameMgr::ins();
  SceneLevelInfo* level = game ? game->topSceneLevelInfo() : nullptr;
  return self && level && level->CurrentSerializeMap && self->hipRig && !self->hipRig->isKinematic();
}

// The gallery: the service's pick downloaded (or read from the map store when an earlier run
// stored it), built, and the character on a start point. `sent` is the text this run published as
// `id`; without it another device published `id`, and the pick must be that map. 0 or the failure.
int PlayTheGallery(Frames& frames, const std::string& id, const std::string* sent) {
  const std::filesystem::path store(LocalStorageMap::ins()->GetRootDirectory());
  const bool storedBefore = std::filesystem::exists(store / (id + ".json"));
  SceneMgr::LoadLevel(MapEditor::MapGalleryRunner::kScene);
  if (!frames.Until(Released)) return Fail("no character in the gallery");
  const std::string picked = MapEditor::MapGalleryRunner::kv_cache ? MapEditor::MapGalleryRunner::kv_cache->Get("uuid") : "";
  if (!sent && picked != id) return Fail("the gallery picked map '" + picked + "', not " + id);
  std::error_code ec;
  const auto size = std::filesystem::file_size(store / (picked + ".json"), ec);
  if (ec) return Fail("the picked map " + picked + " is not in the map store");
  // The web folder's document is the text the publish sent.
  std::ifstream in(store / (picked + ".json"), std::ios::binary);
  const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const bool same = sent && picked == id;
  if (same && stored != *sent) return Fail("the downloaded map differs from the published one");
  const bool fetched = !(picked == id && storedBefore);
  std::printf("client: gallery map %s %s %llu bytes%s\n", picked.c_str(), fetched ? "downloaded" : "from the map store,",
              static_cast<unsigned long long>(size), same ? ", the published text" : "");
  std::printf("client: spawned\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int RunGalleryRoad(const RoadRun& run) {
  if (run.opt.netSettings.empty()) {
    std::fprintf(stderr, "client: --road gallery needs --net-settings (the file the peers write)\n");
    return cmdline::kBadUsage;
  }
  if (!run.opt.device.empty()) rt::SystemInfo::SetDeviceUniqueIdentifier(run.opt.device);
  LoginRoadOptions loginOptions;
  loginOptions.frameTime = run.opt.frameTime;
  LoginRoad login(loginOptions);
  std::string error;
  if (!login.Start(error)) return Fail(error);
  while (login.Frame()) {
  }
  if (!login.loggedIn()) return login.Finish();
  const std::string player = std::to_string(PlayerData::AccountID);
  StaticData::uuid = std::make_shared<std::string>(player);
  StaticData::luuid = PlayerData::AccountID;
  std::printf("client: logged in as %s\n", player.c_str());

  Frames frames{run.opt.frameTime, run.framesAsked ? run.opt.frames : 3600};

  // A second device: the map another device published, played from the gallery alone.
  if (!run.opt.galleryMap.empty()) return PlayTheGallery(frames, run.opt.galleryMap, nullptr);

  // Publish: a map made in the editor in this run, sent from its editing session.
  const std::string map = EditedMap(frames);
  if (map.empty()) return Fail("the editor made no map");
  std::optional<std::pair<bool, std::string>> published;
  MapEditorUtils::SettingPublish([&](bool ok, const std::string& id) { published.emplace(ok, id); });
  if (!frames.Until([&] { return published.has_value(); })) return Fail("no answer to the publish");
  if (!published->first) return Fail("the publish failed");
  const std::string id = published->second;
  std::printf("client: published %s\n", id.c_str());
  std::fflush(stdout);
  MapEditorUtils::SettingQuit();
  frames.Until([] { return rt::SceneManager::GetActiveScene().name() == "GameLogin"; });

  // Like it from the lobby's panel.
  rt::GameObject* lobby = rt::GameObject::Create("LobbyCustoms");
  rt::Object::KeepAcrossScenes(lobby);
  rt::GameObject* root = rt::GameObject::Create("Root");
  root->transform()->SetParent(lobby->transform());
  lobby->SetActive(false);
  auto* panel = lobby->AddComponent<UIPanelLobbyCustoms>();
  for (auto [field, name] : {std::pair{&panel->txt_like, "like"}, {&panel->txt_hate, "hate"},
                             {&panel->like_plus1, "like+1"}, {&panel->hate_plus1, "hate+1"}}) {
    rt::GameObject* text = rt::GameObject::Create(name);
    text->transform()->SetParent(root->transform());
    *field = text->AddComponent<rt::Text>();
  }
  lobby->SetActive(true);
  UIPanelLobbyCustoms::SyncCustom(std::stoll(id));
  // The counts reply shows 0 as an empty text (the digit 0 is the panel's first text).
  if (!frames.Until([&] { return panel->txt_like->text() != "0"; })) return Fail("no answer to the counts");
  panel->OnClickLike();
  if (!frames.Until([&] { return panel->like_plus1->text() == "+1" || !panel->hasLike; }))
    return Fail("no answer to the like");
  if (!panel->hasLike) return Fail("the like was not counted");
  // The service's own count.
  std::optional<int64_t> likes;
  MapService::SendText(MapService::kPublic, MapService::UuidArg(id), [&](const std::shared_ptr<RpcRespone>& r) {
    likes = Json::Decode(MapService::ReplyText(r))->GetLong("like");
  });
  if (!frames.Until([&] { return likes.has_value(); })) return Fail("no answer to map_info_public");
  std::printf("client: likes %lld\n", static_cast<long long>(*likes));
  std::fflush(stdout);

  if (int failed = PlayTheGallery(frames, id, &map)) return failed;

  // The own gallery: the player's published maps from the service's list, in turn.
  rt::Ref<PlayerRootScript> before(PlayerRootScript::self());
  SceneMgr::LoadLevel(MapEditor::MapMyGalleryRunner::kScene);
  if (!frames.Until([&] { return PlayerRootScript::self() != before.get() && Released(); }))
    return Fail("no character in the own gallery");
  std::printf("client: my gallery map %lld of %zu\n", static_cast<long long>(MapEditor::MapMyGalleryRunner::currentId),
              MapEditor::MapMyGalleryRunner::_cache.size());
  std::fflush(stdout);
  return 0;
}
