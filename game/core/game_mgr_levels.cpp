// The game manager's level series: a client asks for a level change, the server names the level,
// and every client changes to it; changes that arrive during a protected load wait in a queue.
#include <string>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_info.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/core/events.h"
#include "game/core/game_mgr.h"
#include "maps/level/scene_level_info.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/math/random.h"
#include "runtime/ui/canvas.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/core/game_selector.h"

namespace {

// Leaves the reference as it is; only the object is destroyed.
void DestroyIfPresent(rt::Ref<rt::GameObject>& go) {
  if (go) rt::Object::Destroy(go.get());
}

void ShowIfPresent(const rt::Ref<rt::GameObject>& go) {
  if (go) go->SetActive(true);
}

}  // namespace

// Only the newest change matters: with 12, 15 and 18 waiting, 12 and 15 are dropped and 18 stays.
void GameMgr::RemoveUnNecessaryNeedLoadMap() {
  while (needLoadMapIndexQueue.size() > 1) {
    // Copied because pop_front destroys the entry that the log line still needs.
    const LoadMapInfo dropped = needLoadMapIndexQueue.front();
    needLoadMapIndexQueue.pop_front();
    rt::Debug::Log("remove more unnecessary  level=" + std::to_string(dropped.mapIndex) +
                   "  custom=" + std::to_string(dropped.customsId));
  }
}

void GameMgr::QueueLevelChange(const LoadMapInfo& info) {
  rt::Debug::Log("current is loading protect  return.......");
  // Added before trimming, so the new request is the one that survives.
  needLoadMapIndexQueue.push_back(info);
  RemoveUnNecessaryNeedLoadMap();
}

void GameMgr::StopJoinOrCreateStartCountDown() {
  if (_co_CoJoinOrCreateStartCountDown) StopRoutine(_co_CoJoinOrCreateStartCountDown);
  // Forgetting the handle keeps a later call from stopping a routine that is already over.
  _co_CoJoinOrCreateStartCountDown = rt::Coroutine();
}

void GameMgr::ChangeSceneLevel(const LoadMapInfo& info) {
  UploadBattleStatistic();
  StopJoinOrCreateStartCountDown();
  // A forced load is under way; the change waits in the queue, though the statistic has been
  // uploaded and the countdown stopped already.
  if (ProtectMapIndex != 0) {
    QueueLevelChange(info);
    return;
  }
  // A second change while one is running is dropped, not queued. The lock also makes KillPlayer
  // ignore deaths until InitMemberWhenGameStart lifts it.
  if (KillLocking) return;
  KillLocking = true;
  GameHasStartForMap(false);
  AllCharacterDeathLeftOne(info);
  if (GameSelector::map_game_mode == MapGameMode::Parkour && !ParkourGameMgr::ins())
    gameObject()->AddComponent<ParkourGameMgr>();
}

// Overrides a running change: both locks are lifted first, but a protected load still wins and
// this change queues behind it.
void GameMgr::ChangeSceneLevelForce(const LoadMapInfo& info) {
  StopJoinOrCreateStartCountDown();
  KillLocking = false;
  HasSendChangeMap = false;
  if (ProtectMapIndex != 0) {
    QueueLevelChange(info);
    return;
  }
  rt::Debug::Log("2222222222------------------------load--------protec=" + std::to_string(info.mapIndex));
  // A normal change still running is abandoned.
  StopAllRoutines();
  // Set after the old routines are stopped and before the load starts, so changes arriving from
  // now on go to the queue.
  ProtectMapIndex = info.mapIndex;
  GameHasStartForMap(false);
  AllCharacterDeathLeftOneForce(info, info.kingId);
}

void GameMgr::LoadInitLevel(const LoadMapInfo& info) {
  if (IsInLobby || info.mapIndex <= 0) return;
  // Stored at once because the countdown and start messages are compared with it to tell whether
  // they belong to this level.
  mLoadMapInfo = info;
  StartRoutine(LazyInitMapInfo(info));
}

void GameMgr::AllCharacterDeathLeftOne(const LoadMapInfo& info) {
  IsWaitingGameStart = false;
  IsInLobby = false;
  DestroyIfPresent(TerrainBox);
  DestroyIfPresent(Terrain3);
  ShowIfPresent(TerrainWithoutBox);
  for (const auto& ref : characterAllList)
    if (PlayerRootScript* p = ref.get(); p && p->syncPlayer) p->syncPlayer->SetActive(false);
  // Must run before StartMatch, which empties the survivor list this reads.
  CalculateWinLevelCount();
  // Slow motion at the end of a level. ResumeTimeScale and StartMatchAsyc both wait 1.5 real
  // seconds, so the next level begins loading as the speed returns.
  rt::Time::SetTimeScale(0.3f);
  StartRoutine(ResumeTimeScale());
  StartRoutine(StartMatchAsyc(info, true));
}

