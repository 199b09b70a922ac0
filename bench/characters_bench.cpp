// Cost of the body systems for 8 fighters, per frame and per physics step, within the real 50 Hz
// tick, and whole frames of 8 fighters with the allocations they make.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "bench/support/counting_alloc.h"
#include "bench/support/eight_fighters.h"
#include "characters/body/character_builder.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "foundation/config/settings.h"
#include "foundation/entities/entity_mgr.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/physics/physics.h"
#include "runtime/prefs/player_prefs.h"

namespace {

// Eight fighters 1 m apart, settled for a second.
struct Arena : EightFighters {
  Arena() : EightFighters("characters_bench_prefs.dat") {}
  const DOTS::EntityTable& list() const { return DOTS::EntityMgr::ins().list(); }
};

void BM_BodySystemsPerFrame(benchmark::State& state) {
  Arena arena;
  for (auto _ : state) DOTS::SystemMgr::SystemUpdater::RunFrameSystems(arena.list());
  state.counters["fighters"] = double(arena.list().size());
}
BENCHMARK(BM_BodySystemsPerFrame);

void BM_BodySystemsPerStep(benchmark::State& state) {
  Arena arena;
  for (auto _ : state) DOTS::SystemMgr::SystemFixedUpdater::RunStepSystems(arena.list());
}
BENCHMARK(BM_BodySystemsPerStep);

// One step of a real 50 Hz tick: frame systems, step systems and the physics step of the same
// fighters, each timed; the counters give the systems' share against that step. (A physics step
// without the systems is no baseline: the fighters fall and the scene is another one.)
void BM_BodySystemsAgainstPhysics(benchmark::State& state) {
  Arena arena;
  using Clock = std::chrono::steady_clock;
  double frameNs = 0, stepNs = 0, physicsNs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    DOTS::SystemMgr::SystemUpdater::RunFrameSystems(arena.list());
    auto t1 = Clock::now();
    DOTS::SystemMgr::SystemFixedUpdater::RunStepSystems(arena.list());
    auto t2 = Clock::now();
    rt::Physics::Simulate(0.02f);
    auto t3 = Clock::now();
    frameNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    stepNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    physicsNs += std::chrono::duration<double, std::nano>(t3 - t2).count();
  }
  double n = double(state.iterations());
  state.counters["frame_systems_ns"] = frameNs / n;
  state.counters["step_systems_ns"] = stepNs / n;
  state.counters["physics_step_ns"] = physicsNs / n;
  state.counters["systems_per_physics"] = physicsNs > 0 ? (frameNs + stepNs) / physicsNs : 0;
}
BENCHMARK(BM_BodySystemsAgainstPhysics);

// Whole frames of the engine at 60 frames/s with 8 fighters standing, after 100 frames of warm-up:
// the frame loop, the body systems, physics and contacts together, and what they allocate.
void BM_EightFightersFrame(benchmark::State& state) {
  Arena arena;
  rt::Engine::Run(100, 1.0 / 60.0);
  long before = bench::AllocCount();
  for (auto _ : state) rt::Engine::Tick(1.0 / 60.0);
  const long allocs = bench::AllocCount() - before;
  state.counters["allocs_per_frame"] = double(allocs) / double(state.iterations());
  if (allocs != 0) state.SkipWithError("a warm frame allocated");
}
BENCHMARK(BM_EightFightersFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
