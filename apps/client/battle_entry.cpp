#include "apps/client/battle_entry.h"

#include <csignal>
#include <memory>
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

int RunBattleRoad(const RoadRun& run) { return RunBattleRoadWith(run, nullptr, "battle"); }

int RunBattleRoadWith(const RoadRun& run, std::shared_ptr<BattleRoadFlavour> flavour, const char* roadName) {
  const ClientOptions& opt = run.opt;
  if (opt.room.empty()) {
    std::fprintf(stderr, "client: --road %s needs --room FILE (scripts/run.sh makes one with the local peers)\n",
                 roadName);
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
  road.flavour = std::move(flavour);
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
