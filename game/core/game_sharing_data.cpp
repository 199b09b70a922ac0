#include "game/core/game_sharing_data.h"

#include "foundation/config/dev_config.h"

namespace {
// The build configuration reads the parkour's round time and count from the running rules.
bool ParkourRules(float& overTime, int& roundNum) {
  if (!GameSharingData::HasInstance()) return false;
  const auto& p = GameSharingData::ins()->_GamingParkourSettings;
  if (!p) return false;
  overTime = float(p->OverTime);
  roundNum = p->RoundNum;
  return true;
}
[[maybe_unused]] const bool kInstalled = (DevConfig::parkourRules = &ParkourRules, true);
}  // namespace
