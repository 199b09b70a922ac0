#pragma once
// The asset loader of sound clips (prefix "Audio/"): clips by folder and name, cached by key.
#include <map>
#include <string>
#include <string_view>

#include "foundation/resources/resource_loader_base.h"
#include "runtime/engine/fwd.h"

class AudioLoader : public ResourceLoaderBase {
 public:
  static AudioLoader* ins() { return ins_.get(); }

  // Clears the instance and the clip cache, then unloads like every loader.
  void Destroy() override;
  std::string GetAssetPathPreName() override { return "Audio/"; }
  // Removes the loader's bundles; the clip cache stays (clips unloaded with them read as gone).
  void Unload(bool flag) override;

  // The clip folder + "/" + name from the bundle `folder`, or null (logged). A live cached clip
  // is returned at once; any other result, null too, replaces the key's entry, so a missing clip
  // is looked for again at each request.
  rt::AudioClip* LoadAudio(const std::string& folder, const std::string& name) { return LoadClip(folder, name); }
  // The same for names that are no strings yet (a sound played by its literal name).
  rt::AudioClip* LoadClip(std::string_view folder, std::string_view name);

  void Awake() override;

  // Key folder + "/" + name to the clip last loaded for it.
  std::map<std::string, rt::Ref<rt::AudioClip>> __cache_prototype;

 private:
  // The key is built here, kept between calls: a cached clip is found without allocating.
  std::string key_;
  static inline rt::Ref<AudioLoader> ins_;
  friend struct AudioLoaderReset;
};
