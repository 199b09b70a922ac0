// The scripts' battle functions.
#include <charconv>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "characters/skins/character_looks.h"
#include "foundation/config/static_data.h"
#include "game/core/battle_types.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/msg_stream_reflect.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_code_bridge.h"

// Gives Lua scripts their entry points into the battle: sending messages, steering the match
// manager, pushing map ids and recording end-of-match rewards. Most calls fetch a singleton
// (BattleServer, GameMgr or MultiPlayerMgr) at the moment of use and do nothing, or return a
// fallback, when it is null, so scripts may call them outside a match. Messages are built as a
// MsgStream whose fields are written in a fixed order, then handed to the server. The map push is
// the one stateful sequence: ids gather in _my_map through GameMgrStartPushMyMap until
// GameMgrEndPushMap sends and clears them. DescribeBattle binds the methods to their script names.
void LuaCodeBridge::BattleServerSend(std::shared_ptr<MsgStream> msg) {
  if (BattleServer* server = BattleServer::ins()) server->Broadcast(msg);
}

// Without a server nothing happens at all, not even the room call. With one, the room manager is
// told first if it exists, and the broadcast goes out either way.
void LuaCodeBridge::BattleUseFacial(int64_t uuid, const std::string& facial_ani) {
  BattleServer* server = BattleServer::ins();
  if (!server) return;
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) room->SendUseFacial(uuid, facial_ani);
  std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::GAME_PLAYER_USE_FACIAL, CustomMsgType::none);
  msg->Write(uuid).Write(facial_ani);
  server->Broadcast(msg);
}

// Forwards the room settings unchanged and adds a fixed true as the last argument, which scripts
// cannot choose.
void LuaCodeBridge::GameMgrSendJoinOrCreateRoomSettingDoneNormal(bool map_1, bool map_2, bool map_3, bool map_4,
                                                                 int result_type, int result_value, int kill_score,
                                                                 int king_score, bool is_room_open) {
  if (GameMgr* mgr = GameMgr::ins())
    mgr->SendJoinOrCreateRoomSettingDoneNormal(map_1, map_2, map_3, map_4, result_type, result_value, kill_score,
                                               king_score, is_room_open, true);
}

void LuaCodeBridge::GameMgrSendJoinOrCreateRoomSettingDoneParkour(int result_time, int revive_type, int revive_time,
                                                                  bool is_room_open, int roundnum) {
  // The fixed true sits before roundnum here, not at the end as in the normal variant, so keep the
  // positions when changing either call.
  if (GameMgr* mgr = GameMgr::ins())
    mgr->SendJoinOrCreateRoomSettingDoneParkour(result_time, revive_type, revive_time, is_room_open, true, roundnum);
}

void LuaCodeBridge::GameMgrSendJoinOrCreateStartLoading() {
  // Off the network the call is dropped before GameMgr is even looked up.
  if (!BattleServer::IsNetwork()) return;
  if (GameMgr* mgr = GameMgr::ins()) mgr->SendJoinOrCreateStartLoading();
}

void LuaCodeBridge::GameMsgSendJoinOrCreateChangeHost() {
  BattleServer* server = BattleServer::ins();
  if (!server) return;
  std::shared_ptr<MsgStream> msg =
      MsgStream::Create(MsgType::GAME_JOIN_OR_CREATE_ROOM_CHANGE_HOST, CustomMsgType::none);
  // Puts this client's own id, name and battle name from StaticData into the message. A reader has
  // to take them in this same order.
  msg->Write(StaticData::luuid).Write(StaticData::name).Write(StaticData::battle_name);
  server->Broadcast(msg);
}

// The countdown step runs only while the current mode is Team2V2, so a late or stray script call
// in another mode has no effect.
void LuaCodeBridge::GameMgrTeam2V2PreLoadingDone() {
  if (GameMgr* mgr = GameMgr::ins(); mgr && GameMgr::mode == BattleMode::Team2V2) mgr->Team2V2PreLoadingCountDownDone();
}

void LuaCodeBridge::GameMgrTeam1PreLoadingDone() {
  // Two modes share this path: Team1 and T1WildMelee both finish their preloading here.
  if (GameMgr* mgr = GameMgr::ins();
      mgr && (GameMgr::mode == BattleMode::Team1 || GameMgr::mode == BattleMode::T1WildMelee))
    mgr->Team1PreLoadingCountDownDone();
}

