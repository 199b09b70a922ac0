#pragma once
// Parallax of a fore- or background layer: each frame the layer drifts, at most `maxMoveSpeed`
// units per second, toward an offset against the local character's place on the screen (right
// edge: -maxOffsetX, screen centre: no offset). Nothing while the local character is dead.
#include "runtime/engine/component.h"

class TagPlayerTorso;

class ForeBackGroundMovement : public rt::ScriptBehaviour {
 public:
  void Update() override;

  // The local character's torso marker, found when missing.
  rt::Ref<TagPlayerTorso> targetTorso;
  float maxOffsetX = 0.2f;
  float maxOffsetY = 0.1f;
  // Units per second.
  float maxMoveSpeed = 1;
};
