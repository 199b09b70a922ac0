// The client's main job in this process: the offline fight of four on the packaged arena, from its
// first frame until one is left (or 90 s of frames), over several seeds. Counters: simulated (game)
// seconds per wall second (slow motion after each death counts at its scale), and allocations per
// frame after the first 2 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "apps/client/practice_scene.h"
#include "bench/support/counting_alloc.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/physics/physics.h"
#include "runtime/prefs/player_prefs.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmFrames = 2 * 60;
constexpr int kFrameLimit = 90 * 60;

void BM_OfflineRoadOfFour(benchmark::State& state) {
  double wall = 0, simulated = 0, allocs = 0, warmFrames = 0;
  int ended = 0;
  uint64_t run = 0;  // state.iterations() stays 0 inside the loop: count the seeds here
  const auto prefs =
      std::filesystem::temp_directory_path() / ("road_bench_prefs_" + std::to_string(::getpid()) + ".dat");
  for (auto _ : state) {
    state.PauseTiming();
    rt::ManualClock clock;
    rt::Statics::ResetAll();
    rt::Time::SetClock(&clock);
    rt::Engine::Init();
    rt::Physics::SetWorkerThreads(int(state.range(0)));
    rt::PlayerPrefs::SetFilePath(prefs.string());
    practice::Register();
    practice::SeedRun(clock, int(++run));
    state.ResumeTiming();

    // The scene is built on the first frame; the clock starts after it.
    rt::SceneManager::LoadScene("Practice");
    rt::Engine::Tick(1.0 / 60.0);
    const double start = rt::Time::timeAsDouble();
    const auto t0 = Clock::now();
    long warm = 0;
    int f = 1;
    for (; f < kFrameLimit && !practice::Finished(); ++f) {
      if (f == kWarmFrames) {
        warm = bench::AllocCount();
        bench::SampleAllocSites(true);
      }
      rt::Engine::Tick(1.0 / 60.0);
    }
    const auto t1 = Clock::now();

    state.PauseTiming();
    bench::SampleAllocSites(false);
    if (f > kWarmFrames) {
      allocs += double(bench::AllocCount() - warm);
      warmFrames += f - kWarmFrames;
    }
    wall += std::chrono::duration<double>(t1 - t0).count();
    simulated += rt::Time::timeAsDouble() - start;
    ended += practice::Finished() ? 1 : 0;
    rt::Statics::ResetAll();
    rt::Time::SetClock(nullptr);
    state.ResumeTiming();
  }
  std::filesystem::remove(prefs);
  state.counters["sim_s_per_wall_s"] = wall > 0 ? simulated / wall : 0;
  state.counters["allocs_per_frame"] = warmFrames > 0 ? allocs / warmFrames : 0;
  state.counters["ended_with_one_left"] = double(ended) / double(state.iterations());
}
BENCHMARK(BM_OfflineRoadOfFour)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8)
    // Physics threads: the serial step and a pool of four.
    ->ArgName("physics_threads")
    ->Arg(1)
    ->Arg(4);

}  // namespace

// The package is found where the client finds it: ../package from the program, or RT_PACKAGE_DIR.
BENCHMARK_MAIN();
