/*
 * Runs the editor scene: it sets up the background at the start, then saves the edited map at
 * intervals. Update takes the text on the game thread and hands it to AsyncAutoSaveMap, which
 * writes it in a thread job and reports the outcome to Lua. The flag saving_ spans that job and
 * keeps a second one from starting, and auto_id must be positive for any save to happen.
 */
#include "editor/core/map_editor_runner.h"

#include <atomic>

#include "app/resources/map_loader.h"
#include "editor/core/map_editor_config.h"
#include "editor/core/map_editor_utils.h"
#include "editor/core/map_object_root.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/services/thread_job_wait.h"
#include "foundation/storage/local_storage.h"
#include "maps/level/scene_level_backwards_renderer.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/renderer.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "ui/lua/lua_mgr.h"

RT_STATIC_RESET(MapEditorRunner, { MapEditorRunner::auto_id = 0; });

void MapEditorRunner::Start() {
  rt::Time::SetTimeScale(1);
  ChangeBackGround(MapEditorConfig::CurrentSelectTheme);
  ConfigLoader* loader = ConfigLoader::ins();
  config = loader ? loader->GetConfig<ConfigMapEditor>() : nullptr;
  // The configured interval replaces the default of 15; without a config the default stays.
  if (config) AUTO_SAVE_TIME_INTERVAL = config->AutoSaveInterval;
}

void MapEditorRunner::Update() {
  auto_save_time += rt::Time::deltaTime();
  if (auto_save_time <= AUTO_SAVE_TIME_INTERVAL) return;
  // Reset before the checks, so a save that is skipped waits a full interval instead of being
  // retried every frame.
  auto_save_time = 0;
  MapObjectRoot* root = MapObjectRoot::ins();
  // One write at a time: a slow device skips a save rather than racing two writers.
  if (!root || auto_id <= 0 || saving_) return;
  std::string json = root->SerializeToJson();
  StartRoutine(AsyncAutoSaveMap(AutoSavePath(), std::move(json)));
}

// An empty path stands for failure; the job then writes nothing and "auto_save_error" is fired.
std::string MapEditorRunner::AutoSavePath() {
  try {
    return LocalStorageMapTmp::ins()->GetRootDirectory() + "/" + MapEditorUtils::AutoSaveFile();
  } catch (const std::exception& e) {
    rt::Debug::Log(std::string("save tmp file error  ") + e.what());
    return {};
  }
}

// The arguments are taken by value because the routine is still running after Update has returned.
rt::Routine MapEditorRunner::AsyncAutoSaveMap(std::string file, std::string json) {
  saving_ = true;
  // Shared by the job and the routine, and atomic because one thread sets it and another reads it.
  // It starts false, so a job that returns early counts as an error.
  auto ok = std::make_shared<std::atomic<bool>>(false);
  auto job = job_ = std::make_shared<Engine::Base::Async::WaitForThreadJob>([file, json = std::move(json), ok] {
    // An empty text (a map the writer refused) must not replace the last good auto-save.
    if (file.empty() || json.empty()) return;
    ok->store(Serializable::SaveToLocalTmpFile(file, json));
  });
  co_await job;
  saving_ = false;
  LuaMgr::TryFireLua("map_editor", ok->load() ? "auto_save_ok" : "auto_save_error", {});
}

void MapEditorRunner::ChangeBackGround(int theme) {
  rt::GameObject* bg = rt::GameObject::Find("Maps/BackGround");
  auto* backwards = bg ? bg->GetComponent<SceneLevelBackwardsRenderer>() : nullptr;
  auto* sprite = bg ? bg->GetComponent<rt::SpriteRenderer>() : nullptr;
  MapLoader* loader = MapLoader::ins();
  if (!backwards || !sprite || !loader) return;
  rt::Texture2D* tex = loader->LoadEdotorImageThemeBgV1(theme);
  if (!tex) return;
  sprite->SetSprite(rt::Sprite::Create(tex, rt::Rect(0, 0, float(tex->width()), float(tex->height())), {0.5f, 0.5f}));
  backwards->SetScale(true);
  // The old effect goes before the theme is asked whether it needs one, so none lingers under a
  // theme without. Immediate destruction also means the name "BgEffect" is free when the new one
  // is added.
  if (rt::Transform* old = bg->transform()->Find("BgEffect")) rt::Object::DestroyImmediate(old->gameObject());
  if (!MapEditorConfig::GetNeedBgEffect(theme)) return;
  rt::Prefab* effect = loader->LoadBgEffectV1(theme);
  if (!effect) return;
  rt::GameObject* e = rt::Object::Instantiate(effect, bg->transform(), false);
  e->SetName("BgEffect");
  e->transform()->SetLocalPosition(rt::Vector3::zero);
}

RT_TYPE(MapEditorRunner, rt::ScriptBehaviour) {
  t.Field("AUTO_SAVE_TIME_INTERVAL", &MapEditorRunner::AUTO_SAVE_TIME_INTERVAL);
  t.Field("auto_save_time", &MapEditorRunner::auto_save_time);
  t.StaticField("auto_id", &MapEditorRunner::auto_id);
  t.Method("ChangeBackGround", &MapEditorRunner::ChangeBackGround);
}
