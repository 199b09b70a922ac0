#pragma once
// Finds a data table by its type name in the bundle "config" ("Config/" + name + ".asset", or
// "Config/" + name + "_" + index + ".asset"), caches it, and hands out an empty table of the type
// when the asset is missing, so callers get null only for a name that is no table type.
#include <map>
#include <string>

#include "foundation/config/config_tables.h"
#include "foundation/resources/resource_loader_base.h"

class ConfigLoader : public ResourceLoaderBase {
 public:
  static ConfigLoader* ins() { return ins_.get(); }
  // The cached general table (loaded on first read while a loader exists), or null.
  static ::ConfigGeneral* ConfigGeneral();

  ConfigBase* GetConfig(const std::string& name);
  ConfigBase* GetConfig(const std::string& name, const std::string& index);
  template <class T>
  T* GetConfig() {
    return dynamic_cast<T*>(GetConfig(SimpleName<T>()));
  }
  template <class T>
  T* GetConfig(const std::string& index) {
    return dynamic_cast<T*>(GetConfig(SimpleName<T>(), index));
  }
  void Preload(const std::string& name) { GetConfig(name); }
  template <class T>
  void PreloadT() {
    GetConfig<T>();
  }

  void Destroy() override;
  void LazyInit() override;
  void Awake() override;

  static constexpr const char* kBundle = "config";

 private:
  template <class T>
  static std::string SimpleName() {
    return rt::TypeOf<T>()->name();
  }
  ConfigBase* LoadOrEmpty(const std::string& name, const std::string& file);

  static inline rt::Ref<ConfigLoader> ins_;
  static inline rt::Ref<::ConfigGeneral> _configgeneral;
  std::map<std::string, rt::Ref<ConfigBase>> __caches_single;
  std::map<std::string, std::map<std::string, rt::Ref<ConfigBase>>> __caches_multi;
  std::vector<std::string> _data_files;
  friend struct ConfigLoaderReset;
};

// A loader with no operations of its own.
class TableLoader : public ResourceLoaderBase {};
