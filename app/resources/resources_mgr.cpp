#include "app/resources/resources_mgr.h"

#include "app/resources/ui_resources_loader.h"
#include "foundation/config/dev_config.h"
#include "foundation/resources/resource_loader_base.h"
#include "foundation/util/extension.h"
#include "runtime/assets/resources.h"
#include "runtime/engine/application.h"
#include "ui/lua/lua_script_loader.h"

void ResourcesMgr::Awake() {
  // The loaders live on this object. The script loader registers the script bundles at once, so
  // they are there when the script host starts.
  Extension::FetchComponent<LuaScriptLoader>(gameObject());
  Extension::FetchComponent<UIResourcesLoader>(gameObject());
  ins_ = this;
  // The tier must be known before any character is made.
  DevConfig::ApplyDeviceTier(rt::SystemInfo::systemMemorySize());
}

void ResourcesMgr::UnloadUnusedAssets() {
  for (ResourceLoaderBase* loader : GetComponents<ResourceLoaderBase>()) loader->UnloadUnusedAssets();
  rt::Resources::UnloadUnusedAssets();
}

void ResourcesMgr::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}
