#pragma once
// The builders of battle messages: one per message, named after it, taking the body fields in wire
// order and returning the message with its header written. Senders hand the result to the battle
// server facade.
#include <cstdint>
#include <memory>

#include "runtime/math/vector.h"

class MsgStream;

class Msg {
 public:
  // PLAYER_TAKE_DAMAGE: the victim's seat, the attacker's seat (0 when there is none), the victim's
  // new hit points and the damage.
  static std::shared_ptr<MsgStream> MsgPlayerTakeDamage(int32_t id, int32_t attacker, int32_t new_hp, int32_t damage);
  // GAME_3V1BOSS_MAXHEALTH: the boss character's full hit points.
  static std::shared_ptr<MsgStream> Msg3V1BossMaxhealth(float maxhealth);
  // The third boss's maximum hit points (one int32).
  static std::shared_ptr<MsgStream> MsgBoss3Maxhealth(int32_t maxhealth);
  // GAME_JOIN_OR_CREATE_ROOM_KICK_PLAYER: the account id of the player the host removes.
  static std::shared_ptr<MsgStream> MsgGameJoinOrCreateRoomKickPlayer(int64_t luuid);
  // Game-logic drop_weapon to the server: the drop type (1 bullets used up, 2 no new weapon,
  // 3 a new weapon at `position`), the seat, and the position only for type 3.
  static std::shared_ptr<MsgStream> GameLogicDropWeapon(uint8_t type, uint8_t id, const rt::Vector3& position);
  // Empty script messages, header written, for the scripts to fill: LUA_MSG, and the custom
  // command lua_msg.
  static std::shared_ptr<MsgStream> MsgLuaMsg();
  static std::shared_ptr<MsgStream> MsgLuaMsgCustom();
  // GAME_PARKOUR_SYNC_STATUS: seconds since the host's round start.
  static std::shared_ptr<MsgStream> MsgGameParkourSyncStatus(float time);
  // GAME_PARKOUR_REACH_FINAL_POINT: the finisher's seat and its time in seconds.
  static std::shared_ptr<MsgStream> MsgGameParkourReachFinalPoint(uint8_t seat, float time);
  // GAME_PARKOUR_PROCESS_RESULT: no body.
  static std::shared_ptr<MsgStream> MsgGameParkourProcessResult();
  // GAME_PARKOUR_ROUND: the round and its count of (account id, total score) pairs; the caller
  // writes the pairs.
  static std::shared_ptr<MsgStream> MsgGameParkourRound(int32_t round, int32_t n);
};
