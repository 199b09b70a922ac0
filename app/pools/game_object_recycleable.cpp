#include "app/pools/game_object_recycleable.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"

void GameObjectRecycleableRoot::OnAlloc() {
  if (HasCallAlloc || !HasCallCycle) {
    rt::Debug::LogError("invalid pool object status " + gameObject()->name());
    return;
  }
  HasCallCycle = false;
  HasCallAlloc = true;
  for (auto* c : GetComponents<GameObjectRecycleable>()) c->OnAlloc();
}

void GameObjectRecycleableRoot::OnRecycle() {
  if (!HasCallAlloc || HasCallCycle) {
    rt::Debug::LogError("invalid pool object status " + gameObject()->name());
    return;
  }
  HasCallCycle = true;
  HasCallAlloc = false;
  for (auto* c : GetComponents<GameObjectRecycleable>()) c->OnRecycle();
}

void GameObjectRecycleableRoot::OnDestroy() {
  if (HasCallAlloc) OnRecycle();
}

RT_TYPE(GameObjectRecycleable, rt::MonoBehaviour) {}
RT_TYPE(GameObjectRecycleableRoot, rt::MonoBehaviour) {
  t.Field("HasCallCycle", &GameObjectRecycleableRoot::HasCallCycle);
  t.Field("HasCallAlloc", &GameObjectRecycleableRoot::HasCallAlloc);
}
