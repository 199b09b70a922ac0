// Four bots fighting on the test arena for 60 simulated seconds: simulated seconds per wall second,
// the physics step's share of the time, and the allocations of the frames after the first 10 s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "bench/support/counting_alloc.h"
#include "characters/bots/bot_arena.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/physics/physics.h"
#include "runtime/math/random.h"
#include "runtime/prefs/player_prefs.h"

namespace {

using Clock = std::chrono::steady_clock;

// Marks the start of the physics step: its fixed-step callback runs after every other one.
Clock::time_point g_stepStart;
long g_stepStartAllocs = 0;
class StepStart : public rt::ScriptBehaviour {
 public:
  void FixedUpdate() override {
    g_stepStartAllocs = bench::AllocCount();
    g_stepStart = Clock::now();
  }
};

void BM_FourBotsFightFor60Seconds(benchmark::State& state) {
  double wall = 0, physics = 0, simulated = 0, allocs = 0, stepAllocs = 0, frames = 0;
  int knockOuts = 0;
  int run = 0;  // state.iterations() stays 0 inside the loop: count the seeds here
  for (auto _ : state) {
    state.PauseTiming();
    rt::ManualClock clock;
    rt::Statics::ResetAll();
    rt::Time::SetClock(&clock);
    rt::Engine::Init();
    rt::Physics::SetWorkerThreads(int(state.range(0)));
    rt::PlayerPrefs::SetFilePath((std::filesystem::temp_directory_path() / "bots_bench_prefs.dat").string());
    rt::Random::InitState(++run);
    BotArena arena = BotArena::Build(20);
    for (int seat = 1; seat <= 4; ++seat) arena.AddFighter(seat, -9.0f + 6.0f * float(seat - 1), true);
    rt::ExecutionOrder::Set<StepStart>(1 << 20);
    rt::GameObject::Create("StepTimer")->AddComponent<StepStart>();
    double physicsNs = 0;
    long physicsAllocs = 0;
    bool counting = false;
    // Registered after the physics world's own hook: it runs when the physics step has ended.
    const int hook = rt::Engine::AddHook(rt::Engine::Phase::PhysicsStep, [&] {
      physicsNs += std::chrono::duration<double, std::nano>(Clock::now() - g_stepStart).count();
      if (counting) physicsAllocs += bench::AllocCount() - g_stepStartAllocs;
    });
    arena.StartMatch();
    state.ResumeTiming();

    const auto t0 = Clock::now();
    long warmAllocs = 0;
    for (int f = 0; f < 60 * 60; ++f) {
      if (f == 10 * 60) {
        warmAllocs = bench::AllocCount();
        counting = true;
        bench::SampleAllocSites(true);
      }
      rt::Engine::Tick(1.0 / 60.0);
    }
    const auto t1 = Clock::now();

    state.PauseTiming();
    bench::SampleAllocSites(false);
    allocs += double(bench::AllocCount() - warmAllocs);
    stepAllocs += double(physicsAllocs);
    frames += 50 * 60;
    wall += std::chrono::duration<double>(t1 - t0).count();
    physics += physicsNs * 1e-9;
    simulated += 60;
    knockOuts += 4 - arena.Standing();
    rt::Engine::RemoveHook(hook);
    rt::Statics::ResetAll();
    rt::Time::SetClock(nullptr);
    state.ResumeTiming();
  }
  state.counters["sim_s_per_wall_s"] = wall > 0 ? simulated / wall : 0;
  state.counters["physics_share"] = wall > 0 ? physics / wall : 0;
  state.counters["allocs_per_frame"] = frames > 0 ? allocs / frames : 0;
  // Of those, made by the physics step (the world's own buffers and the contact delivery).
  state.counters["physics_allocs_per_frame"] = frames > 0 ? stepAllocs / frames : 0;
  state.counters["knocked_out"] = double(knockOuts) / double(state.iterations());
}
BENCHMARK(BM_FourBotsFightFor60Seconds)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    // Physics threads: the serial step and a pool of four.
    ->ArgName("physics_threads")
    ->Arg(1)
    ->Arg(4);

}  // namespace

BENCHMARK_MAIN();
