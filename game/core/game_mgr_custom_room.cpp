// The game manager's custom rooms: the owner's rules, the pushed user maps, the lobby's start
// countdown, host changes and kicks; also the first-level requests of the preloading panels and
// the server's battle clock, which every mode uses.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "app/resources/effects_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "editor_panels/gallery/map_http_task.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "foundation/core/events.h"
#include "foundation/util/extension.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/core/game_sharing_data.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/render/camera.h"
#include "ui/core/ui_pop_msg.h"
#include "ui/lua/lua_mgr.h"
#include "ui/widgets/ui_count_down.h"
#include "game/modes/ui_parkour_mode.h"

namespace {

using Params = Base::Events::Params;

// Lua handlers on the "battle" channel hear these; an event without data is sent with an empty
// parameter list.
void Fire(const char* name, Params params = {}) { Base::Events::ins()->FireLua("battle", name, params); }

// Texts on the wire end in the writer's 0 byte.
std::string WireText(MsgStream& msg) {
  // Just one trailing 0 is removed, and the empty check has to come first because back() on an
  // empty string is undefined.
  std::string text = msg.String();
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// The lobby countdown and the four preloading panels share this one request, so they ask for the
// same LoadMapInfo. Without a room manager nothing is sent.
void SendFirstLevelRequest() {
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) room->SendChangeMap(LoadMapInfo{30, 0, 0});
}

}  // namespace

// ---- rules ----

void GameMgr::SendJoinOrCreateRoomSettingDoneNormal(bool map_1, bool map_2, bool map_3, bool map_4, int result_type,
                                                    int result_value, int kill_score, int king_score, bool is_room_open,
                                                    bool send_to_server) {
  // Sends the owner's rules in up to two forms: a command to the server, if asked for, and a
  // broadcast to the members. Offline, or without a server object, the call does nothing, and the
  // rules are not applied locally either.
  if (!BattleServer::IsNetwork()) return;
  BattleServer* server = BattleServer::ins();
  if (!server) return;
  if (send_to_server) {
    auto cmd = MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::game_join_or_create_room_setting_normal);
    // This command carries only the packages and the result pair, as 32-bit values; the scores and
    // the open flag travel in the broadcast alone.
    cmd->WriteBool(map_1)
        .WriteBool(map_2)
        .WriteBool(map_3)
        .WriteBool(map_4)
        .WriteInt32(result_type)
        .WriteInt32(result_value);
    server->Send(cmd);
  }
  auto msg = MsgStream::Create(MsgType::GAME_JOIN_OR_CREATE_ROOM_SETTING_DONE_NORMAL, CustomMsgType::none);
  msg->WriteBool(map_1).WriteBool(map_2).WriteBool(map_3).WriteBool(map_4);
  // These numbers travel as single bytes, so they must stay within 0 to 255: a kill_score of 300
  // would arrive as 44. The write order is the read order of
  // SyncJoinOrCreateRoomSettingDoneNormal, and both must change together.
  msg->WriteByte(uint8_t(result_type)).WriteByte(uint8_t(result_value)).WriteByte(uint8_t(kill_score));
  msg->WriteByte(uint8_t(king_score)).WriteBool(is_room_open);
  server->Broadcast(msg);
  // The host takes the rules by direct call with the full integers, while members get them through
  // the Sync method. A sender that is not the host changes nothing of its own here.
  if (BattleServer::IsHost())
    ApplyJoinOrCreateRoomSettingNormal(map_1, map_2, map_3, map_4, result_type, result_value, kill_score, king_score,
                                       is_room_open);
}

