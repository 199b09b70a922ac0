#pragma once
// Holds the app-settings record for the scripts, loaded from the bundle "appsetting". Unlike the
// table loader it makes no empty record when the asset is missing.
#include "foundation/config/config_tables.h"
#include "foundation/resources/resource_loader_base.h"

class AppSettingLoader : public ResourceLoaderBase {
 public:
  static AppSettingLoader* ins() { return ins_.get(); }
  // Loaded on first use; null (tried again next time) while it cannot be loaded.
  ConfigApp* setting();
  ConfigApp* LoadAppSeting();
  void Clear() { mSetting.reset(); }

  void Awake() override;
  void Destroy() override;
  std::string GetAssetPathPreName() override { return ""; }
  void Unload(bool flag) override { RemoveAllAssetbundles(flag); }
  rt::Routine UnloadScene() override;

 private:
  static inline rt::Ref<AppSettingLoader> ins_;
  rt::Ref<ConfigApp> mSetting;
  friend struct AppSettingLoaderReset;
};
