/*
 * Tracks a target along world z in LateUpdate, after the frame's Update calls, and leaves the
 * object alone without a target.
 */
#include "combat/effects/follow_x.h"

#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

void FollowX::LateUpdate() {
  rt::Transform* t = target.get();
  if (!t) return;
  rt::Transform* self = transform();
  const rt::Vector3 own = self->position();
  // An object at (1, 2, 3) with its target at z 7 moves to (1, 2, 7).
  self->SetPosition({own.x, own.y, t->position().z});
  if (!ignoreRotation) self->SetRotation(t->rotation());
}

RT_TYPE(FollowX, rt::ScriptBehaviour) {
  using F = FollowX;
  t.Field("target", &F::target);
  t.Field("ignoreRotation", &F::ignoreRotation);
  t.Field("y", &F::y);
  t.Field("offset_z", &F::offset_z);
  t.Field("offset_y", &F::offset_y);
  t.Method("SetOffset", &F::SetOffset);
}
