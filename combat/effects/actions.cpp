#include "combat/effects/actions.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"

void Actions::Update() {
  if (ended_) return;
  current_time += rt::Time::deltaTime();
  UpdateMS();
  if (current_time > MAX_TIME) {
    ended_ = true;
    OnExit();
    if (OnComptele) OnComptele();
    rt::Object::Destroy(this);
  }
}

void Actions::Clear(rt::GameObject* obj) {
  if (!obj) return;
  for (Actions* a : obj->GetComponents<Actions>()) rt::Object::Destroy(a);
}

CallFunc* CallFunc::Create(rt::GameObject* target, float time, VoidFuncVoid cb) {
  if (!target) return nullptr;
  auto* f = target->AddComponent<CallFunc>();
  if (!f) return nullptr;
  f->MAX_TIME = time;
  f->cb = std::move(cb);
  return f;
}
