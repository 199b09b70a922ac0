#include "combat/effects/follow_position.h"

#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/mathf.h"

void FollowPosition::Awake() {
  // Whatever the template held: a clamp is only ever asked for by code.
  range = rt::Vector2::zero;
  rangeLimit = rt::Vector2::zero;
}

void FollowPosition::LateUpdate() {
  rt::Transform* followed = transformFollowed.get();
  if (!followed) return;
  rt::Transform* t = transform();
  if (range == v2) {
    if (notUseWorld) t->SetLocalPosition(followed->position());
    else t->SetPosition(followed->position());
    return;
  }
  position = t->position();
  position.y = rt::Mathf::Clamp(position.y, range.y, rangeLimit.y);
  position.z = rt::Mathf::Clamp(position.z, range.x, rangeLimit.x);
  t->SetPosition(position);
}

RT_TYPE(FollowPosition, rt::MonoBehaviour) {
  using F = FollowPosition;
  t.Field("notUseWorld", &F::notUseWorld);
  t.Field("transformFollowed", &F::transformFollowed);
  t.Field("range", &F::range);
  t.Field("rangeLimit", &F::rangeLimit);
}
