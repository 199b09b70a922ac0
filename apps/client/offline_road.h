#pragma once
// The offline road: the fight of four on a packaged battle map, printed as it goes.
#include <string>

struct RoadRun;

// The packaged battle maps, comma-separated ("(none)" without any).
std::string BattleMapList();

// Before the start-up chain: the package with the fight's map, and the map itself.
int CheckOfflineRoad(const RoadRun& run);
int RunOfflineRoad(const RoadRun& run);
