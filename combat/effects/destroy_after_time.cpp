#include "combat/effects/destroy_after_time.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"

DestroyAfterTime* DestroyAfterTime::Set(rt::GameObject* go, float seconds) {
  if (!go) return nullptr;
  auto* d = go->GetComponent<DestroyAfterTime>();
  if (!d) d = go->AddComponent<DestroyAfterTime>();
  d->time = seconds;
  return d;
}

void DestroyAfterTime::Update() {
  if (done_) return;
  time -= rt::Time::deltaTime();
  if (time > 0) return;
  done_ = true;
  rt::Object::Destroy(gameObject());
}

RT_TYPE(DestroyAfterTime, rt::MonoBehaviour) { t.Field("time", &DestroyAfterTime::time); }