void LuaCodeBridge::GameMgrParkourPreLoadingDone() {
  // Parkour is recognised by the selected map's game mode, not by GameMgr::mode as in the
  // neighbouring methods.
  if (GameMgr* mgr = GameMgr::ins(); mgr && GameSelector::map_game_mode == MapGameMode::Parkour)
    mgr->ParkourPreLoadingCountDown();
}

void LuaCodeBridge::GameMgrMeleePKPreLoadingDone() {
  if (GameMgr* mgr = GameMgr::ins(); mgr && GameMgr::mode == BattleMode::T1PK) mgr->MeleePKPreLoadingCountDonw();
}

bool LuaCodeBridge::IsInRoom(int64_t uuid) {
  GameMgr* mgr = GameMgr::ins();
  return mgr && mgr->IsInRoom(uuid);
}

void LuaCodeBridge::BattleServerTryDisconnected(bool ignore_any_error) {
  BattleServer::TryDisconnected(ignore_any_error);
}

std::string LuaCodeBridge::GetBattleMode() { return BattleModeName(GameMgr::mode); }

// Returns -1 when there is no server, so scripts must treat a negative value as no reading rather
// than as a ping.
int LuaCodeBridge::BattleServerPingg() {
  const BattleServer* server = BattleServer::ins();
  return server ? server->Ping2() : -1;
}

// Scripts pass the mode as a plain number, so the numbers they use have to match the values of
// BattleServer::BattleGameMode. GetBattleMode reads GameMgr::mode instead.
void LuaCodeBridge::SetBattleMode(int mode) {
  BattleServer::SetBattleMode(static_cast<BattleServer::BattleGameMode>(mode));
}

bool LuaCodeBridge::IsLoadingMap() {
  const GameMgr* mgr = GameMgr::ins();
  return mgr && mgr->IsLoadingMap();
}

// Queues one id as text, in its own string, so the script's buffer need not outlive the call.
// Nothing is parsed or sent until GameMgrEndPushMap, and off the network nothing is queued.
void LuaCodeBridge::GameMgrStartPushMyMap(std::string_view uuid) {
  if (BattleServer::IsNetwork()) _my_map.emplace_back(uuid);
}

// Ends the push begun by GameMgrStartPushMyMap. The queued ids go out in two messages, a custom
// one through Send and a regular one through Broadcast, and are then applied locally through
// GameMgr. An early return leaves the queue as it was.
void LuaCodeBridge::GameMgrEndPushMap() {
  BattleServer* server = BattleServer::ins();
  if (!BattleServer::IsNetwork() || !server || _my_map.empty()) return;
  std::shared_ptr<MsgStream> pushed =
      MsgStream::Create(MsgType::GAME_JOIN_OR_CREATE_ROOM_PUSH_MAP, CustomMsgType::none);
  std::vector<int64_t> ids;
  for (const std::string& text : _my_map) {
    int64_t id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // Keeps an id only if the whole text is a positive number that fits 64 bits. "42" passes;
    // "42x" stops early at the x, an empty string or "abc" gives an error, and "0" and "-3" fail
    // the sign test. Bad entries are skipped and the rest still go out.
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0) continue;
    ids.push_back(id);
    pushed->Write(id);
  }
  std::shared_ptr<MsgStream> custom =
      MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::game_join_or_create_push_map);
  // Filled from ids rather than from the raw text, so both messages carry the same ids in the same
  // order.
  for (int64_t id : ids) custom->Write(id);
  server->Send(custom);
  server->Broadcast(pushed);
  if (GameMgr* mgr = GameMgr::ins()) mgr->SyncGameJoinOrCreateRoomPushMap(ids);
  // Emptied so that the next push does not send these ids again.
  _my_map.clear();
}

void LuaCodeBridge::RefreshCharacterMiscSet() {
  GameMgr* mgr = GameMgr::ins();
  if (!BattleServer::IsNetwork() || !mgr) return;
  // Both the character reference and its MiscSet may be empty, so each is tested before the
  // refresh.
  for (const rt::Ref<PlayerRootScript>& who : mgr->characterAllList)
    if (who && who->MiscSet) who->MiscSet->RefreshMiscSetting();
}

