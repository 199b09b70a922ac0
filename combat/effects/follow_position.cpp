#include "combat/effects/follow_position.h"

#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/math.h"

namespace {

// Copies the followed place while `low` is the zero reference, else clamps the own world place
// into [low, high] (x bounds z, y bounds y). `position` keeps the last clamped place.
void FollowOrClamp(rt::Transform* self, const rt::Transform* followed, rt::Vector2 low, rt::Vector2 high,
                   rt::Vector2 zero, bool local, rt::Vector3& position) {
  if (low == zero) {
    if (local)
      self->SetLocalPosition(followed->position());
    else
      self->SetPosition(followed->position());
    return;
  }
  position = self->position();
  position.y = rt::Math::Clamp(position.y, low.y, high.y);
  position.z = rt::Math::Clamp(position.z, low.x, high.x);
  self->SetPosition(position);
}

}  // namespace

void FollowPosition::Awake() {
  // Whatever the template held: a clamp is only ever asked for by code.
  range = rt::Vector2::zero;
  rangeLimit = rt::Vector2::zero;
}

void FollowPosition::LateUpdate() {
  if (rt::Transform* followed = transformFollowed.get())
    FollowOrClamp(transform(), followed, range, rangeLimit, v2, notUseWorld, position);
}

void FollowPositionUpdate::Update() {
  if (rt::Transform* followed = target.get()) FollowOrClamp(transform(), followed, cap, capTop, v2, local, position);
}

RT_TYPE(FollowPosition, rt::ScriptBehaviour) {
  using F = FollowPosition;
  t.Field("notUseWorld", &F::notUseWorld);
  t.Field("transformFollowed", &F::transformFollowed);
  t.Field("range", &F::range);
  t.Field("rangeLimit", &F::rangeLimit);
}

RT_TYPE(FollowPositionUpdate, rt::ScriptBehaviour) {
  using F = FollowPositionUpdate;
  t.Field("cap", &F::cap);
  t.Field("capTop", &F::capTop);
  t.Field("local", &F::local);
  t.Field("target", &F::target);
}
