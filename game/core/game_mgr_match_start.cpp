// The game manager's start of play on a level: the "loaded" report, the countdown and the start
// messages (answered locally offline), placement and revival of the characters, and what changes
// when this client becomes or stops being the host.
#include <cmath>
#include <string>

#include "characters/body/player_physics_misc.h"
#include "characters/body/player_root_script.h"
#include "characters/body/skating_widget.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "foundation/config/player_skin_info.h"
#include "combat/audio/audio_effect_mgr.h"
#include "combat/audio/battle_bg_audio.h"
#include "editor_panels/gallery/gallery_menus.h"
#include "foundation/config/static_data.h"
#include "foundation/core/events.h"
#include "game/core/character_placement.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/core/game_sharing_data.h"
#include "game/core/global_error.h"
#include "game/modes/battle_map_statistic.h"
#include "game/modes/wild_melee_mgr.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/physics/rigidbody.h"
#include "ui/lua/lua_mgr.h"
#include "ui/widgets/ui_count_down.h"
#include "ui/widgets/ui_rank_list.h"
#include "game/modes/parkour_game_mgr.h"

namespace {

using namespace CharacterPlacement;

// Rejects NaN and infinite coordinates before they reach a rigid body.
bool Finite(const rt::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void DestroyAndForget(rt::Ref<rt::GameObject>& go) {
  if (go) rt::Object::Destroy(go.get());
  go.reset();
}

}  // namespace

// ---- the handshake ----

void GameMgr::SendPlayCountDown(const LoadMapInfo& info, bool ignoreSelf) {
  // Online this only reports that the level is loaded; offline the countdown runs right here.
  // ignoreSelf therefore matters only offline.
  if (BattleServer::IsNetwork()) {
    if (BattleServer* server = BattleServer::ins())
      server->Send(MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::game_state_load_done));
    return;
  }
  if (!ignoreSelf) SyncPlayDountDown(info);
}

void GameMgr::SendStartGame(const LoadMapInfo& info, bool force, bool ignoreSelf) {
  // Online the start has to come as a message, so this returns without doing anything; offline the
  // start is answered locally.
  if (BattleServer::IsNetwork() || has_run_game_round_over || ignoreSelf) return;
  if (force || BattleServer::IsHost()) SyncStartGame(info, false);
}

void GameMgr::SyncPlayDountDown(const LoadMapInfo& info) {
  // Ends any slow motion left from the last level before the countdown plays.
  rt::Time::SetTimeScale(1);
  // The message belongs to a level other than the one loaded here, so it becomes a queued change
  // and no countdown is shown.
  if (info.mapIndex != mLoadMapInfo.mapIndex) {
    QueueLevelChange(info);
    return;
  }
  if (BattleBgAudio* music = BattleBgAudio::ins()) music->ChangeLevel();
  if (GameSelector::map_game_mode != MapGameMode::Normal) {
    if (UICountDownGo* go = UICountDownGo::ins()) go->Play();
  } else if (UICountDown* fight = UICountDown::ins()) {
    fight->Play();
  }
  ShrinkVanishingObjects();
  RestartTeamIntro();
  if (AudioEffectMgr* audio = AudioEffectMgr::ins()) audio->PostAudioEvent(AudioEvents::gameStart);
}

