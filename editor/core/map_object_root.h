#pragma once
// The root of the map being edited in the editor scene. For now it holds what level effects need
// of it: the live root and its store of click effects ready for reuse.
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class MapObjectRoot : public rt::ScriptBehaviour {
 public:
  // The live root, or null.
  static MapObjectRoot* ins() { return ins_.get(); }

  void Awake() override { ins_ = this; }
  void OnDestroy() override {
    if (ins_.get() == this) ins_ = nullptr;
  }
  // Appends a (deactivated) click effect to the store for reuse.
  void RecyleClickEffect(rt::GameObject* obj);

  // Click effects ready for reuse, oldest first.
  std::vector<rt::Ref<rt::GameObject>> _cachedEffects;

 private:
  static inline rt::Ref<MapObjectRoot> ins_;
};