void GameMgr::AllCharacterDeathLeftOneForce(const LoadMapInfo& info, int kingId) {
  (void)kingId;  // the crown comes with the level's start message
  IsWaitingGameStart = false;
  IsInLobby = false;
  if (TerrainBox) {
    rt::Debug::LogError("TerrainBox2222222222");
    rt::Object::Destroy(TerrainBox.get());
  }
  ShowIfPresent(TerrainWithoutBox);
  if (mode == BattleMode::RandomJoinOrCreate || mode == BattleMode::Team1) DestroyIfPresent(Terrain3);
  for (const auto& ref : characterAllList)
    if (PlayerRootScript* p = ref.get(); p && p->syncPlayer) p->syncPlayer->SetActive(false);
  CalculateWinLevelCount();
  // No slow motion and no wait here: the forced load starts within this call.
  StartMatch(info, true, true);
}

void GameMgr::CalculateWinLevelCount() {
  PlayerRootScript* first = nullptr;
  // The first survivor with info stands for the winner; if nobody survived, no one's count rises.
  for (const auto& ref : characterWhoIsNotDeath)
    if (PlayerRootScript* p = ref.get(); p && p->info) {
      first = p;
      break;
    }
  if (!first) return;
  if (EntryMode != BattleEntryMode::T2V2) {
    ++first->info->win_level_count;
    return;
  }
  const int team = first->GetTeamId();
  if (team == 0) return;
  // Walks all characters, so team-mates who were knocked out share the won level.
  for (const auto& ref : characterAllList)
    if (PlayerRootScript* p = ref.get(); p && p->info && p->GetTeamId() == team) ++p->info->win_level_count;
}

// Takes the info by value: the routine resumes after its caller has returned, when a reference
// could be dangling.
rt::Routine GameMgr::StartMatchAsyc(LoadMapInfo info, bool movePlayer) {
  co_await rt::WaitForSecondsRealtime{1.5f};
  StartMatch(info, movePlayer, false);
}

void GameMgr::StartMatch(const LoadMapInfo& info, bool movePlayer, bool force) {
  (void)movePlayer;  // the normal load always carries the characters
  Base::Events::ins()->FireLua("ui", "BattleMapComment_ClearPanel");
  GameHasStartForMap(false);
  ClearSpawns();
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) room->ClearWhenLoadScene();
  // Nobody counts as alive during the load; ReviveAllPlayers or ReFindAllPlayers fills the list
  // again at the start.
  characterWhoIsNotDeath.clear();
  if (SceneLevelInfo* old = oldSceneLevelInfo.get()) old->DisableCollider();
  if (SceneLevelInfo* top = topSceneLevelInfo()) top->DisableCollider();
  DissarmPlayers();
  if (force) {
    // The forced path records the level here, while the normal one hands it to StartMapSequence
    // and lifts the protection.
    mLoadMapInfo = info;
    StartRoutine(LoadAndRemoveMapForce(info));
  } else {
    ProtectMapIndex = 0;
    StartRoutine(StartMapSequence(info));
  }
}

void GameMgr::DissarmPlayers() {
  for (const auto& ref : characterAllList)
    if (PlayerRootScript* p = ref.get(); p && p->aggress) p->aggress->GiveupArm();
}

void GameMgr::ClearSpawns() {
  ClearSpawnWeapons();
  ClearSpawnObjects();
}

void GameMgr::RequestEndLevel(PlayerRootScript* king) {
  (void)king;  // the crown goes by the boss killer's uuid
  if (!BattleServer::IsNetwork()) {
    ShowRoundText();
    return;
  }
  if (KillLocking) return;
  int crown = 0;
  // The crown goes to a named character only when the limit is 0 and an override is set; dead
  // characters qualify too, since the whole list is searched.
  if (LeftPlayerToStartNextGame == 0 && OverrideKingUUID > 0) {
    for (const auto& ref : characterAllList)
      if (PlayerRootScript* p = ref.get(); p && p->info && p->info->luuid() == OverrideKingUUID) {
        crown = p->info->id_in_room;
        break;
      }
  }
  OverrideKingUUID = 0;
  LeftPlayerToStartNextGame = 1;
  // Gives 1 to 4: a random value of 0.7536 becomes 753, which leaves 1 after division by 4, so r
  // is 2.
  const int r = int(rt::Random::value() * 1000) % 4 + 1;
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) room->SendChangeMap(LoadMapInfo{10, crown, r});
}

void GameMgr::ShowRoundText() {
  ShowIfPresent(TerrainWithoutBox);
  rt::Time::SetTimeScale(0.3f);
  if (rt::Text* label = kingShowText.get()) {
    label->SetColor(rt::Color::white);
    if (ConfigLoader* loader = ConfigLoader::ins())
      if (ConfigRoundText* texts = loader->GetConfig<ConfigRoundText>()) label->SetText(texts->Gen());
    StartRoutine(ClearWinText());
  }
  // Runs even without a label, or the game would stay at 0.3 speed.
  StartRoutine(ResumeTimeScale());
}

void GameMgr::ShowWinText(const std::string& text, rt::Color color) {
  rt::Text* label = kingShowText.get();
  if (!label) return;
  label->SetText(text);
  label->SetColor(color);
  StartRoutine(ClearWinText());
}

rt::Routine GameMgr::ClearWinText() {
  co_await rt::WaitForSecondsRealtime{1.6f};
  // Fetched again after the wait, because the label may have been destroyed in the meantime.
  if (rt::Text* label = kingShowText.get()) label->SetText("");
}
