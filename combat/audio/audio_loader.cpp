/*
 * Serves sound clips by folder and name from a cache in front of the bundle loader, with the last
 * awakened loader as the instance.
 */
#include "combat/audio/audio_loader.h"

#include "runtime/audio/audio.h"
#include "runtime/engine/statics.h"

struct AudioLoaderReset {
  static void Run() { AudioLoader::ins_.reset(); }
};
RT_STATIC_RESET(AudioLoader, { AudioLoaderReset::Run(); });

void AudioLoader::Awake() { ins_ = this; }

void AudioLoader::Destroy() {
  if (ins_.get() == this) ins_.reset();
  __cache_prototype.clear();
  ResourceLoaderBase::Destroy();
}

void AudioLoader::Unload(bool flag) { RemoveAllAssetbundles(flag); }

rt::AudioClip* AudioLoader::LoadClip(std::string_view folder, std::string_view name) {
  key_.assign(folder).append("/").append(name);
  if (auto it = __cache_prototype.find(key_); it != __cache_prototype.end() && it->second) return it->second.get();
  // A copy, so the result is stored under this request's key even if key_ is rebuilt before Load
  // returns.
  const std::string key = key_;
  rt::AudioClip* clip = Load<rt::AudioClip>(std::string(folder), key);
  __cache_prototype[key] = clip;
  return clip;
}
