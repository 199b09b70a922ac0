/*
 * Sets and releases the shared skin loader reference; a replaced loader's Destroy leaves its
 * successor's reference alone.
 */
#include "app/resources/skin_loader.h"

#include "runtime/engine/statics.h"

struct SkinLoaderReset {
  static void Run() { SkinLoader::ins_.reset(); }
};
RT_STATIC_RESET(SkinLoader, { SkinLoaderReset::Run(); });

void SkinLoader::Awake() { ins_ = this; }

void SkinLoader::Destroy() {
  if (ins_.get() == this) ins_.reset();
  ResourceLoaderBase::Destroy();
}
