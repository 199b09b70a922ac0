#include "app/resources/old_res_loader.h"

#include "runtime/engine/statics.h"

struct OldResLoaderReset {
  static void Run() { OldResLoader::ins_.reset(); }
};
RT_STATIC_RESET(OldResLoader, { OldResLoaderReset::Run(); });

void OldResLoader::Awake() { ins_ = this; }

void OldResLoader::Destroy() {
  if (ins_.get() == this) ins_.reset();
  ResourceLoaderBase::Destroy();
}

rt::Prefab* OldResLoader::Load(const std::string& name) {
  return ResourceLoaderBase::Load<rt::Prefab>("oldres", "oldres/" + name + ".prefab", true);
}
