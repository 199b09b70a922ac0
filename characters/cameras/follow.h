#pragma once
// Keeps an object (a battle camera, a level backdrop) on a target in the y-z plane. In the team
// modes a camera glides toward the target and stays inside the arena's edge box; elsewhere the
// object sits on the target at once.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class Follow : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void LateUpdate() override;

  void SetOffset(float z, float y) {
    offset_z = z;
    offset_y = y;
  }
  void SetEnable(bool isEnable) { SetEnabled(isEnable); }

  // Margins kept between a clamped view and the edges: above and below, and at the sides.
  static constexpr float kEdgeMarginY = 11;
  static constexpr float kEdgeMarginZ = 3;
  // Seconds a camera takes to close its gap (the step is distance / this per second).
  static constexpr float kCatchUpTime = 0.4f;

  // What to follow; none means the component does nothing.
  rt::Ref<rt::Transform> target;
  // When false the object also takes the target's rotation.
  bool ignoreRotation = true;
  // Height added to the target's y (from the template).
  float y = 0;
  float offset_z = 0;
  float offset_y = 0;
  // The camera on the same object, looked up at start.
  rt::Ref<rt::Camera> _followCamera;
};
