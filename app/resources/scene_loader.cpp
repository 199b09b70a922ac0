/*
 * Publishes the current scene loader through a static reference, released on a static reset or by
 * its own Destroy.
 */
#include "app/resources/scene_loader.h"

#include "runtime/engine/statics.h"

struct SceneLoaderReset {
  static void Run() { SceneLoader::ins_.reset(); }
};
RT_STATIC_RESET(SceneLoader, { SceneLoaderReset::Run(); });

void SceneLoader::Awake() { ins_ = this; }

void SceneLoader::Destroy() {
  if (ins_.get() == this) ins_.reset();
  ResourceLoaderBase::Destroy();
}
