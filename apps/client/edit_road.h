#pragma once
// The map editor road: a new map opened as a player would, a scripted session of touches (place,
// paint a row of terrain, erase, drag a spawn marker, undo and redo an erasure; a back layer
// painted and moved, the spawn and weapon steps, three erasures undone and redone), one auto-save,
// quit and save; the saved map is opened again and written the same, test-played and come back
// from, then built into a battle level and counted.
struct RoadRun;

int RunEditRoad(const RoadRun& run);
