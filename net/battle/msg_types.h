/*
 * Fixes the numbers that pick a handler for each battle message. The lists expand here into enums
 * and in msg_types.cpp into registry entries and name lookups, so one new line extends them all.
 * MultiPlayerMgr switches on MsgType first, on CustomMsgType for CUSTOM_CMD, and on
 * MsgTypeGameLogic below _game_logic_root_. A changed number changes what peers understand, and a
 * changed spelling changes what scripts and logs see.
 */
#pragma once
// The three number spaces of a battle message header: the message type (second byte), the
// custom-command type (third byte, only after CUSTOM_CMD) and the game-logic number (an int16 after
// the custom type _game_logic_root_). A parsed header may hold any byte, named or not. Each list
// is written once and makes both the enum and its registry declaration (names for scripts and logs).
#include <cstdint>

// Each number must fit a byte and occur once, because MsgTypeName turns the list into case labels
// of one switch and a duplicate would not compile. Named values run from 5 to 56, then 240 and
// 255; for any other byte, such as 60, MsgTypeName returns null.
#define RT_MSG_TYPES(X)                                \
  X(MIN, 5)                                            \
  X(NONE, 6)                                           \
  X(CUSTOM_CMD, 7)                                     \
  X(MMSTREAM_TEST_MSG, 8)                              \
  X(UPDATE_TRANSFORM, 9)                               \
  X(UPDATE_PLAYER_STATUS, 10)                          \
  X(PLAYER_ATTACK, 11)                                 \
  X(PLAYER_ATTACK_SHOOT, 12)                           \
  X(PLAYER_TAKE_DAMAGE, 13)                            \
  X(PLAYER_ADD_FORCE, 14)                              \
  X(GAME_DESTROY_PIECE, 15)                            \
  X(GAME_CHANGE_MAP, 16)                               \
  X(GAME_START_GAME, 17)                               \
  X(GAME_INIT_INFO, 18)                                \
  X(GAME_PLAY_COUNT_DOWN, 19)                          \
  X(PLAYER_CHANGE_TO_BOSS, 20)                         \
  X(PLAYER_CHANGE_TO_BOSS_NORMAL, 21)                  \
  X(GAME_MAP_TAKE_DAMAGE, 22)                          \
  X(GAME_MAP_CUSTOM_CMD, 23)                           \
  X(GAME_MAP_TRANSFORM, 24)                            \
  X(GAME_SNAKE_NEW_TARGET, 25)                         \
  X(GAME_SNAKE_SPAWN, 26)                              \
  X(GAME_VOICE_MESSAGE, 27)                            \
  X(GAME_SPAWN_OBJECT, 28)                             \
  X(GAME_STATISTICS_SYNC, 29)                          \
  X(GAME_PARKOUR_SYNC_STATUS, 30)                      \
  X(GAME_PARKOUR_REACH_FINAL_POINT, 31)                \
  X(GAME_PARKOUR_PROCESS_RESULT, 32)                   \
  X(GAME_PARKOUR_GAMERESTART, 33)                      \
  X(GAME_JOIN_OR_CREATE_ROOM_SETTING_DONE_NORMAL, 34)  \
  X(GAME_JOIN_OR_CREATE_ROOM_SETTING_DONE_PARKOUR, 35) \
  X(GAME_JOIN_OR_CREATE_ROOM_PUSH_MAP, 36)             \
  X(GAME_JOIN_OR_CREATE_ROOM_START_LOADING, 37)        \
  X(GAME_JOIN_OR_CREATE_ROOM_CHANGE_HOST, 38)          \
  X(GAME_PLAYER_INFO, 39)                              \
  X(GAME_PLAYER_OVER_REWARD, 40)                       \
  X(GAME_PLAYER_OVER_PASS_REWARD, 41)                  \
  X(GAME_PLAYER_USE_FACIAL, 42)                        \
  X(GAME_SPAWN_BLACKHOLE, 43)                          \
  X(GAME_PHYSICE_BAD, 44)                              \
  X(GAME_PLAYER_BLOCK_TAKE_DAMAGE, 45)                 \
  X(GAME_JOIN_OR_CREATE_ROOM_KICK_PLAYER, 46)          \
  X(GAME_BOSS3_MAXHEALTH, 47)                          \
  X(GAME_3V1BOSS_MAXHEALTH, 48)                        \
  X(GAME_PARKOUR_ROUND, 49)                            \
  X(GAME_PLAYER_START_BLOCK, 50)                       \
  X(GAME_PLAYER_BLOCK_TIMEOUT, 51)                     \
  X(GAME_BLACKHOLE_KILL_SOMEONE, 52)                   \
  X(GAME_PLAYER_RELIVE, 53)                            \
  X(GAME_AI_PICK_UP_WEAPON, 54)                        \
  X(GMAE_AI_THROW_WEAPON, 55)                          \
  X(GAME_AI_PLAYER_STATUS, 56)                         \
  X(LUA_MSG, 240)                                      \
  X(MAX, 255)

