/*
 * Carries one map from its id to a playable scene. OnStart starts the CoDownload routine, which
 * fetches the text, loads the runtime scene beside the current one, gives the text to the builder
 * it finds there, then starts the character's spawn and switches the level on. The id is static
 * and outlives the runner, so the restart after a death loads the scene again and finds the same
 * map. In guide mode the same path also triggers the tutorial's dramas.
 */
#include "editor_panels/gallery/map_preview_runner.h"

#include <memory>
#include <string>

#include "app/scene/destroy_when_scene_changed.h"
#include "app/scene/scene_mgr.h"
#include "characters/body/player_root_script.h"
#include "editor/preview/map_play.h"
#include "editor_panels/gallery/map_http_task.h"
#include "game/core/game_mgr.h"
#include "game/modes/guide_mgr.h"
#include "maps/level/map_scene_root.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/scene_level_info.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

RT_STATIC_RESET(MapPreviewRunner, {
  MapEditor::MapPreviewRunner::ins_.reset();
  MapEditor::MapPreviewRunner::map_preview_uuid.clear();
});

RT_TYPE(MapEditor::MapPreviewRunner, GameMgrExtensionBase) {}
RT_TYPE(MapEditor::MapPreviewRuntimeRunner, rt::ScriptBehaviour) {}
RT_TYPE(MapEditor::PreviewRunner, rt::ScriptBehaviour) { t.Field("player", &MapEditor::PreviewRunner::player); }

namespace MapEditor {

namespace {
// The tutorial director while this is the tutorial.
GuideMgr* Tutorial() { return GameMgr::mode == BattleMode::Guide ? GuideMgr::ins() : nullptr; }

MapPreviewRuntimeRunner* FindRuntimeBuilder(const rt::Scene& scene) {
  // Looks only under the roots of the given scene, so a builder in another loaded scene is not
  // picked up.
  for (rt::GameObject* root : scene.GetRootGameObjects())
    if (auto* b = root->GetComponentInChildren<MapPreviewRuntimeRunner>(true)) return b;
  return nullptr;
}
}  // namespace

void PreviewRunner::Start() { rt::Time::SetTimeScale(1); }

void PreviewRunner::OnDestroy() {
  if (rt::GameObject* p = player.get()) rt::Object::Destroy(p);
}

bool MapPreviewRuntimeRunner::LoadFromJson(const std::string& json) {
  auto* serialize = GetComponent<RuntimeSerialize>();
  return serialize && serialize->LoadFromJson(json);
}

void MapPreviewRunner::OnStart(GameMgr* mgs) {
  if (map_preview_uuid.empty()) {
    SceneMgr::LoadLevel("GameLogin");
    return;
  }
  // A repeated start drops the earlier routine first; two downloads in flight would otherwise each
  // add a runtime scene.
  StopAllRoutines();
  StartRoutine(CoDownload(this, map_preview_uuid));
  mgr = mgs;
  ins_ = this;
}

void MapPreviewRunner::OnIsNetworkFalseKillPlayerDone() {
  // An unfinished download or spawn must not run on into the restart, and a second call replaces
  // the pending restart instead of adding another.
  StopAllRoutines();
  StartRoutine(CoRestart());
}

void MapPreviewRunner::OnDestroy() {
  // Another runner may have registered itself by now, so the pointer is cleared only while it
  // still names this one.
  if (ins_.get() == this) ins_.reset();
  for (auto* marked : rt::FindObjectsOfType<DestroyWhenSceneChanged>(true))
    if (marked) rt::Object::DestroyImmediate(marked->gameObject());
  if (rt::GameObject* p = player.get()) rt::Object::DestroyImmediate(p);
}

rt::Routine MapPreviewRunner::CoRestart() {
  return MapPlay::RestartAfterKill([] { SceneMgr::LoadLevel(kScene); });
}

// A static routine holding its own copy of the id and a reference to the runner. The reference is
// tested after each wait, because the runner can be destroyed while the routine is suspended.
rt::Routine MapPreviewRunner::CoDownload(rt::Ref<MapPreviewRunner> self, std::string id) {
  auto text = std::make_shared<std::string>();
  // Named, not temporaries of the awaited call: those would die with its full expression.
  VoidFuncString ok = [text](const std::string& json) { *text = json; };
  VoidFuncVoid error = [] { SceneMgr::LoadLevel("GameLogin"); };
  // The last argument turns off the failure dialog, since the error callback already leads back to
  // the login scene. In that case the text stays empty and the next line ends the routine.
  co_await MapHttpTask::Download(id, ok, error, true);
  if (!self || text->empty()) co_return;
  auto op = SceneMgr::LoadLevelAdditiveAsync(kRuntimeScene);
  if (!op) co_return;
  co_await rt::WaitForOperation(op);
  if (!self) co_return;
  MapPreviewRuntimeRunner* builder = FindRuntimeBuilder(rt::SceneManager::GetSceneByName(kRuntimeScene));
  if (!builder) {
    rt::Debug::LogError(std::string("map preview: no runtime builder in ") + kRuntimeScene);
    co_return;
  }
  builder->LoadFromJson(*text);
  MapPlay::OwnSpawn how;
  how.who = "map preview:";
  how.released = [] {
    if (GuideMgr* guide = Tutorial()) guide->TriggerDrama(GuideTriggerType::PlayerCreate);
  };
  self->StartRoutine(MapPlay::SpawnOwnCharacter(self, std::move(how)));
  GameMgr* game = self->mgr.get();
  SceneLevelInfo* level = game ? game->topSceneLevelInfo() : nullptr;
  if (!level) co_return;
  level->gameObject()->SetActive(true);
  if (auto* root = level->GetComponent<MapSceneRoot>()) root->AutoLoadSyncable(game);
  // The tutorial hears of the map only after the level is active and AutoLoadSyncable was called;
  // the black mask goes last.
  if (GuideMgr* guide = Tutorial()) {
    guide->TriggerDrama(GuideTriggerType::MapCreate);
    guide->HideBlackMask();
  }
}

}  // namespace MapEditor
