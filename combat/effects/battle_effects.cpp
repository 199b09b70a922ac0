#include "combat/effects/battle_effects.h"

#include "app/resources/effects_loader.h"
#include "app/scene/destroy_when_scene_changed.h"
#include "combat/effects/destroy_after_time.h"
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

}  // namespace BattleEffects
