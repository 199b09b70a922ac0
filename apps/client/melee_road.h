#pragma once
// Wild melee (5 lives) and melee PK (3 lives) against the local relay: the battle road as host of
// a relay room, with the lives modes. Deaths take lives, the host revives those with lives left,
// asks the relay to end the round once at most one player has lives, and the players are ranked
// by the time their last life ended. Lives and ranks are printed and written.
#include <memory>
#include <string>
#include <vector>

class BattleRoadFlavour;
struct RoadRun;

struct MeleeRecord {
  struct Player {
    int seat = 0;
    std::string uuid, name;
    bool bot = false;
    int lives = 0;
    int rank = 0;  // 1 best
  };
  bool pk = false;
  std::vector<Player> players;  // best rank first
};

// "melee: rank 1: Bot 3 (bot, seat 3), 2 lives left", one line per player (no trailing newline).
std::string MeleeRanksReport(const MeleeRecord& record);
// The battle's result with "lives" and "rank" added to each of its players (matched by seat).
std::string MeleeResultJson(const MeleeRecord& record, const std::string& battleJson);

int RunWildRoad(const RoadRun& run);
int RunPkRoad(const RoadRun& run);
// The lives modes' flavour of the battle road (for hosts that run the road themselves).
std::shared_ptr<BattleRoadFlavour> MakeMeleeFlavour(bool pk);
