#pragma once
// The battle road's entry: the room file read, the battle hosted until its end.
struct RoadRun;

int RunBattleRoad(const RoadRun& run);
