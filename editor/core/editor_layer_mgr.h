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
#include "runtime/math/vector.h"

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
  // becomes the edit layer. Indexes of 0 or less are ignored, above 60 refused with a line (a
  // map file may hold any number).
  void CreateLayer(const MapLayerData& data);
  // The edit layer's object, else layer 21 (made when missing).
  rt::Transform* GetCurLayerTransform();
  // Null for 0 or less, else the slot's object (null when empty or beyond 60).
  rt::Transform* GetLayerObjectByIndex(int i) const { return i < 1 ? nullptr : GetLayerByIndex(i); }
  // The root for 0 or less, else the slot's object (null when empty or beyond 60).
  rt::Transform* GetLayerByIndex(int i) const;
  // The slot's record for 1..60, else null.
  MapLayerData* GetLayerDataByIndex(int i) const;
  // Lays the layer objects out in depth by slot (the layer panel redrawn when open).
  void RefreshData();
  // Slot n's depth: x 4000 - 100(n - 1) for 1-20, 0 for 21, 2000 - 100(n - 1) for 41-60; the
  // terrain slots 22-40 keep their place and take the z scale 20(n - 1) - 400.
  static void LayOut(int n, rt::Transform* t);

  // A free slot of start..end, searched from just after the edit layer when it lies in the band,
  // wrapping at the end; -1 when the band is full.
  int GetFreeLayerIndex(int start, int end) const;
  int GetFreeBackLayerIndex() const { return GetFreeLayerIndex(1, 20); }
  int GetFreeTerrainLayerIndex() const { return GetFreeLayerIndex(21, 40); }
  int GetFreeForeLayerIndex() const { return GetFreeLayerIndex(41, 60); }
  // A new layer (factors 1, 1) in a free slot of the band; nothing when it is full.
  void CreateBackDecLayer() { CreateInBand(GetFreeBackLayerIndex()); }
  void CreateTerrainLayer() { CreateInBand(GetFreeTerrainLayerIndex()); }
  void CreateForeDecLayer() { CreateInBand(GetFreeForeLayerIndex()); }
  // The layer and every object in it destroyed at once; the slot emptied.
  void DeleteLayer(int i);
  // Moves a layer into an empty slot, or exchanges two layers (their depth, objects and move
  // factors; each slot keeps its name and visibility).
  void SwitchLayer(int leftIndex, int rightIndex);
  void SelectLayer(int i);
  // The slot a layer moves to: terrain layers among terrain layers; decoration layers pass over
  // the terrain band (into slot 20 or 41 when the other band is empty); -1 for none.
  int GetUpLayerIndex(int curLayerIndex) const;
  int GetDownLayerIndex(int curLayerIndex) const;
  void ShowLayer(int i);
  void HideLayer(int i);
  // The edit layer's move factors.
  void SetMoveFactor(float x, float y);
  // The parallax shift of the layers whose x factor is below 0.999 (nothing calls it).
  void OnCameraMove(const rt::Vector3& offsetPos);

 private:
  static bool InRange(int i) { return i >= 1 && i <= MAX_LAYER_COUNT; }
  bool Has(int i) const { return InRange(i) && layers_[size_t(i - 1)]; }
  void CreateInBand(int slot);
  std::array<rt::Ref<rt::Transform>, MAX_LAYER_COUNT> layers_;
  std::array<std::shared_ptr<MapLayerData>, MAX_LAYER_COUNT> layerdatas_;
};
