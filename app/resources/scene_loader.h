#pragma once
// The loader that owns the bundles of scenes (prefix "Scene/"): a scene's bundle is the bundle
// "Scene/" + its name, opened before the scene manager asks the engine for the scene.
#include "foundation/resources/resource_loader_base.h"

class SceneLoader : public ResourceLoaderBase {
 public:
  static SceneLoader* ins() { return ins_.get(); }
  void Awake() override;
  void Destroy() override;
  std::string GetAssetPathPreName() override { return "Scene/"; }
  void Unload(bool flag) override { RemoveAllAssetbundles(flag); }
  // Every scene bundle unloaded with its objects, then one frame.
  rt::Routine UnloadScene() override { return RemoveBundlesThenWaitFrame(); }

 private:
  static inline rt::Ref<SceneLoader> ins_;
  friend struct SceneLoaderReset;
};
