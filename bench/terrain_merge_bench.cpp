// Terrain merging of painted maps: a full grid of unit blocks (width x height, 2:1), and the same
// area painted at random (seeded) so that rows and columns break into short runs. The counters
// give the time per block and the peak heap the merge takes above the document it is handed; the
// time must grow about linearly with the block count (5,000 / 20,000 / 80,000).
#include <benchmark/benchmark.h>

#include <optional>
#include <random>

#include "bench/support/counting_alloc.h"
#include "maps/level/terrain_merge_mgr.h"
#include "runtime/engine/rt_engine.h"

namespace {

// A map of width x height cells; `fill` of them hold a block (1 = every one).
Serializable::Map Painted(int width, int height, double fill) {
  Serializable::Map map;
  std::mt19937 rng(12345);
  std::bernoulli_distribution paint(fill);
  map.objects.reserve(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int z = 0; z < width; ++z) {
      if (fill < 1 && !paint(rng)) continue;
      Serializable::MapObject o;
      o.prefab = "14001";
      o.transform.position = {0, float(y) - 20, float(z) - float(width) / 2};
      o.layerIndex = 21;
      map.objects.push_back(std::move(o));
    }
  }
  return map;
}

void Run(benchmark::State& state, double fill) {
  const int blocks = int(state.range(0));
  // Width x height = blocks / fill with width = 2 x height.
  int height = 1;
  while (2.0 * (height + 1) * (height + 1) * fill <= blocks) ++height;
  const Serializable::Map source = Painted(2 * height, height, fill);
  long peak = 0;
  size_t colliders = 0;
  std::optional<Serializable::Map> map;
  for (auto _ : state) {
    state.PauseTiming();
    map.reset();
    map = source;
    // A fresh instance: the merge's own storage counts in the peak (the grid, made with the
    // instance, is reported apart).
    TerrainMergeMgr::DestroyInstance();
    TerrainMergeMgr* mgr = TerrainMergeMgr::ins();
    bench::ResetPeakBytes();
    bench::TrackBytes(true);
    state.ResumeTiming();
    mgr->MergeAndUpdate(*map);
    state.PauseTiming();
    bench::TrackBytes(false);
    peak = std::max(peak, bench::PeakBytes());
    colliders = map->colliders.size();
    benchmark::DoNotOptimize(*map);
    state.ResumeTiming();
  }
  state.counters["blocks"] = double(source.objects.size());
  state.counters["colliders"] = double(colliders);
  state.counters["peak_heap_MiB"] = double(peak) / (1024.0 * 1024.0);
  // The fixed grid the instance holds for every merge, not counted in the peak above.
  state.counters["grid_MiB"] =
      double(TerrainMergeMgr::ROW_COUNT) * TerrainMergeMgr::COLUMN_COUNT * sizeof(int32_t) / (1024.0 * 1024.0);
  state.counters["per_block"] = benchmark::Counter(
      double(source.objects.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TerrainMergeFullGrid(benchmark::State& state) { Run(state, 1.0); }
void BM_TerrainMergePainted(benchmark::State& state) { Run(state, 0.6); }

BENCHMARK(BM_TerrainMergeFullGrid)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainMergePainted)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  rt::Engine::Init();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
