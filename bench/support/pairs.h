#pragma once
// Our path against the bare library path doing the same work, measured in one process.
//
// Times: the two sides run alternately, a chunk of each per iteration, so that both see the same
// machine state; the counters give each side's time and allocations per operation and the ratio.
// Instructions: under callgrind (scripts/callgrind.sh) every measured chunk is a section of its
// own, dumped as "<label>.ours|<n>" or "<label>.bare|<n>", and the script divides and compares.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdio>

namespace bench {

inline bool UnderValgrind() { return RUNNING_ON_VALGRIND != 0; }

// Instructions of fn() (n operations) as a section named `label` under callgrind, started with
// collection off (--collect-atstart=no); elsewhere a plain call.
template <class F>
void Section(const char* label, long n, F&& fn) {
  if (!UnderValgrind()) {
    fn();
    return;
  }
  char name[160];
  std::snprintf(name, sizeof name, "%s|%ld", label, n);
  CALLGRIND_ZERO_STATS;
  CALLGRIND_TOGGLE_COLLECT;
  fn();
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT(name);
}

// Registration for pair benchmarks: one iteration under valgrind, where a chunk is enough.
inline void PairOptions(benchmark::internal::Benchmark* b) {
  if (UnderValgrind()) b->Iterations(1);
}

// One side of a pair: runs n operations.
struct Side {
  virtual ~Side() = default;
  virtual void Run(long n) = 0;
};

// Runs `ours` and `bare` alternately, n operations each per iteration (after a warm-up chunk of
// each), and reports ns and allocations per operation for both and the time ratio. A side that
// allocates when it must not fails the benchmark: `oursMayAllocate` false checks ours.
void RunPair(benchmark::State& state, const char* label, long n, Side& ours, Side& bare, bool oursMayAllocate = true);

// Sides from lambdas.
template <class F>
struct FnSide final : Side {
  explicit FnSide(F f) : fn(std::move(f)) {}
  void Run(long n) override { fn(n); }
  F fn;
};
template <class F>
FnSide<F> MakeSide(F f) {
  return FnSide<F>(std::move(f));
}

}  // namespace bench
