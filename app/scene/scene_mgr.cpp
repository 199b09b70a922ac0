/*
 * Turns a scene name or table number into an engine load or unload call, asking for the scene's
 * bundle first. Each public overload hands a small lambda to one of two helpers: ByName uses the
 * name as given, ByIndex looks it up in the table, and both then call the lambda with it. The
 * lambda alone decides the mode and whether the call is asynchronous.
 */
#include "app/scene/scene_mgr.h"

#include <algorithm>
#include <cctype>
#include <type_traits>

#include "app/resources/scene_loader.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "runtime/engine/log.h"
#include "runtime/engine/scene.h"

namespace {

using Operation = std::shared_ptr<rt::AsyncOperation>;

// Works on its own copy of the string. The unsigned char parameter matters: std::tolower is
// undefined for negative values, which bytes above 127 would be where char is signed.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Opens the scene's bundle (the loader writes bundle names in lower case anyway).
void PreloadBundle(const std::string& bundleName) {
  // Without a loader the preload is skipped and the engine is still asked for the scene.
  if (SceneLoader* loader = SceneLoader::ins()) loader->PreLoadAssetBundle(bundleName);
}

// A scene named directly: its bundle is the lower-case name.
template <class Call>
auto ByName(const std::string& level, Call call) {
  // Only the bundle name is lowered: "FirstScene" opens the bundle "firstscene", while the engine
  // gets "FirstScene".
  PreloadBundle(Lower(level));
  return call(level);
}

// A scene by its table number: nothing (null) for a number the table lacks.
template <class Call>
auto ByIndex(int level, Call call) {
  const std::string name = SceneMgr::SceneNameOf(level);
  if (name.empty()) {
    // The result follows the lambda: a plain return for void ones, a default-constructed and so
    // null pointer for those that return an operation. The error was already logged by
    // SceneNameOf.
    if constexpr (std::is_void_v<decltype(call(name))>)
      return;
    else
      return decltype(call(name))();
  }
  PreloadBundle(name);
  return call(name);
}

void Load(const std::string& name, rt::LoadSceneMode mode) { rt::SceneManager::LoadScene(name, mode); }
Operation LoadAsync(const std::string& name, rt::LoadSceneMode mode) {
  return rt::SceneManager::LoadSceneAsync(name, mode);
}

}  // namespace

// Goes from loader to table to entry, each of which may be null. A gap anywhere, or an empty name,
// ends in the same error line and an empty string, so callers need to test only for that.
std::string SceneMgr::SceneNameOf(int level) {
  ConfigLoader* loader = ConfigLoader::ins();
  ConfigScene* table = loader ? loader->GetConfig<ConfigScene>() : nullptr;
  const std::string* name = table ? table->GetSceneName(level) : nullptr;
  if (!name || name->empty()) {
    rt::Debug::LogError("error scene loaded:" + std::to_string(level));
    return {};
  }
  return *name;
}

void SceneMgr::LoadLevel(const std::string& level) {
  ByName(level, [](const std::string& n) { Load(n, rt::LoadSceneMode::Single); });
}

void SceneMgr::LoadLevel(int level) {
  ByIndex(level, [level](const std::string& n) {
    // This error-level line marks an ordinary load: the lambda runs only once the number has
    // resolved to a name.
    rt::Debug::LogError("LoadLevel" + std::to_string(level));
    Load(n, rt::LoadSceneMode::Single);
  });
}

Operation SceneMgr::LoadLevelAsync(const std::string& level) {
  return ByName(level, [](const std::string& n) { return LoadAsync(n, rt::LoadSceneMode::Single); });
}

Operation SceneMgr::LoadLevelAsync(int level) {
  return ByIndex(level, [](const std::string& n) { return LoadAsync(n, rt::LoadSceneMode::Single); });
}

void SceneMgr::LoadLevelAdditive(const std::string& level) {
  ByName(level, [](const std::string& n) { Load(n, rt::LoadSceneMode::Additive); });
}

void SceneMgr::LoadLevelAdditive(int level) {
  ByIndex(level, [](const std::string& n) { Load(n, rt::LoadSceneMode::Additive); });
}

Operation SceneMgr::LoadLevelAdditiveAsync(const std::string& level) {
  return ByName(level, [](const std::string& n) { return LoadAsync(n, rt::LoadSceneMode::Additive); });
}

Operation SceneMgr::LoadLevelAdditiveAsync(int level) {
  return ByIndex(level, [](const std::string& n) { return LoadAsync(n, rt::LoadSceneMode::Additive); });
}

// Shares the helper with the loads, so the bundle is asked for before an unload too.
Operation SceneMgr::UnloadLevel(const std::string& level) {
  return ByName(level, [](const std::string& n) { return rt::SceneManager::UnloadSceneAsync(n); });
}

Operation SceneMgr::UnloadLevel(int level) {
  return ByIndex(level, [](const std::string& n) { return rt::SceneManager::UnloadSceneAsync(n); });
}
