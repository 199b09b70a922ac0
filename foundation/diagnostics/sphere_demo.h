#pragma once
// Developer component: looking around inside a sphere, by gyroscope on a phone, else by dragging.
#include "runtime/engine/component.h"

class SphereDemo : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  float _spinX = 0;
  float _spinY = 0;

 private:
  bool gyro_ = false;
};