void GameMgr::SyncStartGame(const LoadMapInfo& info, bool just_check) {
  // With just_check and the same level and map already loaded, play is only marked as started: no
  // reset, no new placement, no second crown.
  if (just_check && mLoadMapInfo.mapIndex == info.mapIndex && mLoadMapInfo.customsId == info.customsId) {
    GameHasStartForMap(true);
    return;
  }
  BlackHoleTime = 0;
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) {
    DestroyAndForget(room->blackhole);
    DestroyAndForget(room->blackholeeffect1);
    DestroyAndForget(room->blackholeeffect2);
  }
  HasGenerateBlackHolePosition = false;
  HasSendBlackHoleEffectLoop = false;
  // From here the state of the last level is wiped; a value left over would show up in the new
  // level's timers, sounds and first-blood time.
  gameLevelTime = 0;
  leftTwoAudioTimer = -1;
  firstBloodCreateForCurGame = false;
  rt::Time::SetTimeScale(1);
  // Must exist before the first death, as the kill counters skip a missing statistic. The number
  // of characters is taken now, ahead of LazyAddPlayers.
  mapStatistic = std::make_shared<BattleMapStatistic>(info.customsId, GameSelector::map_game_mode, mode,
                                                      int32_t(characterAllList.size()));
  rt::Debug::Log("  sync game start mapIndex=" + std::to_string(info.mapIndex));
  if (info.mapIndex != mLoadMapInfo.mapIndex) {
    QueueLevelChange(info);
    return;
  }
  ShrinkVanishingObjects();
  // The crown arrives as a room id. With kingId 3, a run of 2 becomes 3 for that player and
  // everyone else's falls to 0; the total only grows. Two against two and boss levels hand out
  // crowns elsewhere.
  if (mode != BattleMode::Team2V2 && _BossType == BossType::_None) {
    for (const auto& ref : characterAllList) {
      PlayerInfo* in = ref ? ref->info.get() : nullptr;
      if (!in) continue;
      if (in->id_in_room == info.kingId) {
        ++in->king_ids_num;
        ++in->king_ids_num_total;
      } else {
        in->king_ids_num = 0;
      }
      in->SyncKingType();
    }
  }
  // Before PlaceAndRevive, so that characters added here are placed and counted as alive with the
  // rest.
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) room->LazyAddPlayers();
  ClearSpawns();
  SceneLevelInfo* level = topSceneLevelInfo();
  // Comes before the revive, which lets the bodies move freely again; by then the level's
  // colliders have to be open.
  if (level) level->OpenPhysicsColliderEnable();
  PlaceAndRevive(level);
  // Two against two: spectating ends.
  if (mode == BattleMode::Team2V2) {
    Team2V2WatchBattleOver();
    CanEnterWatchMode = true;
  }
  SyncPlayer();
  StopTeamIntro();
  const auto& bus = Base::Events::ins();
  bus->FireLua("ui", "BattleMapComment_SetMapId",
               {rt::Variant(std::to_string(info.customsId)), rt::Variant(int32_t(mapStatistic->mode))});
  if (mode == BattleMode::CreateOrJoinRoom) bus->FireLua("ui", "BattleMapComment_ShowInCreateRoom");
  // The HUD's custom-map panel follows the level: a published map's counts, hidden on built-in
  // levels.
  UIPanelLobbyCustoms::SyncCustom(info.customsId);
  OnCustomEventOnGameStart();
  GameHasStartForMap(true);
  if (const Serializable::Map* map = level ? level->CurrentSerializeMap.get() : nullptr;
      map && map->MapInfoMode == int(MapGameMode::Parkour)) {
    // Walks a copy, so a change to characterAllList inside the calls cannot break the loop.
    const auto everyone = characterAllList;
    for (const auto& ref : everyone) ParkourCanDamageFalse(ref.get());
    if (ParkourGameMgr* race = ParkourGameMgr::ins()) race->GameStart();
  }
  SendGameStatisticsSync();
  if (mode == BattleMode::Team2V2) {
    // Arms the closing report in CheckLevelEnd. The round number is raised before it is sent, so
    // the opening and closing reports carry the same one.
    team2V2StartReportData = true;
    ++team2v2BattleJuShu;
    bus->FireLua("data", "_Team2V2ReportData",
                 {rt::Variant(std::to_string(team2v2BattleJuShu)), rt::Variant(std::to_string(info.customsId)),
                  rt::Variant(int32_t(0))});
  }
}

