#pragma once
// How one level of a battle played out: players at start and end, the first kill, the length,
// kills by players and by the map, parkour finishes and who won. One record per level start.
#include <cstdint>
#include <string>

#include "game/core/battle_types.h"

class BattleMapStatistic {
 public:
  // mapId in decimal; mode 3 on a parkour map, else 2 in Team2V2 and 1 otherwise; another map
  // game mode logs and leaves mode 0.
  BattleMapStatistic(int64_t mapId, MapGameMode mapGameMode, BattleMode battleMode, int32_t beginNum);

  // One JSON object: the fields by name in declaration order, mapId as a string.
  std::string ToJson() const;

  std::string mapId;
  int32_t mode = 0;
  int32_t beginNum = 0;
  int32_t endNum = 0;
  // Level time in whole seconds at the first kill and at the report.
  int32_t fbTime = 0;
  int32_t endTime = 0;
  // Multi-kill moments: +1 when a streak reaches 2, +1 when it reaches 3.
  int32_t mkill = 0;
  int32_t parkourArriveNum = 0;
  // Sum of the finish times, each truncated to whole seconds.
  int32_t parkourArriveTime = 0;
  int32_t mapKill = 0;
  int32_t playerKill = 0;
  int32_t playerWin = 0;
  int32_t bossWin = 0;
};
