// The scripts' way into a mode: the game selectors that take the matched room's address into the
// battle scene, and the tutorial's switches.
#include <string>

#include "app/scene/scene_mgr.h"
#include "editor/core/map_editor_utils.h"
#include "foundation/config/settings.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/lobby/scene_game_login.h"
#include "game/modes/game_offline_mode.h"
#include "game/modes/guide_mgr.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/modes/ui_offline_mode_battle.h"
#include "game/modes/wild_melee_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/public_data.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_code_bridge.h"
#include "ui/widgets/lv_unlock_guide_controller.h"

namespace {

// What one selector sets; a seat below 0 leaves the stored one.
struct Selection {
  // Stored in GameMgr::mode. Some selectors share a value, as GameSelectorJoinOrCreateRoom and
  // GameSelectorParkour do, so the map mode and entry mode are needed to tell those apart.
  BattleMode mode;
  MapGameMode mapGameMode;
  BattleEntryMode entryMode;
  // Selectors that name no seat write 0 into the room data, which replaces whatever seat was
  // there. Keeping the old seat takes an explicit negative value.
  int seat = 0;
  // Null means nothing is logged. Otherwise the address is glued straight onto this text, with no
  // separator.
  const char* logLine = nullptr;
  // The melee modes set the entry mode before the disconnect and store the black-hole duration.
  bool melee = false;
  // Read only when melee is true; the other selectors can leave it at 0 without touching the
  // stored duration.
  int blackHoleDuration = 0;
};

// Shared body of the selectors: it stores the room's address, sets the static mode fields, drops
// the old battle connection and only then loads the lobby scene. A new selector should only need a
// different Selection.
void Select(const Selection& s, const std::string& ip, int port, const std::string& rid, const std::string& vid,
            int token) {
  // Written at error level although nothing has failed, so these lines are no sign of a broken
  // selector.
  if (s.logLine) rt::Debug::LogError(std::string(s.logLine) + ip);
  if (s.seat < 0) {
    // SetBaseData is given no seat, which is how a negative seat leaves id_in_room to whatever was
    // stored before.
    PublicData::SetBaseData(ip, port, rid, vid, token);
  } else {
    // The instance is dereferenced without a check, so the room data object must exist before a
    // script calls a selector.
    PublicData& d = *PublicData::ins();
    d.ip = ip;
    d.port = port;
    d.room_vid = vid;
    d.token = token;
    d.room_rid = rid;
    // The cast keeps the low eight bits: seat 3 is stored as 3, while 259 would also end up as 3.
    d.id_in_room = uint8_t(s.seat);
  }
  Settings::SetAudioListenerParent(nullptr);
  // The mode fields are static and outlive the scene change. They are written before LoadLevel so
  // that code running in the new scene finds the choice in place.
  GameMgr::mode = s.mode;
  GameSelector::map_game_mode = s.mapGameMode;
  // Exactly one of the two EntryMode writes runs. For a melee mode anything that reads EntryMode
  // during the disconnect sees the new value; for the others it still sees the value of the
  // previous battle.
  if (s.melee) GameMgr::EntryMode = s.entryMode;
  BattleServer::TryDisconnected(false);
  if (!s.melee) GameMgr::EntryMode = s.entryMode;
  // The script's whole number becomes a float here. Other modes skip this line, so a duration from
  // an earlier melee stays in the static field.
  if (s.melee) WildMeleeMgr::BlockDurationTime = float(s.blackHoleDuration);
  // Has to stay last: the address, modes and duration must all be set, and the old connection
  // dealt with, before the lobby starts to load.
  SceneMgr::LoadLevel("GameLobby");
}

}  // namespace

// Takes seat 0 and logs the address. Apart from that log line it selects exactly what
// GameSelectorJoinRoom does.
void LuaCodeBridge::GameSelectorCreateRoom(const std::string& ip, int port, const std::string& rid,
                                           const std::string& vid, int token) {
  Select({BattleMode::CreateOrJoinRoom, MapGameMode::Normal, BattleEntryMode::CreateRoom, 0, "GameSelectorCreateRoom"},
         ip, port, rid, vid, token);
}

// Uses the CreateRoom entry mode too, so nothing set here tells a joining player from the one who
// created the room.
void LuaCodeBridge::GameSelectorJoinRoom(const std::string& ip, int port, const std::string& rid,
                                         const std::string& vid, int token) {
  Select({BattleMode::CreateOrJoinRoom, MapGameMode::Normal, BattleEntryMode::CreateRoom}, ip, port, rid, vid, token);
}

