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
  const LayerRecord& GetRecord(int layerIndex) const { return records_[size_t(Slot(layerIndex))]; }
  // Orders the layer objects under the root by slot, first layer first.
  void RefreshData();

 private:
  static int Slot(int layerIndex) { return layerIndex < 1 || layerIndex > kLayerCount ? 0 : layerIndex - 1; }
  std::array<rt::Ref<rt::Transform>, kLayerCount> layers_;
  std::array<LayerRecord, kLayerCount> records_;
};