// The revive comes last: placement makes the bodies kinematic, and ReviveAllPlayers releases them
// once they are in place. The lobby, or a missing level, only rebuilds the lists.
void GameMgr::PlaceAndRevive(SceneLevelInfo* level) {
  InitMemberWhenGameStart();
  if (IsInLobby || !level)
    ReFindAllPlayers();
  else
    ForceSyncAllPlayerStatus();
  ReviveAllPlayers(false);
}

// Lifts both locks that make KillPlayer ignore deaths, so from here knock-outs count again.
void GameMgr::InitMemberWhenGameStart() {
  GameHasStartForMap(true);
  IsWaitingGameStart = false;
  WaitingJoinOrCreateStart = false;
  KillLocking = false;
  HasSendChangeMap = false;
}

// ---- the team intro ----

rt::Routine GameMgr::TeamIntro() {
  isShowTeam = true;
  // Runs on game time; SyncPlayDountDown has set the speed back to 1 before the intro begins.
  co_await rt::WaitForSeconds{ShowTime};
  isShowTeam = false;
}

void GameMgr::RestartTeamIntro() {
  // An older intro still waiting would otherwise hide the new one too early.
  StopTeamIntro();
  c = StartRoutine(TeamIntro());
}

void GameMgr::StopTeamIntro() {
  if (c) StopRoutine(c);
  c = rt::Coroutine();
  // A stopped intro is over: it must not show for the rest of the level.
  isShowTeam = false;
}

// ---- placement and revival ----

void GameMgr::ForceSyncAllPlayerStatus() {
  // Empty references go first, because sorting and the loop by index below should see only real
  // characters.
  std::erase_if(characterAllList, [](const rt::Ref<PlayerRootScript>& r) { return !r; });
  for (const auto& ref : characterAllList)
    if (SeatOf(ref.get()) >= 1) SetBodiesKinematic(ref.get(), true);
  SortCharactersBySeat();
  SceneLevelInfo* level = topSceneLevelInfo();
  for (size_t i = 0; level && i < characterAllList.size() && i < level->playerInitedPos.size(); ++i) {
    PlayerRootScript* p = characterAllList[i].get();
    // Only the own character is moved; the others are merely held kinematic until the revive.
    if (!p || !PlayerRootScript::IsSelf(p)) continue;
    rt::Vector3 point, hip;
    if (!StartPoint(level, SeatOf(p), point) || !HipPosition(p, hip)) {
      // Without a start point or a hip position no offset can be computed, so the error is
      // recorded and the character stays where it is.
      GlobalError::SetIsErrorPhysicsCharacter(true, GlobalError::ErrorCode::ErrorCodePhysics_GameMgrForceSync1);
      break;
    }
    // One offset for all bodies keeps the pose. With the hip at (2, 1, 0) and the start at (10, 5,
    // 0) it is (8, 4, 0), and a hand at (3, 1, 0) lands at (11, 5, 0).
    const rt::Vector3 offset = point - hip;
    for (rt::Rigidbody* rb : p->gameObject()->GetComponentsInChildren<rt::Rigidbody>(true)) {
      const rt::Vector3 to = rb->position() + offset;
      // Checked for each body: one with a broken position is reported and left alone while the
      // others still move.
      if (Finite(to))
        rb->SetPosition(to);
      else
        GlobalError::SetIsErrorPhysicsCharacter(true, GlobalError::ErrorCode::ErrorCodePhysics_GameMgrForceSync2);
    }
  }
  DissarmPlayers();
}

// Places a single character. The start point is looked up before anything changes, so a character
// without one is left untouched.
void GameMgr::ForceSyncPlayerStatus(PlayerRootScript* controller) {
  if (!rt::IsAlive(controller)) return;
  rt::Vector3 point;
  if (!StartPoint(topSceneLevelInfo(), SeatOf(controller), point)) return;
  SetBodiesKinematic(controller, true);
  if (!PlayerRootScript::IsSelf(controller)) return;
  controller->transform()->SetPosition(point);
  // Read after the transform has moved, so the offset covers only the distance that still remains.
  rt::Vector3 hip;
  if (HipPosition(controller, hip)) MoveBodies(controller, point - hip);
}

