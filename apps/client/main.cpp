// The client host: boots the entry scene headless and runs the frame loop.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "apps/client/client_options.h"
#include "apps/client/net_settings.h"
#include "apps/client/practice_scene.h"
#include "foundation/config/dev_config.h"
#include "foundation/core/mixed_seed.h"
#include "net/battle/et_gate_bridge.h"
#include "runtime/engine/rt_engine.h"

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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  ClientOptions opt;
  std::string error;
  if (!ParseClientOptions(args, opt, error)) {
    std::fprintf(stderr, "client: %s\n%s\n", error.c_str(), kClientUsage);
    return 2;
  }
  // Headless, the frames run on a fixed frame time as fast as they can: time since start-up
  // follows the frames too, so that what counts real seconds (bots, waits) keeps pace with play.
  static rt::ManualClock clock;
  rt::Time::SetClock(&clock);
  rt::Engine::Init();
  if (!opt.packageDir.empty()) rt::Application::SetPackagePath(opt.packageDir, "--package-dir");
  // Without its package the client has nothing to load: say where it looked, once.
  const std::string noPackage = rt::Application::CheckPackageFolder();
  if (opt.help) {
    std::printf("%s\n", kClientUsage);
    // The maps are the package's: without it there are none to list.
    if (noPackage.empty()) std::printf("maps (--map): %s\n", MapList().c_str());
    return 0;
  }
  if (!noPackage.empty()) {
    std::fprintf(stderr, "client: %s\n", noPackage.c_str());
    return 1;
  }
  if (!opt.map.empty() && !practice::SetMap(opt.map)) {
    std::fprintf(stderr, "client: --map: no battle map '%s'; the maps: %s\n", opt.map.c_str(), MapList().c_str());
    return 2;
  }

  if (!opt.netSettings.empty()) {
    if (!ApplyNetSettings(opt.netSettings, error)) {
      std::fprintf(stderr, "client: %s\n", error.c_str());
      return 2;
    }
    std::printf("client: web base %s, battle relay %s\n", NetConfig::GateWayWWW_IP.c_str(),
                ETGateBridge::BattleAdress.c_str());
  }

  // Until the game's own boot exists, the entry scene is the practice ground.
  practice::Register();
  rt::Ref<FrameCounter> counter;
  rt::SceneManager::AddSceneLoaded([&](rt::Scene, rt::LoadSceneMode) {
    counter = rt::GameObject::Create("FrameCounter")->AddComponent<FrameCounter>();
  });
  Base::SeedRandomMixed(uint64_t(opt.seed));
  rt::SceneManager::LoadScene("Practice");

  int errors = 0;
  rt::LogEvents::AddGameThread([&](const std::string&, const std::string&, rt::LogType type) {
    if (type == rt::LogType::Error || type == rt::LogType::Exception || type == rt::LogType::Assert) ++errors;
  });
  int ran = 0;
  for (; ran < opt.frames && !rt::Application::quitRequested() && !practice::Finished(); ++ran)
    rt::Engine::Tick(opt.frameTime);
  std::printf("client: scene '%s', seed %d, %d frames, %.2f s game time, %d errors\n",
              rt::SceneManager::GetActiveScene().name().c_str(), opt.seed, ran, rt::Time::timeAsDouble(), errors);
  // However the fight ended (one left, nobody, or several at the frame limit) the run succeeds;
  // logged errors fail it.
  practice::Report();
  bool captured = opt.capture.empty() || practice::Capture(opt.capture);
  if (rt::Application::quitRequested()) return rt::Application::quitExitCode();
  return errors == 0 && captured && counter && counter->frames == ran ? 0 : 1;
}
