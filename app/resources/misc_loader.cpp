#include "app/resources/misc_loader.h"

#include "runtime/engine/statics.h"

struct MiscLoaderReset {
  static void Run() { MiscLoader::ins_.reset(); }
};
RT_STATIC_RESET(MiscLoader, { MiscLoaderReset::Run(); });

void MiscLoader::Awake() { ins_ = this; }

void MiscLoader::Destroy() {
  if (ins_.get() == this) ins_.reset();
  ResourceLoaderBase::Destroy();
}
