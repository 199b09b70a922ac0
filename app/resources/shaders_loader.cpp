#include "app/resources/shaders_loader.h"

#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/material.h"

struct ShadersLoaderReset {
  static void Run() { ShadersLoader::ins_.reset(); }
};
RT_STATIC_RESET(ShadersLoader, { ShadersLoaderReset::Run(); });

void ShadersLoader::Awake() { ins_ = this; }

void ShadersLoader::LazyInit() { GetAssetBundle("AssetBundles/shaders.ab"); }

rt::Shader* ShadersLoader::GetShader(const std::string& shader_name) {
  // As stored: a cached shader is handed out without asking whether it still lives.
  if (auto it = __cache.find(shader_name); it != __cache.end()) return it->second.get();
  const std::string asset = "Shaders/" + shader_name + ".shader";
  rt::Shader* shader = Load<rt::Shader>("shaders", asset);
  if (!shader) {
    rt::Debug::LogError("can not find shader " + asset);
    return nullptr;
  }
  __cache[shader_name] = shader;
  return shader;
}

void ShadersLoader::Destroy() {
  if (ins_.get() == this) ins_.reset();
  // The shaders themselves are the engine's, shared by every material that names them: the
  // loader lets go of them without destroying them.
  __cache.clear();
  ResourceLoaderBase::Destroy();
}

RT_TYPE(ShadersLoader, rt::ScriptBehaviour) {
  t.StaticProperty("ins", [] { return ShadersLoader::ins(); });
  t.Method("Destroy", &ShadersLoader::Destroy);
  t.Method("GetShader", &ShadersLoader::GetShader);
  t.Method("LazyInit", &ShadersLoader::LazyInit);
}
RT_TYPE(ExampleLoader, rt::ScriptBehaviour) {}
