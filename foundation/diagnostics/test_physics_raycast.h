#pragma once
// Developer component: sphere queries around its position, logged when it is enabled.
#include <string>

#include "runtime/engine/component.h"

class TestPhysicsRaycast : public rt::ScriptBehaviour {
 public:
  void OnEnable() override;
  float radius = 1;
  // The last text logged.
  const std::string& report() const { return report_; }

 private:
  std::string report_;
};
