/*
 * Mirrors a target's world pose onto its own object. Position and rotation are compared separately
 * with their last copied values, so a target that only turns leaves the position unwritten.
 */
#include "combat/effects/copy_transform.h"

#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

void CopyTransform::Update() {
  rt::Transform* target = targetTransform.get();
  rt::Transform* self = thisTransform.get();
  if (!target || !self) return;
  const rt::Vector3 p = target->position();
  if (p != lastPositionVector3) {
    self->SetPosition(p);
    lastPositionVector3 = p;
  }
  const rt::Quaternion r = target->rotation();
  // The stored rotation starts as all zeros, which is no valid rotation, so the first frame copies
  // the target's.
  if (r != lastRotationQuaternion) {
    self->SetRotation(r);
    lastRotationQuaternion = r;
  }
}

RT_TYPE(CopyTransform, rt::ScriptBehaviour) { t.Field("targetTransform", &CopyTransform::targetTransform); }
