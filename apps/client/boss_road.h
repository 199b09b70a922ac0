#pragma once
// The boss levels against the local relay: the battle road as host of a relay room in the
// three-against-one mode, on the relay's boss levels (tools/peers/boss.json). It prints each
// level's boss type as the relay tells it, each form change (the boss, the challengers) and each
// level's outcome.
struct RoadRun;

int RunBossRoad(const RoadRun& run);
