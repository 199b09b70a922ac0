// The game manager's scene work of a level change: the old level scene exits and is unloaded, the
// new one is loaded additively by its scene-table number, filled from its map document, numbered,
// and the characters are carried to their start points before the client reports "loaded".
#include <algorithm>
#include <cmath>
#include <string>

#include "app/scene/destroy_when_scene_changed.h"
#include "app/scene/scene_mgr.h"
#include "characters/body/player_root_script.h"
#include "combat/effects/shrink_with_time.h"
#include "editor_panels/gallery/map_http_task.h"
#include "game/core/character_placement.h"
#include "game/core/game_mgr.h"
#include "maps/level/map_scene_root.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/scene_level_backwards_renderer.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/time.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/animator.h"
#include "runtime/ui/canvas.h"
#include "ui/widgets/ui_common_dialog.h"
#include "game/modes/parkour_game_mgr.h"

namespace {

using namespace CharacterPlacement;

// Scene numbers a forced load accepts, and the ones that are ever unloaded.
constexpr int kMaxForcedScene = 9999;
// A higher number still leaves loadedMapIndexs on unload, but SceneMgr is not asked to unload its
// scene.
constexpr int kMaxUnloadedScene = 998;

// The level's animation plays `state` ("ru" arrival, "chu" exit) when it has one.
void PlayLevelState(SceneLevelInfo* level, const char* state) {
  if (!level) return;
  rt::Animator* ani = level->GetComponentInChildren<rt::Animator>(true);
  if (!ani) return;
  const int hash = rt::Animator::StringToHash(state);
  // Layers are tried from 0 up and only the first one that has the state plays it.
  for (int layer = 0; layer < ani->layerCount(); ++layer)
    if (ani->HasState(layer, hash)) {
      ani->Play(state, layer);
      return;
    }
}

// The nearest loader wins: the level's own object, then its parents, then its children. Null when
// none has one, and SetUpNewestLevel then skips the document.
MapEditor::RuntimeSerialize* DocumentLoaderOf(SceneLevelInfo* level) {
  rt::GameObject* go = level->gameObject();
  if (auto* own = go->GetComponent<MapEditor::RuntimeSerialize>()) return own;
  if (auto* up = go->GetComponentInParent<MapEditor::RuntimeSerialize>(true)) return up;
  return go->GetComponentInChildren<MapEditor::RuntimeSerialize>(true);
}

// The first level information of the loaded scenes (load order) goes dark.
void DeactivateFirstLevel() {
  if (SceneLevelInfo* first = rt::FindObjectOfType<SceneLevelInfo>()) first->gameObject()->SetActive(false);
}

std::vector<rt::GameObject*> VanishingObjects() {
  std::vector<rt::GameObject*> out;
  // An object carrying several markers is listed once, so the forced load does not call
  // DestroyImmediate on it a second time.
  for (DestroyWhenSceneChanged* marker : rt::FindObjectsOfType<DestroyWhenSceneChanged>(true))
    if (std::find(out.begin(), out.end(), marker->gameObject()) == out.end()) out.push_back(marker->gameObject());
  return out;
}

rt::Routine WaitEndOfFrames(int n) {
  for (int i = 0; i < n; ++i) co_await rt::WaitForEndOfFrame{};
}

// The forced load of a scene number no level can have: the battle is left.
void ShowLevelMissing(int64_t customsId) {
  BattleServer::TryDisconnected(false);
  UICommonDialog::ShowBackToLogin("地图下载失败 [error " + std::to_string(customsId) + "]");
}

}  // namespace

void GameMgr::ShrinkVanishingObjects() {
  for (rt::GameObject* go : VanishingObjects()) ShrinkWithTime::Set(go, 1);
}

// Emptied references are erased first, because the comparer is handed raw pointers. The stable
// sort keeps characters that compare equal in their previous order.
void GameMgr::SortCharactersBySeat() {
  std::erase_if(characterAllList, [](const rt::Ref<PlayerRootScript>& r) { return !r; });
  PlayerRootScript::Comparer bySeat;
  std::stable_sort(characterAllList.begin(), characterAllList.end(),
                   [&](const rt::Ref<PlayerRootScript>& a, const rt::Ref<PlayerRootScript>& b) {
                     return bySeat.Compare(a.get(), b.get()) < 0;
                   });
}

