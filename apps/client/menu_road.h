#pragma once
// The menu road: the client stays in the menu scene "GameLogin" for --frames.
struct RoadRun;

int RunMenuRoad(const RoadRun& run);
