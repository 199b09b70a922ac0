#pragma once
// The start-up component that owns the asset loaders and sorts the device into a memory tier.
#include "runtime/engine/component.h"

class ResourcesMgr : public rt::ScriptBehaviour {
 public:
  static ResourcesMgr* ins() { return ins_.get(); }
  // Each loader on this object lets go of what it no longer needs, then the engine sweeps the
  // assets nothing holds any more.
  void UnloadUnusedAssets();
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<ResourcesMgr> ins_;
};
