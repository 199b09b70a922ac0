#pragma once
// The loader of miscellaneous templates (prefix "Misc/"): the character, the splash film, the
// tutorial's pointing hand, the gallery figures.
#include <string>

#include "foundation/resources/resource_loader_base.h"

class PlayerRootScript;

class MiscLoader : public ResourceLoaderBase {
 public:
  static MiscLoader* ins() { return ins_.get(); }
  void Awake() override;
  void Destroy() override;
  std::string GetAssetPathPreName() override { return "Misc/"; }
  void Unload(bool flag) override { RemoveAllAssetbundles(flag); }
  rt::Routine UnloadScene() override { return RemoveBundlesThenWaitFrame(); }
  // A copy of the character template (its hub), through the loader when there is one; null (and
  // an error line naming `who`) when it does not load.
  static PlayerRootScript* InstantiateCharacter(const std::string& who);

 private:
  static inline rt::Ref<MiscLoader> ins_;
  friend struct MiscLoaderReset;
};
