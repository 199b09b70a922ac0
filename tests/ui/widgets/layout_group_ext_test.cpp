// The panels' layout groups (stacking upward, sharing spare room, the batchable grid) and the
// scroller that snaps to the child nearest the centre, drawn.
#include <gmock/gmock.h>

#include "runtime/ui/widgets.h"
#include "tests/support/log_capture.h"
#include "tests/ui/ui_canvas_fixture.h"
#include "ui/widgets/layout_group_ext.h"
#include "ui/widgets/ui_center_on_child.h"

namespace uitest {
namespace {

// Builds layout groups and a snapping scroller with known sizes, lets them lay out, and compares
// the resulting rectangles with numbers worked out by hand, in places also with the drawn pixels.
// Group appends its children to kids, so a test that calls it repeatedly must clear the list
// first. The scroller's fixture records each reported index in told and imitates a drag by moving
// the content between the begin and end calls.
class LayoutExtTest : public CanvasPixelTest {
 protected:
  // A 100 x `height` group at the screen's centre with children of min and preferred height 20.
  VerticalLayoutGroupExt* Group(float height, int children = 3) {
    auto* rect = MakeRect("group", canvas->transform(), {100, height});
    auto* g = rect->gameObject()->AddComponent<VerticalLayoutGroupExt>();
    g->SetSpacing(5);
    g->SetChildControlHeight(true);
    g->SetChildForceExpandHeight(false);
    g->SetChildAlignment(rt::TextAnchor::UpperCenter);
    const rt::Color colours[] = {rt::Color::red, rt::Color::green, rt::Color::blue};
    for (int i = 0; i < children; ++i) {
      // Created 10 high while the layout element asks for 20, so a height of 20 shows that the
      // group did the sizing. Colours repeat after three children, so a colour identifies one
      // child only up to that count.
      auto* img = Add(("c" + std::to_string(i)).c_str(), rect->transform(), {0, 0}, {100, 10}, colours[i % 3]);
      auto* e = img->gameObject()->AddComponent<rt::LayoutElement>();
      e->SetMinHeight(20);
      e->SetPreferredHeight(20);
      kids.push_back(img->rectTransform());
    }
    return g;
  }
  // Distance of a child's top edge below the group's top (the position along the stacking axis).
  static float Along(const rt::RectTransform* child) {
    // With the pivot in the middle, a child 20 high at y -35 gives -(-35 + 10) = 25.
    return -(child->anchoredPosition().y + child->sizeDelta().y * (1 - child->pivot().y));
  }
  std::vector<rt::RectTransform*> kids;
};

TEST_F(LayoutExtTest, VerticalUpStacksTheChildrenUpward) {
  // A step is 20 + 5 = 25. The group is 70 high, exactly 3 x 20 + 2 x 5, and centred on row 320,
  // so its top is at 355. Upward, the first child keeps its place and the others rise beyond the
  // group's top edge.
  struct Case {
    bool up;
    float along[3];
    int tops[3];  // screen rows just above each child; the group's top is at 355
  } cases[] = {{true, {0, -25, -50}, {355, 380, 405}}, {false, {0, 25, 50}, {355, 330, 305}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.up);
    // Without this the second round would check the destroyed children of the first.
    kids.clear();
    VerticalLayoutGroupExt* g = Group(70);
    g->VerticalUp = c.up;
    Draw();
    const Box boxes[] = {BoxOf(kRed), BoxOf(kGreen), BoxOf(kBlue)};
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(Along(kids[size_t(i)]), c.along[i]) << i;
      EXPECT_FLOAT_EQ(kids[size_t(i)]->sizeDelta().y, 20) << i;
      EXPECT_EQ(boxes[i].y1, c.tops[i]) << i;
      EXPECT_EQ(boxes[i].height(), 20) << i;
    }
    // Destroyed at once so that its colours don't appear in the next round's boxes.
    rt::Object::DestroyImmediate(g->gameObject());
  }
}

TEST_F(LayoutExtTest, ForceExpandSharesTheSpareRoomByFlexibleSize) {
  VerticalLayoutGroupExt* g = Group(100);
  // The children need 70 of 100, which leaves 30. Forced expansion counts each child as at least 1
  // flexible, so the weights are 2 + 1 + 1 = 4 and a share is 7.5: the first child gets 20 + 15 =
  // 35, the others 27.5.
  g->SetChildForceExpandHeight(true);
  kids[0]->gameObject()->GetComponent<rt::LayoutElement>()->SetFlexibleHeight(2);
  rt::LayoutRebuilder::ForceRebuildLayoutImmediate(g->rectTransform());
  EXPECT_FLOAT_EQ(kids[0]->sizeDelta().y, 35);
  EXPECT_FLOAT_EQ(kids[1]->sizeDelta().y, 27.5f);
  EXPECT_FLOAT_EQ(Along(kids[2]), 35 + 5 + 27.5f + 5);
  EXPECT_FLOAT_EQ(g->preferredHeight(), 70);
  EXPECT_FLOAT_EQ(g->flexibleHeight(), 4);
  // Without size control a child keeps its height and is placed by the alignment.
  g->SetChildControlHeight(false);
  rt::LayoutRebuilder::ForceRebuildLayoutImmediate(g->rectTransform());
  // The height from the previous pass remains; it returns neither to the preferred 20 nor to the
  // initial 10.
  EXPECT_FLOAT_EQ(kids[0]->sizeDelta().y, 35);
  g->Reset();
  EXPECT_FALSE(g->childControlWidth());
  EXPECT_FALSE(g->childControlHeight());
}

TEST_F(LayoutExtTest, TheBatchableGridFillsItsCellsFromTheStartCorner) {
  auto* rect = MakeRect("grid", canvas->transform(), {400, 400});
  auto* grid = rect->gameObject()->AddComponent<GridLayoutGroupBatchable>();
  grid->SetCellSize({50, 40});
  grid->SetConstraint(rt::GridLayoutGroup::Constraint::FixedColumnCount);
  grid->SetConstraintCount(3);
  grid->SetStartCorner(rt::GridLayoutGroup::Corner::LowerRight);
  std::vector<rt::RectTransform*> cells;
  for (int i = 0; i < 7; ++i) cells.push_back(MakeRect("cell", rect->transform(), {10, 10}));
  rt::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
  // Seven cells in three columns need three rows, the last with a single cell. The size follows
  // from the cells, not from the 400 x 400 rectangle.
  EXPECT_FLOAT_EQ(grid->preferredHeight(), 3 * 40);
  EXPECT_FLOAT_EQ(grid->preferredWidth(), 3 * 50);
  rt::Vector3 c0[4], c1[4], c3[4];
  cells[0]->GetWorldCorners(c0);
  cells[1]->GetWorldCorners(c1);
  // Cell 3 is the first of the second row, so it shares cell 0's column and lies one cell height,
  // 40, above it.
  cells[3]->GetWorldCorners(c3);
  EXPECT_FLOAT_EQ(c0[2].x - c0[0].x, 50);
  EXPECT_GT(c0[0].x, c1[0].x);  // columns from the right
  EXPECT_LT(c0[0].y, c3[0].y);  // rows from the bottom
  EXPECT_FLOAT_EQ(c0[0].y, c3[0].y - 40);
}

class CenterOnChildTest : public CanvasPixelTest {
 protected:
  // A 300-wide view over five 100 x 50 cells 20 apart: red, green, blue, red, green.
  void SetUp() override {
    CanvasPixelTest::SetUp();
    auto* view = MakeRect("view", canvas->transform(), {300, 50});
    // Inactive until the content, grid, scroll view and callback are in place, because the
    // scroller looks them up when it starts.
    view->gameObject()->SetActive(false);
    // 580 is five cells of 100 plus four gaps of 20.
    content = MakeRect("content", view->transform(), {580, 50});
    // Anchored and pivoted at the left middle, so x 0 puts the content's left edge on the view's
    // left edge.
    content->Set({0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {580, 50});
    auto* grid = content->gameObject()->AddComponent<rt::GridLayoutGroup>();
    grid->SetCellSize({100, 50});
    grid->SetSpacing({20, 0});
    grid->SetConstraint(rt::GridLayoutGroup::Constraint::FixedRowCount);
    grid->SetConstraintCount(1);
    const rt::Color colours[] = {rt::Color::red, rt::Color::green, rt::Color::blue};
    for (int i = 0; i < 5; ++i) Add("cell", content->transform(), {0, 0}, {100, 50}, colours[i % 3]);
    auto* scroll = view->gameObject()->AddComponent<rt::ScrollRect>();
    scroll->SetContent(content);
    // Without inertia only the snapping moves the content after a release.
    scroll->inertia = false;
    centre = view->gameObject()->AddComponent<UICenterOnChild>();
    centre->onCenter = [this](int i) { told.push_back(i); };
    view->gameObject()->SetActive(true);
    Frames(1);
  }
  // Drags the content to x, releases and lets it settle.
  void ReleaseAt(float x) {
    rt::PointerEventData e;
    centre->OnBeginDrag(e);
    // The event carries no movement; the content is placed directly, between begin and end, as if
    // it had been dragged there.
    content->SetAnchoredPosition({x, 0});
    Frames(1);
    centre->OnEndDrag(e);
    // Enough frames for the easing to come within the 0.05 the tests allow.
    Frames(90);
  }
  UICenterOnChild* centre = nullptr;
  rt::RectTransform* content = nullptr;
  std::vector<int> told;
};

TEST_F(CenterOnChildTest, ReleasingSnapsToTheNearestChildAndHalfWayToTheLowerIndex) {
  // The content x that centres child i is 150 - (50 + 120 * i): half the view less the child's
  // centre, so 100 for the first and -380 for the last.
  EXPECT_THAT(centre->_childrenPos, ::testing::ElementsAre(100, -20, -140, -260, -380));
  // 40 is 60 away from both 100 and -20, and the tie goes to index 0; 39 is 61 and 59 away, so
  // index 1 wins. -1000 is far past the end and still snaps to the last child.
  struct Case {
    float releaseX;
    int index;
    rt::Color32 centred;
  } cases[] = {{40, 0, kRed}, {39, 1, kGreen}, {-150, 2, kBlue}, {-1000, 4, kGreen}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.releaseX);
    told.clear();
    ReleaseAt(c.releaseX);
    EXPECT_THAT(told, ::testing::ElementsAre(c.index));
    EXPECT_NEAR(content->anchoredPosition().x, centre->_childrenPos[size_t(c.index)], 0.05f);
    Draw();
    // The search is limited to the view's width because red and green each occur twice and the
    // view has no mask, so cells outside it are drawn too.
    const Box b = BoxOf(c.centred, 568 - 150, 568 + 150);
    EXPECT_EQ(b.x0, 568 - 50);
    EXPECT_EQ(b.x1, 568 + 50);
  }
}

TEST_F(CenterOnChildTest, JumpToTakesOnlyAChildsIndex) {
  // The values just outside the valid range 0 to 4; neither may reach the callback.
  for (int bad : {-1, 5}) {
    centre->JumpTo(bad);
    EXPECT_TRUE(told.empty());
  }
  centre->JumpTo(3);
  // The callback comes with the call itself, before the content has moved.
  EXPECT_THAT(told, ::testing::ElementsAre(3));
  Frames(90);
  EXPECT_NEAR(content->anchoredPosition().x, -260, 0.05f);
}

class CenterOnChildSetUpTest : public enginetest::EngineTest {};

TEST_F(CenterOnChildSetUpTest, WithoutAScrollViewOrAGridItSaysSo) {
  testsupport::LogCapture logs;
  // Added to an active object, so the missing scroll view is reported immediately.
  rt::GameObject::Create("bare")->AddComponent<UICenterOnChild>();
  auto* go = rt::GameObject::Create("list");
  go->AddComponent<rt::RectTransform>();
  // Inactive while the scroll view gets its content, so that start-up passes the first check and
  // fails only on the missing grid.
  go->SetActive(false);
  go->AddComponent<rt::ScrollRect>()->SetContent(MakeRect("content", go->transform()));
  go->AddComponent<UICenterOnChild>();
  go->SetActive(true);
  EXPECT_THAT(logs.Texts(rt::LogType::Error),
              ::testing::ElementsAre("CenterOnChild: No ScrollRect",
                                     "CenterOnChild: No GridLayoutGroup on the ScrollRect's content"));
}

}  // namespace
}  // namespace uitest
