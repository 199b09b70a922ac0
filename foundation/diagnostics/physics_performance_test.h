#pragma once
// Developer component: four fighters under local control at once, on layers 20 to 23.
#include <vector>

#include "runtime/engine/component.h"

class PlayerRootScript;

class PhysicsPerformanceTest : public rt::ScriptBehaviour {
 public:
  void Start() override;
  const std::vector<rt::Ref<PlayerRootScript>>& characters() const { return characters_; }

 private:
  std::vector<rt::Ref<PlayerRootScript>> characters_;
};
