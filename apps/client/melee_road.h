#pragma once
// Wild melee (5 lives) and melee PK (3 lives) against the local relay: the battle road as host of
// a relay room, with the lives modes. Deaths take lives, the host revives those with lives left,
// asks the relay to end the round once at most one player has lives, and the players are ranked
// by the time their last life ended. Lives and ranks are printed and written.
#include <cstdint>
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
  // What this client sent (as host) or heard of the room's lives flow, in order: the revivals
  // (seat and spawn point), the black-hole kills (the player's id and death time), its requests to
  // end the round and the relay's round overs.
  struct Revival {
    int seat = 0, point = 0;
  };
  struct BlackHoleKill {
    int64_t uuid = 0;
    int32_t deadTime = 0;
  };
  bool pk = false;
  std::vector<Player> players;  // best rank first
  std::vector<Revival> revivals;
  std::vector<BlackHoleKill> blackHoleKills;
  int roundOverAsked = 0, roundOverHeard = 0;
  // Notes a battle message this client sent or received.
  void Note(const std::string& bytes, bool sent);
};

// "melee: rank 1: Bot 3 (bot, seat 3), 2 lives left", one line per player (no trailing newline).
std::string MeleeRanksReport(const MeleeRecord& record);
// "melee: 12 revivals, 1 black-hole kill; the round's end asked 1 time, heard 1 time".
std::string MeleeFlowReport(const MeleeRecord& record);
// Wild melee's places once every player is ranked: the seats, best rank first (its result event
// names only the local player's place); empty before that and in melee PK, which has its own.
std::vector<int> MeleeRankedPlaces(const MeleeRecord& record);
// The battle's result with "lives" and "rank" added to each of its players (matched by seat; in
// wild melee, once ranked, the ranks are also the players' places and the places' order), and
// "melee": {"revivals": [{"seat", "point"}], "black_hole_kills": [{"uuid", "dead_time"}],
// "round_over_asked", "round_over_heard"}.
std::string MeleeResultJson(const MeleeRecord& record, const std::string& battleJson);

int RunWildRoad(const RoadRun& run);
int RunPkRoad(const RoadRun& run);
// The lives modes' flavour of the battle road (for hosts that run the road themselves).
std::shared_ptr<BattleRoadFlavour> MakeMeleeFlavour(bool pk);
