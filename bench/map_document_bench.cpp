// Reading a large map document against the bare JSON parse of the same text (target: at most
// 1.5 times), writing it, and building a level from a document (Load from the map store and the
// ids) with its time and memory reported apart.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "game/core/game_mgr.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/map_scene_root.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/rt_engine.h"

namespace {

// A document of `count` placed pieces on layers, with a few spawn and weapon points.
const std::string& LargeDocument(int count = 20000) {
  static const std::string text = [count] {
    Serializable::Map map;
    for (int l = 21; l <= 25; ++l) {
      Serializable::MapLayer layer;
      layer.layerIndex = l;
      map.layers.push_back(layer);
    }
    map.objects.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
      Serializable::MapObject o;
      o.prefab = std::to_string(1000 + i % 40);
      o.transform.position = {0, float(i % 97) * 0.5f - 20, float(i / 97) * 0.75f - 30};
      if (i % 5 == 0) o.transform.rotation = {0, 0, float(i % 360)};
      if (i % 7 == 0) o.transform.scale = {1, 2.5f, 1};
      o.layerIndex = 21 + i % 5;
      map.objects.push_back(std::move(o));
    }
    for (int i = 0; i < 4; ++i) map.spawn.points.push_back({0, 2, float(i * 4 - 6)});
    map.weapon_spawn_points.points = {{0, 5, 0}, {0, 5, 8}};
    map.weapon_spawn_points.ids = {{{0, 1, -1, -1, -1}}, {{2, -1, -1, -1, -1}}};
    map.name = "bench";
    return map.ToJson();
  }();
  return text;
}

// The bare parse into a tree, with the key order kept (the engine's JSON type) and without.
template <class JsonType>
void BM_BareParse(benchmark::State& state) {
  const std::string& text = LargeDocument();
  for (auto _ : state) {
    auto j = JsonType::parse(text);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_BareParse<nlohmann::ordered_json>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareParse<nlohmann::json>)->Unit(benchmark::kMillisecond);

void BM_MapFromJson(benchmark::State& state) {
  const std::string& text = LargeDocument();
  for (auto _ : state) {
    auto map = Serializable::Map::FromJson(text);
    if (!map || map->objects.size() != 20000) state.SkipWithError("document refused");
    benchmark::DoNotOptimize(map);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MapFromJson)->Unit(benchmark::kMillisecond);

void BM_MapToJson(benchmark::State& state) {
  auto map = Serializable::Map::FromJson(LargeDocument());
  for (auto _ : state) {
    std::string text = map->ToJson();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_MapToJson)->Unit(benchmark::kMillisecond);

// A level document of `count` packaged pieces: floors, blocks, crates, movers and snow blocks.
std::string LevelDocument(int count) {
  Serializable::Map map;
  Serializable::MapLayer layer;
  layer.layerIndex = 21;
  map.layers.push_back(layer);
  const int ids[] = {1001, 1002, 1002, 1003, 1005, 1006, 1007};
  for (int i = 0; i < count; ++i) {
    Serializable::MapObject o;
    o.prefab = std::to_string(ids[i % 7]);
    o.transform.position = {0, float(i / 50) * 1.5f, float(i % 50) * 1.2f - 30};
    o.layerIndex = 21;
    map.objects.push_back(std::move(o));
  }
  for (float z : {6.f, 2.f, -2.f, -6.f}) map.spawn.points.push_back({0, 1, z});
  return map.ToJson();
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// Load (from the map store) and AutoLoadSyncable of a 2,000-piece level; the counters give the
// heap the built level holds and the process's peak resident size.
void BM_LevelBuild(benchmark::State& state) {
  const int count = int(state.range(0));
  if (!MapLevelTemplates::LoadComponentTable()) {
    state.SkipWithError("the packaged component table is missing (set RT_PACKAGE_DIR)");
    return;
  }
  if (!Serializable::SaveToFile("77.json", LevelDocument(count))) {
    state.SkipWithError("cannot write the map store");
    return;
  }
  size_t held = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    SceneLevelInfo* level = MapLevelTemplates::CreateLevel();
    if (!level || !level->GetComponent<MapEditor::RuntimeSerialize>()->Load(77)) {
      state.SkipWithError("level not built");
      break;
    }
    level->GetComponent<MapSceneRoot>()->AutoLoadSyncable(GameMgr::ins());
    state.PauseTiming();
    held = HeapInUse() - before;
    rt::Object::DestroyImmediate(level->gameObject());
    state.ResumeTiming();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["level_heap_MiB"] = double(held) / (1024.0 * 1024.0);
  state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_LevelBuild)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path data = fs::temp_directory_path() / ("map_document_bench_" + std::to_string(::getpid()));
  rt::Application::SetPersistentDataPath(data.string());
  rt::Engine::Init();
  rt::GameObject::Create("GameMgr")->AddComponent<GameMgr>();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(data, ec);
  return 0;
}
