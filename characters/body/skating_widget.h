#pragma once
// Skating state of a character: which skating surface takes effect and the sliding push.
#include <climits>

#include "runtime/engine/component.h"

class PlayerRootScript;

class SkatingWidget : public rt::MonoBehaviour {
 public:
  static constexpr int kNoSurface = INT_MAX;
  void SetDisplacementFactor(float f) { displacementFactor = f; }
  // No surface in effect and no push (a revival starts clean).
  void Reset() {
    displacementFactor = 0;
    currentTakeEffectComponentInstanceID = kNoSurface;
  }

  rt::Ref<PlayerRootScript> mController;
  int currentTakeEffectComponentInstanceID = kNoSurface;
  float displacementFactor = 0;
};
