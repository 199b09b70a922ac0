/*
 * Turns a map's JSON into the lists the editor works on: layers, objects, terrain, spawn points
 * and weapon spawn points. ReloadJson parses the text, copies the name, brief and edge box, then
 * rebuilds each list, passing pieces through the MapEditorMgr conversions for old documents. Clear
 * drops the document held by MapObjectRoot together with its json text.
 */
#include "editor/core/map_editor_stroage_data.h"

#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_object_root.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/statics.h"

RT_STATIC_RESET(MapEditorStroageData, {
  MapEditorStroageData::current_map_name.clear();
  MapEditorStroageData::current_map_brief.clear();
  MapEditorStroageData::ResetEdgeBox();
});

namespace {

rt::Vector3 Engine(const Serializable::Vector3& v) { return {v.x, v.y, v.z}; }

}  // namespace

bool MapEditorStroageData::ReloadJson(const std::string& json) {
  // An empty text or one that is no map counts as success and leaves the present data untouched;
  // false is kept for a map that fails to parse.
  if (json.empty() || !Serializable::Map::IsMapJson(json)) return true;
  std::shared_ptr<Serializable::Map> map = Serializable::Map::FromJson(json);
  if (!map) return false;

  map_name = map->name;
  map_brief = map->brief;
  current_map_brief = map_brief;
  current_map_name = map_name;

  // The expansion's box wins over the parkour box, which counts only in mode 1. With neither, the
  // reset keeps the box of the map loaded before from staying in force.
  if (map->map_expansion) {
    edgebox_up = map->map_expansion->edgebox_up;
    edgebox_down = map->map_expansion->edgebox_down;
    edgebox_left = map->map_expansion->edgebox_left;
    edgebox_right = map->map_expansion->edgebox_right;
  } else if (map->MapInfoMode == 1 && map->map_parkour) {
    edgebox_up = map->map_parkour->edgebox_up;
    edgebox_down = map->map_parkour->edgebox_down;
    edgebox_left = map->map_parkour->edgebox_left;
    edgebox_right = map->map_parkour->edgebox_right;
  } else {
    ResetEdgeBox();
  }

  _layer_objs = std::make_shared<std::vector<MapLayerData>>();
  for (const Serializable::MapLayer& l : map->layers) {
    MapLayerData d;
    d.layerIndex = l.layerIndex;
    d.moveFactorX = l.moveFactorX;
    d.moveFactorY = l.moveFactorY;
    _layer_objs->push_back(std::move(d));
  }
  // The editor gets at least one layer, even from a document that lists none.
  if (_layer_objs->empty()) {
    MapLayerData d;
    d.layerIndex = kFirstTerrainLayer;
    _layer_objs->push_back(std::move(d));
  }

  const bool newDocument = MapEditorMgr::IsNewMapVersion(map->version);
  auto record = [&](const Serializable::MapObject& o, bool corrected) {
    MapObjectData d;
    d.prefab = MapEditorMgr::ConvertPrefabName(o.prefab, *map);
    d.position = Engine(o.transform.position);
    d.localScale = Engine(o.transform.scale);
    d.rotation = Engine(o.transform.rotation);
    // Old documents: a few pieces of two themes were saved with a wrong scale and turn.
    if (corrected && !newDocument) {
      // Matched by o.prefab, the name as saved, because d.prefab already holds the converted id.
      d.localScale = MapEditorMgr::CorrentScale(o.prefab, map->theme, d.localScale);
      d.rotation = MapEditorMgr::CorrentRotation(o.prefab, map->theme, d.rotation);
    }
    d.layerIndex = MapEditorMgr::ConvertLayerIndex(o.layerIndex);
    d.decorateIndex = o.decorateIndex;
    return d;
  };
  _map_objs = std::make_shared<std::vector<MapObjectData>>();
  for (const Serializable::MapObject& o : map->objects) _map_objs->push_back(record(o, true));
  _terrain_objs = std::make_shared<std::vector<MapObjectData>>();
  // Terrain is recorded without the scale and turn correction, whatever the version.
  for (const Serializable::MapObject& o : map->terrain) _terrain_objs->push_back(record(o, false));

  _spawn_points = std::make_shared<std::vector<SpawnPointData>>();
  for (const Serializable::Vector3& p : map->spawn.points) _spawn_points->push_back({Engine(p)});

  _weapon_spawn_points = std::make_shared<std::vector<WeaponSpawnPointData>>();
  const auto& points = map->weapon_spawn_points.points;
  const auto& ids = map->weapon_spawn_points.ids;
  // The points decide the count. With three points and two id lists the third point keeps its
  // default ids, and surplus lists are ignored.
  for (size_t i = 0; i < points.size(); ++i) {
    WeaponSpawnPointData d;
    d.position = Engine(points[i]);
    if (i < ids.size()) d.ids = ids[i].ids;
    _weapon_spawn_points->push_back(std::move(d));
  }
  return true;
}

// After Clear the json is empty, so this returns true and changes nothing.
bool MapEditorStroageData::ReloadJson() { return ReloadJson(MapObjectRoot::json); }

// MapObjectRoot::record_json and the current name and brief survive, and SettingQuitAndSave
// depends on that.
void MapEditorStroageData::Clear() {
  MapEditorMgr::ins()->HasPreview = false;
  MapObjectRoot::data.reset();
  MapObjectRoot::json.clear();
}

void MapEditorStroageData::Save(MapObjectRoot* root) {
  if (root) root->SerializeToJson();
}
