/*
 * Fixes the identity of a level record (map, mode, starting players) at construction and writes
 * the whole record out as JSON. The class never changes the counters itself; they are public
 * fields, and ToJson reports whatever they hold at the moment of the call.
 */
#include "game/modes/battle_map_statistic.h"

#include <nlohmann/json.hpp>

#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"

BattleMapStatistic::BattleMapStatistic(int64_t mapId_, MapGameMode mapGameMode, BattleMode battleMode,
                                       int32_t beginNum_)
    : mapId(std::to_string(mapId_)), beginNum(beginNum_) {
  switch (mapGameMode) {
    case MapGameMode::Normal:
      mode = battleMode == BattleMode::Team2V2 ? 2 : 1;
      break;
    case MapGameMode::Parkour:
      mode = 3;
      break;
    default: {
      // EnumName gives null for a value it has no name for, and the bare number is logged then.
      const std::string* name = rt::TypeOf<MapGameMode>()->EnumName(int64_t(mapGameMode));
      rt::Debug::LogError("Not Exit MapGameMode : " + (name ? *name : std::to_string(int(mapGameMode))));
    }
  }
}

std::string BattleMapStatistic::ToJson() const {
  // The ordered type keeps insertion order; plain nlohmann::json would sort the keys by name.
  nlohmann::ordered_json j;
  j["mapId"] = mapId;
  j["mode"] = mode;
  j["beginNum"] = beginNum;
  j["endNum"] = endNum;
  j["fbTime"] = fbTime;
  j["endTime"] = endTime;
  j["mkill"] = mkill;
  j["parkourArriveNum"] = parkourArriveNum;
  j["parkourArriveTime"] = parkourArriveTime;
  j["mapKill"] = mapKill;
  j["playerKill"] = playerKill;
  j["playerWin"] = playerWin;
  j["bossWin"] = bossWin;
  return j.dump();
}
