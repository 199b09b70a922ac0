#include "app/resources/resources_mgr.h"

#include "foundation/config/dev_config.h"
#include "runtime/engine/application.h"

void ResourcesMgr::Awake() {
  ins_ = this;
  // The tier must be known before any character is made.
  DevConfig::ApplyDeviceTier(rt::SystemInfo::systemMemorySize());
}

void ResourcesMgr::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}
