#pragma once
// Keep one object on another (a muzzle effect on the moving gun, an effect on a pooled object).
// While the lower bound equals the zero reference they follow; a non-zero lower bound makes them
// clamp their own world place instead: x bounds world z, y bounds world y.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

// After every frame. Its range is reset at creation: only code asks for a clamp.
class FollowPosition : public rt::ScriptBehaviour {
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

// Each frame. Its bounds are kept from the template.
class FollowPositionUpdate : public rt::ScriptBehaviour {
 public:
  void Update() override;

  rt::Vector2 cap;
  rt::Vector2 capTop;
  // Follow in local coordinates instead of world ones.
  bool local = false;
  rt::Ref<rt::Transform> target;
  rt::Vector2 v2;
  rt::Vector3 position;
};
