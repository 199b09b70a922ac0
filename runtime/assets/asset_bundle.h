#pragma once
// Asset bundles: archives of assets opened from a file, their loaded objects and the manifest.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "runtime/assets/asset_kinds.h"
#include "runtime/engine/object.h"
#include "runtime/engine/scene.h"

namespace rt {

class AssetStore;
class BundleArchive;

class AssetBundle : public Object {
 public:
  // Opens a bundle file. Null and one error line when the file is missing or malformed, when its
  // path does not end with the bundle's own name (".../AssetBundles/ui/panel.ab" holds "ui/panel.ab"),
  // or when a bundle of the same name is already loaded.
  static AssetBundle* LoadFromFile(const std::string& path);
  static AssetBundle* LoadFromMemory(std::vector<uint8_t> bytes, std::string label = "<memory>");
  // Opens at the start of the next frame; reading the request's bundle earlier opens it at once.
  static std::shared_ptr<class AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);

  static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
  // The loaded bundle with this bundle name, or null.
  static AssetBundle* FindLoaded(std::string_view bundleName);
  static void UnloadAllAssetBundles(bool unloadAllObjects);

  // The name is the bundle's own name ("misc/game/character.ab").
  const std::string& filePath() const { return filePath_; }
  const std::vector<std::string>& dependencies() const;

  bool Contains(std::string_view path) const;
  // Asset paths in table order, case kept.
  std::vector<std::string> GetAllAssetNames() const;
  std::vector<std::string> GetAllScenePaths() const;
  bool isStreamedSceneAssetBundle() const;
  const AssetEntry* FindEntry(std::string_view path) const;
  // The stored bytes of an asset (for scene data and other raw readers).
  bool ReadAssetBytes(std::string_view path, std::vector<uint8_t>& out) const;

  // The asset at `path`, or null (a missing path logs nothing). Loading a path again returns the
  // same object until it is unloaded.
  Object* LoadAsset(std::string_view path);
  template <class T>
  T* LoadAsset(std::string_view path) {
    return dynamic_cast<T*>(LoadAssetOfType(path, typeid(T), &TypeTest<T>));
  }
  std::vector<Object*> LoadAllAssets();
  template <class T>
  std::vector<T*> LoadAllAssets() {
    std::vector<T*> out;
    for (Object* o : LoadAllAssetsOfType(typeid(T), &TypeTest<T>)) out.push_back(dynamic_cast<T*>(o));
    return out;
  }
  Object* LoadAssetOfType(std::string_view path, std::type_index type, bool (*test)(const Object*));
  std::vector<Object*> LoadAllAssetsOfType(std::type_index type, bool (*test)(const Object*));

  // Closes the bundle. With `unloadAllLoadedObjects` the objects loaded from it are destroyed
  // (their Refs test false); without, they stay alive, no longer tied to the bundle.
  void Unload(bool unloadAllLoadedObjects);

  AssetBundle();
  ~AssetBundle() override;

 protected:
  void OnKill() override;

 private:
  template <class T>
  static bool TypeTest(const Object* o) {
    return dynamic_cast<const T*>(o) != nullptr;
  }
  static AssetBundle* Adopt(std::unique_ptr<BundleArchive> archive, std::string filePath);
  void Close(bool destroyObjects);

  std::unique_ptr<AssetStore> store_;
  std::string filePath_;
};

class AssetBundleCreateRequest : public AsyncOperation {
 public:
  explicit AssetBundleCreateRequest(std::string path) : path_(std::move(path)) {}
  // The opened bundle (null on failure). Before the request is done this opens it at once.
  AssetBundle* assetBundle();
  const std::string& path() const { return path_; }
  void Finish();

 private:
  std::string path_;
  Ref<AssetBundle> bundle_;
};

// The manifest bundle's one asset: every bundle and its direct dependencies.
class AssetBundleManifest : public Object {
 public:
  // Names as the bundle folder lists them ("misc/game/character.ab"), in manifest order.
  std::vector<std::string> GetAllAssetBundles() const;
  std::vector<std::string> GetDirectDependencies(std::string_view bundleName) const;
  // Direct and indirect dependencies, each once, nearest first; cycles end.
  std::vector<std::string> GetAllDependencies(std::string_view bundleName) const;

  // Reads a manifest document; null and one error line when malformed.
  static AssetBundleManifest* Parse(std::span<const uint8_t> bytes, std::string_view source);
  // The document form the packer writes.
  static std::string Write(const std::vector<std::pair<std::string, std::vector<std::string>>>& bundles);

  // The asset path of the manifest inside the manifest bundle.
  static constexpr const char* kAssetPath = "AssetBundleManifest";

 private:
  std::vector<std::pair<std::string, std::vector<std::string>>> bundles_;
};

}  // namespace rt
