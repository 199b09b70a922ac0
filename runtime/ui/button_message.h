#pragma once
// A button's persistent call, as a template holds it: a click sends `method` to the target
// object's components (this object's when no target is set).
#include <string>

#include "runtime/engine/component.h"

namespace rt {

class ButtonMessage final : public ScriptBehaviour {
 public:
  Ref<GameObject> target;
  std::string method;

  void Awake() override;
};

}  // namespace rt
