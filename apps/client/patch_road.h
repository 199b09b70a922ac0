#pragma once
// The patch road: the client updates itself from the web base of --net-settings during the
// start-up (version check, file check, download, restart into the new content) and stops in the
// menu scene.
struct RoadRun;

// Needs --net-settings; switches the scripts to the client's own updating.
int CheckPatchRoad(const RoadRun& run);
int RunPatchRoad(const RoadRun& run);
