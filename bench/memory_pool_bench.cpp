// Byte-array pool: the cost of one Alloc/Recycle pair for a message-sized buffer, alone and with
// four threads contending.
#include <benchmark/benchmark.h>

#include "foundation/pools/memory_pool.h"

static void BM_AllocRecycle(benchmark::State& state) {
  const int size = int(state.range(0));
  for (auto _ : state) {
    auto b = Base::MemoryPool::Alloc(size);
    benchmark::DoNotOptimize(b.data());
    Base::MemoryPool::Recycle(b);
  }
}
BENCHMARK(BM_AllocRecycle)->Arg(64)->Arg(1500)->Arg(65536);
BENCHMARK(BM_AllocRecycle)->Arg(1500)->Threads(4);

static void BM_NewVector(benchmark::State& state) {
  const size_t size = size_t(state.range(0));
  for (auto _ : state) {
    std::vector<uint8_t> b(size);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_NewVector)->Arg(64)->Arg(1500)->Arg(65536);

BENCHMARK_MAIN();
