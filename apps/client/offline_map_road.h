#pragma once
// Offline play of a published map: the map --offline-map names is fetched from the web server of
// --net-settings in the menu scene, then played alone in the offline scene by a bot brain on the
// own fighter. On a race map it prints the finish time; with --story it is the timed story run,
// rewound to the last checkpoint and reloaded after each death, and it prints
// "story finished MM:SS:HH" or "story unfinished".
struct RoadRun;

// --offline-map is given.
int CheckOfflineMapRoad(const RoadRun& run);
int RunOfflineMapRoad(const RoadRun& run);
