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
};
