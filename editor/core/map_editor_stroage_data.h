#pragma once
// The editor's working document: one map read from its JSON (name, brief, layers, pieces and
// spawn points) that carries a map into the editor scene. As statics, the name and brief that the
// next save writes into the map and the edge box (the four play-area edges) of the map being
// edited.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/math/vector.h"

class MapObjectRoot;

class MapEditorStroageData {
 public:
  static constexpr float kEdgeLeft = 44.87f;
  static constexpr float kEdgeRight = -44.3f;
  static constexpr float kEdgeDown = -40.0f;
  static constexpr float kEdgeUp = 39.8f;
  // The first terrain layer: where documents without layers keep their pieces.
  static constexpr int kFirstTerrainLayer = 21;

  struct MapLayerData {
    int32_t layerIndex = 0;
    float moveFactorX = 1;
    float moveFactorY = 1;
    bool visible = true;
    std::string name = "未命名";
  };
  struct MapObjectData {
    // The component id as decimal text.
    std::string prefab;
    rt::Vector3 position;
    rt::Vector3 localScale{1, 1, 1};
    // Euler angles in degrees.
    rt::Vector3 rotation;
    int32_t layerIndex = 0;
    // The grid-piece variant; 0 for none.
    int32_t decorateIndex = 0;
  };
  struct SpawnPointData {
    rt::Vector3 position;
  };
  struct WeaponSpawnPointData {
    rt::Vector3 position;
    std::vector<int32_t> ids;
  };

  std::string map_name;
  std::string map_brief;
  // Null until the first fill; every fill makes them anew.
  std::shared_ptr<std::vector<MapLayerData>> _layer_objs;
  std::shared_ptr<std::vector<MapObjectData>> _map_objs;
  std::shared_ptr<std::vector<MapObjectData>> _terrain_objs;
  std::shared_ptr<std::vector<SpawnPointData>> _spawn_points;
  std::shared_ptr<std::vector<WeaponSpawnPointData>> _weapon_spawn_points;

  static inline std::string current_map_name;
  static inline std::string current_map_brief;
  // Toward +z and -z, then the lower and upper y edges.
  static inline float edgebox_left = kEdgeLeft;
  static inline float edgebox_right = kEdgeRight;
  static inline float edgebox_down = kEdgeDown;
  static inline float edgebox_up = kEdgeUp;

  // Fills the document from a map text. A text that is empty or not a map changes nothing (true);
  // a map text the reader refuses changes nothing and answers false.
  bool ReloadJson(const std::string& json);
  // The same with the text of the root's last serialisation.
  bool ReloadJson();
  // Both serialise the root (leaving its text in MapObjectRoot::json and record_json, which the
  // next ReloadJson() reads); the document itself is not changed.
  void Save(MapObjectRoot* root);
  void SaveJson(MapObjectRoot* root) { Save(root); }
  // Nothing: the root rebuilds documents, not the reverse.
  void Reload(MapObjectRoot* root) { (void)root; }
  // Forgets the pending document and the last serialisation (the record kept for test play stays).
  static void Clear();

  // The edge box takes its start values.
  static void ResetEdgeBox() {
    edgebox_left = kEdgeLeft;
    edgebox_right = kEdgeRight;
    edgebox_down = kEdgeDown;
    edgebox_up = kEdgeUp;
  }
};
