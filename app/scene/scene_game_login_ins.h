#pragma once
// The marker of the menu scene "GameLogin": at its first frame it has the gateway checked, notes
// that the menu was reached and looks for a leak in the pool of scene objects.
#include "runtime/engine/component.h"

class SceneGameLoginIns : public rt::ScriptBehaviour {
 public:
  static SceneGameLoginIns* ins() { return ins_.get(); }
  // More live pooled objects than this at the menu are a leak.
  static constexpr int kMaxAlivePooled = 100;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<SceneGameLoginIns> ins_;
};
