#pragma once
// The start-up component that owns the asset loaders and sorts the device into a memory tier.
#include "runtime/engine/component.h"

class ResourcesMgr : public rt::ScriptBehaviour {
 public:
  static ResourcesMgr* ins() { return ins_.get(); }
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<ResourcesMgr> ins_;
};
