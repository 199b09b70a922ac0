#pragma once
// Copies another object's world pose each frame, but only what changed since the last copy: a
// change made to this object by other code stays until the target moves (or turns) again.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/quaternion.h"
#include "runtime/math/vector.h"

class CopyTransform : public rt::ScriptBehaviour {
 public:
  void Start() override { thisTransform = transform(); }
  void Update() override;

  rt::Ref<rt::Transform> targetTransform;
  // The last copied pose (approximate equality decides a change).
  rt::Vector3 lastPositionVector3;
  rt::Quaternion lastRotationQuaternion{0, 0, 0, 0};
  rt::Ref<rt::Transform> thisTransform;
};
