#pragma once
// The battle road without a room file: the client logs in as a player would (the login road),
// asks for a match with "melee_enqueue" as the scripts send it, and takes its room from the
// match-found push: the relay, its ticket, the bots, and as its own seat the first one no bot
// holds until the relay seats it (its first-enter push names the seat: two matched players do not
// both take the first free one). The bridge has handled the push by then (the mode counter, the
// scripts' "lTeam" request).
//
// Same output every run: the wait for the push is on wall time (at most 10 s), between frames.
#include <cstdint>

namespace battle {
class MP2C_FirstEnterMap;
class MP2C_SyncMapServer;
}  // namespace battle
struct RoadRun;
struct RoomFile;

// The room of a match push for the player `account`; false when the push leaves no seat free.
bool RoomOfMatchPush(const battle::MP2C_SyncMapServer& push, int64_t account, int seats, RoomFile& room);
// The seat the relay's first-enter push gives the player `account`, 0 when it names none.
int SeatOfEntry(const battle::MP2C_FirstEnterMap& push, int64_t account);
// The room as the relay seated the player `account`: its own seat and the room's number from the
// first-enter push; false (the room unchanged) when the push does not name the player.
bool SeatByEntry(const battle::MP2C_FirstEnterMap& push, int64_t account, RoomFile& room);
// Error lines logged on the way, as the battle counts them.
struct MatchLog {
  int errors = 0;
  int known = 0;
};
// Login, enqueue and the push: 0 with `room` filled, else the exit code after a line naming the
// step (1 a failed step, 4 a peer that did not answer). The log is shown as the battle shows it.
// `pushWaitSeconds`: how long the push is waited for (a match of several players waits for the
// others to ask too).
int MatchRoom(const RoadRun& run, RoomFile& room, MatchLog& log, double pushWaitSeconds = 10);