void GameMgr::SendJoinOrCreateRoomSettingDoneParkour(int result_time, int revive_type, int revive_time,
                                                     bool is_room_open, bool send_to_server, int roundnum) {
  if (!BattleServer::IsNetwork()) return;
  BattleServer* server = BattleServer::ins();
  if (!server) return;
  auto msg = MsgStream::Create(MsgType::GAME_JOIN_OR_CREATE_ROOM_SETTING_DONE_PARKOUR, CustomMsgType::none);
  // Only result_time has the full 32 bits; the revive values and the round count are single bytes.
  // SyncJoinOrCreateRoomSettingDoneParkour reads the fields back in this order.
  msg->WriteInt32(result_time).WriteByte(uint8_t(revive_type)).WriteByte(uint8_t(revive_time));
  msg->WriteBool(is_room_open).WriteByte(uint8_t(roundnum));
  server->Broadcast(msg);
  if (BattleServer::IsHost())
    ApplyJoinOrCreateRoomSettingParkour(result_time, revive_type, revive_time, is_room_open, roundnum);
  // Unlike the normal rules, the server command has no payload here; it only says that parkour
  // rules were set.
  if (send_to_server)
    server->Send(MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::game_join_or_create_room_setting_parkour));
}

// Sends the stored rules again, for a custom room only. Normal rules win if both kinds are stored,
// and with neither nothing goes out. The last flag is false, so the server command is not
// repeated.
void GameMgr::SendJoinOrCreateRoomSettingDone() {
  if (mode != BattleMode::CreateOrJoinRoom) return;
  const GameSharingData& rules = *GameSharingData::ins();
  // n refers to the stored pointer itself, which the host's apply step may replace during the
  // call, so nothing may read n after the send.
  if (const auto& n = rules._GamingNormalSettings) {
    SendJoinOrCreateRoomSettingDoneNormal(
        n->HasMapPackage(GamingMapPackage::Official), n->HasMapPackage(GamingMapPackage::GeneralPlayer),
        n->HasMapPackage(GamingMapPackage::MyMap), n->HasMapPackage(GamingMapPackage::OneRoomOthers), n->OverCondition,
        n->OverValue, n->KillGotScore, n->KingGotScore, n->RoomOpen, false);
  } else if (const auto& p = rules._GamingParkourSettings) {
    // The revive flag is sent as 1 for on and 2 for off, because the receiving side rejects 0;
    // ApplyJoinOrCreateRoomSettingParkour turns 1 back into true and other positive values into
    // false.
    SendJoinOrCreateRoomSettingDoneParkour(p->OverTime, p->EnableRevivePoint ? 1 : 2, p->ReviveTime, p->RoomOpen, false,
                                           p->RoundNum);
  }
}

void GameMgr::SyncJoinOrCreateRoomSettingDoneNormal(MsgStream& msg) {
  // Separate declarations fix the read order from left to right. Reading inside the argument list
  // of the call below would leave the order to the compiler and could mix up the fields.
  const bool map_1 = msg.Bool(), map_2 = msg.Bool(), map_3 = msg.Bool(), map_4 = msg.Bool();
  const int result_type = msg.Byte(), result_value = msg.Byte(), kill_score = msg.Byte(), king_score = msg.Byte();
  const bool open = msg.Bool();
  ApplyJoinOrCreateRoomSettingNormal(map_1, map_2, map_3, map_4, result_type, result_value, kill_score, king_score,
                                     open);
}

void GameMgr::SyncJoinOrCreateRoomSettingDoneParkour(MsgStream& msg) {
  const int result_time = msg.Int();
  const int revive_type = msg.Byte(), revive_time = msg.Byte();
  const bool open = msg.Bool();
  const int rounds = msg.Byte();
  ApplyJoinOrCreateRoomSettingParkour(result_time, revive_type, revive_time, open, rounds);
}

