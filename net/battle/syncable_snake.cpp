/*
 * Carries a snake's target across the network as a seat number. The host's SendNewTarget
 * broadcasts the snake's id with the target's seat and then sets its own controller, while
 * SyncNewTarget turns a seat back into a living character and hands it to the controller.
 */
#include "net/battle/syncable_snake.h"

#include "characters/body/player_root_script.h"
#include "game/core/game_mgr.h"
#include "maps/objects/snake_robot_controller.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(SyncableSnake, SyncableObjectBase) {
  using S = SyncableSnake;
  t.Field("ownner_id_in_room", &S::ownner_id_in_room);
  t.Field("owner_uuid", &S::owner_uuid);
  t.Method("SyncNewTarget", &S::SyncNewTarget);
}

void SyncableSnake::Start() { snake = GetComponent<SnakeRobotController>(); }

void SyncableSnake::SyncNewTarget(int32_t playerId) {
  GameMgr* mgr = GameMgr::ins();
  // Falls back to a lookup because a target can arrive before Start has filled the cached
  // reference.
  SnakeRobotController* s = snake ? snake.get() : GetComponent<SnakeRobotController>();
  if (!mgr || !s) return;
  for (const auto& ref : mgr->characterWhoIsNotDeath) {
    PlayerRootScript* c = ref.get();
    if (c && c->syncPlayer && c->syncPlayer->id == playerId) {
      s->SyncNewTarget(c);
      return;
    }
  }
}

void SyncableSnake::SendNewTarget(PlayerRootScript* c) {
  if (!BattleServer::IsHost() || !c) return;
  if (BattleServer* server = BattleServer::ins()) {
    auto msg = MsgStream::Create(MsgType::GAME_SNAKE_NEW_TARGET, CustomMsgType::none);
    msg->WriteInt32(id).WriteInt32(c->syncPlayer ? c->syncPlayer->id : 0);
    server->Broadcast(msg);
  }
  // Applied even when there is no BattleServer to broadcast through, so the host's own snake still
  // turns.
  SnakeRobotController* s = snake ? snake.get() : GetComponent<SnakeRobotController>();
  if (s) s->SyncNewTarget(c);
}
