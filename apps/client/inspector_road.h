#pragma once
// The inspector road: the editor on a fixture map, one piece selected, its inspector printed row
// by row and (with --capture) drawn to a picture.
struct RoadRun;

int RunInspectorRoad(const RoadRun& run);
