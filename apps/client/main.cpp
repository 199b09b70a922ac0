// The client host: boots the entry scene headless and runs the frame loop on the road the command
// line chose (--road): a networked battle as host of a relay room (--room), or the offline fight.
#include <cstdint>
#include <cstdio>
#include <string>

#include "apps/client/boot.h"
#include "apps/client/client_options.h"
#include "apps/client/net_settings.h"
#include "apps/client/offline_road.h"
#include "apps/client/practice_scene.h"
#include "apps/client/roads.h"
#include "apps/client/start_up.h"
#include "characters/body/character_builder.h"
#include "foundation/config/dev_config.h"
#include "net/battle/et_gate_bridge.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/netfw/framework.h"
#include "runtime/physics/physics.h"
#include "tools/command_line/command_line.h"

namespace {

// The frames the start-up may take to reach the menu scene (60 s).
constexpr int kBootFrames = 3600;

// After the options in --help: the maps, what a run prints and how it exits.
std::string HelpFooter(const ClientOptions& opt) {
  if (!opt.packageDir.empty()) rt::Application::SetPackagePath(opt.packageDir, "--package-dir");
  // The maps are the package's: without it there are none to list.
  const std::string noPackage = rt::Application::CheckPackageFolder();
  return "Battle maps (--map): " + (noPackage.empty() ? BattleMapList() : "none: " + noPackage) +
         "\n"
         "Roads (--road): " +
         RoadNames() +
         "\n\n"
         "With --room the client hosts that relay room's battle, three bots in the other seats, until the\n"
         "relay's round over. It prints each level (scene, knock-outs, crown holder) and the places (lines\n"
         "starting \"battle:\"). Exit codes: 0 the round or match is over, a leave (SIGINT, SIGTERM) or the\n"
         "--frames asked for; 1 an error was logged outside the battle's known error lines; 2 a bad command\n"
         "line; 3 the session to the relay was lost, or this client was put out of the room; 4 the relay did\n"
         "not answer within 10 s; 5 the default frame limit came first.\n\n"
         "Offline it prints the fight (lines starting \"practice:\": hit points over time, what each fighter\n"
         "did with weapons, every knock-out and who is left) and one \"client:\" line with the frames run.\n"
         "Exit codes: 0 the fight ran (however it ended), 1 an error was logged, a picture could not be\n"
         "written or the package cannot be used, 2 a bad command line.";
}

}  // namespace

int main(int argc, char** argv) {
  // Headless, the frames run on a fixed frame time as fast as they can: time since start-up
  // follows the frames too, so that what counts real seconds (bots, waits) keeps pace with play.
  static rt::ManualClock clock;
  rt::Time::SetClock(&clock);
  rt::Engine::Init();
  // Sessions close before the engine's objects go: a battle session still open when main returns
  // would otherwise run its lost-session handling against an engine already destroyed.
  struct NetworkDownFirst {
    ~NetworkDownFirst() {
      ETGateBridge::DisConnectToBattleServer();
      rt::net::Framework::Uninstall();
    }
  } networkDownFirst;

  ClientOptions opt;
  opt.map = practice::ChosenMap();
  opt.physicsThreads = rt::Physics::workerThreads();
  CLI::App app{
      "The client, headless: the battle of a relay room as its host (--room), or the offline fight of four "
      "on a packaged battle map.",
      "client"};
  cmdline::Prepare(app);
  AddClientOptions(app, opt);
  app.footer([&opt] { return HelpFooter(opt); });
  if (auto code = cmdline::Parse(app, argc, argv)) return *code;
  const std::string roadName = ChosenRoad(opt);
  const Road* road = FindRoad(roadName);
  if (!road || !road->entry) {
    std::fprintf(stderr, "client: --road %s: that road is not built yet; the roads: %s\n", roadName.c_str(),
                 RoadNames().c_str());
    return cmdline::kBadUsage;
  }
  if (!opt.result.empty() && !road->room) {
    std::fprintf(stderr, "client: --result is for the roads of a relay room (%s); --road %s writes none\n",
                 RoomRoadNames().c_str(), roadName.c_str());
    return cmdline::kBadUsage;
  }
  if (!opt.room.empty() && !road->room) {
    std::fprintf(stderr, "client: --room is for the roads of a relay room (%s); --road %s takes none\n",
                 RoomRoadNames().c_str(), roadName.c_str());
    return cmdline::kBadUsage;
  }

  practice::SeedRun(clock, opt.seed);
  rt::Physics::SetWorkerThreads(opt.physicsThreads);
  if (!opt.packageDir.empty()) rt::Application::SetPackagePath(opt.packageDir, "--package-dir");
  // Without its package the client has nothing to load: say where it looked, once.
  if (std::string why = rt::Application::CheckPackageFolder(); !why.empty()) {
    std::fprintf(stderr, "client: %s\n", why.c_str());
    return cmdline::kFailed;
  }
  if (!opt.netSettings.empty()) {
    std::string error;
    if (!ApplyNetSettings(opt.netSettings, error)) {
      std::fprintf(stderr, "client: %s\n", error.c_str());
      return cmdline::kBadUsage;
    }
    if (opt.verbose)
      std::printf("client: web base %s, battle relay %s\n", NetConfig::GateWayWWW_IP.c_str(),
                  ETGateBridge::BattleAdress.c_str());
  }
  opt.mapAsked = app.count("--map") > 0;
  const RoadRun run{opt, app.count("--frames") > 0};
  if (road->check)
    if (int code = road->check(run)) return code;
  // The package's physics settings (solver, the layers that never collide: a fighter's own parts)
  // hold on every road from the start, not only where a scene happens to apply them.
  if (!CharacterBuilder::ApplyPhysicsSettings()) return cmdline::kFailed;

  // Every run is a first run unless it is pointed at the data folder of an earlier one.
  RunDataFolder data(opt.dataDir);
  if (!data.error().empty()) {
    std::fprintf(stderr, "client: %s\n", data.error().c_str());
    return cmdline::kFailed;
  }
  BootOptions bootOptions;
  bootOptions.consent = opt.consent == "refuse" ? Consent::Refuse
                        : opt.consent == "wait" ? Consent::Wait
                                                : Consent::Agree;
  bootOptions.splash = opt.splash == "watch" ? SplashWatch::Watch : SplashWatch::Skip;
  // The start-up is done in a few seconds; a user who never answers the consent panel keeps the
  // run there for --frames.
  const bool waits = bootOptions.consent == Consent::Wait;
  bootOptions.maxFrames = waits ? opt.frames : kBootFrames;
  bootOptions.frameTime = opt.frameTime;
  const BootResult boot = RunBoot(bootOptions);
  std::printf("%s, %d errors\n", BootLine(boot).c_str(), boot.errors);
  std::fflush(stdout);
  if (boot.quit) {
    if (!boot.quitReason.empty()) std::printf("client: %s\n", boot.quitReason.c_str());
    return boot.exitCode;
  }
  if (!boot.reached) return waits && boot.errors == 0 ? cmdline::kDone : cmdline::kFailed;
  // The road starts from the seed's moment, however long the start-up took.
  practice::SeedRun(clock, opt.seed);
  if (opt.verbose) std::printf("%s\n", StartUp::PhysicsLine().c_str());
  const int code = road->entry(run);
  return code == cmdline::kDone && boot.errors > 0 ? cmdline::kFailed : code;
}