// Leaves the level inactive on return: it is on only while the document loads and AutoLoadSyncable
// runs, so callers have to activate it again, as PrepareMapForTravel does for StartMapSequence.
// Without a top level nothing happens.
void GameMgr::SetUpNewestLevel(const LoadMapInfo& info, bool reportMissingCustomId) {
  SceneLevelInfo* level = topSceneLevelInfo();
  if (!level) return;
  level->gameObject()->SetActive(true);
  if (MapEditor::RuntimeSerialize* loader = DocumentLoaderOf(level)) {
    if (info.customsId > 0)
      loader->Load(info.customsId);
    else if (reportMissingCustomId)
      rt::Debug::LogError("will load custom level, but custom id is null .error code 10001");
  }
  if (MapSceneRoot* root = level->GetComponent<MapSceneRoot>()) root->AutoLoadSyncable(this);
  level->gameObject()->SetActive(false);
}

// The new scene is loaded beside the old one, so the carries can start before the old scene goes.
// mLoadMapInfo keeps describing the old level until the new scene is in.
rt::Routine GameMgr::StartMapSequence(LoadMapInfo info) {
  for (const auto& ref : characterAllList) {
    PlayerRootScript* p = ref.get();
    SetBodiesKinematic(p, true);
    if (p && p->syncPlayer) p->syncPlayer->SetActive(false);
  }
  DissarmPlayers();
  // Awaited so that the download task has ended before SetUpNewestLevel asks the loader for the
  // same customsId.
  if (info.customsId > 0) co_await MapHttpTask::AddDownloadTask(std::to_string(info.customsId));
  ShrinkVanishingObjects();
  // An old level still held at this point must go first, since LoadMap overwrites
  // oldSceneLevelInfo with the current top level.
  if (oldSceneLevelInfo) {
    StartRoutine(RemoveMap(mLoadMapInfo.mapIndex));
    co_await rt::WaitWhile([this] { return !removeMapDone; });
    rt::Debug::Log("remove map done + " + std::to_string(mLoadMapInfo.mapIndex));
    oldSceneLevelInfo.reset();
  }
  StartRoutine(LoadMap(info.mapIndex));
  co_await rt::WaitWhile([this] { return !loadMapDone; });
  // Saved before mLoadMapInfo is overwritten, as RemoveMap needs the old scene's number. Going
  // from 12 to 15, RemoveMap(12) runs below while mLoadMapInfo already says 15.
  const int previous = mLoadMapInfo.mapIndex;
  mLoadMapInfo = info;
  rt::Debug::Log("load map done index=" + std::to_string(info.mapIndex) + " custom=" + std::to_string(info.customsId));
  SetUpNewestLevel(info, true);
  SortCharactersBySeat();
  rt::Ref<SceneLevelInfo> level = topSceneLevelInfo();
  // The shorter list ends the loop, yet the seat, not i, picks the start point. With 4 characters
  // and 2 entries in playerInitedPos, only the first 2 in seat order are considered. The carries
  // are started, not awaited, so they run side by side.
  for (size_t i = 0; level && i < characterAllList.size() && i < level->playerInitedPos.size(); ++i) {
    rt::Vector3 target;
    // A seat without a start point on this level is not carried.
    if (StartPoint(level.get(), SeatOf(characterAllList[i].get()), target))
      StartRoutine(StartMapSequenceInternal(target, characterAllList[i]));
  }
  if (oldSceneLevelInfo) {
    StartRoutine(RemoveMap(previous));
    co_await rt::WaitWhile([this] { return !removeMapDone; });
    oldSceneLevelInfo.reset();
  }
  // Not awaited, so the arrival overlaps the waits below: the countdown is sent 1.8 real seconds
  // later and the start 1 second after that, about 2.8 in all.
  StartRoutine(PrepareMapForTravel(topSceneLevelInfo(), true));
  IsWaitingGameStart = true;
  co_await rt::WaitForSecondsRealtime{1.8f};
  SendPlayCountDown(info, false);
  co_await rt::WaitForSecondsRealtime{1};
  SendStartGame(info, false, false);
}

