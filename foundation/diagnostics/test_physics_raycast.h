#pragma once
// Developer component: sphere queries around its position, logged when it is enabled.
#include <cstddef>
#include <string>

#include "runtime/engine/component.h"

class TestPhysicsRaycast : public rt::ScriptBehaviour {
 public:
  // The game manager's number of live characters (0 without one). Put in by the game core.
  static inline size_t (*liveCharacters)() = nullptr;

  void OnEnable() override;
  float radius = 1;
  // The last text logged.
  const std::string& report() const { return report_; }

 private:
  std::string report_;
};
