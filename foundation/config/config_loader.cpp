#include "foundation/config/config_loader.h"

#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

struct ConfigLoaderReset {
  static void Run() {
    ConfigLoader::ins_.reset();
    ConfigLoader::_configgeneral.reset();
  }
};
RT_STATIC_RESET(ConfigLoader, { ConfigLoaderReset::Run(); });

void ConfigLoader::Awake() { ins_ = this; }

::ConfigGeneral* ConfigLoader::ConfigGeneral() {
  if (!_configgeneral && ins_)
    if (auto* g = ins_->GetConfig<::ConfigGeneral>()) _configgeneral = g;
  return _configgeneral.get();
}

// The type comes from name and the asset from file, since they differ for indexed tables: name
// ConfigAI with index 2 reads Config/ConfigAI_2.asset but falls back to an empty ConfigAI.
ConfigBase* ConfigLoader::LoadOrEmpty(const std::string& name, const std::string& file) {
  std::string asset = "Config/" + file + ".asset";
  auto* table = Load<ConfigBase>(kBundle, asset, false);
  if (table) return table;
  rt::Debug::LogError("ConfigLoader can not find " + asset);
  // Only a name that is no table type gives null.
  const rt::TypeInfo* type = rt::DataAsset::FindType(name);
  if (!type || !rt::TypeOf<ConfigBase>()->IsAssignableFrom(type)) return nullptr;
  return dynamic_cast<ConfigBase*>(type->NewObject());
}

ConfigBase* ConfigLoader::GetConfig(const std::string& name) {
  auto it = __caches_single.find(name);
  // An entry whose Ref reads null counts as a miss and is loaded again.
  if (it != __caches_single.end() && it->second) return it->second.get();
  ConfigBase* table = LoadOrEmpty(name, name);
  if (table) __caches_single[name] = table;
  return table;
}

ConfigBase* ConfigLoader::GetConfig(const std::string& name, const std::string& index) {
  auto& byIndex = __caches_multi[name];
  auto it = byIndex.find(index);
  if (it != byIndex.end() && it->second) return it->second.get();
  ConfigBase* table = LoadOrEmpty(name, name + "_" + index);
  if (table) byIndex[index] = table;
  return table;
}

void ConfigLoader::LazyInit() { GetAssetBundle(GetRelativePath(kBundle)); }

void ConfigLoader::Destroy() {
  ResourceLoaderBase::Destroy();
  _configgeneral.reset();
}
