#pragma once
// Scenes and the scene manager. Scene content comes from builders registered by name (and, with the
// asset layer, from scene data in bundles).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class GameObject;

// A value handle to a scene; invalid once the scene is unloaded.
class Scene {
 public:
  Scene() = default;
  explicit Scene(int handle) : handle_(handle) {}
  int handle() const { return handle_; }
  bool IsValid() const;
  bool isLoaded() const;
  const std::string& name() const;
  const std::string& path() const;
  int buildIndex() const;
  int rootCount() const;
  // Root objects in order.
  std::vector<GameObject*> GetRootGameObjects() const;
  // Position of `go` among the root objects; -1 when it is not one of them.
  int RootIndex(const GameObject* go) const;
  bool operator==(const Scene& o) const { return handle_ == o.handle_; }

 private:
  int handle_ = 0;
};

enum class LoadSceneMode { Single, Additive };

// Data scenes: a scene not registered with a builder is looked up as a scene file (the template
// form of template.h, any number of roots): first in the package folder, at
// <Application::packagePath()>/Scenes/<name>.json, then through the finders the asset layer
// registers for open bundles. A scene whose bundle is not open does not load.
struct SceneSource {
  enum class Status { NotFound, Found, BundleNotLoaded };
  Status status = Status::NotFound;
  std::string json;    // the scene document, when found
  std::string bundle;  // the bundle that holds it (for the error line)
};

class SceneSources {
 public:
  using Finder = std::function<SceneSource(std::string_view sceneName)>;
  // Finders stay across test resets, as the engine's hooks do.
  static int Register(Finder finder);
  static void Remove(int token);
  // The package folder first, then the finders in registration order. Names with path
  // separators or ".." are never looked up on disk.
  static SceneSource Find(std::string_view sceneName);
};

// An awaitable operation (scene loads, bundle loads, requests): progress 0..1, then done.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  bool isDone() const { return done_; }
  float progress() const { return progress_; }
  // A scene load with activation held stops at 0.9 until allowed.
  bool allowSceneActivation = true;
  int priority = 0;
  // Called on the game thread when done (at once if already done).
  void OnCompleted(std::function<void(AsyncOperation&)> fn);

  // For the producers.
  void SetProgress(float p) { progress_ = p; }
  void Complete();

 private:
  bool done_ = false;
  float progress_ = 0;
  std::vector<std::function<void(AsyncOperation&)>> completed_;
};

class SceneManager {
 public:
  using Builder = std::function<void(Scene scene)>;
  // Registers a scene by name at the next build index (or the given one). The builder creates the
  // scene's root objects; it runs with the new scene active for object creation.
  static void RegisterScene(std::string name, Builder builder, int buildIndex = -1);
  static bool HasScene(std::string_view nameOrPath);
  static int sceneCountInBuildSettings();

  // Single loads replace every loaded scene at the start of the next frame; additive loads add.
  static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  static void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                        LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene scene);
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);

  // An empty scene, loaded at once.
  static Scene CreateScene(std::string_view name);
  static Scene GetActiveScene();
  static bool SetActiveScene(Scene scene);
  static Scene GetSceneByName(std::string_view name);
  static Scene GetSceneByBuildIndex(int buildIndex);
  static Scene GetSceneAt(int index);
  // Loaded scenes (not counting the persistent one).
  static int sceneCount();
  static void MoveGameObjectToScene(GameObject* go, Scene scene);

  static int AddSceneLoaded(std::function<void(Scene, LoadSceneMode)> fn);
  static int AddSceneUnloaded(std::function<void(Scene)> fn);
  static int AddActiveSceneChanged(std::function<void(Scene, Scene)> fn);
  static void RemoveListener(int token);
};

}  // namespace rt
