/*
 * Each physics step adds speed times the step length to x and overwrites all three local scale
 * axes with it.
 */
#include "combat/effects/scale_game_object.h"

#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

void ScaleGameObject::FixedUpdate() {
  x += rt::Time::fixedDeltaTime() * speed;
  transform()->SetLocalScale({x, x, x});
}

RT_TYPE(ScaleGameObject, rt::ScriptBehaviour) {
  t.Field("x", &ScaleGameObject::x);
  t.Field("speed", &ScaleGameObject::speed);
}
