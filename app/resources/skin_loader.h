#pragma once
// The loader of the battle characters' skin parts (prefix "Skin/"): part type T and skin id N live
// in the bundle "T/N" as the template "T/N/N.prefab".
#include "foundation/resources/resource_loader_base.h"
#include "runtime/engine/fwd.h"

class SkinLoader : public ResourceLoaderBase {
 public:
  static SkinLoader* ins() { return ins_.get(); }
  void Awake() override;
  void Destroy() override;
  std::string GetAssetPathPreName() override { return "Skin/"; }
  void Unload(bool flag) override { RemoveAllAssetbundles(flag); }
  rt::Routine UnloadScene() override { return RemoveBundlesThenWaitFrame(); }
  // Dressing goes through the character's skin component; this entry point does nothing.
  void LoadSkin(rt::GameObject* p, const std::string& skinid) {
    (void)p;
    (void)skinid;
  }

 private:
  static inline rt::Ref<SkinLoader> ins_;
  friend struct SkinLoaderReset;
};