void GameMgr::ApplyJoinOrCreateRoomSettingNormal(bool map_1, bool map_2, bool map_3, bool map_4, int result_type,
                                                 int result_value, int kill_score, int king_score, bool is_room_open) {
  // One value that is not positive rejects the whole set before anything is stored, so the
  // previous rules stay in force.
  if (result_value <= 0 || kill_score <= 0 || king_score <= 0) return;
  auto rules = std::make_shared<GamingNormalSettings>();
  if (map_1) rules->SetHasMapPackage(GamingMapPackage::Official);
  if (map_2) rules->SetHasMapPackage(GamingMapPackage::GeneralPlayer);
  if (map_3) rules->SetHasMapPackage(GamingMapPackage::MyMap);
  if (map_4) rules->SetHasMapPackage(GamingMapPackage::OneRoomOthers);
  rules->OverCondition = result_type;
  rules->OverValue = result_value;
  rules->KillGotScore = kill_score;
  rules->KingGotScore = king_score;
  rules->RoomOpen = is_room_open;
  // The shared rules are stored before the Lua event fires, so a handler that looks them up finds
  // the new ones.
  GameSharingData::ins()->SetNormal(rules);
  if (IsInLobby) {
    rt::Debug::Log("sync join_or_create_setting kill_score=" + std::to_string(kill_score));
    Fire("JoinOrCreateRoomSetNormalGameRuleDone",
         {rt::Variant(map_1), rt::Variant(map_2), rt::Variant(map_3), rt::Variant(map_4),
          rt::Variant(int32_t(result_type)), rt::Variant(int32_t(result_value)), rt::Variant(int32_t(kill_score)),
          rt::Variant(int32_t(king_score)), rt::Variant(is_room_open)});
  } else {
    rt::Debug::Log("not in lobby sync join_or_create_setting kill_score=" + std::to_string(kill_score));
  }
  // The mode has to be set before the check, which reads it; for Normal the check returns at once.
  GameSelector::map_game_mode = MapGameMode::Normal;
  CheckGameSelectorMode();
}

void GameMgr::ApplyJoinOrCreateRoomSettingParkour(int result_time, int revive_type, int revive_time, bool is_room_open,
                                                  int roundnum) {
  // A revive_time of 0 is accepted, but a revive_type of 0 is not. The round count is taken as it
  // comes.
  if (result_time <= 0 || revive_type <= 0 || revive_time < 0) return;
  auto rules = std::make_shared<GamingParkourSettings>();
  rules->OverTime = result_time;
  rules->ReviveTime = revive_time;
  rules->RoundNum = roundnum;
  rules->RoomOpen = is_room_open;
  rules->EnableRevivePoint = revive_type == 1;
  GameSharingData::ins()->SetParkour(rules);
  if (IsInLobby) {
    Fire("JoinOrCreateRoomSetParkourGameRuleDone",
         {rt::Variant(int32_t(result_time)), rt::Variant(int32_t(revive_type)), rt::Variant(int32_t(revive_time)),
          rt::Variant(is_room_open), rt::Variant(int32_t(roundnum))});
    rt::Debug::Log("sync join_or_create_setting result_time=" + std::to_string(result_time));
  } else {
    rt::Debug::Log("not in lobby sync join_or_create_setting result_time=" + std::to_string(result_time));
  }
  // Set before the check, which otherwise would see the previous mode and could skip the viewer
  // setup.
  GameSelector::map_game_mode = MapGameMode::Parkour;
  CheckGameSelectorMode();
}

// Turns a player who enters a running parkour battle into a viewer. Both apply methods end here,
// so it may run several times; outside parkour, or in the lobby, it does nothing.
void GameMgr::CheckGameSelectorMode() {
  if (GameSelector::map_game_mode != MapGameMode::Parkour || IsInLobby) return;
  if (WillCheckWhenEnterRoom) {
    // The flag is cleared first, so the notice and the camera switch come once, even when the
    // rules arrive again.
    WillCheckWhenEnterRoom = false;
    UIPopMsg::Show("当前处于观战中");
    parkour_mode_viewer = true;
    EnableParkourCameraSlider();
    // A HUD that was already torn down is started again for the viewer.
    if (UIParkourMode* hud = UIParkourMode::ins(); hud && hud->HasDestroy) hud->ReStart();
  }
  // This also runs in the same call that has just made the player a viewer, and again on later
  // rule messages.
  if (parkour_mode_viewer) LazyCheckEdgeForParkourCameraSlider();
}

// ---- pushed maps ----

