#pragma once
// The layers of the map being edited: 60 slots (1-20 back decoration, 21-40 terrain, 41-60 fore
// decoration), each a layer object under the map object root with its record (parallax factors,
// visibility, name), and the edit layer that new objects go under.
#include <array>
#include <memory>

#include "editor/core/map_editor_stroage_data.h"
#include "foundation/core/singleton.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class EditorLayerMgr : public Singleton<EditorLayerMgr> {
 public:
  using MapLayerData = MapEditorStroageData::MapLayerData;
  static constexpr int MAX_LAYER_COUNT = 60;
  static constexpr int TERRAIN_LAYER_INDEX = 21;

  // -1: none.
  int curEditLayer = -1;

  static EditorLayerMgr* ins() { return Singleton<EditorLayerMgr>::ins().get(); }
  static bool IsTerrainLayer(int i) { return i >= 21 && i <= 40; }

  // The live map object root's transform (null without one).
  rt::Transform* transform() const;
  // An empty map: only the first terrain layer.
  void Init();
  // Empties the slots and records (the layer objects belong to the scene and stay).
  void Clear();
  void CreateLayer(int layerIndex, float moveFactorX, float moveFactorY);
  // A slot that has its object only takes the record; otherwise a new layer object is made and
  // becomes the edit layer. Slots outside 1..60 are ignored.
  void CreateLayer(const MapLayerData& data);
  // The edit layer's object, else layer 21 (made when missing).
  rt::Transform* GetCurLayerTransform();
  // The root for 0 or less, else the slot's object (null when empty or beyond 60).
  rt::Transform* GetLayerByIndex(int i) const;
  // The slot's record for 1..60, else null.
  MapLayerData* GetLayerDataByIndex(int i) const;
  // Lays the layer objects out in depth by slot.
  void RefreshData();

 private:
  static bool InRange(int i) { return i >= 1 && i <= MAX_LAYER_COUNT; }
  std::array<rt::Ref<rt::Transform>, MAX_LAYER_COUNT> layers_;
  std::array<std::shared_ptr<MapLayerData>, MAX_LAYER_COUNT> layerdatas_;
};
