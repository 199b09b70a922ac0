/*
 * Fetches prefabs from the old-resources bundle and installs a hook in PrefabsMgr, so template
 * requests made there reach whichever loader is current.
 */
#include "app/resources/old_res_loader.h"

#include "foundation/pools/game_object_pool.h"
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

namespace {
[[maybe_unused]] const bool kInstalled = (
    PrefabsMgr::oldResTemplate =
        [](const std::string& asset) {
          // Looked up on every call, so the hook can be installed before a loader exists and gives
          // null until then.
          OldResLoader* loader = OldResLoader::ins();
          return loader ? loader->Load(asset) : nullptr;
        },
    true);
}  // namespace
