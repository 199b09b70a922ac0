// The client host: boots the entry scene headless and runs the frame loop: a networked battle as
// host of a relay room (--room), or the offline fight.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "apps/client/battle_road.h"
#include "apps/client/client_options.h"
#include "apps/client/net_settings.h"
#include "apps/client/package_check.h"
#include "apps/client/practice_scene.h"
#include "foundation/config/dev_config.h"
#include "net/battle/et_gate_bridge.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/netfw/framework.h"
#include "runtime/physics/physics.h"
#include "tools/command_line/command_line.h"

namespace {

// Counts the frames the entry scene ran.
class FrameCounter : public rt::ScriptBehaviour {
 public:
  int frames = 0;
  void Update() override { ++frames; }
};

// The packaged battle maps, comma-separated.
std::string MapList() {
  std::string list;
  for (const std::string& name : practice::BattleMaps()) list += (list.empty() ? "" : ", ") + name;
  return list.empty() ? "(none)" : list;
}

// After the options in --help: the maps, what a run prints and how it exits.
std::string HelpFooter(const ClientOptions& opt) {
  if (!opt.packageDir.empty()) rt::Application::SetPackagePath(opt.packageDir, "--package-dir");
  // The maps are the package's: without it there are none to list.
  const std::string noPackage = rt::Application::CheckPackageFolder();
  return "Battle maps (--map): " + (noPackage.empty() ? MapList() : "none: " + noPackage) +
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

// SIGINT and SIGTERM during a battle: leave it as the user asked.
volatile std::sig_atomic_t g_leave = 0;
extern "C" void AskToLeave(int) { g_leave = 1; }

int RunBattle(const ClientOptions& opt, bool framesAsked) {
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
  road.frames = framesAsked ? opt.frames : ClientOptions::kBattleFrames;
  road.framesAsked = framesAsked;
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
  CLI::App app{"The client, headless: the battle of a relay room as its host (--room), or the offline fight of four "
               "on a packaged battle map.",
               "client"};
  cmdline::Prepare(app);
  AddClientOptions(app, opt);
  app.footer([&opt] { return HelpFooter(opt); });
  if (auto code = cmdline::Parse(app, argc, argv)) return *code;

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
  if (!opt.room.empty()) return RunBattle(opt, app.count("--frames") > 0);
  // The bridge's start and end, until its component holds them: the room pushes on the push table.
  if (!opt.netSettings.empty()) ETGateBridge::OnStart();

  // A damaged package stops the run before the fight, with the file and the reason. A map the
  // user names that is not a battle map is a bad command line, said below.
  if (std::string why = CheckPackage(app.count("--map") ? "" : opt.map); !why.empty()) {
    std::fprintf(stderr, "client: the package cannot be used: %s\n", why.c_str());
    return cmdline::kFailed;
  }
  if (!practice::SetMap(opt.map)) {
    std::fprintf(stderr, "client: --map: no battle map '%s'; the maps: %s\n", opt.map.c_str(), MapList().c_str());
    return cmdline::kBadUsage;
  }

  // Until the game's own boot exists, the entry scene is the practice ground.
  practice::Register();
  rt::Ref<FrameCounter> counter;
  rt::SceneManager::AddSceneLoaded([&](rt::Scene, rt::LoadSceneMode) {
    counter = rt::GameObject::Create("FrameCounter")->AddComponent<FrameCounter>();
  });
  rt::SceneManager::LoadScene("Practice");

  int errors = 0;
  rt::LogEvents::AddGameThread([&](const std::string&, const std::string&, rt::LogType type) {
    if (type == rt::LogType::Error || type == rt::LogType::Exception || type == rt::LogType::Assert) ++errors;
  });
  int ran = 0, pictures = 0;
  bool sequenced = true;
  while (ran < opt.frames && !rt::Application::quitRequested() && !practice::Finished()) {
    rt::Engine::Tick(opt.frameTime);
    ++ran;
    if (opt.captureEvery > 0) {
      sequenced = practice::SequenceFrame(ran, opt.captureEvery, opt.captureDir) && sequenced;
      pictures += sequenced && ran % opt.captureEvery == 0;
    }
  }
  std::printf("client: scene '%s', seed %d, %d frames, %.2f s game time, %d errors\n",
              rt::SceneManager::GetActiveScene().name().c_str(), opt.seed, ran, rt::Time::timeAsDouble(), errors);
  if (opt.captureEvery > 0)
    std::printf("client: %d pictures, every %d frames, through the battle camera to %s\n", pictures, opt.captureEvery,
                opt.captureDir.c_str());
  // However the fight ended (one left, nobody, or several at the frame limit) the run succeeds;
  // logged errors fail it.
  practice::Report();
  bool captured = opt.capture.empty() || practice::Capture(opt.capture);
  if (!opt.netSettings.empty()) ETGateBridge::OnEnd();
  if (rt::Application::quitRequested()) return rt::Application::quitExitCode();
  return errors == 0 && captured && sequenced && counter && counter->frames == ran ? cmdline::kDone : cmdline::kFailed;
}
