/*
 * Builds battles and levels from packaged assets. Templates and map texts come through the
 * MapLoader, while the editor tables are read as a script chunk, run in the Lua host and then
 * taken in by GameConfig. LoadPackagedMap joins the steps: it stores a packaged text under an id,
 * creates the generic level, has it load that id, and numbers the result.
 */
#include "maps/level/map_level_templates.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "app/resources/map_loader.h"
#include "foundation/config/game_config.h"
#include "maps/level/map_scene_root.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "runtime/assets/text_asset.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/lua/lua_state.h"
#include "ui/lua/lua_file_utils.h"
#include "ui/lua/lua_mgr.h"
#include "ui/lua/lua_script_loader.h"

namespace MapLevelTemplates {
namespace {

constexpr const char* kMaps = "Maps";

// A loader made here stays for later loads, unlike the temporary one in PackagedMaps.
MapLoader* Loader() {
  if (MapLoader* l = MapLoader::ins()) return l;
  return rt::GameObject::Create("MapLoader")->AddComponent<MapLoader>();
}

// A missing asset and an empty one both give "", which LoadPackagedMap takes as failure.
std::string Text(const std::string& asset) {
  auto* t = Loader()->Load<rt::TextAsset>(kMaps, asset);
  return t ? std::string(t->text()) : std::string();
}

rt::GameObject* Instance(const std::string& path) {
  rt::Prefab* tpl = Loader()->Load<rt::Prefab>("Prefabs", path);
  return tpl ? rt::Object::Instantiate(tpl) : nullptr;
}

}  // namespace

// The map editor's tables of the script configuration, read through the script loader. Without
// one, a loader is made for this read only, so a host without scripts stays without them.
std::optional<std::string> MapEditorTables() {
  constexpr const char* kChunk = "Config/MapEditor";
  if (LuaScriptLoader::ins()) return LuaFileUtils::Instance()->ReadFile(kChunk);
  rt::GameObject* go = rt::GameObject::Create("LuaScriptLoader");
  go->AddComponent<LuaScriptLoader>();
  auto chunk = LuaFileUtils::Instance()->ReadFile(kChunk);
  // Destroyed at once rather than later, so the temporary loader does not outlive this call.
  rt::Object::DestroyImmediate(go);
  return chunk;
}

bool LoadComponentTable() {
  Loader();  // the pieces the table names load through it
  const std::optional<std::string> rows = MapEditorTables();
  if (!rows || rows->empty()) return false;
  LuaMgr* host = LuaMgr::ins();
  if (!host) host = rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>();
  if (!host->state() || !host->state()->DoString(*rows, "Config/MapEditor")) return false;
  // Has to follow DoString, which is what puts the tables into the script state.
  GameConfig::instance()->InitAllConfig();
  // The chunk can run without yielding component rows, so success is judged by the table itself.
  return GameConfig::instance()->GetAllConfig<ComponentConfig>() != nullptr;
}

rt::GameObject* CreateBattle() { return Instance("Prefabs/Level/GameLobby.prefab"); }

SceneLevelInfo* CreateLevel() {
  rt::GameObject* go = Instance("Prefabs/Level/MapLevel.prefab");
  return go ? go->GetComponent<SceneLevelInfo>() : nullptr;
}

std::string PackagedMap(const std::string& name) { return Text("Maps/" + name + ".json"); }

std::vector<std::pair<std::string, std::string>> PackagedMaps() {
  // A loader made for this read only is removed after it, with the bundle it opened.
  MapLoader* loader = MapLoader::ins();
  // Set only when the loader was made here; it marks what has to be removed at the end.
  rt::GameObject* made = nullptr;
  if (!loader) {
    made = rt::GameObject::Create("MapLoader");
    loader = made->AddComponent<MapLoader>();
  }
  std::vector<std::pair<std::string, std::string>> maps;
  if (rt::AssetBundle* bundle = loader->GetAssetBundle(loader->GetRelativePath(kMaps))) {
    const std::string folder = std::string(ResourceLoaderBase::AssetPreName) + loader->GetAssetPathPreName() + "Maps/";
    constexpr std::string_view kExt = ".json";
    for (const std::string& path : bundle->GetAllAssetNames()) {
      const std::string_view p(path);
      // Keeps files directly in the folder: "slope.json" there gives "slope", while
      // "old/slope.json" is dropped for its further slash. The size test rejects a bare ".json"
      // and keeps the length passed to substr from wrapping below zero.
      if (p.size() <= folder.size() + kExt.size() || !p.starts_with(folder) || !p.ends_with(kExt) ||
          p.find('/', folder.size()) != std::string_view::npos)
        continue;
      if (auto* text = bundle->LoadAsset<rt::TextAsset>(path))
        maps.emplace_back(p.substr(folder.size(), p.size() - folder.size() - kExt.size()), text->text());
    }
  }
  // The pairs hold their own strings by now, so the bundle can go.
  if (made) rt::Object::DestroyImmediate(made);
  std::sort(maps.begin(), maps.end());
  return maps;
}

SceneLevelInfo* LoadPackagedMap(const std::string& name, int64_t id, GameMgr* mgr) {
  const std::string text = PackagedMap(name);
  // The level's loader takes an id and not a text, so the document has to be in the store first.
  if (text.empty() || !Serializable::SaveToFile(std::to_string(id) + ".json", text)) return nullptr;
  SceneLevelInfo* level = CreateLevel();
  if (!level) return nullptr;
  auto* loader = level->GetComponent<MapEditor::RuntimeSerialize>();
  if (!loader || !loader->Load(id)) {
    rt::Object::Destroy(level->gameObject());
    return nullptr;
  }
  // Numbering comes after loading because it runs once and sees only the components present at
  // that moment.
  level->GetComponent<MapSceneRoot>()->AutoLoadSyncable(mgr);
  return level;
}

}  // namespace MapLevelTemplates
