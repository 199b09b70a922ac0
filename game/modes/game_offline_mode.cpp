/*
 * Plays a map held as JSON without a network: it loads a level scene additively, feeds the JSON to
 * the reader in that scene, spawns the player's character and numbers the level's synced objects.
 * The preview uuid must be set before OnStart and LoadMapJson before CoLoad, or no map is loaded.
 * CoReload moves on to another scene index while keeping the same character. The coroutines test
 * their Ref again after waiting, since the mode may be destroyed meanwhile.
 */
#include "game/modes/game_offline_mode.h"

#include "app/scene/destroy_when_scene_changed.h"
#include "app/scene/scene_mgr.h"
#include "characters/body/player_root_script.h"
#include "editor/preview/map_play.h"
#include "game/core/character_placement.h"
#include "game/core/game_mgr.h"
#include "game/modes/parkour_game_mgr.h"
#include "maps/level/map_scene_root.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/scene_level_info.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "ui/core/ui_pop_msg.h"

namespace OfflineMode {
struct GameOfflineModeReset {
  static void Run() {
    GameOfflineMode::ins_.reset();
    GameOfflineMode::map_preview_uuid.clear();
    GameOfflineMode::LoadMapJson.clear();
  }
};
}  // namespace OfflineMode

RT_STATIC_RESET(GameOfflineMode, { OfflineMode::GameOfflineModeReset::Run(); });
RT_TYPE(OfflineMode::GameOfflineMode, GameMgrExtensionBase) {
  t.Field("mapindex", &OfflineMode::GameOfflineMode::mapindex);
  t.Field("player", &OfflineMode::GameOfflineMode::player);
  t.Method("GameOfflineModeReloadMapAndRevivePlayer", &OfflineMode::GameOfflineMode::GameOfflineModeReloadMapAndRevivePlayer);
}
RT_TYPE(Offline::OfflineModeRuntimeRunner, rt::ScriptBehaviour) {}

namespace Offline {

bool OfflineModeRuntimeRunner::LoadFromJson(const std::string& json) {
  auto* serialize = GetComponent<MapEditor::RuntimeSerialize>();
  return serialize && serialize->LoadFromJson(json);
}

}  // namespace Offline

namespace OfflineMode {

namespace {

Offline::OfflineModeRuntimeRunner* FindReader(const rt::Scene& scene) {
  // Looks only under the given scene's roots, so a reader in another loaded scene is never picked
  // up.
  for (rt::GameObject* root : scene.GetRootGameObjects())
    if (auto* r = root->GetComponentInChildren<Offline::OfflineModeRuntimeRunner>(true)) return r;
  return nullptr;
}

}  // namespace

void OfflineModeUtils::GoOfflineMapPreview(const std::string& uuid) {
  if (uuid.empty()) return;
  GameOfflineMode::map_preview_uuid = uuid;
  SceneMgr::LoadLevel(GameOfflineMode::kScene);
}

void GameOfflineMode::OnStart(GameMgr* mgs) {
  // Without a map to preview the login scene is loaded instead, and neither mgr nor ins_ is set.
  if (map_preview_uuid.empty()) {
    SceneMgr::LoadLevel("GameLogin");
    return;
  }
  StopAllRoutines();
  StartRoutine(CoLoad(this));
  mgr = mgs;
  ins_ = this;
}

void GameOfflineMode::OnIsNetworkFalseKillPlayerDone() {
  // Ends a load or reload still in progress before the restart is queued. The uuid and the JSON
  // are static, so they outlast the scene reload and the same map can be read again.
  StopAllRoutines();
  StartRoutine(MapPlay::RestartAfterKill([] { SceneMgr::LoadLevel(kScene); }));
}

void GameOfflineMode::GameOfflineModeReloadMapAndRevivePlayer() { StartRoutine(CoReload(this)); }

void GameOfflineMode::AddSkinToCharacter(PlayerRootScript* character) { MapPlay::AddSkinToCharacter(character); }

void GameOfflineMode::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
  // DestroyImmediate removes the marked objects and the character at once, not at the end of the
  // frame.
  for (auto* marked : rt::FindObjectsOfType<DestroyWhenSceneChanged>(true))
    if (marked) rt::Object::DestroyImmediate(marked->gameObject());
  if (rt::GameObject* p = player.get()) rt::Object::DestroyImmediate(p);
}

