#include "combat/effects/battle_effects.h"

#include <vector>

#include "app/resources/effects_loader.h"
#include "app/scene/destroy_when_scene_changed.h"
#include "combat/effects/destroy_after_time.h"
#include "foundation/config/dev_config.h"
#include "foundation/pools/game_object_pool.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"

namespace BattleEffects {

namespace {

// A pooled copy, detached and shown; back to the pool after `seconds`.
rt::GameObject* Shown(rt::GameObject* go, float seconds) {
  if (!go) return nullptr;
  go->transform()->SetParent(nullptr, true);
  go->SetActive(true);
  // Back to the pool when its time is up: the next one reuses it instead of copying the template.
  DestroyAfterTimeRecycleable2::Set(go, seconds);
  return go;
}

}  // namespace

rt::GameObject* Show(const std::string& name, const rt::Vector3& position, float seconds) {
  EffectsLoader* loader = EffectsLoader::ins();
  rt::Prefab* prefab = loader ? loader->LoadBattle(name) : nullptr;
  if (!prefab) return nullptr;
  // From the pool: a knock-out's effect reuses the last one's copy instead of copying the template.
  rt::GameObject* go = Shown(Base::GameObjectPool::Alloc(prefab), seconds);
  if (!go) return nullptr;
  go->transform()->SetPosition(position);
  if (!go->GetComponent<DestroyWhenSceneChanged>()) go->AddComponent<DestroyWhenSceneChanged>();
  return go;
}

void Preload(const std::string& name, int count) {
  EffectsLoader* loader = EffectsLoader::ins();
  if (rt::Prefab* prefab = loader ? loader->LoadBattle(name) : nullptr) WarmPool(prefab, count);
}

rt::GameObject* FromPool(rt::GameObject* prototype, float seconds) {
  return prototype ? Shown(Base::GameObjectPool::Alloc(prototype), seconds) : nullptr;
}

void WarmPool(const rt::Object* prototype, int count) {
  if (!rt::IsAlive(prototype) || DevConfig::MemoryOrCpuUseageTypeIsTie() ||
      Base::GameObjectPool::CachedCount(prototype) > 0)
    return;
  std::vector<rt::GameObject*> made;
  for (int i = 0; i < count; ++i) {
    rt::GameObject* go = Base::GameObjectPool::Alloc(prototype);
    if (!go) break;
    go->transform()->SetParent(nullptr, true);
    DestroyAfterTimeRecycleable2::Set(go, 0);
    made.push_back(go);
  }
  for (rt::GameObject* go : made) Base::GameObjectPool::Recycle(go);
}

}  // namespace BattleEffects