// The fixed uint8_t type makes every byte a valid value of the enum, so a switch over it needs an
// answer for unnamed numbers too.
enum class MsgType : uint8_t {
// Defined and undefined around each enum, so that the helper does not leak to includers; the lists
// stay defined because msg_types.cpp expands them again.
#define RT_MSG_ENUM_VALUE(name, value) name = value,
  RT_MSG_TYPES(RT_MSG_ENUM_VALUE)
#undef RT_MSG_ENUM_VALUE
};

// These numbers overlap those of MsgType and mean something only after CUSTOM_CMD. A header with 7
// in both places is CUSTOM_CMD followed by player_leave.
#define RT_CUSTOM_MSG_TYPES(X)                    \
  X(none, 1)                                      \
  X(_game_logic_root_, 2)                         \
  X(you_are_host, 3)                              \
  X(kick_you_host, 4)                             \
  X(join_room, 5)                                 \
  X(new_player_enter, 6)                          \
  X(player_leave, 7)                              \
  X(enter_room_error, 8)                          \
  X(ping, 9)                                      \
  X(load_scene_level, 10)                         \
  X(sync_king_ids, 11)                            \
  X(game_round_over, 12)                          \
  X(game_round_count, 13)                         \
  X(lua_msg, 14)                                  \
  X(game_mode_parkour, 15)                        \
  X(game_self_has_create, 16)                     \
  X(game_join_or_create_push_map, 17)             \
  X(game_join_or_create_room_setting_normal, 18)  \
  X(game_join_or_create_room_setting_parkour, 19) \
  X(game_sync_time, 20)                           \
  X(game_round_over_force, 21)                    \
  X(game_boss_info, 22)                           \
  X(game_state_load_done, 23)                     \
  X(game_state_game, 24)                          \
  X(game_sync_background, 25)                     \
  X(udp_info, 26)                                 \
  X(game_load_map_waiting, 27)                    \
  X(game_preloading_map, 28)                      \
  X(player_status, 29)                            \
  X(benchmark_first, 240)                         \
  X(benchmark_datapack, 241)                      \
  X(max, 255)

// A single byte in the header, like MsgType, so the same limits hold: values up to 255, and
// unnamed ones can arrive.
enum class CustomMsgType : uint8_t {
#define RT_MSG_ENUM_VALUE(name, value) name = value,
  RT_CUSTOM_MSG_TYPES(RT_MSG_ENUM_VALUE)
#undef RT_MSG_ENUM_VALUE
};

// A separate space again: player_status is 3 here but 29 in the custom list, and the two are
// different messages. Spellings such as pcik_up_weapon are used by the handlers and the registry
// as they stand.
#define RT_MSG_TYPES_GAME_LOGIC(X) \
  X(_invalid_, 0)                  \
  X(_min_, 1)                      \
  X(_none_, 2)                     \
  X(player_status, 3)              \
  X(spawn_weapon, 4)               \
  X(pcik_up_weapon, 5)             \
  X(throw_weapon, 6)               \
  X(drop_weapon, 7)                \
  X(set_boss_status, 8)            \
  X(_max_, 28671)

// Signed, to match the int16 that Short() reads; a negative number can therefore arrive and
// matches no enumerator.
enum class MsgTypeGameLogic : int16_t {
#define RT_MSG_ENUM_VALUE(name, value) name = value,
  RT_MSG_TYPES_GAME_LOGIC(RT_MSG_ENUM_VALUE)
#undef RT_MSG_ENUM_VALUE
};

// The given name of a header number, or null for a number the list does not name.
const char* MsgTypeName(MsgType type);
// Test the result before adding it to a string; TypeText in MultiPlayerMgr falls back to the
// decimal number when it is null.
const char* CustomMsgTypeName(CustomMsgType type);
