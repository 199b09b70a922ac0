#pragma once
// --road editor: a Lua file of ours (--script) takes the player from the menu scene through the map
// editor as the interface scripts would, through LuaCodeBridge only: the menu's character and
// weapons, a new map (the road places two pieces through the editor core when the script asks),
// named and saved, its picture (the road looks at its pixels), published to the peers' map service,
// another map downloaded from their web server into the local maps, a rewarded ad configured from
// --ads-config and watched, and back to the menu. Needs --net-settings (the peers' file);
// --fake-ads puts the scripted ad networks behind the bridges.
//
// The file defines the table EditorRoad: Start(uuid, maps url, ads config text) once, then
// Frame(answer) every frame, which returns nil to go on, a request ("menu", "place", "sprite W H",
// "scene NAME") whose answer the next call gets, or "done". Its rows are printed "editor: ROW";
// the road ends 0 when the script finished without an error and no error was logged.
struct RoadRun;

int CheckEditorRoad(const RoadRun& run);
int RunEditorRoad(const RoadRun& run);
