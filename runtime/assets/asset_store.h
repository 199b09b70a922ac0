#pragma once
// Internal: an open archive and the objects loaded from it, shared by bundles and built-in
// resources. Loading one entry twice gives the same object while it lives.
#include <memory>
#include <string>
#include <typeindex>
#include <map>
#include <unordered_map>
#include <vector>

#include "runtime/assets/bundle_archive.h"
#include "runtime/engine/object.h"

namespace rt {

using AssetTypeTest = bool (*)(const Object*);

template <class T>
bool IsAssetOfType(const Object* o) {
  return dynamic_cast<const T*>(o) != nullptr;
}

class AssetStore {
 public:
  AssetStore(std::unique_ptr<BundleArchive> archive, AssetBundle* owner);
  ~AssetStore();
  BundleArchive& archive() { return *archive_; }
  AssetBundle* owner() const { return owner_; }  // null for built-in resources
  const BundleArchive& archive() const { return *archive_; }

  // The object of entry `index` that passes `test` (the main object, or a view of it for `type`);
  // null when the entry cannot be loaded or has no such form. Only a failed load logs, and only
  // the first time.
  Object* Load(int index, std::type_index type, AssetTypeTest test);
  // The asset path of an object this store loaded (main object or view); false otherwise.
  bool PathOf(const Object* obj, std::string& path) const;
  // Every live object loaded so far, forgotten by the store.
  std::vector<Ref<Object>> TakeLoaded();

  // The store that loaded `obj`, if any; Forget drops it from that store.
  static AssetStore* Owner(const Object* obj);
  void Forget(const Object* obj);
  static void ResetAll();

 private:
  struct Loaded {
    Ref<Object> main;
    std::vector<std::pair<std::type_index, Ref<Object>>> views;
    bool failed = false;  // the main object was refused
  };
  void Track(Object* obj);
  std::unique_ptr<BundleArchive> archive_;
  AssetBundle* owner_;
  std::map<int, Loaded> loaded_;
};

}  // namespace rt
