/*
 * Runs the test play of the edited map. LoadScenes brings in two scenes, and the runtime runner
 * rebuilds the map from the kept text when it wakes. Off the network, OnStart launches a routine
 * that waits, starts the game and spawns two characters in turn, the first under the player's
 * control and the second driven by SimpleAI2. The waits in that routine mean that the runner may
 * be destroyed between its steps.
 */
#include "editor/preview/map_editor_preview_runner.h"

#include <string>

#include "app/scene/destroy_when_scene_changed.h"
#include "app/scene/scene_mgr.h"
#include "characters/body/player_root_script.h"
#include "characters/bots/simple_ai2.h"
#include "editor/core/map_object_root.h"
#include "editor/preview/map_play.h"
#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "maps/level/map_scene_root.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/scene_level_info.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/prefs/player_prefs.h"

struct MapEditorPreviewRunnerReset {
  static void Run() { MapEditorPreviewRunner::ins_ = nullptr; }
};
RT_STATIC_RESET(MapEditorPreviewRunner, { MapEditorPreviewRunnerReset::Run(); });

RT_TYPE(MapEditorPreviewRunner, GameMgrExtensionBase) { t.Field("player", &MapEditorPreviewRunner::player); }
RT_TYPE(MapEditorPreviewRuntimeRunner, rt::ScriptBehaviour) {}

void MapEditorPreviewRuntimeRunner::Awake() {
  // Reads record_json because json is emptied when the document is cleared, while this copy is
  // kept.
  if (auto* serialize = GetComponent<MapEditor::RuntimeSerialize>())
    serialize->LoadFromJson(MapObjectRoot::record_json);
}

void MapEditorPreviewRunner::LoadScenes() {
  // The additive scene comes second so that it joins the first.
  SceneMgr::LoadLevel(kScene);
  SceneMgr::LoadLevelAdditive(kRuntimeScene);
}

void MapEditorPreviewRunner::OnStart(GameMgr* mgs) {
  if (!BattleServer::IsNetwork()) {
    // Ends any spawn routine still waiting from an earlier start, so two of them never run side by
    // side.
    StopAllRoutines();
    StartRoutine(StartWithIsNetworkFalse());
    if (SceneLevelInfo* level = mgs ? mgs->topSceneLevelInfo() : nullptr) {
      level->gameObject()->SetActive(true);
      if (auto* root = level->GetComponent<MapSceneRoot>()) root->AutoLoadSyncable(mgs);
    }
  }
  // Set after the routine is started, which works because the routine reads mgr only after its
  // one-second wait.
  mgr = mgs;
}

void MapEditorPreviewRunner::OnIsNetworkFalseKillPlayerDone() {
  // A spawn routine still in progress must not go on adding characters during the restart.
  StopAllRoutines();
  StartRoutine(CoroOnIsNetworkFalseKillPlayerDone());
}

rt::Routine MapEditorPreviewRunner::CoroOnIsNetworkFalseKillPlayerDone() {
  return MapPlay::RestartAfterKill(&LoadScenes);
}

void MapEditorPreviewRunner::AddSkinToCharacter(rt::GameObject* player1) {
  MapPlay::AddSkinToCharacter(player1 ? player1->GetComponent<PlayerRootScript>() : nullptr);
}

rt::Routine MapEditorPreviewRunner::StartWithIsNetworkFalse() {
  // After each wait, self tells whether this runner still exists; members may be touched only once
  // that check has passed.
  rt::Ref<MapEditorPreviewRunner> self(this);
  co_await rt::WaitForSecondsRealtime(1);
  if (!self) co_return;
  if (rt::GameObject* old = player.get()) rt::Object::DestroyImmediate(old);
  GameMgr* game = mgr.get();
  if (game) game->GameHasStartForMap(true);
  SceneLevelInfo* level = game ? game->topSceneLevelInfo() : nullptr;
  // Without a level there is nowhere to spawn, so the routine goes to the "GameLogin" scene and
  // ends.
  if (!level) {
    SceneMgr::LoadLevel("GameLogin");
    co_return;
  }
  MapPlay::StartAnimationAndCameras(game, level, gameObject());
  for (int i = 0; i < 2; ++i) {
    MapPlay::Seat seat;
    // The first pass gives layer 20, the base luuid and room seat 1; the second gives layer 21,
    // luuid + 1 and seat 2. Both share the stored name and team.
    seat.layer = 20 + i;
    seat.luuid = StaticData::luuid + i;
    seat.uuid = std::to_string(seat.luuid);
    seat.name = StaticData::name;
    seat.team = rt::PlayerPrefs::GetInt("teamid");
    // The room's first two seats, as offline play gives the player the first: a race counts
    // finishes by seat.
    seat.id_in_room = i + 1;
    if (i == 1)
      seat.control = [](PlayerRootScript* c) { c->gameObject()->AddComponent<SimpleAI2>()->Initialize(c); };
    else
      seat.control = [](PlayerRootScript* c) { c->SetHasControl(); };
    PlayerRootScript* controller = MapPlay::SpawnCharacter(game, level, seat, "test play:");
    // A failed spawn ends the whole routine, so if the first character fails the second is not
    // tried.
    if (!controller) co_return;
    player = controller->gameObject();
    // The next character is spawned only after this wait ends.
    co_await MapPlay::HoldThenRelease(rt::Ref<PlayerRootScript>(controller));
    if (!self) co_return;
  }
}

void MapEditorPreviewRunner::OnDestroy() {
  // Cleared only if it still points here, so a runner that has since taken the place stays
  // registered.
  if (ins_.get() == this) ins_ = nullptr;
  for (auto* marked : rt::FindObjectsOfType<DestroyWhenSceneChanged>(true))
    if (marked) rt::Object::DestroyImmediate(marked->gameObject());
  if (rt::GameObject* p = player.get()) rt::Object::DestroyImmediate(p);
  player = nullptr;
}
