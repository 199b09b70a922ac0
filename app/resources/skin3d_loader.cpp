/*
 * Keeps the static reference to the showcase loader; Destroy releases it only if it still names
 * this instance.
 */
#include "app/resources/skin3d_loader.h"

#include "runtime/engine/statics.h"

struct Skin3dLoaderReset {
  static void Run() { Skin3dLoader::ins_.reset(); }
};
RT_STATIC_RESET(Skin3dLoader, { Skin3dLoaderReset::Run(); });

void Skin3dLoader::Awake() { ins_ = this; }

void Skin3dLoader::Destroy() {
  if (ins_.get() == this) ins_.reset();
  ResourceLoaderBase::Destroy();
}
