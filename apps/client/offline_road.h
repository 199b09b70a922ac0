#pragma once
// The offline road: the fight of four on a packaged battle map, printed as it goes.
#include <string>

struct RoadRun;

// The packaged battle maps, comma-separated ("(none)" without any).
std::string BattleMapList();

int RunOfflineRoad(const RoadRun& run);
