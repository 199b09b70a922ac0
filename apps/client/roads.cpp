/*
 * Ties a road's name to its help text, entry function, relay-room flag and start-up check in one
 * table, and answers questions from it. The lookup and both name lists walk the table in order, so
 * a new row appears in them without further edits. Choosing a road gives back a bare name that has
 * not been matched against the table, so an unknown --road value shows up as null from the lookup.
 * The package check at the end has the signature of a table check, and several rows name it
 * directly.
 */
#include "apps/client/roads.h"

#include "apps/client/ads_road.h"
#include "apps/client/battle_entry.h"
#include "apps/client/boss_road.h"
#include "apps/client/client_options.h"
#include "apps/client/edit_road.h"
#include "apps/client/editor_road.h"
#include "apps/client/inspector_road.h"
#include "apps/client/gallery_road.h"
#include "apps/client/login_road.h"
#include "apps/client/match_road.h"
#include "apps/client/melee_road.h"
#include "apps/client/menu_road.h"
#include "apps/client/offline_map_road.h"
#include "apps/client/offline_road.h"
#include "apps/client/package_check.h"
#include "apps/client/patch_road.h"
#include "apps/client/race_road.h"
#include "apps/client/script_road.h"
#include "apps/client/sdk_road.h"
#include "tools/command_line/command_line.h"

#include <cstdio>

// The table is built on the first call and lives until the program ends, so references and row
// pointers handed out stay valid.
const std::vector<Road>& Roads() {
  // Rows are filled by position: name, help, entry, room, check. A row that stops early takes the
  // defaults, so "ads", "login", "match" and "sdk" have room false and a null check, which must be
  // tested before it is called. A check without a relay room needs the false written out before
  // it, as in "menu".
  static const std::vector<Road> roads = {
      {"battle", "the networked battle of the relay room --room names, as its host", &RunBattleRoad, true,
       &CheckBattleRoad},
      {"offline", "the offline fight of four on a packaged battle map", &RunOfflineRoad, false, &CheckOfflineRoad},
      {"menu", "stay in the menu scene \"GameLogin\" for --frames", &RunMenuRoad, false, &CheckPackageForRoad},
      {"race", "the parkour race of the relay room --room names, as its host: five rounds, bots running for the finish",
       &RunRaceRoad, true, &CheckBattleRoad},
      {"wild", "wild melee of the relay room --room names, as its host: five lives each, respawns, ranks", &RunWildRoad,
       true, &CheckBattleRoad},
      {"pk", "melee PK of the relay room --room names, as its host: three lives each, respawns, ranks", &RunPkRoad,
       true, &CheckBattleRoad},
      {"boss",
       "the boss levels of the relay room --room names, as its host: the hat level and the boss object level, "
       "the forms and each level's outcome",
       &RunBossRoad, true, &CheckBattleRoad},
      {"map",
       "the published map --offline-map names, fetched from the web server of --net-settings and played alone "
       "offline (--story: the timed story run, --end-time S)",
       &RunOfflineMapRoad, false, &CheckOfflineMapRoad},
      {"ads", "ads configured from --ads-config, a rewarded video and a banner asked for, the ad events printed",
       &RunAdsRoad},
      {"login", "log in to the account servers of --net-settings as a player would, and print the profile",
       &RunLoginRoadEntry},
      {"match", "log in, ask for a melee match and enter its relay room, printing what the scripts heard and the seat",
       &RunMatchRoad},
      {"script", "the battle of the relay room --room names, as its host, driven by the Lua file --script",
       &RunScriptRoad, true, &CheckScriptRoad},
      {"edit",
       "a theme chosen by touch, a new map in the map editor: placed, painted, erased, a marker dragged, auto-saved, saved, then built "
       "into a battle level (--capture: the editor view)",
       &RunEditRoad, false, &CheckPackageForRoad},
      {"sdk",
       "log in through the maker SDK's stand-in to the account servers of --net-settings, bind the push alias, "
       "save a picture to the gallery",
       &RunSdkRoad},
      {"patch", "update from the web server of --net-settings while starting (version, files, download, restart)",
       &RunPatchRoad, false, &CheckPatchRoad},
      {"inspector",
       "the map editor on a fixture map, a piece selected, its inspector printed row by row (--capture: the "
       "inspector drawn)",
       &RunInspectorRoad, false, &CheckPackageForRoad},
      {"gallery",
       "log in to the peers of --net-settings, publish a map edited in this run, like it from the lobby panel, then play the "
       "gallery's pick (--gallery-map ID: only the gallery, as a second device)",
       &RunGalleryRoad, false, &CheckPackageForRoad},
      {"editor",
       "from the menu scene through the map editor, driven by the Lua file --script: a map saved, published to "
       "and another downloaded from the peers of --net-settings, a rewarded ad of --ads-config watched",
       &RunEditorRoad, false, &CheckEditorRoad},
  };
  return roads;
}

// Compares the text exactly, case included: "race" finds its row, "Race" gives null. The pointer
// leads into the table and is not the caller's to free.
const Road* FindRoad(std::string_view name) {
  for (const Road& road : Roads())
    if (name == road.name) return &road;
  return nullptr;
}

// The separator goes in front of a name once the text is no longer empty, so there is no trailing
// comma.
std::string RoadNames() {
  std::string names;
  for (const Road& road : Roads()) names += (names.empty() ? "" : ", ") + std::string(road.name);
  return names;
}

// With the present rows this gives "battle, race, wild, pk, boss, script".
std::string RoomRoadNames() {
  std::string names;
  for (const Road& road : Roads())
    if (road.room) names += (names.empty() ? "" : ", ") + std::string(road.name);
  return names;
}

// The order of the tests is the precedence: --road wins over --offline, which wins over --room.
// With both --offline and --room given, the answer is "offline".
std::string ChosenRoad(const ClientOptions& opt) {
  if (!opt.road.empty()) return opt.road;
  if (opt.offline) return "offline";
  return opt.room.empty() ? "offline" : "battle";
}

// The run is unnamed because the check does not depend on its options; the parameter is there to
// fit RoadCheck. A non-empty text from CheckPackage is the reason for refusal.
int CheckPackageForRoad(const RoadRun&) {
  if (std::string why = CheckPackage(""); !why.empty()) {
    std::fprintf(stderr, "client: the package cannot be used: %s\n", why.c_str());
    return cmdline::kFailed;
  }
  return 0;
}