// A false result is already dealt with: the message is shown and the login scene is loading, so
// callers only have to stop.
bool GameOfflineMode::LoadInto(int index) {
  Offline::OfflineModeRuntimeRunner* reader = FindReader(rt::SceneManager::GetSceneByName(SceneMgr::SceneNameOf(index)));
  if (reader && reader->LoadFromJson(LoadMapJson)) return true;
  if (!reader) rt::Debug::LogError("offline mode: no map reader in scene " + std::to_string(index));
  // Nothing of a half-read map is spawned or numbered: the menu takes over.
  UIPopMsg::Show(kParseFailed);
  SceneMgr::LoadLevel("GameLogin");
  return false;
}

void GameOfflineMode::NumberLevelObjects() {
  GameMgr* game = mgr.get();
  SceneLevelInfo* level = game ? game->topSceneLevelInfo() : nullptr;
  if (!level) return;
  // The level object is switched on before the numbering, and even when it carries no MapSceneRoot
  // to number.
  level->gameObject()->SetActive(true);
  if (auto* root = level->GetComponent<MapSceneRoot>()) root->AutoLoadSyncable(game);
}

rt::Routine GameOfflineMode::CoLoad(rt::Ref<GameOfflineMode> self) {
  if (LoadMapJson.empty()) co_return;
  self->mapindex = kFirstMapIndex;
  auto op = SceneMgr::LoadLevelAdditiveAsync(kFirstMapIndex);
  if (!op) co_return;
  // The scene must be fully loaded first, because LoadInto finds the reader by searching that
  // scene's root objects.
  co_await rt::WaitForOperation(op);
  if (!self || !self->LoadInto(kFirstMapIndex)) co_return;
  MapPlay::OwnSpawn how;
  how.who = "offline mode:";
  // The spawn is a routine of its own, so the numbering below does not wait for the character to
  // be finished.
  self->StartRoutine(MapPlay::SpawnOwnCharacter(self, std::move(how)));
  self->NumberLevelObjects();
}

rt::Routine GameOfflineMode::CoReload(rt::Ref<GameOfflineMode> self) {
  rt::Ref<PlayerRootScript> me(PlayerRootScript::self());
  // A reload needs a character to keep, both managers, and a first load that has begun; mapindex 0
  // means none has.
  if (!me || !self->mgr || !ParkourGameMgr::ins() || self->mapindex == 0) co_return;
  // Kinematic bodies ignore gravity, so the character does not fall while its level is gone. They
  // are released once the new level is numbered.
  CharacterPlacement::SetBodiesKinematic(me.get(), true);
  if (auto gone = SceneMgr::UnloadLevel(self->mapindex)) co_await rt::WaitForOperation(gone);
  if (!self) co_return;
  const int next = GetNextMapIndex(self->mapindex);
  auto op = SceneMgr::LoadLevelAdditiveAsync(next);
  if (!op) co_return;
  co_await rt::WaitForOperation(op);
  if (!self) co_return;
  // Changed only after the new scene has loaded; until then the index still names the old one.
  self->mapindex = next;
  if (!self->LoadInto(next)) co_return;
  co_await rt::WaitForEndOfFrame{};
  co_await rt::WaitForEndOfFrame{};
  if (!self) co_return;
  self->NumberLevelObjects();
  // The character may have been destroyed during the waits, so it is fetched through its Ref
  // again. Its bodies are freed before the revive, which then acts on a character that moves
  // normally.
  if (PlayerRootScript* p = me.get()) CharacterPlacement::SetBodiesKinematic(p, false);
  if (ParkourGameMgr* race = ParkourGameMgr::ins()) race->RevivePlayerForce();
}

}  // namespace OfflineMode
