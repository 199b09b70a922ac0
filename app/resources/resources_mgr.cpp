/*
 * Builds the set of asset loaders on its own game object and decides when they give memory back.
 * Awake fills the list that sweeps and lazy set-up later walk in order. Sweeps come from a direct
 * call, from a flag that LateUpdate turns into a short countdown, or from the low-memory listener
 * that Start registers. The scene-change routine instead asks the scene-bound loaders by their own
 * static references, one after another.
 */
#include "app/resources/resources_mgr.h"

#include "app/resources/effects_loader.h"
#include "app/resources/map_loader.h"
#include "app/resources/misc_loader.h"
#include "app/resources/old_res_loader.h"
#include "app/resources/scene_loader.h"
#include "app/resources/shaders_loader.h"
#include "app/resources/skin3d_loader.h"
#include "app/resources/skin_loader.h"
#include "app/resources/ui_resources_loader.h"
#include "app/resources/weapons_loader.h"
#include "combat/audio/audio_loader.h"
#include "foundation/config/app_setting_loader.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/dev_config.h"
#include "foundation/resources/resource_loader_base.h"
#include "foundation/util/extension.h"
#include "runtime/assets/resources.h"
#include "runtime/engine/application.h"
#include "runtime/engine/type_registry.h"
#include "runtime/lua/lua_state.h"
#include "ui/lua/lua_mgr.h"
#include "ui/lua/lua_script_loader.h"

namespace {
// The comma fold runs left to right, so the order of the template arguments becomes the order of
// the list, and with it the order of sweeping and lazy set-up.
template <class... L>
void AddLoaders(rt::GameObject* go, std::vector<rt::Ref<ResourceLoaderBase>>& out) {
  (out.emplace_back(Extension::FetchComponent<L>(go)), ...);
}
}  // namespace

void ResourcesMgr::Awake() {
  // The script loader registers the script bundles at once, so they are there when the script
  // host starts.
  AddLoaders<MiscLoader, OldResLoader, ShadersLoader, WeaponsLoader, LuaScriptLoader, UIResourcesLoader, SkinLoader,
             ConfigLoader, EffectsLoader, MapLoader, AudioLoader, SceneLoader, AppSettingLoader, Skin3dLoader>(
      gameObject(), _loaders);
  ins_ = this;
  // The tier must be known before any character is made.
  DevConfig::ApplyDeviceTier(rt::SystemInfo::systemMemorySize());
}

void ResourcesMgr::Start() {
  // The listener asks the reference again at each notice, so it does nothing once the component is
  // gone.
  rt::Ref<ResourcesMgr> self(this);
  lowMemoryToken_ = rt::Application::AddLowMemoryListener([self] {
    if (ResourcesMgr* mgr = self.get()) mgr->OnLowMemeory();
  });
}

// The sweep has to come before the clear, because it walks the list. A second call, as when
// OnDestroy follows an explicit Destroy, finds no loaders and only repeats the engine sweep.
void ResourcesMgr::Destroy() {
  UnloadUnusedAssets();
  _loaders.clear();
  destroyed_ = true;
  if (ins_.get() == this) ins_.reset();
}

void ResourcesMgr::UnloadUnusedAssets() {
  for (const rt::Ref<ResourceLoaderBase>& loader : _loaders)
    if (ResourceLoaderBase* l = loader.get()) l->UnloadUnusedAssets();
  rt::Resources::UnloadUnusedAssets();
}

void ResourcesMgr::LazyInit() {
  if (has_lazy_init || destroyed_) return;
  for (const rt::Ref<ResourceLoaderBase>& loader : _loaders)
    if (ResourceLoaderBase* l = loader.get()) l->LazyInit();
  has_lazy_init = true;
}

void ResourcesMgr::LateUpdate() {
  if (HasAsyncClearTask) {
    // Setting the flag several times before this point still queues one task. The new counter goes
    // from 0 to 1 in this same call and reaches 2 in the next LateUpdate, which is when the sweep
    // happens.
    HasAsyncClearTask = false;
    _async_delay_clean_task.push_back(0);
  }
  bool removed = false;
  for (size_t i = 0; i < _async_delay_clean_task.size();) {
    uint8_t& counter = _async_delay_clean_task[i];
    ++counter;
    if (counter >= 2) {
      // Erasing moves the next counter into slot i, so i must not advance here.
      _async_delay_clean_task.erase(_async_delay_clean_task.begin() + long(i));
      removed = true;
    } else {
      ++i;
    }
  }
  if (removed) UnloadUnusedAssets();
}

void ResourcesMgr::OnLowMemeory() {
  if (LuaMgr* lua = LuaMgr::ins()) {
    // Scripts are collected first so that assets held only by dead script objects are free by the
    // time of the sweep.
    if (rt::lua::LuaState* state = lua->ScriptState()) state->FullGC();
    lua->CallGlobalFunction("ON_LOW_MEMEORY");
  }
  UnloadUnusedAssets();
  // The managed runtime's full collection: with the scripts collected above, what remains is
  // the asset sweep.
  rt::Resources::UnloadUnusedAssets();
}

rt::Routine ResourcesMgr::OnUnloadScene() {
  // Each scene-bound loader that exists runs its unload to the end before the next.
  if (MapLoader* l = MapLoader::ins()) co_await l->UnloadScene();
  if (EffectsLoader* l = EffectsLoader::ins()) co_await l->UnloadScene();
  if (SceneLoader* l = SceneLoader::ins()) co_await l->UnloadScene();
  if (SkinLoader* l = SkinLoader::ins()) co_await l->UnloadScene();
  if (Skin3dLoader* l = Skin3dLoader::ins()) co_await l->UnloadScene();
  if (WeaponsLoader* l = WeaponsLoader::ins()) co_await l->UnloadScene();
  rt::Resources::UnloadUnusedAssets();
}

void ResourcesMgr::OnDestroy() {
  Destroy();
  // A token of 0 means Start never registered a listener, so there is nothing to remove.
  if (lowMemoryToken_) rt::Application::RemoveLowMemoryListener(lowMemoryToken_);
  lowMemoryToken_ = 0;
}

RT_TYPE(ResourcesMgr, rt::ScriptBehaviour) {
  t.StaticProperty("ins", [] { return ResourcesMgr::ins(); });
  t.Field("HasAsyncClearTask", &ResourcesMgr::HasAsyncClearTask).Ignore();
  t.Method("Destroy", &ResourcesMgr::Destroy);
  t.Method("LazyInit", &ResourcesMgr::LazyInit);
  t.Method("UnloadUnusedAssets", &ResourcesMgr::UnloadUnusedAssets);
  t.Method("OnLowMemeory", &ResourcesMgr::OnLowMemeory);
}
