#pragma once
// The loader of the old-resources bundle "oldres".
#include "foundation/resources/resource_loader_base.h"

class OldResLoader : public ResourceLoaderBase {
 public:
  static OldResLoader* ins() { return ins_.get(); }
  void Awake() override;
  void Destroy() override;
  // The template "oldres/" + name + ".prefab" of the bundle "oldres", or null (not logged).
  rt::Prefab* Load(const std::string& name);

 private:
  static inline rt::Ref<OldResLoader> ins_;
  friend struct OldResLoaderReset;
};
