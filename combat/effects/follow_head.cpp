#include "combat/effects/follow_head.h"

#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(FollowHead, rt::MonoBehaviour) {
  t.Field("target", &FollowHead::target);
  t.Field("offsetY", &FollowHead::offsetY);
  t.Field("offsetX", &FollowHead::offsetX);
}

void FollowHead::Place() {
  rt::Transform* t = target.get();
  if (!t) return;
  const rt::Vector3 at = t->position();
  pos = {offsetX, at.y + offsetY, at.z};
  transform()->SetPosition(pos);
}
