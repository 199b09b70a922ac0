// The room client's level transitions: the server's level decisions and the messages of the
// level handshake, handed to the game manager; the host role's changes.
#include <string>

#include "account/bridge/head_displays.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "editor_panels/gallery/map_http_task.h"
#include "foundation/config/dev_config.h"
#include "foundation/core/events.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/modes/ui_parkour_mode.h"
#include "game/modes/wild_melee_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/multi_player_mgr.h"

#include "game/modes/ui_parkour_mode.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "ui/lua/lua_mgr.h"
#include "ui/widgets/ui_common_dialog.h"

namespace {

void Fire(const char* group, const char* name, Base::Events::Params params = {}) {
  Base::Events::ins()->FireLua(group, name, params);
}

void HideLoadMapWaiting() {
  if (LuaMgr* host = LuaMgr::ins()) host->CallGlobalEvent("Battle", "HideLoadMapWaiting");
}

void ClosePanel(const char* panel) { Fire("UI", "Close", {rt::Variant(std::string(panel))}); }

// A user map the server announces is fetched ahead; failing that, the battle is left.
void PreDownload(int64_t customsId) {
  MapHttpTask* task = MapHttpTask::ins();
  if (customsId <= 0 || !task) return;
  const std::string id = std::to_string(customsId);
  // The callback holds its own copy of the id, because the local string is gone once this function
  // returns.
  task->TryDownloadOnly(id, nullptr, [id] { UICommonDialog::ShowBackToLogin("地图下载失败 [error " + id + "]"); });
}

// Takes the reference itself, not a copy, so that the member is emptied together with the object;
// an empty one just stays empty.
void DestroyAndForget(rt::Ref<rt::GameObject>& go) {
  if (go) rt::Object::Destroy(go.get());
  go.reset();
}

}  // namespace

namespace {
// A custom room's parkour level brings back a HUD that a normal map switched off.
void RestartParkourHud(BattleMode mode) {
  if (mode != BattleMode::CreateOrJoinRoom || GameSelector::map_game_mode != MapGameMode::Parkour) return;
  // A HUD that does not have HasDestroy set is still in use and is left as it is.
  if (UIParkourMode* hud = UIParkourMode::ins(); hud && hud->HasDestroy) hud->ReStart();
}
}  // namespace

