/*
 * Ticks the engine for up to a set number of frames in the scene that is already active, counts
 * logged errors and turns the outcome into an exit code.
 */
#include "apps/client/menu_road.h"

#include <cstdio>

#include "apps/client/client_options.h"
#include "apps/client/roads.h"
#include "runtime/engine/rt_engine.h"
#include "tools/command_line/command_line.h"

int RunMenuRoad(const RoadRun& run) {
  const ClientOptions& opt = run.opt;
  int errors = 0;
  const int token = rt::LogEvents::AddGameThread([&](const std::string&, const std::string&, rt::LogType type) {
    if (type == rt::LogType::Error || type == rt::LogType::Exception || type == rt::LogType::Assert) ++errors;
  });
  const double start = rt::Time::timeAsDouble();
  int ran = 0;
  while (ran < opt.frames && !rt::Application::quitRequested()) {
    rt::Engine::Tick(opt.frameTime);
    ++ran;
  }
  // The listener writes to the local error count by reference, so it has to be removed before this
  // function returns.
  rt::LogEvents::Remove(token);
  std::printf("client: scene '%s', seed %d, %d frames, %.2f s game time, %d errors\n",
              rt::SceneManager::GetActiveScene().name().c_str(), opt.seed, ran, rt::Time::timeAsDouble() - start,
              errors);
  // A requested quit decides the exit code even when errors were logged.
  if (rt::Application::quitRequested()) return rt::Application::quitExitCode();
  return errors == 0 ? cmdline::kDone : cmdline::kFailed;
}