void GameMgr::ReviveAllPlayers(bool just_check) {
  (void)just_check;  // always false
  // Everyone counts as alive again; this is the list that KillPlayer shortens and CheckLevelEnd
  // counts.
  characterWhoIsNotDeath = characterAllList;
  const bool customLobby = mode == BattleMode::CreateOrJoinRoom && IsInLobby;
  for (const auto& ref : characterAllList) {
    PlayerRootScript* p = ref.get();
    if (!p) continue;
    if (PlayerHealth* health = p->health.get()) {
      health->SetHp(100);
      health->timeFromAwake = 0;
    }
    if (PlayerInfo* in = p->info.get()) {
      in->isNotAlive = false;
      in->timeForPlayerDropFromSky = 2;
      // In the lobby of a created room characters take no damage.
      in->CanTakeDamage = !customLobby;
    }
    if (PlayerPhysicsMisc* physics = p->physics.get(); physics && physics->move) physics->move->rateForAdded = 3000;
    if (SkatingWidget* skating = p->mSkatingWidget.get()) skating->Reset();
    // Otherwise a fall early in the new level could be credited to an attacker from the last one.
    p->SetLastTakeDamager(nullptr);
    if (BattleServer::IsNetwork() && p->syncPlayer) p->syncPlayer->SetActive(true);
    // Last step for each character: its bodies move freely only after health and flags are reset.
    SetBodiesKinematic(p, false);
  }
}

// ---- the character list ----

void GameMgr::AddPlayer(PlayerRootScript* controller) {
  // A call with null adds nothing; it just sweeps empty references out of the list.
  if (!controller) {
    std::erase_if(characterAllList, [](const rt::Ref<PlayerRootScript>& r) { return !r; });
    return;
  }
  characterAllList.emplace_back(controller);
}

void GameMgr::ReFindAllPlayers() {
  if (has_run_game_round_over) return;
  std::erase_if(characterAllList, [](const rt::Ref<PlayerRootScript>& r) { return !r; });
  characterWhoIsNotDeath = characterAllList;
  // The crown counts the server sent are re-applied with the room's scoreboard.
}

void GameMgr::SyncPlayer() {
  if (GameMgr* mgr = ins()) SyncCharacterInfo(mgr->characterAllList);
  MultiPlayerMgr::SyncKingIds();
  WildMeleeMgr::SyncRoomInfo();
}

void GameMgr::SyncCharacterInfo(const std::vector<rt::Ref<PlayerRootScript>>& players) {
  // A copy: the scripts run inside the walk and may change the list.
  const auto all = players;
  for (const auto& ref : all) {
    PlayerInfo* in = ref ? ref->info.get() : nullptr;
    if (!in) continue;
    const std::string uuid = in->uuid();
    const auto status = StaticData::OtherUsed.find(uuid);
    // Characters without a status, or whose skin is already in use, need nothing.
    if (status == StaticData::OtherUsed.end() || !status->second || status->second->m_IsUsed) continue;
    // Holds the status for this turn: the script call may change the map, and st must stay valid.
    const std::shared_ptr<PlayerSkinStatus> held = status->second;
    PlayerSkinStatus& st = *held;
    // The skin's data is already here, so it is applied without asking the server.
    if (StaticData::otherPlayerSkinInfo.contains(uuid)) {
      StaticData::SetPlayerSkin(uuid, false);
      continue;
    }
    LuaMgr* scripts = LuaMgr::ins();
    if (!scripts) continue;
    const int64_t luuid = in->luuid();
    const bool temp = in->is_skin_temp;
    if (MultiPlayerMgr::SkinHasRequest.contains(luuid)) {
      // Asked already: a temporary skin is asked once more, until the server has it.
      if (temp && !st.m_HasSyncServer) {
        st.m_HasSyncServer = true;
        scripts->CallGetPlayerWearingSkin(uuid, temp);
      }
    } else {
      MultiPlayerMgr::SkinHasRequest[luuid] = true;
      // Both marks are set before the call. After a normal first request the mark is false, so if
      // the skin is temporary later, the branch above asks once more and sets it to true.
      st.m_HasSyncServer = temp;
      scripts->CallGetPlayerWearingSkin(uuid, temp);
    }
  }
}

