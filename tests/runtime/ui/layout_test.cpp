/*
 * Checks the layout groups on small trees of rectangles: each test adds a group and children,
 * brings the layout up to date and compares the resulting rectangles with numbers worked out by
 * hand. A rebuild is forced at once, left to the next frame or run from the pending list,
 * depending on which path the test is about. Positions are compared from the group's top-left
 * corner with y growing downwards, while the rectangles themselves have y growing upwards, so they
 * go through one conversion helper first.
 */
#include "runtime/ui/layout.h"

#include <gtest/gtest.h>

#include "tests/runtime/ui/ui_fixture.h"

namespace {

using rt::LayoutElement;
using rt::RectTransform;
using rt::Vector2;
using uitest::MakeRect;
using uitest::Near;

class LayoutTest : public enginetest::EngineTest {
 protected:
  RectTransform* group = MakeRect("group", nullptr, {200, 300});

  // Children are laid out in the order of this list. Their own 10x10 size differs from the sizes
  // the tests expect, so a layout that never ran shows up as a failure.
  std::vector<RectTransform*> Children(std::initializer_list<float> preferredHeights) {
    std::vector<RectTransform*> out;
    for (float h : preferredHeights) {
      RectTransform* c = MakeRect("item", group->transform(), {10, 10});
      c->gameObject()->AddComponent<LayoutElement>()->SetPreferredHeight(h);
      out.push_back(c);
    }
    return out;
  }
  // The child's rectangle in the group's coordinates, measured from the group's top-left corner.
  static rt::Rect FromTopLeft(RectTransform* group, RectTransform* child) {
    rt::Rect g = group->rect();
    rt::Rect c = child->rect();
    rt::Vector3 p = child->transform()->localPosition();
    // localPosition runs from the group's pivot to the child's pivot, and each rect is relative to
    // its own pivot, so adding them gives edges in the group's space. With centred pivots, a
    // 170x30 child at (-5, 130) in a 200x300 group gives x = -5 - 85 + 100 = 10 and y = 150 - (130
    // + 15) = 5. This holds only for a direct child without rotation or scale.
    return rt::Rect(p.x + c.x - g.x, g.yMax() - (p.y + c.yMax()), c.width, c.height);
  }
};

TEST_F(LayoutTest, VerticalGroupPlacesChildrenWithPaddingAndSpacing) {
  auto* v = group->gameObject()->AddComponent<rt::VerticalLayoutGroup>();
  // The order is left, right, top, bottom: the children start at x 10 and are 200 - 10 - 20 = 170
  // wide.
  v->SetPadding({10, 20, 5, 15});
  v->SetSpacing(4);
  v->SetChildForceExpandHeight(false);
  auto kids = Children({30, 40, 50});
  rt::LayoutRebuilder::ForceRebuildLayoutImmediate(group);

  // Each top is the previous top plus that child's height and the spacing: 5, then 5 + 30 + 4 =
  // 39, then 39 + 40 + 4 = 83. The spare height stays below the last child.
  EXPECT_TRUE(Near(FromTopLeft(group, kids[0]), rt::Rect(10, 5, 170, 30)));
  EXPECT_TRUE(Near(FromTopLeft(group, kids[1]), rt::Rect(10, 39, 170, 40)));
  EXPECT_TRUE(Near(FromTopLeft(group, kids[2]), rt::Rect(10, 83, 170, 50)));
  EXPECT_FLOAT_EQ(v->preferredHeight(), 5 + 30 + 4 + 40 + 4 + 50 + 15);
  EXPECT_FLOAT_EQ(v->minWidth(), 30);  // padding only: the children have no minimum width
}

TEST_F(LayoutTest, AlignmentForceExpandAndIgnoredChildren) {
  struct Case {
    const char* what;
    rt::TextAnchor alignment;
    bool expand;
    float tops[2];
    float heights[2];
  };
  // Without expansion the alignment places the whole block: 220 / 2 = 110 above it in the middle,
  // all 220 above it at the bottom. With expansion each child gets 110 more, so the heights are
  // 140 and 150, the second top is 140 + 10 = 150, and nothing is left for the alignment to move.
  const Case cases[] = {
      // 300 high, preferred 30 + 40 with spacing 10: 220 spare.
      {"upper, no expand", rt::TextAnchor::UpperLeft, false, {0, 40}, {30, 40}},
      {"middle, no expand", rt::TextAnchor::MiddleCenter, false, {110, 150}, {30, 40}},
      {"lower, no expand", rt::TextAnchor::LowerRight, false, {220, 260}, {30, 40}},
      {"expand shares the spare space", rt::TextAnchor::MiddleCenter, true, {0, 150}, {140, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto& children = group->transform()->children();
    // The loop runs over a copy because children refers to the live list, which changes as its
    // objects are destroyed.
    for (rt::Transform* t : std::vector<rt::Transform*>(children.begin(), children.end()))
      rt::Object::DestroyImmediate(t->gameObject());
    if (auto* old = group->GetComponent<rt::VerticalLayoutGroup>()) rt::Object::DestroyImmediate(old);
    auto* v = group->gameObject()->AddComponent<rt::VerticalLayoutGroup>();
    v->SetSpacing(10);
    v->SetChildAlignment(c.alignment);
    v->SetChildForceExpandHeight(c.expand);
    auto kids = Children({30, 40});
    // Neither of these two may take space. Counting just one would add another spacing of 10,
    // leave 210 spare instead of 220 and shift the expected tops.
    RectTransform* ignored = MakeRect("ignored", group->transform(), {10, 10});
    ignored->gameObject()->AddComponent<LayoutElement>()->SetIgnoreLayout(true);
    RectTransform* hidden = MakeRect("hidden", group->transform(), {10, 10});
    hidden->gameObject()->SetActive(false);
    rt::LayoutRebuilder::ForceRebuildLayoutImmediate(group);
    for (int i = 0; i < 2; ++i) {
      rt::Rect r = FromTopLeft(group, kids[size_t(i)]);
      EXPECT_NEAR(r.y, c.tops[i], 1e-3f);
      EXPECT_NEAR(r.height, c.heights[i], 1e-3f);
    }
    EXPECT_TRUE(Near(ignored->rect().size(), {10, 10}));
  }
}

TEST_F(LayoutTest, GridFillsFromTheStartCornerInRows) {
  auto* grid = group->gameObject()->AddComponent<rt::GridLayoutGroup>();
  group->SetSizeDelta({150, 150});
  grid->SetCellSize({50, 50});
  grid->SetConstraint(rt::GridLayoutGroup::Constraint::FixedColumnCount);
  grid->SetConstraintCount(3);
  grid->SetStartCorner(rt::GridLayoutGroup::Corner::LowerRight);
  std::vector<RectTransform*> kids;
  for (int i = 0; i < 7; ++i) kids.push_back(MakeRect("cell", group->transform(), {10, 10}));
  rt::LayoutRebuilder::ForceRebuildLayoutImmediate(group);
  // From the lower right corner, cells run leftwards and rows go upwards: cell 0 is at the bottom
  // right, cell 2 ends that row at x 0, and cell 6 starts the third row at the top right.
  EXPECT_TRUE(Near(FromTopLeft(group, kids[0]), rt::Rect(100, 100, 50, 50)));
  EXPECT_TRUE(Near(FromTopLeft(group, kids[2]), rt::Rect(0, 100, 50, 50)));
  EXPECT_TRUE(Near(FromTopLeft(group, kids[6]), rt::Rect(100, 0, 50, 50)));
  EXPECT_FLOAT_EQ(grid->preferredHeight(), 150);  // 3 rows
}

TEST_F(LayoutTest, SizeFitterFollowsContentOnTheNextFrame) {
  auto* v = group->gameObject()->AddComponent<rt::VerticalLayoutGroup>();
  v->SetSpacing(5);
  v->SetChildForceExpandHeight(false);
  auto* fitter = group->gameObject()->AddComponent<rt::ContentSizeFitter>();
  fitter->SetVerticalFit(rt::ContentSizeFitter::FitMode::PreferredSize);
  auto kids = Children({20, 20});
  Frames(1);
  EXPECT_FLOAT_EQ(group->rect().height, 45);

  kids[1]->GetComponent<LayoutElement>()->SetPreferredHeight(60);  // marks the layout dirty
  // Still the old 20 + 5 + 20: the change only marks the layout, and the size follows when the
  // next frame rebuilds it to 20 + 5 + 60 = 85.
  EXPECT_FLOAT_EQ(group->rect().height, 45);
  Frames(1);
  EXPECT_FLOAT_EQ(group->rect().height, 85);
  EXPECT_TRUE(Near(FromTopLeft(group, kids[1]), rt::Rect(0, 25, 200, 60)));
}

// Roots waiting for the frame's rebuild go parents first, whatever order they were marked in: an
// inner group sized by the outer one lays its items out in the size it is given this frame.
TEST_F(LayoutTest, PendingRootsRebuildParentsBeforeChildren) {
  group->gameObject()->AddComponent<rt::VerticalLayoutGroup>();  // controls and expands its children
  // The holder has no layout group of its own, which separates the two groups: marking the item
  // leads to inner, marking the holder leads to the outer group.
  RectTransform* holder = MakeRect("holder", group->transform(), {10, 10});
  RectTransform* inner = MakeRect("inner", holder->transform(), {0, 0});
  inner->SetAnchorMin({0, 0});
  inner->SetAnchorMax({1, 1});  // as large as the holder
  inner->gameObject()->AddComponent<rt::VerticalLayoutGroup>();
  RectTransform* item = MakeRect("item", inner->transform(), {10, 10});
  item->gameObject()->AddComponent<LayoutElement>()->SetPreferredHeight(20);
  rt::LayoutRebuilder::RebuildPending();
  EXPECT_NEAR(item->rect().width, 200, 1e-3f);

  // One wider and one narrower than the width before it, so an item laid out in the holder's old
  // width fails either way.
  for (float width : {300.f, 120.f}) {
    SCOPED_TRACE(width);
    group->SetSizeDelta({width, 300});
    rt::LayoutRebuilder::MarkLayoutForRebuild(item);    // the inner root first
    rt::LayoutRebuilder::MarkLayoutForRebuild(holder);  // then the outer one
    rt::LayoutRebuilder::RebuildPending();
    EXPECT_NEAR(holder->rect().width, width, 1e-3f);
    EXPECT_NEAR(item->rect().width, width, 1e-3f);
  }
}

}  // namespace
