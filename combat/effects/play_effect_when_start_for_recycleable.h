#pragma once
// Starts a pooled effect when its object starts (detached, optionally following the object) and
// gives it back to the pool when the object goes.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class PlayEffectWhenStartForRecycleable : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void OnDestroy() override;

  rt::Ref<rt::Prefab> effectRecycle;
  bool forceParentNull = true;
  bool followThis = false;
  // The effect taken from the pool, null when none could be started.
  rt::Ref<rt::GameObject> eff;
};
