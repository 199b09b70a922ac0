#pragma once
// --road gallery: against the peers of --net-settings, the player logs in, publishes a map made by
// touches in the editor in this run (from its editing session), likes it from a custom-map panel,
// then opens the gallery, which downloads the map the service picks, builds it and spawns the
// character on a start point, and last the own gallery, which plays the player's published maps.
// Prints "client: published ID", "client: likes N", "client: gallery map ID downloaded N bytes",
// "client: spawned" and "client: my gallery map ID of N"; 0 when every step was taken.
// With --gallery-map ID the run is a second device: it logs in and only opens the gallery, whose
// pick must be ID (published by another device), and prints the gallery and "spawned" lines.
struct RoadRun;

int RunGalleryRoad(const RoadRun& run);
