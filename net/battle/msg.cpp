/*
 * Builds battle messages: each function has MsgStream::Create write the header, appends body
 * fields where it has some, and returns the shared message. The fields carry no tags, so a change
 * of order or width here must be matched by the code that reads that message type.
 */
#include "net/battle/msg.h"

#include "characters/combat/player_aggress.h"
#include "net/battle/msg_stream.h"

std::shared_ptr<MsgStream> Msg::MsgPlayerTakeDamage(int32_t id, int32_t attacker, int32_t new_hp, int32_t damage) {
  std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::PLAYER_TAKE_DAMAGE, CustomMsgType::none);
  // The parameter types choose the Write overload, so these are four int32 values, 16 bytes;
  // another parameter type would change the wire format.
  msg->Write(id).Write(attacker).Write(new_hp).Write(damage);
  return msg;
}

std::shared_ptr<MsgStream> Msg::MsgBoss3Maxhealth(int32_t maxhealth) {
  std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::GAME_BOSS3_MAXHEALTH, CustomMsgType::none);
  msg->WriteInt32(maxhealth);
  return msg;
}

std::shared_ptr<MsgStream> Msg::Msg3V1BossMaxhealth(float maxhealth) {
  std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::GAME_3V1BOSS_MAXHEALTH, CustomMsgType::none);
  // Goes straight to the stream, which Create has just set up; the bytes are the same as from
  // MsgStream::WriteFloat.
  msg->stream->WriteFloat(maxhealth);
  return msg;
}

std::shared_ptr<MsgStream> Msg::MsgGameJoinOrCreateRoomKickPlayer(int64_t luuid) {
  std::shared_ptr<MsgStream> msg =
      MsgStream::Create(MsgType::GAME_JOIN_OR_CREATE_ROOM_KICK_PLAYER, CustomMsgType::none);
  msg->WriteInt64(luuid);
  return msg;
}

std::shared_ptr<MsgStream> Msg::GameLogicDropWeapon(uint8_t type, uint8_t id, const rt::Vector3& position) {
  std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgTypeGameLogic::drop_weapon);
  msg->WriteByte(type).WriteByte(id);
  // The position adds two floats, y and z, so the body is 10 bytes for SpawnNew and 2 otherwise. A
  // reader must look at the type before it reads a position.
  if (type == uint8_t(PlayerAggress::DropWeaponType::SpawnNew)) msg->Write(position);
  return msg;
}

std::shared_ptr<MsgStream> Msg::MsgLuaMsg() { return MsgStream::Create(MsgType::LUA_MSG, CustomMsgType::none); }

std::shared_ptr<MsgStream> Msg::MsgLuaMsgCustom() {
  return MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::lua_msg);
}

std::shared_ptr<MsgStream> Msg::MsgGameParkourSyncStatus(float time) {
  std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::GAME_PARKOUR_SYNC_STATUS, CustomMsgType::none);
  msg->WriteFloat(time);
  return msg;
}

std::shared_ptr<MsgStream> Msg::MsgGameParkourReachFinalPoint(uint8_t seat, float time) {
  std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::GAME_PARKOUR_REACH_FINAL_POINT, CustomMsgType::none);
  msg->WriteByte(seat).WriteFloat(time);
  return msg;
}

std::shared_ptr<MsgStream> Msg::MsgGameParkourProcessResult() {
  return MsgStream::Create(MsgType::GAME_PARKOUR_PROCESS_RESULT, CustomMsgType::none);
}

std::shared_ptr<MsgStream> Msg::MsgGameParkourRound(int32_t round, int32_t n) {
  std::shared_ptr<MsgStream> msg = MsgStream::Create(MsgType::GAME_PARKOUR_ROUND, CustomMsgType::none);
  // Nothing here ties n to what follows: the caller must append exactly n pairs.
  msg->WriteInt32(round).WriteInt32(n);
  return msg;
}
