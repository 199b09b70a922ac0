#pragma once
// The start-up component that owns the fourteen asset loaders and sorts the device into a memory
// tier. It sweeps unused assets on request (at once, or after the next frame), on the system's
// low-memory notice, and offers the scene-change unload routine over the scene-bound loaders.
#include <cstdint>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

class ResourceLoaderBase;

class ResourcesMgr : public rt::ScriptBehaviour {
 public:
  static ResourcesMgr* ins() { return ins_.get(); }

  // Set to ask for a sweep at the end of the next frame; cleared when taken.
  bool HasAsyncClearTask = false;

  // The loaders in the order they were added; empty after Destroy.
  const std::vector<rt::Ref<ResourceLoaderBase>>& loaders() const { return _loaders; }

  // Sweeps, drops the loader list and lets go of `ins`.
  virtual void Destroy();
  // Each loader lets go of what it no longer needs, then the engine sweeps the assets nothing
  // holds any more.
  void UnloadUnusedAssets();
  // Each loader's lazy set-up, once.
  void LazyInit();
  // The system is short of memory: the scripts collect and hear of it, then everything unused goes.
  void OnLowMemeory();
  // The scene-change unload over the scene-bound loaders; nothing happens until it runs.
  rt::Routine OnUnloadScene();

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  std::vector<rt::Ref<ResourceLoaderBase>> _loaders;
  bool destroyed_ = false;
  std::vector<uint8_t> _async_delay_clean_task;
  bool has_lazy_init = false;
  int lowMemoryToken_ = 0;
  static inline rt::Ref<ResourcesMgr> ins_;
};
