#pragma once
// Skating state of a character: which skating surface takes effect and the sliding factor.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "runtime/engine/component.h"
#include "runtime/engine/time.h"

class PlayerRootScript;

class SkatingWidget : public rt::ScriptBehaviour {
 public:
  static constexpr int64_t kNoSurface = INT_MAX;
  // A push changes the factor by push / displacementDeltaForce per second, within [-1, 1].
  void SetDisplacementFactor(float force) {
    displacementFactor =
        std::clamp(displacementFactor + force / displacementDeltaForce * rt::Time::deltaTime(), -1.0f, 1.0f);
  }
  // No surface in effect and no push (a revival starts clean).
  void Reset() {
    displacementFactor = 0;
    currentTakeEffectComponentInstanceID = kNoSurface;
  }

  rt::Ref<PlayerRootScript> mController;
  // The sliding factor: its sign is the direction along z.
  float displacementFactor = 0;
  // The engine instance id of the surface in effect, or kNoSurface.
  int64_t currentTakeEffectComponentInstanceID = kNoSurface;
  float displacementDeltaForce = 24;
};
