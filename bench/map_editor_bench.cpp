// The map editor at scale (the object limits raised through DevConfig). The map text of a
// 20,000-piece editor scene (SerializeToJson) and the rebuild of its document when the editor
// starts (Reload), against a bare JSON parse of the same text; then 5,000 pieces placed through
// the touch input, all erased, undone until nothing is left to undo (the last 512 erasures) and
// redone, per operation, for terrain pieces (re-tiled) and plain pieces (not): the difference is
// the re-tiling's share. Allocations per operation beside the times.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/scene/scene_mgr.h"
#include "bench/support/counting_alloc.h"
#include "bench/support/editor_loaders.h"
#include "editor/core/editor_layer_mgr.h"
#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor/core/map_object_root.h"
#include "editor/runtime/editor_undo.h"
#include "foundation/config/dev_config.h"
#include "maps/level/map_level_templates.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/render/camera.h"

namespace {

constexpr int kBlock = 1002;
constexpr int kDirt = 14001;

bool Setup() {
  static const bool ready = [] {
    if (!StartEditorLoaders(false)) return false;
    DevConfig::MapEditorMaxAllowMapObjectNumber = 100000;
    DevConfig::MapEditorMaxAllowGridMapObjectNumber = 100000;
    return true;
  }();
  return ready;
}

MapObjectRoot* OpenEditor() {
  SceneMgr::LoadLevel("MapEditor");
  rt::Engine::Run(2, 1.0 / 60.0);
  return MapObjectRoot::ins();
}

// An editor scene holding `count` pieces: half plain blocks, half terrain, in a wall of cells.
MapObjectRoot* FilledEditor(int count) {
  MapObjectRoot* root = OpenEditor();
  if (!root) return nullptr;
  rt::Transform* layer = EditorLayerMgr::ins()->GetCurLayerTransform();
  for (int i = 0; i < count; ++i) {
    rt::GameObject* g = root->CreateObjectById(i % 2 ? kDirt : kBlock, layer);
    g->transform()->SetPosition({0, float(i / 200) + 0.5f, float(i % 200) + 0.5f});
  }
  return root;
}

const std::string& EditorText() {
  static const std::string text = [] {
    MapObjectRoot* root = FilledEditor(20000);
    return root ? root->SerializeToJson() : std::string();
  }();
  return text;
}

void BM_EditorBareParse(benchmark::State& state) {
  if (!Setup() || EditorText().empty()) return state.SkipWithError("no editor scene (set RT_PACKAGE_DIR)");
  const std::string& text = EditorText();
  const long before = bench::AllocCount();
  for (auto _ : state) {
    auto j = nlohmann::ordered_json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  state.counters["allocs_per_op"] = double(bench::AllocCount() - before) / double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_EditorBareParse)->Unit(benchmark::kMillisecond);

void BM_EditorSerializeToJson(benchmark::State& state) {
  if (!Setup() || EditorText().empty()) return state.SkipWithError("no editor scene (set RT_PACKAGE_DIR)");
  MapObjectRoot* root = FilledEditor(20000);
  const long before = bench::AllocCount();
  for (auto _ : state) {
    std::string text = root->SerializeToJson();
    if (text.size() != EditorText().size()) state.SkipWithError("another text");
    benchmark::DoNotOptimize(text);
  }
  state.counters["allocs_per_op"] = double(bench::AllocCount() - before) / double(state.iterations());
}
BENCHMARK(BM_EditorSerializeToJson)->Unit(benchmark::kMillisecond);

// The editor started on a waiting document: the document read from the text, then the scene
// rebuilt from it (markers, layers, 20,000 pieces with their tiling).
void BM_EditorReload(benchmark::State& state) {
  if (!Setup() || EditorText().empty()) return state.SkipWithError("no editor scene (set RT_PACKAGE_DIR)");
  const long before = bench::AllocCount();
  for (auto _ : state) {
    auto doc = std::make_shared<MapEditorStroageData>();
    MapObjectRoot::json = EditorText();
    MapObjectRoot::data = doc;
    MapObjectRoot* root = OpenEditor();
    if (!root || root->_list_map_object.size() != 20000) state.SkipWithError("not rebuilt");
  }
  state.counters["allocs_per_op"] = double(bench::AllocCount() - before) / double(state.iterations());
}
BENCHMARK(BM_EditorReload)->Unit(benchmark::kMillisecond)->Iterations(2);

// 5,000 touches placing, 5,000 erasing, undo until nothing is left (512 erasures), redo as many.
void BM_EditorPlaceEraseUndoRedo(benchmark::State& state) {
  if (!Setup()) return state.SkipWithError("no editor scene (set RT_PACKAGE_DIR)");
  const int id = int(state.range(0));
  constexpr int kPieces = 5000;
  double place = 0, erase = 0, undo = 0, redo = 0;
  long placeAllocs = 0, eraseAllocs = 0, undoAllocs = 0, redoAllocs = 0;
  int undone = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    MapObjectRoot* root = OpenEditor();
    MapEditorInputMgr* input = MapEditorInputMgr::ins();
    rt::Camera* cam = rt::Camera::main();
    auto screen = [&](int i) {
      rt::Vector3 s = cam->WorldToScreenPoint({0, float(i / 100) + 0.5f, float(i % 100) + 0.5f});
      s.z = 0;
      return s;
    };
    input->currentSelectId = id;
    auto timed = [](auto&& f, double& seconds, long& allocs) {
      const long a = bench::AllocCount();
      const auto t = Clock::now();
      f();
      seconds += std::chrono::duration<double>(Clock::now() - t).count();
      allocs += bench::AllocCount() - a;
    };
    timed(
        [&] {
          for (int i = 0; i < kPieces; ++i) input->UpdateWithAdded(screen(i));
        },
        place, placeAllocs);
    if (root->GetGridMapObjectCount() + root->GetNormalMapObjectCount() != kPieces) state.SkipWithError("not placed");
    timed(
        [&] {
          for (int i = 0; i < kPieces; ++i) {
            input->CurrentSelectObject = nullptr;
            input->UpdateWithDelete(screen(i));
          }
        },
        erase, eraseAllocs);
    undone = 0;
    timed(
        [&] {
          while (EditorUndo::CanUndo()) EditorUndo::Undo(), ++undone;
        },
        undo, undoAllocs);
    timed(
        [&] {
          while (EditorUndo::CanRedo()) EditorUndo::Redo();
        },
        redo, redoAllocs);
  }
  const double n = double(state.iterations());
  state.counters["place_us"] = place / n / kPieces * 1e6;
  state.counters["erase_us"] = erase / n / kPieces * 1e6;
  state.counters["undo_us"] = undo / n / undone * 1e6;
  state.counters["redo_us"] = redo / n / undone * 1e6;
  state.counters["undone"] = undone;
  state.counters["place_allocs"] = double(placeAllocs) / n / kPieces;
  state.counters["erase_allocs"] = double(eraseAllocs) / n / kPieces;
  state.counters["undo_allocs"] = double(undoAllocs) / n / undone;
  state.counters["redo_allocs"] = double(redoAllocs) / n / undone;
}
BENCHMARK(BM_EditorPlaceEraseUndoRedo)->Arg(kDirt)->Arg(kBlock)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path data = fs::temp_directory_path() / ("map_editor_bench_" + std::to_string(::getpid()));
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
