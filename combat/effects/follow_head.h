#pragma once
// Keeps a label or marker over a character: at its first frame and after every frame its world
// position becomes (offsetX, target y + offsetY, target z). An offsetY of 999 puts it out of view.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class FollowHead : public rt::ScriptBehaviour {
 public:
  void Start() override { Place(); }
  void LateUpdate() override { Place(); }

  rt::Ref<rt::Transform> target;
  float offsetY = 0;
  // The world x itself, not an offset from the target's x.
  float offsetX = 0;
  // The last written position.
  rt::Vector3 pos;

 private:
  void Place();
};

// Keeps its object `y` above the target each frame, turned as the target without its roll.
class FollowHeadAndRotation : public rt::ScriptBehaviour {
 public:
  void Update() override;

  // Height above the target.
  float y = 0;
  rt::Ref<rt::Transform> target;
};