// Carries one character by its hip: each frame the bodies are shifted so that the hip follows
// MovePlayerCurve from its first position to the target.
rt::Routine GameMgr::StartMapSequenceInternal(rt::Vector3 target, rt::Ref<PlayerRootScript> character) {
  co_await rt::WaitForSecondsRealtime{0.8f};
  // The character may have been destroyed during the delay.
  if (!character) co_return;
  DissarmPlayers();
  if (!GameHasStartForMap())
    for (const auto& ref : characterAllList) SetBodiesKinematic(ref.get(), true);
  rt::Vector3 start;
  if (!HipPosition(character.get(), start)) co_return;
  const float distance = rt::Vector3::Distance(target, start);
  float moved = 0;
  float t = 0;
  rt::Vector3 hip;
  // The condition also refreshes hip, which the shift below subtracts. A character already at the
  // target has distance 0 and does not enter the loop.
  while (distance > moved && HipPosition(character.get(), hip) && MovedHere(character.get())) {
    const rt::Vector3 p = rt::Vector3::Lerp(start, target, MovePlayerCurve.Evaluate(t));
    // The time limit ends the carry of a body that cannot reach the target, for instance one that
    // is held back.
    if (std::abs(distance - moved) < 0.01f || t > 1.1f) break;
    // Measured from the hip's present place, so drift does not add up. With start 0, target 4 and
    // a curve value of 0.5, p is 2, and a hip at 1.5 is shifted by 0.5.
    MoveBodies(character.get(), p - hip);
    t += rt::Time::deltaTime();
    if (HipPosition(character.get(), hip)) moved = rt::Vector3::Distance(hip, start);
    co_await rt::WaitForEndOfFrame{};
  }
}

rt::Routine GameMgr::LoadMap(int index) {
  loadMapDone = false;
  // Taken before loading, while the top level is still the one to be removed. If there is none,
  // StartMapSequence skips the removal.
  oldSceneLevelInfo = topSceneLevelInfo();
  co_await LoadSceneAsync(index);
  loadMapDone = true;
}

rt::Routine GameMgr::RemoveMap(int index) {
  removeMapDone = false;
  if (SceneLevelInfo* top = topSceneLevelInfo()) top->DisableCollider();
  SceneLevelInfo* old = oldSceneLevelInfo.get();
  PlayLevelState(old, "chu");
  if (index >= 0 && old) {
    if (auto* background = old->GetComponentInChildren<SceneLevelBackwardsRenderer>(true)) background->FadeOut();
    // Gives the fade and the exit animation half a second before their scene is unloaded. `old` is
    // not used after this wait.
    co_await rt::WaitForSecondsRealtime{0.5f};
    co_await UnLoadSceneAsync(index);
  } else {
    co_await rt::WaitForSecondsRealtime{1};
  }
  // Reached from both branches: StartMapSequence polls this flag and would not get past its wait
  // if one of them left it false.
  removeMapDone = true;
}

rt::Routine GameMgr::LoadSceneAsync(int index) {
  if (auto op = SceneMgr::LoadLevelAdditiveAsync(index))
    co_await op;
  else
    co_await rt::NextFrame{};
  // New numbers go to the back, so front() is the oldest entry; UnLoadSceneAll relies on that
  // order.
  loadedMapIndexs.push_back(index);
}

rt::Routine GameMgr::UnLoadSceneAsync(int index) {
  if (index >= 0 && index <= kMaxUnloadedScene) {
    if (auto op = SceneMgr::UnloadLevel(index)) co_await op;
  }
  // Searched after the wait, since the list may have changed meanwhile. One entry goes per call:
  // unloading 7 turns 7, 9, 7 into 9, 7.
  if (auto it = std::find(loadedMapIndexs.begin(), loadedMapIndexs.end(), index); it != loadedMapIndexs.end())
    loadedMapIndexs.erase(it);
}

rt::Routine GameMgr::PrepareMapForTravel(rt::Ref<SceneLevelInfo> level, bool comingIn) {
  co_await rt::WaitForEndOfFrame{};
  // Tested after the wait, as the level may have gone by the end of the frame.
  if (!level) co_return;
  level->gameObject()->SetActive(true);
  if (!GameHasStartForMap()) level->DisableCollider();
  PlayLevelState(level.get(), comingIn ? "ru" : "chu");
  co_await rt::WaitForSecondsRealtime{1};
}

