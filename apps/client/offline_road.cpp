#include "apps/client/offline_road.h"

#include <cstdio>
#include <string>

#include "apps/client/client_options.h"
#include "apps/client/package_check.h"
#include "apps/client/practice_scene.h"
#include "apps/client/roads.h"
#include "foundation/config/dev_config.h"
#include "net/battle/et_gate_bridge.h"
#include "runtime/engine/rt_engine.h"
#include "tools/command_line/command_line.h"

namespace {

// Counts the frames the fight's scene ran.
class FrameCounter : public rt::ScriptBehaviour {
 public:
  int frames = 0;
  void Update() override { ++frames; }
};

}  // namespace

std::string BattleMapList() {
  std::string list;
  for (const std::string& name : practice::BattleMaps()) list += (list.empty() ? "" : ", ") + name;
  return list.empty() ? "(none)" : list;
}

int CheckOfflineRoad(const RoadRun& run) {
  const ClientOptions& opt = run.opt;
  // A damaged package stops the run before anything, with the file and the reason. A map the
  // user names that is not a battle map is a bad command line, said below.
  if (std::string why = CheckPackage(opt.mapAsked ? "" : opt.map); !why.empty()) {
    std::fprintf(stderr, "client: the package cannot be used: %s\n", why.c_str());
    return cmdline::kFailed;
  }
  if (!practice::SetMap(opt.map)) {
    std::fprintf(stderr, "client: --map: no battle map '%s'; the maps: %s\n", opt.map.c_str(), BattleMapList().c_str());
    return cmdline::kBadUsage;
  }
  return 0;
}

int RunOfflineRoad(const RoadRun& run) {
  const ClientOptions& opt = run.opt;
  // The bridge's start and end, until its component holds them: the room pushes on the push table.
  if (!opt.netSettings.empty()) ETGateBridge::OnStart();
  // The fight's own clock: the frames and game time since the road began.
  const double start = rt::Time::timeAsDouble();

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
              rt::SceneManager::GetActiveScene().name().c_str(), opt.seed, ran, rt::Time::timeAsDouble() - start,
              errors);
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
