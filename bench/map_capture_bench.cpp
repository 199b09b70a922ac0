// One map picture of a 300-piece map at 284 x 160, as the picture queue makes it: the capture
// scene loaded and the map built in it, rendered once off-screen, read back, encoded as JPEG and
// written, the scene unloaded. Per picture: the time, the frames it took, the peak heap above what
// was held before the request, and the process's peak resident size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/scene/scene_mgr.h"
#include "bench/support/counting_alloc.h"
#include "bench/support/editor_loaders.h"
#include "editor/core/editor_layer_mgr.h"
#include "editor/core/map_object_root.h"
#include "editor_panels/capture/map_capture_load_from_cache.h"
#include "editor_panels/capture/map_runtime_capture.h"
#include "foundation/config/static_data.h"
#include "foundation/storage/local_storage.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/render/texture.h"
#include "runtime/web/web_request.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPieces = 300;
constexpr int kWidth = 284, kHeight = 160;
constexpr const char* kMapId = "7";

// The loaders, the component table, and the player's local map "7": 300 pieces (plain blocks,
// crates and terrain) laid out over the edge box, as the editor writes them.
bool Setup() {
  static const bool ready = [] {
    if (!StartEditorLoaders(true)) return false;
    SceneMgr::LoadLevel("MapEditor");
    rt::Engine::Run(2, 1.0 / 60.0);
    MapObjectRoot* root = MapObjectRoot::ins();
    if (!root) return false;
    rt::Transform* layer = EditorLayerMgr::ins()->GetCurLayerTransform();
    const int kinds[] = {1002, 1003, 14001};
    for (int i = 0; i < kPieces; ++i) {
      rt::GameObject* g = root->CreateObjectById(kinds[i % 3], layer);
      if (!g) return false;
      g->transform()->SetPosition({0, float(i / 20) * 4 - 30 + 0.5f, float(i % 20) * 4 - 40 + 0.5f});
    }
    const std::string text = root->SerializeToJson();
    StaticData::uuid = std::make_shared<std::string>("bench");
    const std::string path = LocalStorageMapTmp::ins()->GetRootDirectory() + "/bench_" + kMapId + ".json";
    std::ofstream(path, std::ios::binary) << text;
    return true;
  }();
  return ready;
}

void BM_MapPictureOf300Pieces(benchmark::State& state) {
  if (!Setup()) return state.SkipWithError("no editor content (set RT_PACKAGE_DIR)");
  const std::string stored = LocalStorageMapCaptureImage::ins()->GetRootDirectory() + "/" +
                             MapCaptureLoadFromCache::LocalFileName(kMapId, kWidth, kHeight);
  long peak = 0;
  int frames = 0;
  size_t jpegBytes = 0;
  bool drawn = true;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove(stored, ec);  // rendered every time, never read back
    bool answered = false;
    bench::ResetPeakBytes();
    bench::TrackBytes(true);
    state.ResumeTiming();
    MapRuntimeCapture::AsyncGetSpriteMapCaptureLocalMapTmp(
        kMapId,
        [&](rt::Texture2D* t) {
          answered = true;
          drawn = drawn && t && t->width() == kWidth && t->height() == kHeight;
          if (t) rt::Object::Destroy(t);
        },
        kWidth, kHeight);
    frames = 0;
    // Until the picture is handed over and its scene has gone.
    while ((!answered || MapRuntimeCapture::is_running) && frames < 600) {
      rt::Engine::Run(1, 1.0 / 60.0);
      ++frames;
    }
    state.PauseTiming();
    bench::TrackBytes(false);
    peak = std::max(peak, bench::PeakBytes());
    drawn = drawn && answered;
    jpegBytes = size_t(fs::file_size(stored, ec));
    state.ResumeTiming();
  }
  if (!drawn) state.SkipWithError("a picture was not made");
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["frames"] = frames;
  state.counters["jpeg_KiB"] = double(jpegBytes) / 1024.0;
  state.counters["peak_heap_MiB"] = double(peak) / (1024.0 * 1024.0);
  state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_MapPictureOf300Pieces)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const fs::path data = fs::temp_directory_path() / ("map_capture_bench_" + std::to_string(::getpid()));
  rt::Application::SetPersistentDataPath(data.string());
  rt::ManualClock clock;
  rt::Time::SetClock(&clock);
  rt::Engine::Init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(data, ec);
  return 0;
}
