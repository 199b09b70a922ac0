#pragma once
// The marker of the scene "HotUpdate", which a restart after an update loads.
#include "runtime/engine/component.h"

class SceneHotUpdateIns : public rt::ScriptBehaviour {
 public:
  static SceneHotUpdateIns* ins() { return ins_.get(); }
  void Awake() override { ins_ = this; }
  void OnDestroy() override {
    if (ins_.get() == this) ins_.reset();
  }

 private:
  static inline rt::Ref<SceneHotUpdateIns> ins_;
};
