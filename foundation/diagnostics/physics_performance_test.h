#pragma once
// Developer component: four fighters under local control at once, on layers 20 to 23.
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/math/vector.h"

class PlayerRootScript;

class PhysicsPerformanceTest : public rt::ScriptBehaviour {
 public:
  // Creates a character from the character template, active on `layer` with that layer and the own
  // uuid in its info, under local control; null without the template. Put in by the characters.
  static inline rt::Ref<PlayerRootScript> (*createCharacter)(int layer, const rt::Vector3& hipPosition) = nullptr;

  void Start() override;
  const std::vector<rt::Ref<PlayerRootScript>>& characters() const { return characters_; }

 private:
  std::vector<rt::Ref<PlayerRootScript>> characters_;
};
