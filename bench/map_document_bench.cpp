// Reading a large map document against the bare JSON parse of the same text (target: at most
// 1.5 times), and writing it.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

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

}  // namespace

int main(int argc, char** argv) {
  rt::Engine::Init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
