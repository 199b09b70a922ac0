/*
 * Loads weapon templates and sounds by number or name, and keeps held templates and sounds so that
 * repeated requests skip the bundle. Held templates sit in a growing list indexed by weapon
 * number, sounds in a map keyed by path. The instance forms call the template forms and copy the
 * result, so they share the same cache. The lowest device tier goes around both caches, and
 * unloading the bundles empties them first.
 */
#include "app/resources/weapons_loader.h"

#include "foundation/config/dev_config.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/template.h"

struct WeaponsLoaderReset {
  static void Run() { WeaponsLoader::ins_.reset(); }
};
RT_STATIC_RESET(WeaponsLoader, { WeaponsLoaderReset::Run(); });

namespace {
// Weapon 7 is held as "7/w7.prefab" and lies on the ground as "7/s7.prefab", both in the bundle
// "7".
std::string Held(int n) { return std::to_string(n) + "/w" + std::to_string(n) + ".prefab"; }
std::string Pickup(int n) { return std::to_string(n) + "/s" + std::to_string(n) + ".prefab"; }
}  // namespace

void WeaponsLoader::Awake() { ins_ = this; }

void WeaponsLoader::Destroy() {
  if (ins_.get() == this) ins_.reset();
  for (auto& slot : __cache_player_weapon) slot.reset();
  __cache_prototype.clear();
  ResourceLoaderBase::Destroy();
}

void WeaponsLoader::RemoveAllAssetbundles(bool force) {
  // The references go before the bundles do, so no slot still offers a template from a bundle that
  // has been unloaded.
  for (auto& slot : __cache_player_weapon) slot.reset();
  __cache_prototype.clear();
  ResourceLoaderBase::RemoveAllAssetbundles(force);
}

bool WeaponsLoader::IsCached(int index) const {
  return index >= 0 && size_t(index) < __cache_player_weapon.size() && bool(__cache_player_weapon[size_t(index)]);
}

void WeaponsLoader::PreLoadIndex(int index) {
  // The limit of 99 matches the 100 slots the list starts with, so preloading never makes it grow.
  // On the lowest tier nothing is ever cached, so a repeated call loads again.
  if (index > 99 || index < 0 || IsCached(index)) return;
  // With the assets the templates name (bullets, effects, sounds): the first copy of a weapon
  // then loads nothing either.
  for (rt::Prefab* p : {LoadPlayer(index), LoadSpawn(index)})
    if (p && p->tree()) p->tree()->ResolveAssets();
}

rt::Prefab* WeaponsLoader::LoadHeld(int index, bool ignore_error) {
  // A negative index names no weapon.
  if (index < 0) {
    if (!ignore_error) rt::Debug::LogError("can not find weapon template " + std::to_string(index));
    return nullptr;
  }
  return Load<rt::Prefab>(std::to_string(index), Held(index), ignore_error);
}

rt::Prefab* WeaponsLoader::LoadPlayer(int index) {
  if (DevConfig::MemoryOrCpuUseageTypeIsTie()) return LoadHeld(index, false);
  if (IsCached(index)) return __cache_player_weapon[size_t(index)].get();
  // The list doubles at most once per call, and before the load is tried. With 100 slots, index
  // 150 grows it to 200 and is kept; index 250 also grows it to 200 but is kept only by the next
  // call, which grows it to 400.
  if (index >= 0 && size_t(index) >= __cache_player_weapon.size() && index > 0 && !__cache_player_weapon.empty())
    __cache_player_weapon.resize(__cache_player_weapon.size() * 2);
  rt::Prefab* p = LoadHeld(index, false);
  // An index still past the end after one doubling is loaded but not kept.
  if (p && index >= 0 && size_t(index) < __cache_player_weapon.size()) __cache_player_weapon[size_t(index)] = p;
  return p;
}

rt::GameObject* WeaponsLoader::Copy(rt::Prefab* p, rt::Transform* parent, bool world_position_stay) {
  return p ? rt::Object::Instantiate(p, parent, world_position_stay) : nullptr;
}

rt::GameObject* WeaponsLoader::LoadPlayer(int index, rt::Transform* parent, bool world_position_stay) {
  return Copy(LoadPlayer(index), parent, world_position_stay);
}

rt::Prefab* WeaponsLoader::LoadSpawn(int index) {
  if (index < 0) {
    rt::Debug::LogError("can not find weapon template " + std::to_string(index));
    return nullptr;
  }
  return Load<rt::Prefab>(std::to_string(index), Pickup(index));
}

rt::GameObject* WeaponsLoader::LoadSpawn(int index, rt::Transform* parent, bool world_position_stay) {
  return Copy(LoadSpawn(index), parent, world_position_stay);
}

rt::AudioClip* WeaponsLoader::LoadAudio(const std::string& folder, const std::string& name) {
  // One string serves as both cache key and asset path: folder "gun" and name "fire" give
  // "gun/fire".
  std::string key = folder + "/" + name;
  if (DevConfig::MemoryOrCpuUseageTypeIsTie()) return Load<rt::AudioClip>(folder, key);
  auto it = __cache_prototype.find(key);
  // An entry whose reference is empty counts as a miss, so a clip that failed to load earlier is
  // tried again and its entry overwritten.
  if (it != __cache_prototype.end() && it->second) return it->second.get();
  rt::AudioClip* clip = Load<rt::AudioClip>(folder, key);
  __cache_prototype[key] = clip;
  return clip;
}
