#pragma once
// The scene's screen shaker: shakes posted this frame add up; the camera reads and clears them.
#include "runtime/math/vector.h"

class ScreenShocker {
 public:
  static ScreenShocker& ins();
  void PostShock(const rt::Vector3& v) {
    pending += v;
    ++posted;
  }
  // The shake gathered since the last call.
  rt::Vector3 Take() {
    rt::Vector3 v = pending;
    pending = rt::Vector3::zero;
    return v;
  }
  rt::Vector3 pending;
  int posted = 0;
};
