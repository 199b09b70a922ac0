#include "apps/client/battle_entry.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "apps/client/battle_road.h"
#include "apps/client/client_options.h"
#include "apps/client/net_settings.h"
#include "apps/client/package_check.h"
#include "apps/client/roads.h"
#include "tools/command_line/command_line.h"

namespace {

// SIGINT and SIGTERM during a battle: leave it as the user asked.
volatile std::sig_atomic_t g_leave = 0;
extern "C" void AskToLeave(int) { g_leave = 1; }

}  // namespace

int RunBattleRoad(const RoadRun& run) {
  const ClientOptions& opt = run.opt;
  if (opt.room.empty()) {
    std::fprintf(stderr, "client: --road battle needs --room FILE (scripts/run.sh makes one with the local peers)\n");
    return cmdline::kBadUsage;
  }
  BattleRoadOptions road;
  std::string error;
  if (!ReadRoomFile(opt.room, road.room, error)) {
    std::fprintf(stderr, "client: --room: %s\n", error.c_str());
    return cmdline::kBadUsage;
  }
  if (std::string why = CheckPackage(""); !why.empty()) {
    std::fprintf(stderr, "client: the package cannot be used: %s\n", why.c_str());
    return cmdline::kFailed;
  }
  InstallBattleSessions();
  road.roomPath = opt.room;
  road.seed = opt.seed;
  road.frames = run.framesAsked ? opt.frames : ClientOptions::kBattleFrames;
  road.framesAsked = run.framesAsked;
  road.frameTime = opt.frameTime;
  road.verbose = opt.verbose;
  road.resultPath = opt.result;
  BattleRoad battle(road);
  if (!battle.Start(error)) {
    std::fprintf(stderr, "client: %s\n", error.c_str());
    return cmdline::kFailed;
  }
  std::signal(SIGINT, AskToLeave);
  std::signal(SIGTERM, AskToLeave);
  for (;;) {
    if (g_leave) battle.Leave();
    if (!battle.Frame()) break;
  }
  return battle.Finish();
}
