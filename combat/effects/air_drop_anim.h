#pragma once
// A UI element drifting across the screen: from x 268 to -268 of its anchored position in 15 s,
// then back, for ever, at the height it was placed.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class AirDropAnim : public rt::ScriptBehaviour {
 public:
  static constexpr float Dev_WIDTH = 1136;
  static constexpr float Dev_OFFSET_X = 300;
  // Seconds of one crossing.
  static constexpr float ROUND_TIME = 15;

  void Awake() override;
  void Update() override;

  rt::Vector2 startPos;
  rt::Vector2 targetPos;
  rt::Ref<rt::RectTransform> rect;
  float elapsedTime = 0;
};
