/*
 * Times two sides in alternating chunks and turns the totals into per-operation counters. RunPair
 * warms both up, then Chunk adds each run's time and allocations to that side's own Measured.
 */
#include "bench/support/pairs.h"

#include <chrono>
#include <string>

#include "bench/support/counting_alloc.h"

namespace bench {

namespace {
struct Measured {
  double seconds = 0;
  long allocs = 0;
};

void Chunk(const std::string& label, long n, Side& side, Measured& m) {
  using Clock = std::chrono::steady_clock;
  // Read outside the timed span; the count is process-wide, so other threads' allocations during
  // the chunk are included.
  long before = AllocCount();
  auto t0 = Clock::now();
  Section(label.c_str(), n, [&] { side.Run(n); });
  auto t1 = Clock::now();
  m.allocs += AllocCount() - before;
  m.seconds += std::chrono::duration<double>(t1 - t0).count();
}
}  // namespace

void RunPair(benchmark::State& state, const char* label, long n, Side& ours, Side& bare, bool oursMayAllocate) {
  ours.Run(n);
  bare.Run(n);
  const std::string oursLabel = std::string(label) + ".ours", bareLabel = std::string(label) + ".bare";
  Measured o, b;
  for (auto _ : state) {
    Chunk(oursLabel, n, ours, o);
    Chunk(bareLabel, n, bare, b);
  }
  // With 10 iterations of n = 1000, ops is 10000, and 0.002 s in total gives 200 ns.
  const double ops = double(state.iterations()) * double(n);
  state.counters["ours_ns"] = o.seconds / ops * 1e9;
  state.counters["bare_ns"] = b.seconds / ops * 1e9;
  state.counters["time_ratio"] = b.seconds > 0 ? o.seconds / b.seconds : 0;
  state.counters["ours_allocs_per_op"] = double(o.allocs) / ops;
  state.counters["bare_allocs_per_op"] = double(b.allocs) / ops;
  state.SetItemsProcessed(int64_t(ops));
  if (!oursMayAllocate && o.allocs != 0) state.SkipWithError("our path allocated");
}

}  // namespace bench
