#pragma once
// The modes of a battle and the level record of the battle road.
#include <cstdint>

enum class BattleMode : int {
  RandomJoinOrCreate = 0,
  CreateOrJoinRoom = 1,  // custom room
  Team2V2 = 2,
  Team1 = 3,
  T1WildMelee = 4,
  Guide = 5,  // tutorial
  T1PK = 6,   // melee PK
};

// The mode's name as the type registry knows it ("" for a value outside the enumeration).
const char* BattleModeName(BattleMode mode);

enum class BattleEntryMode : int {
  Illegal = 0,
  T1Melee = 1,
  T1Parkour = 2,
  CreateRoom = 3,
  T2V2 = 4,
  T1WildMelee = 5,
  T1MeleePK = 6,
  Max = 124,
};

enum class MapGameMode : int { Normal = 0, Parkour = 1, Share = 2, Creation = 3 };

enum class BossType : int { _None = 0, _3V1 = 1, _4VNPC = 2 };

// One level of the battle road. In a request `mapIndex` is a request code (30 next or first
// level, 10 end of a boss level); in the server's answer the scene-table number of the level.
struct LoadMapInfo {
  int32_t mapIndex = 0;
  // Seat of the crown carrier; 0 for none.
  int32_t kingId = 0;
  // Id of a user-made map; 0 or less for none.
  int64_t customsId = 0;
};

// A player whose character waits for the level: made later from these fields.
struct LazyCreatePlayerInfo {
  int32_t id = 0;  // the seat
  bool isLocal = false;
  int64_t uuid = 0;  // the account id
  uint8_t colorId = 0;
  // The seat belongs to a bot record of the room.
  bool isAIRebot = false;
};
