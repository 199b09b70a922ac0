#pragma once
// The roads a run takes once the client is up: each is a name on --road and an entry function.
// A road is one row of the table in roads.cpp; a row without an entry is a road not built yet,
// refused by name.
#include <string>
#include <string_view>
#include <vector>

struct ClientOptions;

// What a road's entry gets.
struct RoadRun {
  const ClientOptions& opt;
  bool framesAsked = false;  // --frames was on the command line
};

// The package checked for every road (any map); 0 or the exit code.
int CheckPackageForRoad(const RoadRun& run);

// Runs the road to its end; the program's exit code.
using RoadEntry = int (*)(const RoadRun&);
// Before the start-up chain: checks what the road needs (its files, the package); 0 to go on,
// else the exit code, after saying why.
using RoadCheck = int (*)(const RoadRun&);

struct Road {
  const char* name;
  const char* help;   // one line for --help
  RoadEntry entry;    // null: not built yet
  bool room = false;  // hosts the relay room --room names
  RoadCheck check = nullptr;
};

const std::vector<Road>& Roads();
// The row of `name`, or null.
const Road* FindRoad(std::string_view name);
// "battle, offline, menu, race": every road, in table order.
std::string RoadNames();
// The same of the roads played in a relay room.
std::string RoomRoadNames();
// The road a run takes: --road's value (--race: race); without it --offline's, else battle with
// --room and the offline fight without.
std::string ChosenRoad(const ClientOptions& opt);