// The immediate change: no exit animation and no carrying, the characters are placed by
// PlaceAndRevive once the new level's colliders are on.
rt::Routine GameMgr::LoadAndRemoveMapForce(LoadMapInfo info) {
  rt::Time::SetTimeScale(1);
  const int number = info.mapIndex;
  for (rt::GameObject* go : VanishingObjects()) rt::Object::DestroyImmediate(go);
  rt::Debug::Log("remove map done + " + std::to_string(number));
  ClearSpawns();
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) room->ClearWhenLoadScene();
  if (info.customsId >= 1) co_await MapHttpTask::AddDownloadTask(std::to_string(info.customsId));
  if (number < 0 || number > kMaxForcedScene) {
    ShowLevelMissing(info.customsId);
    co_return;
  }
  // Loaded before the others are unloaded, so its number stands last in loadedMapIndexs and is the
  // one UnLoadSceneAll(false) keeps.
  LoadScene(number);
  co_await WaitEndOfFrames(2);
  oldSceneLevelInfo.reset();
  // Runs alongside the steps below, so an old level can still be present when DeactivateFirstLevel
  // is called.
  StartRoutine(UnLoadSceneAll(false));
  co_await WaitEndOfFrames(2);
  DeactivateFirstLevel();
  SetUpNewestLevel(info, false);
  rt::Debug::Log("load map done index=" + std::to_string(number));
  SortCharactersBySeat();
  SceneLevelInfo* level = topSceneLevelInfo();
  if (level) {
    level->gameObject()->SetActive(true);
    level->DisableCollider();
  }
  // Only the host announces the start, and only when no further level is queued.
  if (needLoadMapIndexQueue.empty() && BattleServer::IsHost()) {
    SendPlayCountDown(info, true);
    SendStartGame(info, false, true);
  }
  rt::Time::SetTimeScale(1);
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) room->LazyAddPlayers();
  ClearSpawns();
  if (level) level->OpenPhysicsColliderEnable();
  PlaceAndRevive(level);
  if (rt::Text* label = kingShowText.get()) label->SetText("");
  StopTeamIntro();
  GameHasStartForMap(true);
  OnCustomEventOnGameStart();
  if (ParkourGameMgr::ins()) SyncStartGame(info, false);
}

rt::Routine GameMgr::LazyInitMapInfo(LoadMapInfo info) {
  // Set before the download and the load: LoadScene then sees its own number as the protected one
  // and starts no clearing. 0 means no protection.
  ProtectMapIndex = info.mapIndex;
  if (info.customsId > 0) co_await MapHttpTask::AddDownloadTask(std::to_string(info.customsId));
  LoadScene(info.mapIndex);
  if (TerrainBox) {
    rt::Debug::LogError("TerrainBox333333333");
    rt::Object::Destroy(TerrainBox.get());
  }
  if (Terrain3) rt::Object::Destroy(Terrain3.get());
  if (TerrainWithoutBox) TerrainWithoutBox->SetActive(true);
  co_await WaitEndOfFrames(2);
  DeactivateFirstLevel();
  if (SceneLevelInfo* level = topSceneLevelInfo()) {
    SetUpNewestLevel(info, false);
    level->gameObject()->SetActive(true);
    level->OpenPhysicsColliderEnable();
  }
  ProtectMapIndex = 0;
  OnCustomEventOnGameStart();
  // A race watcher's camera sliders re-read the level edges.
  if (SceneLevelInfo* level = topSceneLevelInfo(); level && parkour_mode_viewer) {
    const Serializable::Map* map = level->CurrentSerializeMap.get();
    if (map && map->MapInfoMode == int(MapGameMode::Parkour)) LazyCheckEdgeForParkourCameraSlider();
  }
}

void GameMgr::LoadScene(int index) {
  // With 5 protected, loading 8 starts the clearing, while loading 5 does not.
  if (ProtectMapIndex != 0 && index != ProtectMapIndex) StartRoutine(UnLoadSceneAll(true));
  loadedMapIndexs.push_back(index);
  SceneMgr::LoadLevelAdditive(index);
}

void GameMgr::UnLoadScene(int index, bool all) {
  // The protected scene keeps its list entry too; `all` overrides the protection.
  if (ProtectMapIndex != 0 && index == ProtectMapIndex && !all) return;
  if (index >= 0 && index <= kMaxUnloadedScene) SceneMgr::UnloadLevel(index);
  if (auto it = std::find(loadedMapIndexs.begin(), loadedMapIndexs.end(), index); it != loadedMapIndexs.end())
    loadedMapIndexs.erase(it);
}

rt::Routine GameMgr::UnLoadSceneAll(bool all) {
  for (size_t i = 0; i < loadedMapIndexs.size(); ++i) {
    if (ProtectMapIndex == 0 || loadedMapIndexs[i] == ProtectMapIndex) continue;
    co_await WaitEndOfFrames(2);
    if (!loadedMapIndexs.empty()) UnLoadScene(loadedMapIndexs.front(), all);
  }
  if (all) {
    ProtectMapIndex = 0;
    co_return;
  }
  // Removes from the oldest on until one is left: 7, 9, 12 becomes 12. Passing true matters,
  // because a protected number at the front would otherwise stay in the list and the loop would
  // not end.
  while (loadedMapIndexs.size() > 1) {
    co_await WaitEndOfFrames(2);
    UnLoadScene(loadedMapIndexs.front(), true);
  }
  ProtectMapIndex = 0;
}
