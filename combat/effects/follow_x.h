#pragma once
// Keeps its object at the target's horizontal place (world z) after every frame, its own x and y
// unchanged; turned as the target unless `ignoreRotation`. The offsets are stored, not applied.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class FollowX : public rt::ScriptBehaviour {
 public:
  void LateUpdate() override;
  void SetOffset(float z, float y) {
    offset_z = z;
    offset_y = y;
  }

  rt::Ref<rt::Transform> target;
  bool ignoreRotation = true;
  float y = 0;
  float offset_z = 0;
  float offset_y = 0;
};
