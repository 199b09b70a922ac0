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

rt::GameObject* Show(const std::string& name, const rt::Vector3& position, float seconds) {
  EffectsLoader* loader = EffectsLoader::ins();
  rt::GameObject* go = loader ? loader->LoadBattle(name, nullptr, true) : nullptr;
  if (!go) return nullptr;
  go->transform()->SetPosition(position);
  DestroyAfterTime::Set(go, seconds);
  if (!go->GetComponent<DestroyWhenSceneChanged>()) go->AddComponent<DestroyWhenSceneChanged>();
  return go;
}

rt::GameObject* FromPool(rt::GameObject* prototype, float seconds) {
  if (!prototype) return nullptr;
  rt::GameObject* go = Base::GameObjectPool::Alloc(prototype);
  if (!go) return nullptr;
  go->transform()->SetParent(nullptr, true);
  go->SetActive(true);
  // Back to the pool when its time is up: the next hit reuses it instead of copying the template.
  DestroyAfterTimeRecycleable2::Set(go, seconds);
  return go;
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
