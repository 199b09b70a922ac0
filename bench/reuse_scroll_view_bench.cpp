// Scrolling a 10,000-item reusable list: one wheel step of 7 units and one frame each, after a
// first pass over the list has warmed the item pool. Goal: no allocation per frame.
#include <benchmark/benchmark.h>

#include "bench/support/counting_alloc.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"
#include "ui/widgets/reuse_scroll_view.h"

namespace benchlist {

// Shows its index as its position only, as a script's row would set a text.
class Row : public rt::ScriptBehaviour, public IReuseScrollViewItem {
 public:
  int index = 0;
  int GetDataItemIndex() override { return index; }
  void StartRenderReuseScrollViewItem(int i, float x, float y) override {
    index = i;
    gameObject()->SetActive(true);
    GetComponent<rt::RectTransform>()->SetAnchoredPosition({x, y});
  }
  void EndRenderReuseScrollViewItem() override { gameObject()->SetActive(false); }
  void Dispose() override {}
};

}  // namespace benchlist

RT_TYPE(benchlist::Row, rt::ScriptBehaviour) {}

namespace {

rt::RectTransform* Rect(const char* name, rt::Transform* parent, rt::Vector2 size) {
  auto* r = rt::GameObject::Create(name, parent)->AddComponent<rt::RectTransform>();
  r->SetSizeDelta(size);
  return r;
}

void BM_ScrollTenThousandItems(benchmark::State& state) {
  rt::Statics::ResetAll();
  rt::Engine::Init();
  auto* canvas = rt::GameObject::Create("Canvas")->AddComponent<rt::Canvas>();
  auto* viewport = Rect("viewport", canvas->transform(), {300, 600});
  auto* content = Rect("content", viewport->transform(), {300, 600});
  auto* scroll = viewport->gameObject()->AddComponent<rt::ScrollRect>();
  scroll->SetContent(content);
  scroll->SetViewport(viewport);
  scroll->movementType = rt::ScrollRect::MovementType::Unrestricted;
  scroll->inertia = false;
  scroll->horizontal = false;
  auto* tpl = Rect("row", content->transform(), {100, 30});
  tpl->gameObject()->AddComponent<rt::Image>();
  tpl->gameObject()->AddComponent<benchlist::Row>();
  auto* view = viewport->gameObject()->AddComponent<ReuseScrollViewForNormal>();
  view->mScrollRect = scroll;
  view->viewportRectTransform = viewport;
  view->contentRectTransform = content;
  view->reuseScrollViewItem = tpl->gameObject();
  view->Initialize(10000);
  rt::PointerEventData wheel;
  wheel.scrollDelta = {0, -7};
  // 4,000 steps of 7 units cover 28,000 of the list's 300,000; turning back at the ends.
  int step = 0;
  auto frame = [&] {
    if (++step % 4000 == 0) wheel.scrollDelta.y = -wheel.scrollDelta.y;
    scroll->OnScroll(wheel);
    rt::Engine::Tick(1.0 / 60.0);
  };
  for (int i = 0; i < 600; ++i) frame();  // warm: pool, lists and capacities
  const long before = bench::AllocCount();
  bench::SampleAllocSites(true);
  for (auto _ : state) frame();
  bench::SampleAllocSites(false);
  const long news = bench::AllocCount() - before;
  state.counters["allocs_per_frame"] = benchmark::Counter(double(news) / double(state.iterations()));
  if (news != 0) state.SkipWithError("a warm scroll allocated");
  state.counters["alive_items"] = double(view->currentIReuseScrollViewItemList.size());
  rt::Statics::ResetAll();
}
BENCHMARK(BM_ScrollTenThousandItems);

}  // namespace

BENCHMARK_MAIN();
