#pragma once
// Keeps its object on another one (a muzzle effect on the moving gun), after every frame. Code
// that sets a range after creation makes it clamp its own place instead of following.
#include "runtime/engine/component.h"
#include "runtime/math/vector.h"

namespace rt {
class Transform;
}

class FollowPosition : public rt::MonoBehaviour {
 public:
  void Awake() override;
  void Start() override { v2 = rt::Vector2::zero; }
  void LateUpdate() override;

  // Follow in local coordinates instead of world ones.
  bool notUseWorld = false;
  rt::Ref<rt::Transform> transformFollowed;
  // Lower and upper bounds of the clamp: x bounds world z, y bounds world y.
  rt::Vector2 range;
  rt::Vector2 rangeLimit;
  // The zero reference: while `range` equals it the component follows.
  rt::Vector2 v2;
  rt::Vector3 position;
};
