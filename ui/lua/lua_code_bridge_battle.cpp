// The scripts' battle functions.
#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/msg_stream_reflect.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_code_bridge.h"

void LuaCodeBridge::BattleServerSend(std::shared_ptr<MsgStream> msg) {
  if (BattleServer* server = BattleServer::ins()) server->Broadcast(msg);
}

void LuaCodeBridge::BattleUseFacial(int64_t uuid, const std::string& facial_ani) {
  BattleServer* server = BattleServer::ins();
  if (!server) return;
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) room->SendUseFacial(uuid, facial_ani);
  std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::GAME_PLAYER_USE_FACIAL, CustomMsgType::none);
  msg->Write(uuid).Write(facial_ani);
  server->Broadcast(msg);
}

void LuaCodeBridge::GameMgrSendJoinOrCreateRoomSettingDoneNormal(bool map_1, bool map_2, bool map_3, bool map_4,
                                                                 int result_type, int result_value, int kill_score,
                                                                 int king_score, bool is_room_open) {
  if (GameMgr* mgr = GameMgr::ins())
    mgr->SendJoinOrCreateRoomSettingDoneNormal(map_1, map_2, map_3, map_4, result_type, result_value, kill_score,
                                               king_score, is_room_open, true);
}

void LuaCodeBridge::GameMgrSendJoinOrCreateRoomSettingDoneParkour(int result_time, int revive_type, int revive_time,
                                                                  bool is_room_open, int roundnum) {
  if (GameMgr* mgr = GameMgr::ins())
    mgr->SendJoinOrCreateRoomSettingDoneParkour(result_time, revive_type, revive_time, is_room_open, true, roundnum);
}

void LuaCodeBridge::GameMgrSendJoinOrCreateStartLoading() {
  if (!BattleServer::IsNetwork()) return;
  if (GameMgr* mgr = GameMgr::ins()) mgr->SendJoinOrCreateStartLoading();
}

void LuaCodeBridge::GameMsgSendJoinOrCreateChangeHost() {
  BattleServer* server = BattleServer::ins();
  if (!server) return;
  std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::GAME_JOIN_OR_CREATE_ROOM_CHANGE_HOST, CustomMsgType::none);
  msg->Write(StaticData::luuid).Write(StaticData::name).Write(StaticData::battle_name);
  server->Broadcast(msg);
}

void LuaCodeBridge::GameMgrTeam2V2PreLoadingDone() {
  if (GameMgr* mgr = GameMgr::ins(); mgr && GameMgr::mode == BattleMode::Team2V2) mgr->Team2V2PreLoadingCountDownDone();
}

void LuaCodeBridge::GameMgrTeam1PreLoadingDone() {
  if (GameMgr* mgr = GameMgr::ins(); mgr && (GameMgr::mode == BattleMode::Team1 || GameMgr::mode == BattleMode::T1WildMelee))
    mgr->Team1PreLoadingCountDownDone();
}

void LuaCodeBridge::GameMgrParkourPreLoadingDone() {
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
}
