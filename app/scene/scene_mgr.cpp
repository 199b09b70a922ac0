#include "app/scene/scene_mgr.h"

#include <algorithm>
#include <cctype>

#include "app/resources/scene_loader.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "runtime/engine/log.h"
#include "runtime/engine/scene.h"

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Opens the bundle of the scene (the loader writes bundle names in lower case anyway).
void PreloadBundle(const std::string& bundleName) {
  if (SceneLoader* loader = SceneLoader::ins()) loader->PreLoadAssetBundle(bundleName);
}

}  // namespace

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
  PreloadBundle(Lower(level));
  rt::SceneManager::LoadScene(level, rt::LoadSceneMode::Single);
}

void SceneMgr::LoadLevel(int level) {
  const std::string name = SceneNameOf(level);
  if (name.empty()) return;
  rt::Debug::LogError("LoadLevel" + std::to_string(level));
  PreloadBundle(name);
  rt::SceneManager::LoadScene(name, rt::LoadSceneMode::Single);
}

std::shared_ptr<rt::AsyncOperation> SceneMgr::LoadLevelAsync(const std::string& level) {
  PreloadBundle(Lower(level));
  return rt::SceneManager::LoadSceneAsync(level, rt::LoadSceneMode::Single);
}

std::shared_ptr<rt::AsyncOperation> SceneMgr::LoadLevelAsync(int level) {
  const std::string name = SceneNameOf(level);
  if (name.empty()) return nullptr;
  PreloadBundle(name);
  return rt::SceneManager::LoadSceneAsync(name, rt::LoadSceneMode::Single);
}

void SceneMgr::LoadLevelAdditive(const std::string& level) {
  PreloadBundle(Lower(level));
  rt::SceneManager::LoadScene(level, rt::LoadSceneMode::Additive);
}

void SceneMgr::LoadLevelAdditive(int level) {
  const std::string name = SceneNameOf(level);
  if (name.empty()) return;
  PreloadBundle(name);
  rt::SceneManager::LoadScene(name, rt::LoadSceneMode::Additive);
}

std::shared_ptr<rt::AsyncOperation> SceneMgr::LoadLevelAdditiveAsync(const std::string& level) {
  PreloadBundle(Lower(level));
  return rt::SceneManager::LoadSceneAsync(level, rt::LoadSceneMode::Additive);
}

std::shared_ptr<rt::AsyncOperation> SceneMgr::LoadLevelAdditiveAsync(int level) {
  const std::string name = SceneNameOf(level);
  if (name.empty()) return nullptr;
  PreloadBundle(name);
  return rt::SceneManager::LoadSceneAsync(name, rt::LoadSceneMode::Additive);
}

std::shared_ptr<rt::AsyncOperation> SceneMgr::UnloadLevel(const std::string& level) {
  PreloadBundle(Lower(level));
  return rt::SceneManager::UnloadSceneAsync(level);
}

std::shared_ptr<rt::AsyncOperation> SceneMgr::UnloadLevel(int level) {
  const std::string name = SceneNameOf(level);
  if (name.empty()) return nullptr;
  PreloadBundle(name);
  return rt::SceneManager::UnloadSceneAsync(name);
}
