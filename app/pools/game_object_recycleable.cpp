/*
 * Connects the object pool to components that react to being handed out or given back. Hooks
 * installed during static initialisation pass the pool's notifications to the object's root
 * component, which checks its two flags and then calls its GameObjectRecycleable components.
 */
#include "app/pools/game_object_recycleable.h"

#include "foundation/pools/game_object_pool.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/nested_scratch.h"
#include "runtime/engine/type_registry.h"

namespace {
// The parts' lists stay between uses (a part's callback may take or give back another pooled object).
rt::NestedScratch<GameObjectRecycleable*>& Parts() {
  static rt::NestedScratch<GameObjectRecycleable*> s;
  return s;
}
}  // namespace

void GameObjectRecycleableRoot::OnAlloc() {
  // The flags are opposites, starting as recycled, so calls must alternate: a second OnAlloc
  // without an OnRecycle between them is refused.
  if (HasCallAlloc || !HasCallCycle) {
    rt::Debug::LogError("invalid pool object status " + gameObject()->name());
    return;
  }
  // Flipped before the callbacks run, so a callback that calls OnAlloc again is refused instead of
  // recursing.
  HasCallCycle = false;
  HasCallAlloc = true;
  auto parts = Parts().Take();
  gameObject()->GetComponents(*parts);
  for (auto* c : *parts) c->OnAlloc();
}

void GameObjectRecycleableRoot::OnRecycle() {
  if (!HasCallAlloc || HasCallCycle) {
    rt::Debug::LogError("invalid pool object status " + gameObject()->name());
    return;
  }
  HasCallCycle = true;
  HasCallAlloc = false;
  auto parts = Parts().Take();
  gameObject()->GetComponents(*parts);
  for (auto* c : *parts) c->OnRecycle();
}

void GameObjectRecycleableRoot::OnDestroy() {
  if (HasCallAlloc) OnRecycle();
}

RT_TYPE(GameObjectRecycleable, rt::ScriptBehaviour) {}
RT_TYPE(GameObjectRecycleableRoot, rt::ScriptBehaviour) {
  t.Field("HasCallCycle", &GameObjectRecycleableRoot::HasCallCycle);
  t.Field("HasCallAlloc", &GameObjectRecycleableRoot::HasCallAlloc);
}

namespace {
[[maybe_unused]] const bool kInstalled = [] {
  Base::GameObjectPool::notifyAlloc = [](rt::GameObject* go) {
    // Objects without a root component are passed over silently.
    if (auto* root = go->GetComponent<GameObjectRecycleableRoot>()) root->OnAlloc();
  };
  Base::GameObjectPool::notifyRecycle = [](rt::GameObject* go) {
    if (auto* root = go->GetComponent<GameObjectRecycleableRoot>()) root->OnRecycle();
  };
  return true;
}();
}  // namespace
