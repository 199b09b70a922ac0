// Reflection of curves, so templates carry them as records of keys.
#include "runtime/engine/type_registry.h"
#include "runtime/math/animation_curve.h"

RT_TYPE(rt::WrapMode) { RT_ENUM_VALUES(t, rt::WrapMode, Default, Once, Loop, PingPong, ClampForever); }

RT_TYPE(rt::Keyframe) {
  t.Field("time", &rt::Keyframe::time);
  t.Field("value", &rt::Keyframe::value);
  t.Field("inTangent", &rt::Keyframe::inTangent);
  t.Field("outTangent", &rt::Keyframe::outTangent);
}

RT_TYPE(rt::AnimationCurve) {
  using C = rt::AnimationCurve;
  // Keys are registered as a getter and setter pair, so writing them goes through SetKeys, whereas
  // the wrap modes are bound directly to their members. Each key is described by the Keyframe
  // registration above.
  t.Property("keys", &C::keys, &C::SetKeys).Serialized().HeldByValue();
  t.Field("preWrapMode", &C::preWrapMode);
  t.Field("postWrapMode", &C::postWrapMode);
}
