#pragma once
// Built-in resources of the installed package, loaded by name, and the sweep of unused assets.
//
// The package folder holds one archive of built-in resources (in the bundle format) whose assets
// are named by their path below the resources folder without extension: "__VERSION__",
// "UI/Fonts/Main". Loading a name twice returns the same object until it is unloaded.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "runtime/engine/object.h"
#include "runtime/engine/scene.h"

namespace rt {

class Resources {
 public:
  // The archive's file name inside the package folder.
  static constexpr const char* kArchiveName = "resources.bundle";
  // Application::packagePath() + "/" + kArchiveName.
  static std::string archivePath();

  // The resource named `path`, or null (a missing name logs nothing).
  static Object* Load(std::string_view path);
  template <class T>
  static T* Load(std::string_view path) {
    return dynamic_cast<T*>(LoadOfType(path, typeid(T), &TypeTest<T>));
  }
  // Every resource in the folder `path` and below ("" for all), in name order.
  static std::vector<Object*> LoadAll(std::string_view path);
  template <class T>
  static std::vector<T*> LoadAll(std::string_view path) {
    std::vector<T*> out;
    for (Object* o : LoadAllOfType(path, typeid(T), &TypeTest<T>)) out.push_back(dynamic_cast<T*>(o));
    return out;
  }
  static Object* LoadOfType(std::string_view path, std::type_index type, bool (*test)(const Object*));
  static std::vector<Object*> LoadAllOfType(std::string_view path, std::type_index type, bool (*test)(const Object*));

  // Destroys an asset (from the resources or a bundle); the next load makes a new object. Game
  // objects and components are refused with an error line.
  static void UnloadAsset(Object* asset);

  // Destroys the assets no longer tied to a source (left alive by a bundle's Unload(false)), except
  // those flagged DontUnloadUnusedAsset and those an in-use probe claims. Completes at once.
  static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
  // Layers that hold assets (renderers, audio sources) tell the sweep what they still use.
  // Probes survive test resets; remove them with the token.
  static int AddInUseProbe(std::function<bool(const Object&)> probe);
  static void RemoveInUseProbe(int token);

  // For bundles: objects that outlive their bundle.
  static void AdoptOrphans(std::vector<Ref<Object>> objects);

 private:
  template <class T>
  static bool TypeTest(const Object* o) {
    return dynamic_cast<const T*>(o) != nullptr;
  }
};

}  // namespace rt
