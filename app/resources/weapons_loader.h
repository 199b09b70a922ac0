#pragma once
// The weapon loader (prefix "Weapons/"): weapon sounds by folder and name, cached except on the
// lowest device tier, where every request reads the open bundles again.
#include <map>
#include <string>

#include "app/resources/resource_loader_base.h"

namespace rt {
class AudioClip;
}

class WeaponsLoader : public ResourceLoaderBase {
 public:
  static WeaponsLoader* ins() { return ins_.get(); }

  void Destroy() override;
  std::string GetAssetPathPreName() override { return "Weapons/"; }
  void Unload(bool flag) override { RemoveAllAssetbundles(flag); }
  // Empties the sound cache, then removes the loader's bundles.
  void RemoveAllAssetbundles(bool force) override;
  // RemoveAllAssetbundles(true), then one frame.
  rt::Routine UnloadScene() override;

  // The clip folder + "/" + name from the bundle `folder`, or null (logged at each request).
  rt::AudioClip* LoadAudio(const std::string& folder, const std::string& name);

  void Awake() override;

  // Key folder + "/" + name to the clip last loaded for it.
  std::map<std::string, rt::Ref<rt::AudioClip>> __cache_prototype;

 private:
  static inline rt::Ref<WeaponsLoader> ins_;
  friend struct WeaponsLoaderReset;
};
