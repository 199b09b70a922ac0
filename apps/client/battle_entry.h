#pragma once
// The battle road's entry: the room file read, the battle hosted until its end.
#include <memory>

class BattleRoadFlavour;
struct RoadRun;

// Before the start-up chain: the room file and the package.
int CheckBattleRoad(const RoadRun& run);
int RunBattleRoad(const RoadRun& run);
// The same with a road's own flavour of the battle (null: the plain battle); `roadName` for the
// messages. --capture and --capture-every picture the screen, the HUD over a side view framing the
// fighters (the battle scene has no camera of its own).
int RunBattleRoadWith(const RoadRun& run, std::shared_ptr<BattleRoadFlavour> flavour, const char* roadName);