// The leaver dies first, while still listed among the characters, so the usual scoring and
// level-end check run; only then is the entry erased.
void GameMgr::RemoveCharacter(int id) {
  if (has_run_game_round_over) return;
  // A parkour level whose race result was processed keeps its characters.
  if (const Serializable::Map* map = topSceneLevelInfo() ? topSceneLevelInfo()->CurrentSerializeMap.get() : nullptr;
      map && map->MapInfoMode == int(MapGameMode::Parkour))
    if (ParkourGameMgr* race = ParkourGameMgr::ins(); race && race->_has_process_game_result) return;
  // No death is played in a created room's lobby: KillPlayer would empty the survivors there and
  // could start the next level just because someone left.
  const bool customLobby = mode == BattleMode::CreateOrJoinRoom && IsInLobby;
  if (!customLobby) {
    for (const auto& ref : characterWhoIsNotDeath)
      if (PlayerRootScript* p = ref.get(); p && SeatOf(p) == id) {
        // KillPlayer removes entries from the list being walked, so the loop must end right after
        // it.
        KillPlayer(p, true);
        break;
      }
  }
  for (auto it = characterAllList.begin(); it != characterAllList.end(); ++it) {
    PlayerRootScript* p = it->get();
    if (!p || SeatOf(p) != id) continue;
    // Sent before the erase, while the info needed for the message is still at hand.
    if (customLobby && p->info)
      Base::Events::ins()->FireLua("ui", "GameMgr_PlayerOut", {rt::Variant(std::to_string(p->info->luuid()))});
    characterAllList.erase(it);
    break;
  }
  // Only after the erase, or the leaver would still count for the team.
  if (IsTeam2V2()) CheckLeftOneTeam();
  MultiPlayerMgr::SyncKingIds();
}

void GameMgr::OnCustomEventOnGameStart() {
  SceneLevelInfo* level = SceneLevelInfo::GetLatestMapInfo();
  if (!level) return;
  if (level->customEventForGameStart)
    level->customEventForGameStart();
  else
    rt::Debug::Log("this map has not custom event ignore");
}

// ---- host changes ----

void GameMgr::OnHost() {
  // SendStartGame returns at once online, so this starts play only offline.
  if (IsWaitingGameStart) SendStartGame(mLoadMapInfo, true, false);
  if (mode == BattleMode::CreateOrJoinRoom && IsInLobby) {
    GameSharingData::ins()->Clear();
    Base::Events::ins()->FireLua("battle", "JoinOrCreateRoomSelfHost");
    // The new host's kick buttons.
    if (UIRankList* list = UIRankList::ins()) list->Sync();
  }
  // Takes over a room start the previous host had pending. The flag is cleared first, so it asks
  // for only one level.
  if (WaitingJoinOrCreateStart) {
    WaitingJoinOrCreateStart = false;
    if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) room->SendChangeMap(LoadMapInfo{30, 0, 0});
  }
  // A race needs a host to run it, except in story play, which is left out here.
  if (SceneLevelInfo* level = topSceneLevelInfo(); level && level->mode == MapGameMode::Parkour &&
                                                   BattleServer::battlemode != BattleServer::BattleGameMode::StoryMode)
    if (ParkourGameMgr* race = ParkourGameMgr::ins()) race->OnBeginHost();
}

void GameMgr::OnKickHost() {
  if (mode == BattleMode::CreateOrJoinRoom && IsInLobby)
    if (UIRankList* list = UIRankList::ins()) list->Sync();
  // Passes false for just_check, so the full start with placement and revive runs even though the
  // level matches.
  if (IsWaitingGameStart) SyncStartGame(mLoadMapInfo, false);
}
