/*
 * Loads effect templates through the base loader and keeps them in a map, from which the
 * instantiating and preloading calls draw as well. Awake publishes the loader as the shared
 * instance, and Destroy withdraws it and empties the map.
 */
#include "app/resources/effects_loader.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/template.h"

struct EffectsLoaderReset {
  static void Run() { EffectsLoader::ins_.reset(); }
};
RT_STATIC_RESET(EffectsLoader, { EffectsLoaderReset::Run(); });

void EffectsLoader::Awake() { ins_ = this; }

void EffectsLoader::Destroy() {
  // A loader that has since taken over as the instance stays in place.
  if (ins_.get() == this) ins_.reset();
  __cache_prototype.clear();
  ResourceLoaderBase::Destroy();
}

rt::Prefab* EffectsLoader::LoadEffect(const std::string& folder, const std::string& name) {
  // The key is built in a buffer kept between calls: a knock-out's effects look up without allocating.
  key_.assign(folder).append("/").append(name);
  auto it = __cache_prototype.find(key_);
  // An entry holding null counts as a miss, so a failed load is tried again on the next call.
  if (it != __cache_prototype.end() && it->second) return it->second.get();
  // This copy stays valid if a nested lookup rewrites key_ during the load.
  const std::string key = key_;
  rt::Prefab* prefab = Load<rt::Prefab>(folder, key + ".prefab");
  __cache_prototype[key] = prefab;
  return prefab;
}

rt::GameObject* EffectsLoader::LoadEffect(const std::string& folder, const std::string& name, rt::Transform* parent,
                                          bool world_position_stay) {
  rt::Prefab* prefab = LoadEffect(folder, name);
  return prefab ? rt::Object::Instantiate(prefab, parent, world_position_stay) : nullptr;
}

void EffectsLoader::PreloadBattle(const std::string& name) {
  if (rt::Prefab* p = LoadBattle(name); p && p->tree()) p->tree()->ResolveAssets();
}
