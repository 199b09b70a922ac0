// The scripts' scene loading. Scene names come from downloaded scripts: only scenes that the scene
// table or the package holds load; any other name is logged and loads nothing.
#include <algorithm>
#include <cctype>

#include "app/resources/scene_loader.h"
#include "app/scene/scene_mgr.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "runtime/assets/bundle_archive.h"
#include "runtime/engine/log.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

bool InSceneTable(const std::string& name) {
  ConfigLoader* loader = ConfigLoader::ins();
  ConfigScene* table = loader ? loader->GetConfig<ConfigScene>() : nullptr;
  return table && table->GetSceneIndex(name) >= 0;
}

// A registered scene, a scene file of the package, or one in its scene bundle (opened to look).
bool Known(const std::string& name) {
  if (name.empty() || !rt::IsSafeBundleName(name)) return false;
  if (InSceneTable(name) || rt::SceneManager::HasScene(name)) return true;
  std::string bundle = name;
  std::transform(bundle.begin(), bundle.end(), bundle.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (SceneLoader* loader = SceneLoader::ins()) loader->PreLoadAssetBundle(bundle);
  return rt::SceneManager::HasScene(name);
}

bool Allowed(const char* function, const std::string& name) {
  if (Known(name)) return true;
  rt::Debug::LogError(std::string(function) + ": no scene \"" + name + "\" in the scene table or the package");
  return false;
}

}  // namespace

void LuaCodeBridge::LoadLevel(const std::string& name) {
  if (Allowed("LoadLevel", name)) SceneMgr::LoadLevel(name);
}

std::shared_ptr<rt::AsyncOperation> LuaCodeBridge::LoadLevelAsync(const std::string& name) {
  return Allowed("LoadLevelAsync", name) ? SceneMgr::LoadLevelAsync(name) : nullptr;
}

void LuaCodeBridge::LoadLevelNameAdditive(const std::string& name) {
  if (Allowed("LoadLevelNameAdditive", name)) SceneMgr::LoadLevelAdditive(name);
}

// The scene table names the scene: a number it lacks logs "error scene loaded:" there.
void LuaCodeBridge::LoadLevelIndex(int index) { SceneMgr::LoadLevel(index); }
void LuaCodeBridge::LoadLevelIndexAdditive(int index) { SceneMgr::LoadLevelAdditive(index); }

void LuaCodeBridge::DescribeScenes(rt::TypeBuilder<LuaCodeBridge>& t) {
  using B = LuaCodeBridge;
  t.Method("LoadLevel", &B::LoadLevel);
  t.Method("LoadLevelAsync", &B::LoadLevelAsync);
  t.Method("LoadLevelNameAdditive", &B::LoadLevelNameAdditive);
  t.Method("LoadLevelIndex", &B::LoadLevelIndex);
  t.Method("LoadLevelIndexAdditive", &B::LoadLevelIndexAdditive);
}
