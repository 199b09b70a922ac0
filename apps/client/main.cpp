// The client host: boots the entry scene headless and runs the frame loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/client/practice_scene.h"
#include "runtime/engine/rt_engine.h"

namespace {

struct Options {
  int frames = 600;
  double frameTime = 1.0 / 60.0;
  std::string packageDir;
  std::string capture;  // PNG of the last frame
};

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--frames") {
      const char* v = value();
      if (!v) return false;
      o.frames = std::atoi(v);
    } else if (a == "--package-dir") {
      const char* v = value();
      if (!v) return false;
      o.packageDir = v;
    } else if (a == "--capture") {
      const char* v = value();
      if (!v || !*v) return false;
      o.capture = v;
    } else if (a == "--help" || a == "-h") {
      return false;
    } else {
      std::fprintf(stderr, "client: unknown argument %s\n", a.c_str());
      return false;
    }
  }
  return o.frames >= 0;
}

// Counts the frames the entry scene ran.
class FrameCounter : public rt::MonoBehaviour {
 public:
  int frames = 0;
  void Update() override { ++frames; }
};

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseArgs(argc, argv, opt)) {
    std::fprintf(stderr, "usage: client [--frames N] [--package-dir DIR] [--capture FILE.png]\n");
    return 2;
  }
  rt::Engine::Init();
  if (!opt.packageDir.empty()) rt::Application::SetPackagePath(opt.packageDir);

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
  int ran = 0;
  for (; ran < opt.frames && !rt::Application::quitRequested(); ++ran) rt::Engine::Tick(opt.frameTime);
  std::printf("client: scene '%s', %d frames, %.2f s game time, %d errors\n",
              rt::SceneManager::GetActiveScene().name().c_str(), ran, rt::Time::timeAsDouble(), errors);
  bool stayedUp = practice::Report();
  bool captured = opt.capture.empty() || practice::Capture(opt.capture);
  if (rt::Application::quitRequested()) return rt::Application::quitExitCode();
  return errors == 0 && stayedUp && captured && counter && counter->frames == ran ? 0 : 1;
}
