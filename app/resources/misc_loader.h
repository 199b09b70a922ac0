#pragma once
// The loader of miscellaneous templates (prefix "Misc/"): the character, the splash film, the
// tutorial's pointing hand, the gallery figures.
#include "app/resources/resource_loader_base.h"

class MiscLoader : public ResourceLoaderBase {
 public:
  static MiscLoader* ins() { return ins_.get(); }
  void Awake() override;
  void Destroy() override;
  std::string GetAssetPathPreName() override { return "Misc/"; }
  void Unload(bool flag) override { RemoveAllAssetbundles(flag); }
  rt::Routine UnloadScene() override { return RemoveBundlesThenWaitFrame(); }

 private:
  static inline rt::Ref<MiscLoader> ins_;
  friend struct MiscLoaderReset;
};
