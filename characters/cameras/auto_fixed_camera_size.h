#pragma once
// Fits a battle camera to the screen's shape at start, so the visible half width stays the same
// on every screen (an orthographic size between 10 and 100).
#include "runtime/engine/component.h"

class AutoFixedCameraSize : public rt::ScriptBehaviour {
 public:
  // Half the visible width, in world units, the fit aims at.
  static constexpr float kHalfWidth = 17.78f;
  void Start() override;
};
