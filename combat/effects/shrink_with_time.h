#pragma once
// Shrinks its object to nothing over `time` seconds of game time, then destroys it. The game
// manager puts it on the objects marked to go at a scene change when a level starts.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class ShrinkWithTime : public rt::ScriptBehaviour {
 public:
  // The object's shrink (taken or added), set to vanish within `seconds`.
  static ShrinkWithTime* Set(rt::GameObject* go, float seconds);
  void Start() override;
  void Update() override;

  // The fraction of the recorded scale left.
  float dt = 1;
  // The local scale at the first frame.
  rt::Vector3 scale{1, 1, 1};
  // Seconds to vanish.
  float time = 1;

 private:
  bool done_ = false;
};
