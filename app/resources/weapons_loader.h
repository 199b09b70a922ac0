#pragma once
// The loader of weapons (prefix "Weapons/"): weapon n lives in the bundle "n" as the held template
// "n/wn.prefab" and the pick-up template "n/sn.prefab". Held templates and sounds are cached, except
// on the lowest device tier, which reads them anew each time.
//
// The engine keeps templates and instances apart, so each of LoadPlayer and LoadSpawn has a
// template form and an instance form (the instance form is the `instantiate` true case).
#include <map>
#include <string>
#include <vector>

#include "foundation/resources/resource_loader_base.h"
#include "runtime/engine/fwd.h"

class WeaponsLoader : public ResourceLoaderBase {
 public:
  static constexpr int CACHE_DEFAULT_LEN = 100;
  static WeaponsLoader* ins() { return ins_.get(); }

  void Awake() override;
  void Destroy() override;
  std::string GetAssetPathPreName() override { return "Weapons/"; }
  // Empties every slot (the list keeps its length) and the sound cache, then unloads the bundles.
  void RemoveAllAssetbundles(bool force) override;
  void Unload(bool flag) override { RemoveAllAssetbundles(flag); }
  rt::Routine UnloadScene() override { return RemoveBundlesThenWaitFrame(); }

  // Makes sure both templates of weapon template `index` are loaded.
  void PreLoadIndex(int index);
  // The held template of weapon template `index` (counted from 0), or null.
  rt::Prefab* LoadPlayer(int index);
  // A new instance of it under `parent` (null: the scene root), or null.
  rt::GameObject* LoadPlayer(int index, rt::Transform* parent, bool world_position_stay);
  // The pick-up template (not cached here), or null.
  rt::Prefab* LoadSpawn(int index);
  rt::GameObject* LoadSpawn(int index, rt::Transform* parent, bool world_position_stay);
  // The sound `folder` + "/" + `name` of the bundle `folder`, or null.
  rt::AudioClip* LoadAudio(const std::string& folder, const std::string& name);

  // Key folder + "/" + name to the clip last loaded for it.
  std::map<std::string, rt::Ref<rt::AudioClip>> __cache_prototype;

  size_t slotCount() const { return __cache_player_weapon.size(); }
  // Whether slot `index` holds a live template (tests).
  bool IsCached(int index) const;

 private:
  rt::Prefab* LoadHeld(int index, bool ignore_error);
  static rt::GameObject* Copy(rt::Prefab* p, rt::Transform* parent, bool world_position_stay);

  std::vector<rt::Ref<rt::Prefab>> __cache_player_weapon = std::vector<rt::Ref<rt::Prefab>>(CACHE_DEFAULT_LEN);
  static inline rt::Ref<WeaponsLoader> ins_;
  friend struct WeaponsLoaderReset;
};
