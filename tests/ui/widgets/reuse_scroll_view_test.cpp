// The reusable scroll view: grid sizes, a 10,000-item list that keeps only the visible rows'
// items alive and draws the right ones after a scroll, reinitialising, and the script-bound item.
#include <gmock/gmock.h>

#include "runtime/engine/type_registry.h"
#include "runtime/ui/widgets.h"
#include "tests/support/log_capture.h"
#include "tests/ui/lua_host_fixture.h"
#include "tests/ui/ui_canvas_fixture.h"
#include "ui/widgets/reuse_scroll_view.h"

namespace uitest {

// An item that colours its image after the data index it shows (red = low byte, green = high).
class ColourItem : public rt::ScriptBehaviour, public IReuseScrollViewItem {
 public:
  int index = 0;
  int starts = 0, ends = 0;
  int GetDataItemIndex() override { return index; }
  void StartRenderReuseScrollViewItem(int i, float x, float y) override {
    index = i;
    ++starts;
    gameObject()->SetActive(true);
    GetComponent<rt::RectTransform>()->SetAnchoredPosition({x, y});
    GetComponent<rt::Image>()->SetColor(Encode(i));
  }
  void EndRenderReuseScrollViewItem() override {
    ++ends;
    gameObject()->SetActive(false);
  }
  void Dispose() override {}
  static rt::Color Encode(int i) { return rt::Color(float(i & 255) / 255.f, float(i >> 8) / 255.f, 200 / 255.f, 1); }
  static int Decode(rt::Color32 c) { return c.b == 200 ? c.r + c.g * 256 : 0; }
};

}  // namespace uitest

RT_TYPE(uitest::ColourItem, rt::ScriptBehaviour) {}

