#pragma once
// The map picture cache: reads stored map pictures for the capture requests before any render is
// queued. Lives on the UI manager's child "MapCaptureCache" for as long as that object does.
#include "runtime/engine/component.h"

class MapCaptureLoadFromCache : public rt::ScriptBehaviour {
 public:
  // The live instance: set at its first frame, cleared when that instance goes.
  static MapCaptureLoadFromCache* ins() { return ins_.get(); }
  // Stops every read the instance runs; their callbacks are never called.
  static void ClearAll();

  void Start() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<MapCaptureLoadFromCache> ins_;
  friend struct MapCaptureLoadFromCacheReset;
};