std::vector<int64_t> GameMgr::ReadPushedMapIds(MsgStream& msg) {
  // Reads ids up to the first one that is not positive and keeps the order of first appearance: 5,
  // 7, 5, 0 gives 5, 7.
  std::vector<int64_t> ids;
  std::unordered_set<int64_t> seen;
  // The limit counts reads, not distinct ids, so repeated ids use it up too and a message without
  // an end mark cannot keep the loop going.
  for (size_t read = 0; read < kMaxPushedMaps; ++read) {
    const int64_t id = msg.Long();
    if (id <= 0) break;
    // A member may push one map twice; it is fetched once.
    if (seen.insert(id).second) ids.push_back(id);
  }
  return ids;
}

void GameMgr::SyncGameJoinOrCreateRoomPushMap(MsgStream& msg) {
  SyncGameJoinOrCreateRoomPushMap(ReadPushedMapIds(msg));
}

// Takes ids from a message or directly from a caller, so it checks them itself instead of relying
// on ReadPushedMapIds.
void GameMgr::SyncGameJoinOrCreateRoomPushMap(const std::vector<int64_t>& tasks) {
  MapHttpTask* task = MapHttpTask::ins();
  if (!task) return;
  for (int64_t id : tasks) {
    // Only plain positive numbers become a file name or an address.
    if (id <= 0) continue;
    // Another member's map that cannot be fetched now is fetched again when its level comes; the
    // battle goes on.
    task->TryDownloadOnly(
        std::to_string(id), nullptr, [] { UIPopMsg::Show("地图下载失败,请检查网络连接"); }, true);
  }
}

// ---- start ----

void GameMgr::SendJoinOrCreateStartLoading() {
  if (BattleServer* server = BattleServer::ins())
    server->Broadcast(MsgStream::Create(MsgType::GAME_JOIN_OR_CREATE_ROOM_START_LOADING, CustomMsgType::none));
  // The host enters the loading state by direct call; the members enter it when the broadcast
  // arrives.
  if (BattleServer::IsHost()) SyncJoinOrCreateStartLoading();
}

// Hands Lua the player data first and the start event second, so the loading panel can have its
// members when it opens. Characters without player info are left out.
void GameMgr::SyncJoinOrCreateStartLoading() {
  for (const auto& ref : characterAllList) {
    PlayerInfo* in = ref ? ref->info.get() : nullptr;
    if (!in) continue;
    Fire("SyncJoinOrCreateLoadingStatus",
         {rt::Variant(in->uuid()), rt::Variant(in->id_in_room), rt::Variant(in->base_info_name),
          rt::Variant(in->base_info_head_type), rt::Variant(in->base_info_sex), rt::Variant(in->base_info_lv),
          rt::Variant(in->base_achieve)});
  }
  Fire("JoinOrCreateStartLoading");
  WaitingJoinOrCreateStart = true;
  // The flag is set before the routine starts, so a repeated start message does not run a second
  // countdown, which would request the first level twice.
  if (!CoWaitingJoinOrCreateStartLocking) {
    CoWaitingJoinOrCreateStartLocking = true;
    _co_CoJoinOrCreateStartCountDown = StartRoutine(CoJoinOrCreateStartCountDown());
  }
  if (BattleServer* server = BattleServer::ins())
    server->Send(MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::game_preloading_map));
}

// With n = 3 the lobby shows 3, 2, 1, one second apart, and the request follows a second after the
// 1. With n = 0 it goes out at once. The wait uses real time, so the game's time scale does not
// stretch it.
rt::Routine GameMgr::CoJoinOrCreateStartCountDown() {
  const int n = DevConfig::BattleJoinOrCreateRoomStartGameCountDownInLobby;
  for (int i = 0; i < n; ++i) {
    Fire("JoinOrCreateCountDown", {rt::Variant(int32_t(n - i))});
    co_await rt::WaitForSecondsRealtime{1};
  }
  // From here on SyncJoinOrCreateChangeHost accepts host changes again.
  WaitingJoinOrCreateStart = false;
  SendFirstLevelRequest();
}

