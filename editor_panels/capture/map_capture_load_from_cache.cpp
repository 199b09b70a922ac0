#include "editor_panels/capture/map_capture_load_from_cache.h"

#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

struct MapCaptureLoadFromCacheReset {
  static void Run() { MapCaptureLoadFromCache::ins_.reset(); }
};
RT_STATIC_RESET(MapCaptureLoadFromCache, { MapCaptureLoadFromCacheReset::Run(); });

void MapCaptureLoadFromCache::Start() { ins_ = this; }

void MapCaptureLoadFromCache::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void MapCaptureLoadFromCache::ClearAll() {
  if (MapCaptureLoadFromCache* cache = ins_.get()) cache->StopAllRoutines();
}

RT_TYPE(MapCaptureLoadFromCache, rt::ScriptBehaviour) {}