void LuaCodeBridge::SendPlayerGameOverReward(int64_t uuid, int gen_coin, int gen_exp, int t1_score, int t1_score_gen,
                                             int exp_multi, float coin_extra) {
  // The message is built before the network check, so off the network it is simply dropped. The
  // int32_t casts pin the width of each field on the wire.
  std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::GAME_PLAYER_OVER_REWARD, CustomMsgType::none);
  // The wire order differs from the arguments': exp_multi comes third.
  msg->Write(uuid).Write(int32_t(gen_coin)).Write(int32_t(gen_exp)).Write(int32_t(exp_multi));
  msg->Write(int32_t(t1_score)).Write(int32_t(t1_score_gen)).Write(coin_extra);
  BattleServer* server = BattleServer::ins();
  if (BattleServer::IsNetwork() && server) server->Broadcast(msg);
}

// On the wire multi moves ahead of the two scores. Arguments (7, 10, 2, 50, 5, 3) are written as
// 7, 10, 2, 3, 50, 5, and a reader must follow that order.
void LuaCodeBridge::SendPlayerGameOverPassReward(int64_t uuid, int pass_score_gen_now, int battle_box_coin_gen,
                                                 int t1_score, int t1_score_gen, int multi) {
  std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::GAME_PLAYER_OVER_PASS_REWARD, CustomMsgType::none);
  msg->Write(uuid).Write(int32_t(pass_score_gen_now)).Write(int32_t(battle_box_coin_gen)).Write(int32_t(multi));
  msg->Write(int32_t(t1_score)).Write(int32_t(t1_score_gen));
  BattleServer* server = BattleServer::ins();
  if (BattleServer::IsNetwork() && server) server->Broadcast(msg);
}

namespace {
// The local synced player's character information, or null.
PlayerInfo* LocalSyncedInfo() {
  // Each link from room to synced player to controller to info can be missing, so each is checked
  // in turn. The pointer returned is not owned by the caller and is used at once by the setters
  // below.
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  if (!room || !room->LocalPlayerSync) return nullptr;
  PlayerRootScript* who = room->LocalPlayerSync->controller.get();
  return who ? who->info.get() : nullptr;
}
}  // namespace

// Stores the season scores on the local player's info only; it sends nothing. Others learn of them
// through SendPlayerGameOverReward or SendPlayerGameOverPassReward.
void LuaCodeBridge::SetLocalPlayerSyncSeasonScore(int t1_score, int t1_score_gen) {
  if (PlayerInfo* info = LocalSyncedInfo()) {
    info->t1_score = t1_score;
    info->t1_score_gen = t1_score_gen;
  }
}

void LuaCodeBridge::SetLocalPlayerSyncReward(int gen_coin, int gen_exp, int exp_multi, float coin_extra) {
  if (PlayerInfo* info = LocalSyncedInfo()) {
    info->gen_coin = gen_coin;
    info->gen_exp = gen_exp;
    info->exp_multi = exp_multi;
    info->coin_extra = coin_extra;
  }
}

void LuaCodeBridge::SetLocalPlayerSyncPassReward(int pass_score_gen_now, int battle_box_coin_gen, int multi) {
  if (PlayerInfo* info = LocalSyncedInfo()) {
    info->pass_score_gen_now = pass_score_gen_now;
    info->battle_box_coin_gen = battle_box_coin_gen;
    info->multi = multi;
  }
}

// Finds the character by luuid and updates the first match only; an unknown uuid changes nothing.
void LuaCodeBridge::SetAIPlayerSyncReward(int64_t uuid, int gen_coin, int gen_exp) {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) return;
  for (const rt::Ref<PlayerRootScript>& who : mgr->characterAllList) {
    PlayerInfo* info = who ? who->info.get() : nullptr;
    if (!info || info->luuid() != uuid) continue;
    info->gen_coin = gen_coin;
    info->gen_exp = gen_exp;
    // These two are not arguments here, so they are reset to zero and no earlier values linger.
    info->exp_multi = 0;
    info->coin_extra = 0;
    return;
  }
}