namespace uitest {
namespace {

class ReuseScrollViewTest : public CanvasPixelTest {
 protected:
  // A 300 x 90 masked viewport at the screen's centre; items 100 x 30 in one column.
  ReuseScrollViewForNormal* View(int row = 0, int column = 1) {
    auto* viewport = MakeRect("viewport", canvas->transform(), {300, 90});
    viewport->gameObject()->AddComponent<rt::Image>();
    viewport->gameObject()->AddComponent<rt::Mask>()->SetShowMaskGraphic(false);
    content = MakeRect("content", viewport->transform(), {300, 90});
    scroll = viewport->gameObject()->AddComponent<rt::ScrollRect>();
    scroll->SetContent(content);
    scroll->SetViewport(viewport);
    scroll->movementType = rt::ScrollRect::MovementType::Unrestricted;
    scroll->inertia = false;
    scroll->horizontal = false;
    auto* tpl = MakeRect("item", content->transform(), {100, 30});
    tpl->gameObject()->AddComponent<rt::Image>();
    tpl->gameObject()->AddComponent<ColourItem>();
    auto* view = viewport->gameObject()->AddComponent<ReuseScrollViewForNormal>();
    view->mScrollRect = scroll;
    view->viewportRectTransform = viewport;
    view->contentRectTransform = content;
    view->reuseScrollViewItem = tpl->gameObject();
    view->row = row;
    view->column = column;
    return view;
  }
  // Scrolls the wheel so the content moves up (the list forward) by `units`.
  void Scroll(float units) {
    rt::PointerEventData e;
    e.scrollDelta = {0, -units};
    scroll->OnScroll(e);
    // Over 300,000 units a move of 2 changes the normalised position by less than the vectors'
    // equality tolerance, so the scroll view does not report it: report every move.
    scroll->onValueChanged().Invoke(scroll->normalizedPosition());
  }
  static std::vector<int> Alive(ReuseScrollViewBase* view) {
    std::vector<int> out;
    for (auto& r : view->currentIReuseScrollViewItemList) out.push_back(r->GetDataItemIndex());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The indices drawn at the viewport's left column: above it, 5 units below the top of each of its
  // 3 rows, 1 above its bottom, and below it (0 where nothing is drawn).
  static std::vector<int> Drawn() {
    std::vector<int> out;
    for (int y : {367, 360, 330, 300, 276, 273}) out.push_back(ColourItem::Decode(Screen()->GetPixel(468, y)));
    return out;
  }
  rt::RectTransform* content = nullptr;
  rt::ScrollRect* scroll = nullptr;
};

using ::testing::ElementsAre;

TEST_F(ReuseScrollViewTest, GridSizesForTenItems) {
  testsupport::LogCapture logs;
  struct Case {
    int row, column;
    bool byRow;
    int maxRow, maxColumn;
  } cases[] = {{0, 2, true, 5, 2}, {3, 0, true, 3, 4}, {0, 0, true, 4, 3}, {0, 0, false, 3, 4}, {2, 2, true, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "x" << c.column << " " << c.byRow);
    ReuseScrollViewForNormal* view = View(c.row, c.column);
    view->isOrderByRightOrDown = c.byRow;
    view->Initialize(10);
    EXPECT_EQ(view->maxRow, c.maxRow);
    EXPECT_EQ(view->maxColumn, c.maxColumn);
    rt::Object::DestroyImmediate(view->gameObject());
  }
  EXPECT_THAT(logs.Texts(rt::LogType::Error),
              ElementsAre("设置的限定行列参数有问题!!! row:2, column:2, 行列参数不能同时大于0"));
}

// Neither side fixed: every item gets a cell, also past a x (a + 1).
TEST_F(ReuseScrollViewTest, AnUnfixedGridGrowsUntilEveryItemHasACell) {
  for (int count : {13, 14, 15, 2, 1, 0}) {
    SCOPED_TRACE(count);
    ReuseScrollViewForNormal* view = View(0, 0);
    view->viewItemHeight = 1;  // everything in view
    view->viewItemWidth = 1;
    view->Initialize(count);
    EXPECT_GE(view->maxRow * view->maxColumn, count);
    EXPECT_EQ(int(view->currentIReuseScrollViewItemList.size()), count);
    rt::Object::DestroyImmediate(view->gameObject());
  }
}

TEST_F(ReuseScrollViewTest, CellsFromIndicesAndPositionsFromCells) {
  ReuseScrollViewForNormal* view = View(0, 2);
  view->viewItemWidth = 150;
  view->spacingY = 5;
  view->borderY = 10;
  view->Initialize(10);
  // Index 3: row 2, column 1.
  ColourItem* third = nullptr;
  for (auto& r : view->currentIReuseScrollViewItemList)
    if (r->GetDataItemIndex() == 3) third = dynamic_cast<ColourItem*>(r.get());
  ASSERT_NE(third, nullptr);
  const float height = 2 * 10 + 35 * 5 - 5;  // 190
  EXPECT_FLOAT_EQ(content->rect().height, height);
  EXPECT_TRUE(
      Near(third->GetComponent<rt::RectTransform>()->anchoredPosition(), {75 - 150, -(10 + 15 + 35) + height / 2}));
  // The content's top edge stayed at the viewport's.
  EXPECT_FLOAT_EQ(content->anchoredPosition().y + height / 2, 45);
}

// 10,000 items: only the rows in view (and the one above) are alive; a scroll of 4 updates what is
// drawn, one of 2 changes nothing.
TEST_F(ReuseScrollViewTest, ALongListKeepsTheVisibleRowsAliveAndDrawsTheRightItems) {
  ReuseScrollViewForNormal* view = View();
  view->Initialize(10000);
  Draw();
  EXPECT_THAT(Alive(view), ElementsAre(1, 2, 3));
  EXPECT_THAT(Drawn(), ElementsAre(0, 1, 2, 3, 3, 0));
  struct Step {
    float scroll;
    std::vector<int> alive, drawn;
  } steps[] = {{4, {1, 2, 3, 4}, {0, 1, 2, 3, 4, 0}},
               {54, {1, 2, 3, 4, 5}, {0, 3, 4, 5, 5, 0}},
               {2, {1, 2, 3, 4, 5}, {0, 3, 4, 5, 5, 0}},  // under the threshold: no update
               {2, {2, 3, 4, 5, 6}, {0, 3, 4, 5, 6, 0}},
               {299910 - 62, {9997, 9998, 9999, 10000}, {0, 9998, 9999, 10000, 10000, 0}}};  // the end
  int starts = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.scroll);
    Scroll(s.scroll);
    Draw();
    EXPECT_EQ(Alive(view), s.alive);
    EXPECT_EQ(Drawn(), s.drawn);
    int now = 0;
    for (rt::Transform* c : content->transform()->children())
      if (auto* item = c->gameObject()->GetComponent<ColourItem>()) now += item->starts;
    if (s.scroll == 2 && s.alive.front() == 1) {
      EXPECT_EQ(now, starts);
    }
    starts = now;
  }
  // Items are reused: never more made than were alive at once (plus the template).
  EXPECT_LE(content->transform()->childCount(), 6);
}

TEST_F(ReuseScrollViewTest, ReinitialisingEndsEveryShownItemAndZeroItemsShowNothing) {
  ReuseScrollViewForNormal* view = View();
  view->Initialize(10);
  std::vector<ColourItem*> shown;
  for (auto& r : view->currentIReuseScrollViewItemList) shown.push_back(dynamic_cast<ColourItem*>(r.get()));
  ASSERT_EQ(shown.size(), 3u);
  view->Initialize(0);
  EXPECT_TRUE(view->currentIReuseScrollViewItemList.empty());
  for (ColourItem* item : shown) {
    EXPECT_EQ(item->ends, 1);
    EXPECT_FALSE(item->gameObject()->activeSelf());
  }
  EXPECT_EQ(view->pool.size(), 3u);
  Draw();
  EXPECT_THAT(Drawn(), ElementsAre(0, 0, 0, 0, 0, 0));
  // Exactly one scroll listener however often it is set up.
  view->Initialize(5);
  view->Initialize(5);
  EXPECT_EQ(scroll->onValueChanged().listenerCount(), 1);
}

class ReuseScrollViewLuaTest : public LuaHostTest {};

TEST_F(ReuseScrollViewLuaTest, TheScriptObjectIsToldItsIndexAndItsEnd) {
  Chunk("Main.lua", R"(
    TBX = { component_config = {}, OldComponentIndex_config = {}, MapTheme_config = {} }
    heard = {}
    MailRow = {}
    MailRow.__index = MailRow
    function MailRow.new(proto) return setmetatable({}, proto) end
    function MailRow:StartRenderReuseScrollViewItem(i) heard[#heard + 1] = "start" .. i end
    function MailRow:EndRenderReuseScrollViewItem() heard[#heard + 1] = "end" end
    _COMPONENT_LIST = { MailRow = MailRow }
  )");
  Pack();
  StartHost();
  auto* go = rt::GameObject::Create("MailRow");
  go->AddComponent<rt::RectTransform>();
  auto* item = go->AddComponent<ReuseScrollViewItemForLua>();
  item->StartRenderReuseScrollViewItem(7, 10, -20);
  EXPECT_EQ(item->GetDataItemIndex(), 7);
  EXPECT_TRUE(Near(go->GetComponent<rt::RectTransform>()->anchoredPosition(), {10, -20}));
  item->EndRenderReuseScrollViewItem();
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(Text("table.concat(heard, ',')"), "start7,end");
}

}  // namespace
}  // namespace uitest
