// Opening a bundle of 500 assets (reading the file and its asset table), and loading all of them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/assets/asset_bundle.h"
#include "runtime/assets/bundle_archive.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/engine/threads.h"

namespace {

constexpr int kAssets = 500;

// A bundle of 500 small text assets in twenty folders, written once per process.
const std::string& BundleFile() {
  // The static's initialiser runs at the first call only. Both benchmarks call this before their
  // loop, so writing the file is not timed.
  static const std::string path = [] {
    rt::BundleWriter w("bench/five_hundred.ab");
    for (int i = 0; i < kAssets; ++i) {
      // Sizes vary with the index: item 0 carries 200 filler characters, item 299 carries 499, and
      // item 300 starts at 200 again. Item 23 goes to folder F3.
      std::string body = "asset " + std::to_string(i) + " " + std::string(200 + i % 300, 'x');
      w.AddAsset(
          {"Assets/RawResources/Bench/F" + std::to_string(i % 20) + "/Item" + std::to_string(i) + ".txt", "text", {}},
          std::vector<uint8_t>(body.begin(), body.end()));
    }
    auto bytes = w.Finish(nullptr);
    // The file lies at its bundle name below a folder, as bundles must.
    const auto dir = std::filesystem::temp_directory_path() / ("rt_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "bench");
    std::string file = (dir / "bench" / "five_hundred.ab").string();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
  }();
  return path;
}

// Times a full cycle of open, unload and flush, so each iteration starts without the bundle of the
// one before.
void BM_OpenBundleOf500Assets(benchmark::State& state) {
  rt::MarkGameThread();
  const std::string& file = BundleFile();
  for (auto _ : state) {
    rt::AssetBundle* b = rt::AssetBundle::LoadFromFile(file);
    if (!b) state.SkipWithError("bundle did not open");
    benchmark::DoNotOptimize(b);
    b->Unload(true);
    rt::ObjectDB::FlushGraveyard();
  }
  // Counts assets, not bundles: one opening adds 500 items, though no asset is loaded here.
  state.SetItemsProcessed(state.iterations() * kAssets);
}
BENCHMARK(BM_OpenBundleOf500Assets)->Unit(benchmark::kMicrosecond);

void BM_OpenAndLoadAll500Assets(benchmark::State& state) {
  rt::MarkGameThread();
  const std::string& file = BundleFile();
  for (auto _ : state) {
    rt::AssetBundle* b = rt::AssetBundle::LoadFromFile(file);
    if (!b) state.SkipWithError("bundle did not open");
    auto all = b->LoadAllAssets();
    // The count is checked in every iteration, so a partial load is reported as an error and not
    // as a fast time.
    if (all.size() != size_t(kAssets)) state.SkipWithError("assets missing");
    b->Unload(true);
    rt::ObjectDB::FlushGraveyard();
  }
  state.SetItemsProcessed(state.iterations() * kAssets);
}
BENCHMARK(BM_OpenAndLoadAll500Assets)->Unit(benchmark::kMicrosecond);

}  // namespace

// Written out by hand because the bundle's folder must be removed after the last benchmark has
// used it.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Two parents up from rt_bench_PID/bench/five_hundred.ab is rt_bench_PID, the folder of this
  // process alone. If no benchmark ran, this call first writes the bundle and then removes it.
  std::filesystem::remove_all(std::filesystem::path(BundleFile()).parent_path().parent_path());
  return 0;
}
