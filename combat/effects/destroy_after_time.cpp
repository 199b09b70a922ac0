/*
 * Counts down frame time on effect objects and ends their showing by destroying, recycling or
 * hiding them. The Set functions reuse a timer already on the object, so a second call overwrites
 * the remaining time instead of adding a second timer. In the pooled variants the run flag gates
 * Update: OnAlloc raises it and OnRecycle clears it, which keeps a recycled copy from counting.
 */
#include "combat/effects/destroy_after_time.h"

#include "editor/core/map_object_root.h"
#include "foundation/pools/game_object_pool.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"

namespace {
void BackToPool(rt::GameObject* go) { Base::GameObjectPool::Recycle(go); }
}  // namespace

DestroyAfterTime* DestroyAfterTime::Set(rt::GameObject* go, float seconds) {
  if (!go) return nullptr;
  auto* d = go->GetComponent<DestroyAfterTime>();
  if (!d) d = go->AddComponent<DestroyAfterTime>();
  d->time = seconds;
  return d;
}

void DestroyAfterTime::Update() {
  // Limits the destroy request to one, even if Update is called again before the object is gone.
  if (done_) return;
  time -= rt::Time::deltaTime();
  if (time > 0) return;
  done_ = true;
  rt::Object::Destroy(gameObject());
}

void DestroyAfterTimeRecycleable::Update() {
  if (!run) return;
  leftTime -= rt::Time::deltaTime();
  if (leftTime <= 0) BackToPool(gameObject());
}

DestroyAfterTimeRecycleable2* DestroyAfterTimeRecycleable2::Set(rt::GameObject* go, float seconds) {
  if (!go) return nullptr;
  auto* d = go->GetComponent<DestroyAfterTimeRecycleable2>();
  if (!d) d = go->AddComponent<DestroyAfterTimeRecycleable2>();
  // Started here too: an object without a recycle root hears of no hand-out.
  d->OnAlloc();
  d->time = seconds;
  return d;
}

void DestroyAfterTimeRecycleable2::Update() {
  if (!run) return;
  time -= rt::Time::deltaTime();
  if (time <= 0) BackToPool(gameObject());
}

RT_TYPE(DestroyAfterTime, rt::ScriptBehaviour) { t.Field("time", &DestroyAfterTime::time); }
RT_TYPE(DestroyAfterTimeRecycleable, GameObjectRecycleable) {
  t.Field("leftTime", &DestroyAfterTimeRecycleable::leftTime);
}
RT_TYPE(DestroyAfterTimeRecycleable2, GameObjectRecycleable) { t.Field("time", &DestroyAfterTimeRecycleable2::time); }

void RecyleClickEffectAfterTime::Update() {
  leftTime -= rt::Time::deltaTime();
  if (leftTime > 0) return;
  // Refilled here because Start runs only once per component: with time at 10, the next showing of
  // this object counts from 10 and not from the spent value.
  leftTime = time;
  gameObject()->SetActive(false);
  if (MapObjectRoot* root = MapObjectRoot::ins()) root->RecyleClickEffect(gameObject());
}

RT_TYPE(RecyleClickEffectAfterTime, rt::ScriptBehaviour) { t.Field("time", &RecyleClickEffectAfterTime::time); }
