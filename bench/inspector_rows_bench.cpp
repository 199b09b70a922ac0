// 500 inspector rows over the members of 100 components, each polling its member four times a
// second of game time; one frame of 1/60 s per iteration. Reports member reads per second of
// wall time and allocations per poll (goal: none once warm; a value that changed is shown again,
// which is a text write, so the members here hold still).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/counting_alloc.h"
#include "editor_panels/inspector/property_editor.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/vector.h"

namespace benchrows {

class Holder : public rt::ScriptBehaviour {
 public:
  int count = 3;
  float speed = 1.5f;
  bool on = true;
  rt::Vector3 position{1, 2, 3};
  rt::Color tint{1, 0, 0, 1};
};

// Counts the reads a poll makes.
template <class T>
class CountingRow : public TypedPropertyEditor<T> {
 public:
  static inline long reads = 0;
  void ReloadOverride() override {
    ++reads;
    TypedPropertyEditor<T>::ReloadOverride();
  }
};
using IntRow = CountingRow<int32_t>;
using FloatRow = CountingRow<float>;
using BoolRow = CountingRow<bool>;
using VectorRow = CountingRow<rt::Vector3>;
using ColourRow = CountingRow<rt::Color>;

}  // namespace benchrows

RT_TYPE(benchrows::Holder, rt::ScriptBehaviour) {
  using T = benchrows::Holder;
  t.Field("count", &T::count);
  t.Field("speed", &T::speed);
  t.Field("on", &T::on);
  t.Field("position", &T::position);
  t.Field("tint", &T::tint);
}
RT_TYPE(benchrows::IntRow, PropertyEditor) {}
RT_TYPE(benchrows::FloatRow, PropertyEditor) {}
RT_TYPE(benchrows::BoolRow, PropertyEditor) {}
RT_TYPE(benchrows::VectorRow, PropertyEditor) {}
RT_TYPE(benchrows::ColourRow, PropertyEditor) {}

namespace {

long TotalReads() {
  using namespace benchrows;
  return IntRow::reads + FloatRow::reads + BoolRow::reads + VectorRow::reads + ColourRow::reads;
}

template <class Row>
void AddRow(rt::GameObject* panel, benchrows::Holder* holder, const char* member) {
  auto* row = panel->AddComponent<Row>();
  row->Init(InspectorTarget::Of(holder), rt::TypeOf<benchrows::Holder>()->FindMember(member), std::nullopt);
}

void BM_FiveHundredRowsPolling(benchmark::State& state) {
  rt::Statics::ResetAll();
  rt::Engine::Init();
  for (int i = 0; i < 100; ++i) {
    auto* holder = rt::GameObject::Create("holder")->AddComponent<benchrows::Holder>();
    auto* panel = rt::GameObject::Create("rows");
    AddRow<benchrows::IntRow>(panel, holder, "count");
    AddRow<benchrows::FloatRow>(panel, holder, "speed");
    AddRow<benchrows::BoolRow>(panel, holder, "on");
    AddRow<benchrows::VectorRow>(panel, holder, "position");
    AddRow<benchrows::ColourRow>(panel, holder, "tint");
  }
  for (int i = 0; i < 120; ++i) rt::Engine::Tick(1.0 / 60.0);  // warm: first polls show the values
  const long readsBefore = TotalReads();
  const long before = bench::AllocCount();
  bench::SampleAllocSites(true);
  for (auto _ : state) rt::Engine::Tick(1.0 / 60.0);
  bench::SampleAllocSites(false);
  const long news = bench::AllocCount() - before;
  const long reads = TotalReads() - readsBefore;
  state.counters["reads_per_s"] = benchmark::Counter(double(reads), benchmark::Counter::kIsRate);
  state.counters["allocs_per_poll"] = benchmark::Counter(reads ? double(news) / double(reads) : 0.0);
  state.counters["polls_per_frame"] = benchmark::Counter(double(reads) / double(state.iterations()));
  rt::Statics::ResetAll();
}
BENCHMARK(BM_FiveHundredRowsPolling)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