void LuaCodeBridge::ForceGameOver() {
  if (GameMgr* mgr = GameMgr::ins()) mgr->SyncGameRoundOver(true);
}

void LuaCodeBridge::_StopAutomaticChangeCameraAndStillFollow() {
  if (GameMgr* mgr = GameMgr::ins()) mgr->StopAutomaticChangeCameraAndStillFollow();
}

void LuaCodeBridge::_BtnChangeCameraFollowPlayer() {
  if (GameMgr* mgr = GameMgr::ins()) mgr->BtnChangeCameraFollowPlayer();
}

void LuaCodeBridge::_StartMultiTouch() {}
void LuaCodeBridge::_StopMultiTouch() {}

// The strings are the names scripts call, so renaming one breaks its callers even if the C++ still
// compiles.
void LuaCodeBridge::DescribeBattle(rt::TypeBuilder<LuaCodeBridge>& t) {
  using B = LuaCodeBridge;
  t.Method("BattleServerSend", &B::BattleServerSend);
  t.Method("BattleUseFacial", &B::BattleUseFacial);
  t.Method("GameMgrSendJoinOrCreateRoomSettingDoneNormal", &B::GameMgrSendJoinOrCreateRoomSettingDoneNormal);
  t.Method("GameMgrSendJoinOrCreateRoomSettingDoneParkour", &B::GameMgrSendJoinOrCreateRoomSettingDoneParkour);
  t.Method("GameMgrSendJoinOrCreateStartLoading", &B::GameMgrSendJoinOrCreateStartLoading);
  t.Method("GameMsgSendJoinOrCreateChangeHost", &B::GameMsgSendJoinOrCreateChangeHost);
  t.Method("GameMgrTeam2V2PreLoadingDone", &B::GameMgrTeam2V2PreLoadingDone);
  t.Method("GameMgrTeam1PreLoadingDone", &B::GameMgrTeam1PreLoadingDone);
  t.Method("GameMgrParkourPreLoadingDone", &B::GameMgrParkourPreLoadingDone);
  t.Method("GameMgrMeleePKPreLoadingDone", &B::GameMgrMeleePKPreLoadingDone);
  t.Method("IsInRoom", &B::IsInRoom);
  t.Method("BattleServerTryDisconnected", &B::BattleServerTryDisconnected);
  t.Method("GetBattleMode", &B::GetBattleMode);
  t.Method("BattleServerPingg", &B::BattleServerPingg);
  t.Method("SetBattleMode", &B::SetBattleMode);
  t.Method("IsLoadingMap", &B::IsLoadingMap);
  t.Method("GameMgrStartPushMyMap", &B::GameMgrStartPushMyMap);
  t.Method("GameMgrEndPushMap", &B::GameMgrEndPushMap);
  t.Method("RefreshCharacterMiscSet", &B::RefreshCharacterMiscSet);
  // The default stands for the last parameter, coin_extra, so a script that leaves it out gets 0.
  // SetLocalPlayerSyncReward below does the same.
  t.Method("SendPlayerGameOverReward", &B::SendPlayerGameOverReward).Defaults({rt::Variant(0.0f)});
  t.Method("SendPlayerGameOverPassReward", &B::SendPlayerGameOverPassReward);
  t.Method("SetLocalPlayerSyncSeasonScore", &B::SetLocalPlayerSyncSeasonScore);
  t.Method("SetLocalPlayerSyncReward", &B::SetLocalPlayerSyncReward).Defaults({rt::Variant(0.0f)});
  t.Method("SetLocalPlayerSyncPassReward", &B::SetLocalPlayerSyncPassReward);
  t.Method("SetAIPlayerSyncReward", &B::SetAIPlayerSyncReward);
  t.Method("ForceGameOver", &B::ForceGameOver);
  t.Method("_StopAutomaticChangeCameraAndStillFollow", &B::_StopAutomaticChangeCameraAndStillFollow);
  t.Method("_BtnChangeCameraFollowPlayer", &B::_BtnChangeCameraFollowPlayer);
  t.Method("_StartMultiTouch", &B::_StartMultiTouch);
  t.Method("_StopMultiTouch", &B::_StopMultiTouch);
}
