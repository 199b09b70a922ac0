#pragma once
// A gallery statue's tap detector: a first touch that begins on the statue's pictures (and not
// over the interface) tells the scripts which statue was tapped.
#include "runtime/engine/component.h"

class RaycasDetectOnSprite : public rt::ScriptBehaviour {
 public:
  void Update() override;
  // Whether a ray from the main camera through the screen point meets one of the statue's
  // renderers.
  bool IsOnSprite(float screenX, float screenY) const;

  int CurrentStatue = 0;
};
