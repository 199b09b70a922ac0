#pragma once
// The play-time layer manager: the layer objects of a level built from a map document, each
// holding the pieces of one editor layer (1-20 back decoration, 21-40 terrain, 41-60 fore
// decoration) with its parallax factors.
#include <array>
#include <memory>

#include "foundation/core/singleton.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class RuntimeLayerMgr : public Singleton<RuntimeLayerMgr> {
 public:
  static constexpr int kLayerCount = 60;
  struct LayerRecord {
    bool created = false;
    float moveFactorX = 1;
    float moveFactorY = 1;
  };

  // The root the layer objects go under (set by the caller).
  rt::Ref<rt::Transform> transform;

  static RuntimeLayerMgr* ins() { return Singleton<RuntimeLayerMgr>::ins().get(); }
  // Empties the 60 slots and records.
  void Clear();
  // Creates layer object "layer" + index under the root with those factors (1..60; others are
  // ignored; a second call for one index keeps the first object and takes the new factors).
  void CreateLayer(int layerIndex, float moveFactorX, float moveFactorY);
  // The layer object's transform for 1..60 (null when not created), the root for 0 or less.
  rt::Transform* GetLayerByIndex(int layerIndex) const;
  // Null for 0 or less, else as GetLayerByIndex.
  rt::Transform* GetLayerObjectByIndex(int layerIndex) const {
    return layerIndex < 1 ? nullptr : GetLayerByIndex(layerIndex);
  }
  // The record of a created layer of 1..60, else null.
  const LayerRecord* GetLayerDataByIndex(int layerIndex) const {
    return layerIndex >= 1 && layerIndex <= kLayerCount && records_[size_t(layerIndex - 1)].created
               ? &records_[size_t(layerIndex - 1)]
               : nullptr;
  }
  const LayerRecord& GetRecord(int layerIndex) const { return records_[size_t(Slot(layerIndex))]; }
  // The current layer, else the root (the play-time manager makes no layer of its own).
  int curEditLayer = -1;
  rt::Transform* GetCurLayerTransform() const;
  // Lays the layer objects out in depth by slot, as the editor does.
  void RefreshData();

 private:
  static int Slot(int layerIndex) { return layerIndex < 1 || layerIndex > kLayerCount ? 0 : layerIndex - 1; }
  std::array<rt::Ref<rt::Transform>, kLayerCount> layers_;
  std::array<LayerRecord, kLayerCount> records_;
};