// Shares the T1Melee entry mode with GameSelectorTeam1; the two differ only in BattleMode.
void LuaCodeBridge::GameSelectorJoinOrCreateRoom(const std::string& ip, int port, const std::string& rid,
                                                 const std::string& vid, int token) {
  Select({BattleMode::RandomJoinOrCreate, MapGameMode::Normal, BattleEntryMode::T1Melee}, ip, port, rid, vid, token);
}

void LuaCodeBridge::GameSelectorTeam1(const std::string& ip, int port, const std::string& rid, const std::string& vid,
                                      int token) {
  Select({BattleMode::Team1, MapGameMode::Normal, BattleEntryMode::T1Melee}, ip, port, rid, vid, token);
}

// The one selector that sets the Parkour map mode. The others write Normal, so a parkour choice
// does not leak into the next battle.
void LuaCodeBridge::GameSelectorParkour(const std::string& ip, int port, const std::string& rid, const std::string& vid,
                                        int token) {
  Select({BattleMode::RandomJoinOrCreate, MapGameMode::Parkour, BattleEntryMode::T1Parkour}, ip, port, rid, vid, token);
}

// The mask keeps the seat between 0 and 255, so Select always takes the branch that stores it. A 2
// stays 2, and -1 becomes 255 instead of meaning "keep the stored seat".
void LuaCodeBridge::GameSelectorTeam2V2Go(int id_in_room, const std::string& ip, int port, const std::string& rid,
                                          const std::string& vid, int token) {
  // The seat is a byte in the room data; the scripts pass 1 to 4.
  Select({BattleMode::Team2V2, MapGameMode::Normal, BattleEntryMode::T2V2, id_in_room & 0xFF}, ip, port, rid, vid,
         token);
}

// The melee flag makes Select write the entry mode ahead of the disconnect and pass the duration
// on. The seat is reset to 0, unlike in GameSelectorMeleePK.
void LuaCodeBridge::GameSelectorWildMelee(const std::string& ip, int port, const std::string& rid,
                                          const std::string& vid, int token, int blackHoleDuration) {
  Select(
      {BattleMode::T1WildMelee, MapGameMode::Normal, BattleEntryMode::T1WildMelee, 0, nullptr, true, blackHoleDuration},
      ip, port, rid, vid, token);
}

// Seat -1 sends the address through SetBaseData, so a seat stored earlier survives. Otherwise it
// follows the melee order of GameSelectorWildMelee and also logs the address.
void LuaCodeBridge::GameSelectorMeleePK(const std::string& ip, int port, const std::string& rid, const std::string& vid,
                                        int token, int blackHoleDuration) {
  Select({BattleMode::T1PK, MapGameMode::Normal, BattleEntryMode::T1MeleePK, -1, "GameSelectorMeleePK", true,
          blackHoleDuration},
         ip, port, rid, vid, token);
}

// Does nothing, but stays registered in DescribeModes so that a script calling it still finds the
// method.
void LuaCodeBridge::SetNextGameSelectorAutoRandomJoinRoom() {}

void LuaCodeBridge::GoMapPreviewWithGuide(const std::string& uuid) { MapEditorUtils::GoMapPreviewWithGuide(uuid); }
// The flag is static, so CheckNeedReportGuideEvent reads back the last value set, whichever script
// set it.
void LuaCodeBridge::SetNeedReportGuideEvent(bool needReport) { GuideMgr::needReportGuideEvent = needReport; }
bool LuaCodeBridge::CheckNeedReportGuideEvent() { return GuideMgr::needReportGuideEvent; }
void LuaCodeBridge::ShowLvLockGuide(const std::string& name) { LvUnLockGuideController::ShowGuide(name); }

