/*
 * Places an object relative to a target's world position and leaves it alone while the target is
 * missing. One component writes in LateUpdate, after the frame's Update calls; the other writes
 * during Update and also sets the rotation.
 */
#include "combat/effects/follow_head.h"

#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(FollowHead, rt::ScriptBehaviour) {
  t.Field("target", &FollowHead::target);
  t.Field("offsetY", &FollowHead::offsetY);
  t.Field("offsetX", &FollowHead::offsetX);
}
RT_TYPE(FollowHeadAndRotation, rt::ScriptBehaviour) {
  t.Field("y", &FollowHeadAndRotation::y);
  t.Field("target", &FollowHeadAndRotation::target);
}

void FollowHead::Place() {
  rt::Transform* t = target.get();
  if (!t) return;
  const rt::Vector3 at = t->position();
  // A target at (3, 2, 7) with offsetX 0 and offsetY 1.5 gives (0, 3.5, 7).
  pos = {offsetX, at.y + offsetY, at.z};
  transform()->SetPosition(pos);
}

void FollowHeadAndRotation::Update() {
  rt::Transform* t = target.get();
  if (!t) return;
  rt::Transform* self = transform();
  self->SetPosition(t->position() + rt::Vector3(0, y, 0));
  const rt::Vector3 e = t->eulerAngles();
  self->SetRotation(rt::Quaternion::Euler(e.x, e.y, 0));
}