// Takes one of three paths: a join into a running level (first and mapIndex above 0), a change to
// another level (mapIndex not 0), or the lobby (mapIndex 0). A first join with mapIndex 0
// therefore goes to the lobby path. The join path returns early and skips the black hole cleanup
// that the other two share.
void MultiPlayerMgr::SyncLoadSceneLevel(const LoadMapInfo& info, bool first) {
  GameMgr* mgr = GameMgr::ins();
  const bool trace = DevConfig::DebugCheckTestCase1();
  if (trace) rt::Debug::Log("---Game Battle Loaded sync");
  if (mgr) mgr->CheckPlayerNumFirstRoundOver();
  const BattleMode mode = GameMgr::mode;
  if (first && info.mapIndex > 0) {
    if (mgr) {
      // Cleared before the level loads; from here on SyncNewPlayerEnterRoom queues newcomers
      // instead of creating their characters.
      mgr->IsInLobby = false;
      mgr->LoadInitLevel(info);
    }
    rt::Debug::Log("init first level = " + std::to_string(info.mapIndex));
    Fire("battle", "JoinOrCreateClose");
    RestartParkourHud(mode);
    // A custom room's scoreboard places come with that panel.
    switch (mode) {
      case BattleMode::RandomJoinOrCreate:
      case BattleMode::CreateOrJoinRoom:
        break;
      case BattleMode::Team2V2:
        ClosePanel("UIPanelTeam2V2PreLoading");
        break;
      case BattleMode::Team1:
        ClosePanel("UIPanelTeam1PreLoading");
        rt::Debug::LogError("UIPanelTeam1PreLoading   2222222");
        break;
      case BattleMode::T1WildMelee:
        ClosePanel("UIPanelTeam1PreLoading");
        rt::Debug::LogError("UIPanelTeam1PreLoading   1111111");
        break;
      case BattleMode::T1PK:
        ClosePanel("UIPanelMeleePKPreLoading");
        break;
      default:
        rt::Debug::LogError(std::string("Not Exit BattleMode : ") + BattleModeName(mode));
        break;
    }
    TryCancleBooss3V1();
    return;
  }
  if (trace) rt::Debug::Log("---Game Battle Loaded sync 2");
  if (info.mapIndex != 0) {
    Fire("battle", "JoinOrCreateClose");
    Fire("uib", "SetBloodBarVisible", {rt::Variant(true)});
    rt::Debug::Log("SyncLoadSceneLevel  level=" + std::to_string(info.mapIndex) +
                   "   king=" + std::to_string(info.kingId) + " custom=" + std::to_string(info.customsId));
    if (mgr) mgr->ChangeSceneLevel(info);
    RestartParkourHud(mode);
    if (mode == BattleMode::CreateOrJoinRoom && GameSelector::map_game_mode == MapGameMode::Parkour && mgr) {
      for (const auto& ref : mgr->characterAllList)
        if (PlayerInfo* in = ref ? ref->info.get() : nullptr) {
          // Parkour progress belongs to one level, so the final point count and the revive point
          // start over for each character.
          in->num_final_point = 0;
          in->parkour_revive_point_id = -1;
        }
    }
    switch (mode) {
      case BattleMode::Team2V2:
        Fire("UI", "CloseUIPanelTeam2V2PreLoading");
        break;
      case BattleMode::Team1:
        Fire("UI", "CloseUIPanelTeam1PreLoading");
        break;
      case BattleMode::T1WildMelee:
        ClosePanel("UIPanelTeam1PreLoading");
        break;
      case BattleMode::T1PK:
        ClosePanel("UIPanelMeleePKPreLoading");
        break;
      default:
        break;
    }
    // The flag is set only when there were characters to name, so a level change with an empty
    // list leaves the work for the next one.
    if (!HasSetNameInCreateOrJoinRoom && mgr && !mgr->characterAllList.empty()) {
      for (const auto& ref : mgr->characterAllList)
        if (PlayerRootScript* p = ref.get())
          if (::HeadIcon* icon = p->HeadIcon.get()) icon->ShowName();
      HasSetNameInCreateOrJoinRoom = true;
    }
    GameMgr::BattleLoadingFinishEvent.Invoke(true);
  } else {
    // Must be set before LazyAddPlayers: CreatePlayer reads it to switch damage off in a custom
    // room and to tell the UI about the newcomer.
    if (mgr) mgr->IsInLobby = true;
    LazyAddPlayers();
    if (mode == BattleMode::CreateOrJoinRoom) {
      Fire("UI", "Show", {rt::Variant(std::string("UIPanelBattleLobbyJoinOrCreateRoom")), rt::Variant(int32_t(3))});
      Fire("uib", "SetBloodBarVisible", {rt::Variant(false)});
    }
    // Comes after LazyAddPlayers, so the queued players already have characters, and gives the
    // others ten seconds to arrive.
    if (mode == BattleMode::Team2V2) CheckEscapeInTeam2V2(10);
  }
  if (mgr) {
    // What is left of a black hole from the level before, its time, sound timer and three objects,
    // must not run on in the new one.
    mgr->BlackHoleTime = 0;
    mgr->StopLeftTowAudioEffectTimer();
  }
  DestroyAndForget(blackhole);
  DestroyAndForget(blackholeeffect1);
  DestroyAndForget(blackholeeffect2);
  if (trace) rt::Debug::Log("---Game Battle Loaded sync 3");
  TryCancleBooss3V1();
}

// The false asks for a real start; game_sync_background passes true to the same call for its
// check.
void MultiPlayerMgr::SyncGameStartGame(const LoadMapInfo& info) {
  if (GameMgr* mgr = GameMgr::ins()) mgr->SyncStartGame(info, false);
}

