#pragma once
// The packaged templates of a battle on a user map: the battle scene (the game manager, the room
// client and the four edge walls) and the generic map level (level information, map root,
// document loader and the three save roots), plus the packaged map documents and the component
// table (of the script configuration) the pieces are named by. Until level scenes load through
// the scene loader, the practice ground, tests and benchmarks build battles from these.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/engine/fwd.h"

class GameMgr;
class SceneLevelInfo;

namespace MapLevelTemplates {

// The map editor's tables of the script configuration (the pieces' component table, old piece
// indices, themes), read through the script loader and run in the script host (made when there is
// none), then taken into the game configuration; the map loader the pieces load through is made
// when there is none. False when the tables cannot be read.
bool LoadComponentTable();
// An instance of the battle scene template, or null.
rt::GameObject* CreateBattle();
// An instance of the generic map level, or null.
SceneLevelInfo* CreateLevel();
// Copies packaged map `name` into the map store as `id` + ".json", builds the generic level and
// fills it from the store by that id, then numbers it for `mgr` (may be null). Null when any step
// fails.
SceneLevelInfo* LoadPackagedMap(const std::string& name, int64_t id, GameMgr* mgr);
// The text of packaged map document `name` ("flat_arena", "platforms", "slope_steps"); "" when
// missing.
std::string PackagedMap(const std::string& name);
// Every packaged map document: its name (as PackagedMap takes it) and text, sorted by name; empty
// when the maps bundle cannot be opened.
std::vector<std::pair<std::string, std::string>> PackagedMaps();

}  // namespace MapLevelTemplates
