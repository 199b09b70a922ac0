// One frame of 1,000 game objects with three behaviours each, and the allocations it makes.
#include <benchmark/benchmark.h>

#include "bench/support/counting_alloc.h"

#include "runtime/engine/rt_engine.h"

namespace {

// Measures the cost of one engine tick, and the allocations it makes, over a world of scripted
// objects. BuildWorld gives each object one behaviour that moves it, one that turns it and one
// that reads its position, spread over Update, FixedUpdate and LateUpdate. Both benchmarks reset
// the statics, start the engine, build the world and tick 100 times before they read the
// allocation count.
struct Mover : rt::ScriptBehaviour {
  float speed = 1;
  void Update() override {
    auto* t = transform();
    t->SetLocalPosition(t->localPosition() + rt::Vector3(0, 0, speed * rt::Time::deltaTime()));
  }
};
struct Spinner : rt::ScriptBehaviour {
  void FixedUpdate() override { transform()->Rotate({0, 1, 0}); }
};
struct Watcher : rt::ScriptBehaviour {
  float sum = 0;
  void LateUpdate() override { sum += transform()->position().z; }
};

void BuildWorld() {
  for (int i = 0; i < 1000; ++i) {
    auto* go = rt::GameObject::Create("obj");
    // Speeds run from 0 to 6, so objects 0, 7, 14 and so on get a zero step from Mover.
    go->AddComponent<Mover>()->speed = float(i % 7);
    go->AddComponent<Spinner>();
    go->AddComponent<Watcher>();
  }
}

void BM_Frame1000Objects(benchmark::State& state) {
  rt::Statics::ResetAll();
  rt::Engine::Init();
  BuildWorld();
  for (int i = 0; i < 100; ++i) rt::Engine::Tick(1.0 / 60.0);  // warm up: lists built, capacities reached
  // Read after the world is built and warmed, so the difference taken later covers the timed ticks
  // alone.
  long before = bench::AllocCount();
  for (auto _ : state) rt::Engine::Tick(1.0 / 60.0);
  state.counters["news_per_frame"] =
      benchmark::Counter(double(bench::AllocCount() - before) / double(state.iterations()));
  rt::Statics::ResetAll();
}
BENCHMARK(BM_Frame1000Objects);

// The steady-state allocation check: frames 100-1,100 must not allocate at all.
void BM_SteadyStateAllocations(benchmark::State& state) {
  for (auto _ : state) {
    rt::Statics::ResetAll();
    rt::Engine::Init();
    BuildWorld();
    for (int i = 0; i < 100; ++i) rt::Engine::Tick(1.0 / 60.0);
    long before = bench::AllocCount();
    for (int i = 0; i < 1000; ++i) rt::Engine::Tick(1.0 / 60.0);
    // Taken before ResetAll, which keeps the teardown out of the count.
    long news = bench::AllocCount() - before;
    state.counters["news_frames_100_1100"] = double(news);
    if (news != 0) state.SkipWithError("frames 100-1100 allocated");
    rt::Statics::ResetAll();
  }
}
BENCHMARK(BM_SteadyStateAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
