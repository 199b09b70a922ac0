#pragma once
// Grows its object uniformly by `speed` per second of physics time, without limit.
#include "runtime/engine/component.h"

class ScaleGameObject : public rt::ScriptBehaviour {
 public:
  void FixedUpdate() override;
  // The current uniform scale.
  float x = 0;
  // Scale added per second.
  float speed = 0.01f;
};
