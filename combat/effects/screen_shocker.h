#pragma once
// The battle camera rides on the shaker: a rigid body that its template holds near rest. A shake
// is a velocity change of that body; it swings, settles, and the camera with it. One per scene;
// each client shakes only its own camera.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class ScreenShocker : public rt::ScriptBehaviour {
 public:
  // The scene's shaker, or null before one exists.
  static ScreenShocker* ins() { return _instance.get(); }

  void Awake() override;
  void FixedUpdate() override;

  // One shake along `dir` (its length is the strength; the part along x is folded into the
  // y-z plane). Off on the lowest CPU tier; a body already moving takes a weaker shake.
  void PostShock(const rt::Vector3& dir);

  rt::Ref<rt::Rigidbody> attached;

 private:
  static inline rt::Ref<ScreenShocker> _instance;
  friend struct ScreenShockerReset;
};
