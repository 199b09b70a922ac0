#pragma once
// Destroys its object once `time` seconds of frame time have run out.
#include "runtime/engine/component.h"

namespace rt {
class GameObject;
}

class DestroyAfterTime : public rt::MonoBehaviour {
 public:
  // The object's timer (taken or added), set to `seconds`.
  static DestroyAfterTime* Set(rt::GameObject* go, float seconds);
  void Update() override;
  // Seconds left.
  float time = 10;

 private:
  bool done_ = false;
};
