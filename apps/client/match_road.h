#pragma once
// --road match: matchmaking as a player goes through it, for runs of two or more clients against
// one account server. The client logs in (--device names the device), asks for a match with
// "melee_enqueue" as the scripts do and waits (at most 60 s) for the match-found push; it prints
// what the scripts heard ("client: scripts heard lTeam T1_MeleeMatchSuccess {...}"), the relay
// and ticket the bridge kept and the day's melee plays, then enters the relay's room with that
// ticket and prints the room and seat the relay gives it ("client: in room R on seat S"), and
// leaves. Exit codes as the login road's (1 a failed step, 4 no answer in time).
struct RoadRun;

int RunMatchRoad(const RoadRun& run);
