#pragma once
// Fades its object's sprite and line out: both start at 0.3 of their alpha and lose one unit of
// alpha per second; at 0 the object is switched off.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"

class FadeOutSpriteRenderer : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void Update() override;
  // Starts the fade again from the renderers' colours now (a kept after-image shown again).
  void Restart();

  rt::Ref<rt::LineRenderer> lineRenderer;
  rt::Ref<rt::SpriteRenderer> spRenderer;
  rt::Color color1, color2;

 private:
  void Apply();
};
