// Cost of the ballistic simulation: 200 bullets in flight over the arena of 8 fighters, per physics
// step, against the physics step itself, and what the bullets' steps allocate (goal: at most a
// quarter of the physics step, nothing allocated).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "bench/support/counting_alloc.h"
#include "bench/support/eight_fighters.h"
#include "characters/body/character_builder.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "combat/weapons/ballistic_simulater.h"
#include "foundation/config/settings.h"
#include "foundation/entities/entity_mgr.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/physics/physics.h"
#include "runtime/prefs/player_prefs.h"

namespace {

constexpr int kBullets = 200;

// Eight fighters 1 m apart, settled for a second, and 200 bullets crossing the arena at heights
// from the floor to above the heads. A bullet near its range starts its flight again, so the
// number in flight stays the same; with no checker, a struck fighter lets the bullet fly on.
struct Arena : EightFighters {
  std::vector<BallisticSimulater*> bullets;
  Arena() : EightFighters("ballistics_bench_prefs.dat") {
    for (int i = 0; i < kBullets; ++i) {
      auto* go = rt::GameObject::Create("Bullet");
      auto* sim = go->AddComponent<BallisticSimulater>();
      sim->_RaycastStartType = RaycastStartType::Self;
      sim->_params.gravity = (i % 3 == 0) ? 9.8f : 0;
      sim->secondToDestroyAfter = 1000;
      const bool left = i % 2 == 0;
      sim->Init(nullptr, Start(i), rt::Vector3(0, 0.05f, left ? 1.f : -1.f));
      bullets.push_back(sim);
    }
    rt::Engine::Run(1, 1.0 / 60.0);
    // Spread the bullets along their flight.
    for (int k = 0; k < 30; ++k)
      for (int i = 0; i < kBullets; ++i)
        if (i % 30 >= k) Step(i);
  }
  static rt::Vector3 Start(int i) { return {0, 0.2f + float(i % 40) * 0.2f, i % 2 == 0 ? -24.f : 24.f}; }
  void Step(int i) {
    BallisticSimulater* b = bullets[size_t(i)];
    if (b->total_distance > 50) {
      b->transform()->SetPosition(Start(i));
      b->total_distance = 0;
      b->mCounterForRaycastStart = 0;
      b->HitFlag = 0;
      b->has_init = false;
      b->pos_start = Start(i);
    }
    b->FixedUpdate();
  }
  void StepAll() {
    for (int i = 0; i < kBullets; ++i) Step(i);
  }
};

void BM_BallisticsAgainstPhysics(benchmark::State& state) {
  Arena arena;
  using Clock = std::chrono::steady_clock;
  double bulletsNs = 0, physicsNs = 0;
  for (int i = 0; i < 300; ++i) arena.StepAll();  // warm: buffers at their size
  long allocs = 0;
  for (auto _ : state) {
    const long before = bench::AllocCount();
    auto t0 = Clock::now();
    arena.StepAll();
    auto t1 = Clock::now();
    allocs += bench::AllocCount() - before;
    DOTS::SystemMgr::SystemFixedUpdater::RunStepSystems(DOTS::EntityMgr::ins().list());
    auto t2 = Clock::now();
    rt::Physics::Simulate(0.02f);
    auto t3 = Clock::now();
    bulletsNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    physicsNs += std::chrono::duration<double, std::nano>(t3 - t2).count();
  }
  const double n = double(state.iterations());
  state.counters["bullets"] = kBullets;
  state.counters["ballistics_step_ns"] = bulletsNs / n;
  state.counters["physics_step_ns"] = physicsNs / n;
  state.counters["ballistics_per_physics"] = physicsNs > 0 ? bulletsNs / physicsNs : 0;
  state.counters["allocs_per_step"] = double(allocs) / n;
  if (allocs != 0)
    state.SkipWithError(("the bullets' steps allocated " + std::to_string(double(allocs) / n) + " per step").c_str());
}
BENCHMARK(BM_BallisticsAgainstPhysics)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
