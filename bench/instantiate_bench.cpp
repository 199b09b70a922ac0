// Instantiate of a 15-object, 60-component template (a transform and three behaviours per
// object, with references across the tree), from the parsed template and from a live original.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/engine/rt_engine.h"
#include "runtime/engine/template.h"
#include "runtime/engine/threads.h"

namespace benchtpl {

// Compares three costs on the same object tree: copying it from a parsed template, copying it from
// a live object, and parsing its JSON. Node writes the tree as text by recursion, and its data
// keys match the field names registered for Body, Joint and Marker. Template::Parse turns that
// text into the template which both copying benchmarks start from. Setup has to run first in each
// benchmark, as it marks the game thread and starts the engine.
struct Body : rt::ScriptBehaviour {
  float mass = 1;
  rt::Vector3 centre;
  rt::Ref<Body> parentBody;
  rt::Ref<rt::Transform> anchor;
};
struct Joint : rt::ScriptBehaviour {
  float spring = 100, damper = 5;
  rt::Quaternion target;
  rt::Ref<Body> connected;
};
struct Marker : rt::ScriptBehaviour {
  std::string label;
  std::vector<int> flags;
  int index = 0;
};

}  // namespace benchtpl

RT_TYPE(benchtpl::Body, rt::ScriptBehaviour) {
  t.Field("mass", &benchtpl::Body::mass);
  t.Field("centre", &benchtpl::Body::centre);
  t.Field("parentBody", &benchtpl::Body::parentBody);
  t.Field("anchor", &benchtpl::Body::anchor);
}
RT_TYPE(benchtpl::Joint, rt::ScriptBehaviour) {
  // Node writes spring, target and connected but no damper key.
  t.Field("spring", &benchtpl::Joint::spring);
  t.Field("damper", &benchtpl::Joint::damper);
  t.Field("target", &benchtpl::Joint::target);
  t.Field("connected", &benchtpl::Joint::connected);
}
RT_TYPE(benchtpl::Marker, rt::ScriptBehaviour) {
  t.Field("label", &benchtpl::Marker::label);
  t.Field("flags", &benchtpl::Marker::flags);
  t.Field("index", &benchtpl::Marker::index);
}

namespace {

// Object i has ids 10i (object), 10i+1 (transform), 10i+2..4 (behaviours); its parent is (i-1)/2.
std::string Node(int i) {
  // The id of the Body on the parent object: object 5 has parent (5-1)/2 = 2, which gives 22. The
  // root has no parent, so it refers to its own Body, id 2.
  int parentBody = i == 0 ? 2 : ((i - 1) / 2) * 10 + 2;
  std::string s = "{\"name\":\"Part" + std::to_string(i) + "\",\"id\":" + std::to_string(i * 10) +
                  ",\"components\":[{\"type\":\"Transform\",\"id\":" + std::to_string(i * 10 + 1) +
                  ",\"data\":{\"localPosition\":{\"x\":0,\"y\":0.5,\"z\":0.25}}},"
                  "{\"type\":\"Body\",\"id\":" +
                  std::to_string(i * 10 + 2) +
                  ",\"data\":{\"mass\":2.5,\"centre\":{\"x\":0,\"y\":0.1,\"z\":0},\"parentBody\":{\"ref\":" +
                  std::to_string(parentBody) + "},\"anchor\":{\"ref\":" + std::to_string(i * 10 + 1) +
                  "}}},"
                  "{\"type\":\"Joint\",\"id\":" +
                  std::to_string(i * 10 + 3) +
                  ",\"data\":{\"spring\":150,\"target\":{\"x\":0,\"y\":0,\"z\":0,\"w\":1},\"connected\":{\"ref\":" +
                  std::to_string(parentBody) +
                  "}}},"
                  "{\"type\":\"Marker\",\"id\":" +
                  std::to_string(i * 10 + 4) +
                  ",\"data\":{\"label\":\"part\",\"flags\":[1,2,3],\"index\":" + std::to_string(i) + "}}]";
  std::string kids;
  // Children follow binary heap numbering: object 6 has 13 and 14, while object 7 would have 15
  // and 16, so it is a leaf. The limit of 15 ends the recursion after four full levels, 1+2+4+8.
  for (int c : {2 * i + 1, 2 * i + 2})
    if (c < 15) kids += (kids.empty() ? "" : ",") + Node(c);
  if (!kids.empty()) s += ",\"children\":[" + kids + "]";
  return s + "}";
}

std::string TreeJson() { return "{\"objects\":[" + Node(0) + "]}"; }

void Setup() {
  // The static's initialiser runs once per process, although every benchmark calls Setup and the
  // library may call a benchmark function several times.
  static bool done = [] {
    rt::MarkGameThread();
    rt::Engine::Init();
    return true;
  }();
  (void)done;
}

void BM_InstantiateFromTemplate(benchmark::State& state) {
  Setup();
  auto tpl = rt::Template::Parse(TreeJson(), "tree");
  // 15 objects with four components each make 60; with any other count the timing would describe a
  // different tree.
  if (!tpl || tpl->objectCount() != 15 || tpl->componentCount() != 60) {
    state.SkipWithError("bad template");
    return;
  }
  for (auto _ : state) {
    rt::GameObject* copy = tpl->Instantiate();
    benchmark::DoNotOptimize(copy);
    // Destroying the copy is left out of the time, so the result is the cost of Instantiate alone.
    state.PauseTiming();
    rt::Object::DestroyImmediate(copy);
    rt::ObjectDB::FlushGraveyard();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InstantiateFromTemplate);

void BM_InstantiateLiveOriginal(benchmark::State& state) {
  Setup();
  auto tpl = rt::Template::Parse(TreeJson(), "tree");
  // Made once before the loop and kept until after it, so each iteration copies the same live
  // tree.
  rt::GameObject* original = tpl->Instantiate();
  for (auto _ : state) {
    rt::GameObject* copy = rt::Object::Instantiate(original);
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    rt::Object::DestroyImmediate(copy);
    rt::ObjectDB::FlushGraveyard();
    state.ResumeTiming();
  }
  rt::Object::DestroyImmediate(original);
}
BENCHMARK(BM_InstantiateLiveOriginal);

void BM_ParseTemplate(benchmark::State& state) {
  Setup();
  // Built outside the loop, so that putting the text together is not timed as parsing.
  std::string json = TreeJson();
  for (auto _ : state) benchmark::DoNotOptimize(rt::Template::Parse(json, "tree"));
  // Total bytes parsed over all iterations, from which the library reports throughput.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(json.size()));
}
BENCHMARK(BM_ParseTemplate);

}  // namespace

BENCHMARK_MAIN();