void GameMgr::Team2V2PreLoadingCountDownDone() { SendFirstLevelRequest(); }
void GameMgr::Team1PreLoadingCountDownDone() { SendFirstLevelRequest(); }
void GameMgr::ParkourPreLoadingCountDown() { SendFirstLevelRequest(); }
void GameMgr::MeleePKPreLoadingCountDonw() { SendFirstLevelRequest(); }

// ---- battle clock ----

void GameMgr::SyncGameSyncTime(int current_second, int max_second) {
  ResultTypeCurrentTime = current_second;
  ResultTypeMaxTime = max_second;
  _EnableResultTypeCheck = true;
}

// Creates the large countdown at most once; _CheckRstuleTypeTimeUI keeps it up to date and
// destroys it. If the effect cannot be loaded nothing is stored, so a later call can try again.
void GameMgr::CreateResultCountDown(int timeLeft) {
  EffectsLoader* effects = EffectsLoader::ins();
  if (!effects || result_count_down_Timer) return;
  rt::GameObject* go = effects->LoadBattle("result_count_down", nullptr, true);
  if (!go) return;
  CountDownTimer* timer = Extension::FetchComponent<CountDownTimer>(go);
  result_count_down_Timer = timer;
  timer->SetLeftTime(timeLeft);
  SceneLevelInfo* level = topSceneLevelInfo();
  const Serializable::Map* map = level ? level->CurrentSerializeMap.get() : nullptr;
  rt::Camera* camera = rt::Camera::main();
  if (map && map->map_expansion && camera) {
    rt::Transform* t = go->transform();
    // On a wide map the view moves, so the timer becomes a child of the camera and stays in the
    // picture. Only x and y are replaced; the prefab's own depth is kept.
    t->SetParent(camera->transform(), false);
    t->SetLocalPosition({0, 8, t->localPosition().z});
    return;
  }
  go->transform()->SetPosition(mode == BattleMode::Team2V2 ? rt::Vector3(0, 7.8f, -0.1f) : rt::Vector3(0, 9.4f, 0.3f));
}

// ---- members ----

void GameMgr::SyncJoinOrCreateChangeHost(MsgStream& msg) {
  // Once the start countdown runs, a host change is ignored, so the rules of the coming battle are
  // not cleared under it.
  if (WaitingJoinOrCreateStart) return;
  const int64_t luuid = msg.Long();
  const std::string name = WireText(msg);
  const std::string battleName = WireText(msg);
  // The clearing comes before the event, so Lua handlers meet the new host without the earlier
  // settings.
  GameSharingData::ins()->Clear();
  Fire("JoinOrCreateChangeHost", {rt::Variant(std::to_string(luuid)), rt::Variant(name), rt::Variant(battleName)});
}

void GameMgr::SyncGameJoinOrCreateRoomKickPlayer(int64_t uuid) {
  // The message names the kicked player, and only the client with that id acts. The check for a
  // positive id keeps an unset id of 0 from matching.
  if (uuid <= 0 || mode != BattleMode::CreateOrJoinRoom || uuid != StaticData::luuid) return;
  BattleServer::TryDisconnected(false);
  if (LuaMgr* lua = LuaMgr::ins()) lua->CallGlobalEvent("Battle", "BATTLE_BE_KICKED");
}

// Reports the current size of the character list to the lobby panel; in a running battle or
// another mode there is nothing to update.
void GameMgr::JoinOrCreateRoomMemberNumChange() {
  if (mode != BattleMode::CreateOrJoinRoom || !IsInLobby) return;
  Fire("JoinOrCreateRoomMemberNumChange", {rt::Variant(int32_t(characterAllList.size()))});
}

// A linear search over the character list; entries without a character or its player info count as
// not there.
bool GameMgr::IsInRoom(int64_t uuid) const {
  return std::any_of(characterAllList.begin(), characterAllList.end(),
                     [uuid](const rt::Ref<PlayerRootScript>& r) { return r && r->info && r->info->luuid() == uuid; });
}
