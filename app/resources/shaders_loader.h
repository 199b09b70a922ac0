#pragma once
// The loader of the bundle "shaders": shaders by name, kept once found.
#include <map>
#include <string>

#include "foundation/resources/resource_loader_base.h"

namespace rt {
class Shader;
}  // namespace rt

class ShadersLoader : public ResourceLoaderBase {
 public:
  static ShadersLoader* ins() { return ins_.get(); }
  // Shaders found so far, by name.
  std::map<std::string, rt::Ref<rt::Shader>> __cache;

  // Opens the bundle "shaders".
  void LazyInit() override;
  // "Shaders/" + name + ".shader" of the bundle "shaders", cached; null (logged, not cached) when
  // it is not there.
  rt::Shader* GetShader(const std::string& shader_name);

  void Awake() override;
  void Destroy() override;

 private:
  static inline rt::Ref<ShadersLoader> ins_;
  friend struct ShadersLoaderReset;
};

// A loader of the bundles under "Example/"; nothing creates it.
class ExampleLoader : public ResourceLoaderBase {
 public:
  std::string GetAssetPathPreName() override { return "Example/"; }
};