void LuaCodeBridge::OfflineModeGoOfflineMapPreview(const std::string& mapid) {
  OfflineMode::OfflineModeUtils::GoOfflineMapPreview(mapid);
}
void LuaCodeBridge::DownloadOfflineModeMap(const std::string& mapid) {
  // The login scene object both creates the download routine and runs it. Without that object the
  // request is dropped and the script is not told.
  if (SceneGameLogin* menu = SceneGameLogin::ins()) menu->StartRoutine(menu->DownloadMapOffLine(mapid));
}
void LuaCodeBridge::GameOfflineModeReloadMapAndRevivePlayer() {
  if (OfflineMode::GameOfflineMode* offline = OfflineMode::GameOfflineMode::ins())
    offline->GameOfflineModeReloadMapAndRevivePlayer();
}
void LuaCodeBridge::DecreaseOfflineModeTime(int time) {
  if (ParkourGameMgr* race = ParkourGameMgr::ins()) race->DecreaseOfflineModeTime(float(time));
}
// Static, unlike the neighbouring calls: it needs no ParkourGameMgr instance, so the end time can
// be set before one exists.
void LuaCodeBridge::SetOfflineEndTime(int time) { ParkourGameMgr::SetOfflineModeEndTime(float(time)); }
// Neither the index nor the fill amount is range checked here; both go to the HUD as given, or
// nowhere when there is no HUD.
void LuaCodeBridge::SetOfflineStarFillamount(int index, float precent) {
  if (UIOfflineModeBattle* hud = UIOfflineModeBattle::ins()) hud->SetImgupsFillamount(index, precent);
}
float LuaCodeBridge::GetOfflineTime() {
  ParkourGameMgr* race = ParkourGameMgr::ins();
  // Without a manager the answer is 0, which a script cannot tell from a real time of zero.
  return race ? race->GetOfflineTime() : 0;
}
void LuaCodeBridge::ParkourBackToLastOfflineTime() {
  if (ParkourGameMgr* race = ParkourGameMgr::ins()) race->BackToLastOfflineTime();
}
// Any non-zero mode switches the count on, so 2 acts like 1. A script may leave out way and gets 0
// from the default registered in DescribeModes.
void LuaCodeBridge::ParkourOfflineModeEnableTimeCount(int mode, int way) {
  if (ParkourGameMgr* race = ParkourGameMgr::ins()) race->SetOfflineEnableTimeCount(mode != 0, way);
}
void LuaCodeBridge::ParkourRevivePlayerStoryMode() {
  if (ParkourGameMgr* race = ParkourGameMgr::ins()) race->RevivePlayerForce();
}

// The quoted names are what the scripts call, odd spellings such as SetOfflineStarFillamount
// included, so renaming one means changing the scripts as well.
void LuaCodeBridge::DescribeModes(rt::TypeBuilder<LuaCodeBridge>& t) {
  using B = LuaCodeBridge;
  t.Method("GameSelectorCreateRoom", &B::GameSelectorCreateRoom);
  t.Method("GameSelectorJoinRoom", &B::GameSelectorJoinRoom);
  t.Method("GameSelectorJoinOrCreateRoom", &B::GameSelectorJoinOrCreateRoom);
  t.Method("GameSelectorTeam1", &B::GameSelectorTeam1);
  t.Method("GameSelectorParkour", &B::GameSelectorParkour);
  t.Method("GameSelectorTeam2V2Go", &B::GameSelectorTeam2V2Go);
  t.Method("GameSelectorWildMelee", &B::GameSelectorWildMelee);
  t.Method("GameSelectorMeleePK", &B::GameSelectorMeleePK);
  t.Method("SetNextGameSelectorAutoRandomJoinRoom", &B::SetNextGameSelectorAutoRandomJoinRoom);
  t.Method("GoMapPreviewWithGuide", &B::GoMapPreviewWithGuide);
  t.Method("SetNeedReportGuideEvent", &B::SetNeedReportGuideEvent);
  t.Method("CheckNeedReportGuideEvent", &B::CheckNeedReportGuideEvent);
  t.Method("ShowLvLockGuide", &B::ShowLvLockGuide);
  t.Method("OfflineModeGoOfflineMapPreview", &B::OfflineModeGoOfflineMapPreview);
  t.Method("DownloadOfflineModeMap", &B::DownloadOfflineModeMap);
  t.Method("GameOfflineModeReloadMapAndRevivePlayer", &B::GameOfflineModeReloadMapAndRevivePlayer);
  t.Method("DecreaseOfflineModeTime", &B::DecreaseOfflineModeTime);
  t.Method("SetOfflineEndTime", &B::SetOfflineEndTime);
  t.Method("SetOfflineStarFillamount", &B::SetOfflineStarFillamount);
  t.Method("GetOfflineTime", &B::GetOfflineTime);
  t.Method("ParkourBackToLastOfflineTime", &B::ParkourBackToLastOfflineTime);
  t.Method("ParkourOfflineModeEnableTimeCount", &B::ParkourOfflineModeEnableTimeCount).Defaults({rt::Variant(0)});
  t.Method("ParkourRevivePlayerStoryMode", &B::ParkourRevivePlayerStoryMode);
}
