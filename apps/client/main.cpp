// The client host: boots the entry scene headless and runs the frame loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/engine/rt_engine.h"

namespace {

struct Options {
  int frames = 600;
  double frameTime = 1.0 / 60.0;
  std::string packageDir;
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
    } else if (a == "--help" || a == "-h") {
      return false;
    } else {
      std::fprintf(stderr, "client: unknown argument %s\n", a.c_str());
      return false;
    }
  }
  return o.frames >= 0;
}

// The entry scene: until the game's own boot exists, an empty root that counts its frames.
class FrameCounter : public rt::MonoBehaviour {
 public:
  int frames = 0;
  void Update() override { ++frames; }
};

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseArgs(argc, argv, opt)) {
    std::fprintf(stderr, "usage: client [--frames N] [--package-dir DIR]\n");
    return 2;
  }
  rt::Engine::Init();
  if (!opt.packageDir.empty()) rt::Application::SetPackagePath(opt.packageDir);

  rt::Ref<FrameCounter> counter;
  rt::SceneManager::RegisterScene("Entry", [&](rt::Scene) {
    counter = rt::GameObject::Create("Entry")->AddComponent<FrameCounter>();
  });
  rt::SceneManager::LoadScene("Entry");

  int errors = 0;
  rt::LogEvents::AddGameThread([&](const std::string&, const std::string&, rt::LogType type) {
    if (type == rt::LogType::Error || type == rt::LogType::Exception || type == rt::LogType::Assert) ++errors;
  });
  int ran = 0;
  for (; ran < opt.frames && !rt::Application::quitRequested(); ++ran) rt::Engine::Tick(opt.frameTime);
  std::printf("client: scene '%s', %d frames, %.2f s game time, %d errors\n",
              rt::SceneManager::GetActiveScene().name().c_str(), ran, rt::Time::timeAsDouble(), errors);
  if (rt::Application::quitRequested()) return rt::Application::quitExitCode();
  return errors == 0 && counter && counter->frames == ran ? 0 : 1;
}