// Each path of SyncLoadSceneLevel ends here, so that boss forms are not carried into the level
// that follows. Without a game manager there is no character list to go through.
void MultiPlayerMgr::TryCancleBooss3V1() {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) return;
  // Only a character in boss form leaves it: leaving it also tells the room and the scripts.
  for (const auto& ref : mgr->characterAllList)
    if (PlayerRootScript* p = ref.get()) {
      p->CancleBossNormal();
      if (p->flyAble) p->CancleBoss();
    }
}

// The result says whether the message type belongs here, not whether something was done: a known
// type gives true even when the managers are absent. On false no field has been read, so another
// handler can take the message from its start.
bool MultiPlayerMgr::ApplyLevelCommand(MsgStream& m) {
  GameMgr* mgr = GameMgr::ins();
  BattleServer* server = BattleServer::ins();
  switch (m.CustomType()) {
    case CustomMsgType::you_are_host:
      if (server) server->SetHost();
      if (mgr) mgr->OnHost();
      return true;
    case CustomMsgType::kick_you_host:
      if (server) server->KickHost();
      if (mgr) mgr->OnKickHost();
      return true;
    case CustomMsgType::load_scene_level: {
      LoadMapInfo info;
      // Each read moves the stream on, so the order of these statements is the message's layout.
      // Here the king comes before the customs id.
      info.mapIndex = m.Int();
      info.kingId = m.Int();
      info.customsId = m.Long();
      // A second customs id follows the level's own one; PreDownload ignores it when it is 0 or
      // less.
      PreDownload(m.Long());
      SyncLoadSceneLevel(info, false);
      HideLoadMapWaiting();
      return true;
    }
    case CustomMsgType::game_sync_time: {
      const int current = m.Int();
      const int max = m.Int();
      if (mgr) mgr->SyncGameSyncTime(current, max);
      return true;
    }
    case CustomMsgType::game_round_over:
      if (WildMeleeMgr* melee = WildMeleeMgr::ins()) melee->SyncGameOver();
      if (mgr) mgr->SyncGameRoundOver(false);
      return true;
    case CustomMsgType::game_boss_info: {
      if (!mgr) return true;
      // A slowed or halted clock would otherwise carry over into the boss level.
      rt::Time::SetTimeScale(1);
      const int16_t boss = m.Short();
      // A boss type no level knows would leave the level without an end: read as none.
      mgr->_BossType = boss >= 0 && boss <= int16_t(BossType::_4VNPC) ? BossType(boss) : BossType::_None;
      Fire("uib", "BossSpecialLevelWillCome");
      // The boss type is stored before the level change, so that it is already in place when the
      // level is set up again from the current map info.
      mgr->ChangeSceneLevelForce(mgr->mLoadMapInfo);
      return true;
    }
    case CustomMsgType::game_state_load_done:
    case CustomMsgType::game_state_game: {
      LoadMapInfo info;
      // Both message types share this layout, in which the customs id comes before the king, the
      // reverse of load_scene_level.
      info.mapIndex = m.Int();
      info.customsId = m.Long();
      info.kingId = m.Int();
      HideLoadMapWaiting();
      if (m.CustomType() == CustomMsgType::game_state_game)
        SyncGameStartGame(info);
      else if (mgr)
        mgr->SyncPlayDountDown(info);
      return true;
    }
    case CustomMsgType::game_sync_background: {
      // Without a game manager the message still counts as handled, and its fields stay unread.
      if (!mgr) return true;
      LoadMapInfo info;
      info.mapIndex = m.Int();
      info.customsId = m.Long();
      // King seat 0: only a check that play runs on that level.
      if (m.Short() == 5) mgr->SyncStartGame(info, true);
      return true;
    }
    case CustomMsgType::game_load_map_waiting:
      if (LuaMgr* host = LuaMgr::ins())
        host->CallGlobalEvent("Battle", m.Bool() ? "ShowLoadMapWaitingSelf" : "ShowLoadMapWaiting");
      return true;
    case CustomMsgType::game_preloading_map: {
      const int n = m.Byte();
      // The ids are read as arguments, so an id that PreDownload ignores is still taken from the
      // stream and the next one is read from the right place.
      if (n > 0 && MapHttpTask::ins())
        for (int i = 0; i < n; ++i) PreDownload(m.Long());
      return true;
    }
    default:
      return false;
  }
}
