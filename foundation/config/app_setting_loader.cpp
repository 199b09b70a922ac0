/*
 * Keeps one settings record in mSetting: setting() loads only while that is empty, whereas
 * LoadAppSeting loads on every call and replaces the kept record, with null if the load fails.
 */
#include "foundation/config/app_setting_loader.h"

#include "runtime/engine/statics.h"

struct AppSettingLoaderReset {
  static void Run() { AppSettingLoader::ins_.reset(); }
};
RT_STATIC_RESET(AppSettingLoader, { AppSettingLoaderReset::Run(); });

void AppSettingLoader::Awake() { ins_ = this; }

ConfigApp* AppSettingLoader::setting() {
  if (!mSetting) LoadAppSeting();
  return mSetting.get();
}

ConfigApp* AppSettingLoader::LoadAppSeting() {
  mSetting = Load<ConfigApp>("appsetting", "appsetting/ConfigApp.asset", false);
  return mSetting.get();
}

void AppSettingLoader::Destroy() {
  // A newer loader that has taken ins_ keeps it.
  if (ins_.get() == this) ins_.reset();
  ResourceLoaderBase::Destroy();
}

rt::Routine AppSettingLoader::UnloadScene() {
  RemoveAllAssetbundles(true);
  co_await rt::NextFrame{};
}
