/*
 * Set attaches or reuses the component and gives it a duration. Start records the scale, and
 * Update multiplies it by a fraction that runs from 1 down to 0, then destroys the object once.
 */
#include "combat/effects/shrink_with_time.h"

#include <algorithm>

#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(ShrinkWithTime, rt::ScriptBehaviour) {
  t.Field("dt", &ShrinkWithTime::dt);
  t.Field("scale", &ShrinkWithTime::scale);
  t.Field("time", &ShrinkWithTime::time);
}

ShrinkWithTime* ShrinkWithTime::Set(rt::GameObject* go, float seconds) {
  if (!go) return nullptr;
  auto* s = go->GetComponent<ShrinkWithTime>();
  if (!s) s = go->AddComponent<ShrinkWithTime>();
  // A reused component keeps its dt, so with half the scale left a new time of 4 leaves 2 seconds.
  s->time = seconds;
  return s;
}

void ShrinkWithTime::Start() { scale = transform()->localScale(); }

void ShrinkWithTime::Update() {
  if (done_) return;
  // A time of 0 or less vanishes at once rather than dividing by it.
  dt = time > 0 ? dt - rt::Time::deltaTime() / time : 0;
  transform()->SetLocalScale(scale * std::max(dt, 0.0f));
  if (dt > 0) return;
  done_ = true;
  rt::Object::Destroy(gameObject());
}
