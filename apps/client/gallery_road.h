#pragma once
// --road gallery: against the peers of --net-settings, the player logs in, publishes a local map
// (a packaged map written into the own map store), likes it from the lobby's custom-map panel,
// then opens the gallery, which downloads the map the service picks, builds it and spawns the
// character on a start point, and last the own gallery, which plays the player's published maps.
// Prints "client: published ID", "client: likes N", "client: gallery map ID downloaded N bytes",
// "client: spawned" and "client: my gallery map ID of N"; 0 when every step was taken.
struct RoadRun;

int RunGalleryRoad(const RoadRun& run);
