#pragma once
// The loader of the menus' showcase figures (prefix `m_assetFolder`, "SkinShow/"): part P with id N
// lives in the bundle "P/N" as the template "P/N/N.prefab"; the skeletons are the part "Skeleton".
#include "foundation/resources/resource_loader_base.h"

class Skin3dLoader : public ResourceLoaderBase {
 public:
  static Skin3dLoader* ins() { return ins_.get(); }
  void Awake() override;
  void Destroy() override;
  std::string GetAssetPathPreName() override { return m_assetFolder; }
  // Removes this loader's bundles, as the other content loaders do.
  void Unload(bool flag) override { RemoveAllAssetbundles(flag); }
  rt::Routine UnloadScene() override { return RemoveBundlesThenWaitFrame(); }

  std::string m_assetFolder = "SkinShow/";

 private:
  static inline rt::Ref<Skin3dLoader> ins_;
  friend struct Skin3dLoaderReset;
};
