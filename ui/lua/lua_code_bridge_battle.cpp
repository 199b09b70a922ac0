// The scripts' battle functions.
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/type_registry.h"
#include "ui/lua/lua_code_bridge.h"

void LuaCodeBridge::BattleUseFacial(int64_t uuid, const std::string& facial_ani) {
  BattleServer* server = BattleServer::ins();
  if (!server) return;
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) room->SendUseFacial(uuid, facial_ani);
  std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::GAME_PLAYER_USE_FACIAL, CustomMsgType::none);
  msg->Write(uuid).Write(facial_ani);
  server->Broadcast(msg);
}

void LuaCodeBridge::DescribeBattle(rt::TypeBuilder<LuaCodeBridge>& t) {
  t.Method("BattleUseFacial", &LuaCodeBridge::BattleUseFacial);
}
