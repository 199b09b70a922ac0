#pragma once
// Destroys its object once `time_` seconds of frame time have run out.
#include "runtime/engine/component.h"

class DestroyAfterTime : public rt::MonoBehaviour {
 public:
  void Update() override;
  // Seconds left.
  float time_ = 10;

 private:
  bool done_ = false;
};
