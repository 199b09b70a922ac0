#pragma once
// The parkour race against the local relay: the battle road as host of a relay room, with the
// race's modes (random room, parkour map, parkour entry). Each round's places and times are
// printed as the round ends (on a client that is not the host once the next round starts or the
// result runs: a finish the host decided may reach it after its own close), the totals ranked once
// the match is over; the run ends when the race's result closes the battle connection.
#include <memory>
#include <string>
#include <vector>

class BattleRoadFlavour;
struct RoadRun;

// What the race showed.
struct RaceRecord {
  struct Finish {
    int seat = 0;
    std::string name;
    int place = 0;    // 0: did not finish
    double time = 0;  // seconds from the round start; 0 without a finish
    int score = 0;
  };
  struct Round {
    int round = 0;
    std::vector<Finish> finishes;  // finishers in place order, then the others
  };
  struct Total {
    int seat = 0;
    std::string uuid, name;
    bool bot = false;
    int totalScore = 0;
    double time = 0;
    int place = 0;
  };
  int roundCount = 0;
  // How many of the weapons the relay announced belong to the match (spawned before its result);
  // -1: all of them.
  int matchWeapons = -1;
  std::vector<Round> rounds;
  std::vector<Total> totals;  // best first
};

// "race: round 2/5: 1. Bot2 00:41:20 +5, 2. Player1 00:45:00 +3, Bot3 Failed +0"
std::string RaceRoundLine(const RaceRecord::Round& round, int roundCount);
// The place lines of the totals, one per racer (no trailing newline).
std::string RaceTotalsReport(const RaceRecord& record);
// The result file's object "race": {"rounds": [{"round", "finishes": [{"seat", "place", "time",
// "score"}]}], "totals": [{"seat", "uuid", "totalScore", "time", "place"}]}, added to the battle's.
std::string RaceResultJson(const RaceRecord& record, const std::string& battleJson);

// A battle message: a weapon spawn request (as the host sends it), and the number of weapons a
// relay's spawn announcement hands out (as heard; 0 for any other message).
bool IsSpawnRequest(const std::string& bytes);
int SpawnsAnnounced(const std::string& bytes);

int RunRaceRoad(const RoadRun& run);
// The race's flavour of the battle road (for hosts that run the road themselves).
std::shared_ptr<BattleRoadFlavour> MakeRaceFlavour();
