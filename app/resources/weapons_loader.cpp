#include "app/resources/weapons_loader.h"

#include "foundation/config/dev_config.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/statics.h"

struct WeaponsLoaderReset {
  static void Run() { WeaponsLoader::ins_.reset(); }
};
RT_STATIC_RESET(WeaponsLoader, { WeaponsLoaderReset::Run(); });

void WeaponsLoader::Awake() { ins_ = this; }

void WeaponsLoader::Destroy() {
  if (ins_.get() == this) ins_.reset();
  __cache_prototype.clear();
  ResourceLoaderBase::Destroy();
}

void WeaponsLoader::RemoveAllAssetbundles(bool force) {
  __cache_prototype.clear();
  ResourceLoaderBase::RemoveAllAssetbundles(force);
}

rt::Routine WeaponsLoader::UnloadScene() {
  RemoveAllAssetbundles(true);
  co_await rt::NextFrame{};
}

rt::AudioClip* WeaponsLoader::LoadAudio(const std::string& folder, const std::string& name) {
  std::string key = folder + "/" + name;
  if (DevConfig::MemoryOrCpuUseageTypeIsTie()) return Load<rt::AudioClip>(folder, key);
  if (auto it = __cache_prototype.find(key); it != __cache_prototype.end() && it->second) return it->second.get();
  rt::AudioClip* clip = Load<rt::AudioClip>(folder, key);
  __cache_prototype[key] = clip;
  return clip;
}
