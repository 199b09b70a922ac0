#pragma once
// The base of every asset loader: bundle names to bundle files (the patch folder's copy before the
// package's), dependencies first from the manifest, the bundles each loader opened, and typed
// assets by path.
//
// Path rules: a loader's bundle name N gives the relative path
// "AssetBundles/" + lower-case(prefix + N) + ".ab"; its file is WriteablePath + "Patch3/" + that
// path when present, else StreamingAssetsPath + that path. An asset A is read at
// "Assets/RawResources/" + prefix + A. Names come from scripts and downloaded tables, so a relative
// path that is not a safe bundle name (absolute, "..", backslashes) is refused with an error line.
#include <map>
#include <set>
#include <string>
#include <typeindex>

#include "runtime/assets/asset_bundle.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/template.h"

class ResourceLoaderBase : public rt::ScriptBehaviour {
 public:
  static constexpr const char* AssetPreName = "Assets/RawResources/";
  static constexpr const char* AssetBundlePreName = "AssetBundles/";
  static constexpr const char* PatchPath = "Patch3/";
  // The persistent data folder + "/".
  static std::string WriteablePath();
  // The package folder + "/" (the stand-in of the assets folder inside the installed package).
  static std::string StreamingAssetsPath();

  // Full paths of the manifest bundle; computed at the first need when either is empty.
  static inline std::string DEP_AB_STREAM_FULL_PATH;
  static inline std::string DEP_AB_WEITEABLE_FULL_PATH;

  // ---- hooks, in slot order ----
  // Unloads the shared manifest bundle and every bundle of this loader with their objects, and
  // empties the caches (also run when the component is destroyed).
  virtual void Destroy();
  virtual std::string GetAssetPathPreName() { return ""; }
  virtual void UnloadUnusedAssets() {}
  virtual void LazyInit() {}
  virtual void Unload(bool flag) { (void)flag; }
  // Unloads every bundle this loader opened itself (with their objects when `force`).
  virtual void RemoveAllAssetbundles(bool force);
  // Waits one frame.
  virtual rt::Routine UnloadScene();

  // The asset of type T, or null; failures log unless `ignore_error`.
  template <class T>
  T* Load(const std::string& _ab_name, const std::string& _asset_name, bool ignore_error = false) {
    return dynamic_cast<T*>(LoadOfType(_ab_name, _asset_name, typeid(T), &IsA<T>, ignore_error));
  }
  rt::Object* LoadOfType(const std::string& _ab_name, const std::string& _asset_name, std::type_index type,
                         bool (*test)(const rt::Object*), bool ignore_error);
  // A new copy of the template asset under `parent` (null: the scene root), or null.
  rt::GameObject* LoadAndInstantiate(const std::string& folder, const std::string& asset_name,
                                     rt::Transform* parent = nullptr, bool world_position_stay = false);
  void PreLoadAssetBundle(const std::string& _ab_name);
  // Opens a bundle by relative path, its dependencies first; null when it cannot be opened.
  rt::AssetBundle* GetAssetBundle(const std::string& relativePath);
  // Opens the dependencies of a relative path, once per path for this loader; the manifest
  // bundle, or null.
  rt::AssetBundle* CheckDeps(const std::string& relativePath);
  std::string GetRelativePath(const std::string& ab_name);
  std::string GetRelativePathRaw(const std::string& ab_name);
  // Appends GetRelativePath(ab_name) to `out`.
  void AppendRelativePath(std::string& out, const std::string& ab_name);
  // Unloads one bundle of this loader, found by bundle name or by relative path.
  void UnloadAssetBundle(const std::string& name, bool flag = false);
  void ForceUnloadAssetBundle(const std::string& name) { UnloadAssetBundle(name, true); }

  // The bundles this loader opened (by relative path); for tests and diagnostics.
  size_t cachedBundleCount() const;

  void OnDestroy() override;

 protected:
  // The loaders' UnloadScene: every own bundle unloaded with its objects, then one frame.
  rt::Routine RemoveBundlesThenWaitFrame();
  bool FileExists(const std::string& fullPath);
  rt::AssetBundle* GetOrCreateAssetBundle(const std::string& relativePath, const std::string& fullPath);

  std::map<std::string, rt::Ref<rt::AssetBundle>> _cache;
  std::map<std::string, bool> _cache_file_exist;
  std::set<std::string> _cache_check_deps;

  static inline rt::Ref<rt::AssetBundle> _dep_ab;
  static inline std::map<std::string, rt::Ref<rt::AssetBundle>> _all_deps;

 private:
  template <class T>
  static bool IsA(const rt::Object* o) {
    return dynamic_cast<const T*>(o) != nullptr;
  }
  friend struct ResourceLoaderBaseReset;
};
