#pragma once
// The script road: the battle road as host of a relay room, but a Lua file of ours (--script)
// drives it through LuaCodeBridge as the interface scripts would. The file defines the table
// FacadeRoad: Enter(ip, port, rid, vid, token) takes the matched room into a mode (settings
// first), Ready() once every seat has its character (the room's start), Frame() after every
// frame, Finish() once the round is over (it quits the game).
// The client prints the scoreboard rows the script recorded and checks that it quit and that
// the quality it chose is stored.
#include <memory>
#include <string>
#include <vector>

class BattleRoadFlavour;
struct RoadRun;

// What the script left behind, read back from its FacadeRoad table.
struct ScriptRoadRecord {
  std::vector<std::string> rows;  // "UpdateRankList|..." as the events came
  int sent = 0;                   // battle messages the script sent
  std::string mode;               // GetBattleMode() at the end
  bool entered = false, finished = false;
  std::string error;  // the first script error, "" for none
};

// The flavour running `scriptPath`; its record once the battle is over.
std::shared_ptr<BattleRoadFlavour> MakeScriptFlavour(std::string scriptPath, std::shared_ptr<ScriptRoadRecord> record);
// The check the road's end makes: "" or what is wrong (a script error, no quit, the stored quality).
std::string ScriptRoadFault(const ScriptRoadRecord& record, bool quitAsked, int storedQuality);

int CheckScriptRoad(const RoadRun& run);
int RunScriptRoad(const RoadRun& run);
