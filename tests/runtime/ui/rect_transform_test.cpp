#include "runtime/ui/rect_transform.h"

#include <gtest/gtest.h>

#include "tests/runtime/ui/ui_fixture.h"

namespace {

using rt::Rect;
using rt::RectTransform;
using rt::Vector2;
using uitest::MakeRect;
using uitest::Near;

class RectTransformTest : public enginetest::EngineTest {};

// A child set up under a 400x300 parent keeps its anchoring when the parent becomes 600x200.
TEST_F(RectTransformTest, AnchoredChildrenFollowAResizedParent) {
  struct Case {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot;
    bool byOffsets;         // set through offsetMin/offsetMax (else sizeDelta + anchoredPosition)
    Vector2 a, b;           // offsetMin/offsetMax, or sizeDelta/anchoredPosition
    Rect rect;              // expected after the resize
    Vector2 localPosition;  // expected after the resize
  };
  const Case cases[] = {
      {"full stretch with insets",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       true,
       {10, 20},
       {-30, -40},
       Rect(-280, -70, 560, 140),
       {-10, -10}},
      {"top edge stretch", {0, 1}, {1, 1}, {0.5f, 1}, false, {-20, 50}, {0, -5}, Rect(-290, -50, 580, 50), {0, 95}},
      {"right column stretch",
       {1, 0},
       {1, 1},
       {1, 0.5f},
       false,
       {100, -20},
       {0, 0},
       Rect(-100, -90, 100, 180),
       {300, 0}},
      {"fixed at bottom right", {1, 0}, {1, 0}, {1, 0}, false, {80, 40}, {-10, 10}, Rect(-80, 0, 80, 40), {290, -90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* parent = MakeRect("parent", nullptr, {400, 300});
    RectTransform* child = MakeRect("child", parent->transform());
    child->SetAnchorMin(c.anchorMin);
    child->SetAnchorMax(c.anchorMax);
    child->SetPivot(c.pivot);
    if (c.byOffsets) {
      child->SetOffsetMin(c.a);
      child->SetOffsetMax(c.b);
    } else {
      child->SetSizeDelta(c.a);
      child->SetAnchoredPosition(c.b);
    }
    Vector2 anchoredBefore = child->anchoredPosition();
    parent->SetSizeDelta({600, 200});
    EXPECT_TRUE(Near(child->rect(), c.rect))
        << child->rect().x << "," << child->rect().y << " " << child->rect().width << "x" << child->rect().height;
    EXPECT_TRUE(Near(Vector2(child->transform()->localPosition()), c.localPosition));
    EXPECT_TRUE(Near(child->anchoredPosition(), anchoredBefore));
    if (c.byOffsets) {
      EXPECT_TRUE(Near(child->offsetMin(), c.a));
      EXPECT_TRUE(Near(child->offsetMax(), c.b));
    }
    rt::Object::DestroyImmediate(parent->gameObject());
  }
}

TEST_F(RectTransformTest, StretchedGrandchildrenFollowThroughTheChain) {
  RectTransform* root = MakeRect("root", nullptr, {400, 300});
  RectTransform* mid = MakeRect("mid", root->transform());
  mid->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
  RectTransform* leaf = MakeRect("leaf", mid->transform());
  leaf->Set({0, 0}, {1, 0}, {0, 0}, {5, 5}, {-10, 30});  // a bar along mid's bottom edge

  root->SetSizeDelta({200, 100});
  EXPECT_TRUE(Near(mid->rect(), Rect(-90, -40, 180, 80)));
  EXPECT_TRUE(Near(leaf->rect(), Rect(0, 0, 170, 30)));
  rt::Vector3 corners[4];
  leaf->GetWorldCorners(corners);
  EXPECT_TRUE(Near(Vector2(corners[0]), {-85, -35}));  // mid's bottom-left (-90,-40) plus (5,5)
  EXPECT_TRUE(Near(Vector2(corners[2]), {85, -5}));
}

// A template is built without a parent: its stretched root has no size yet, and the children are
// placed against its edges. Once parented, the root takes the parent's size and the children stay
// against the same edges (with worldPositionStays, the root keeps its world place instead of its
// anchored one).
TEST_F(RectTransformTest, AParentlessTemplateKeepsItsEdgesOnceParented) {
  struct Case {
    bool worldPositionStays;
    Vector2 rootCentre;  // the root's world centre after the parenting
  } cases[] = {{false, {200, 150}}, {true, {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.worldPositionStays);
    RectTransform* canvas = MakeRect("canvas", nullptr, {400, 300});
    canvas->transform()->SetPosition({200, 150, 0});
    RectTransform* panel = MakeRect("panel", nullptr);
    panel->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    RectTransform* close = MakeRect("close", panel->transform());
    close->Set({1, 1}, {1, 1}, {1, 1}, {-10, -10}, {40, 40});  // the top-right corner, 10 in
    RectTransform* bar = MakeRect("bar", panel->transform());
    bar->Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {-20, 30});  // along the bottom, 10 in at each end
    RectTransform* label = MakeRect("label", bar->transform());
    label->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-4, -4});  // the bar less 2 all round
    for (RectTransform* r : {panel, close, bar, label}) r->dimensionsChanged = false;

    panel->transform()->SetParent(canvas->transform(), c.worldPositionStays);

    EXPECT_TRUE(Near(panel->rect().size(), {400, 300}));
    EXPECT_TRUE(Near(close->anchoredPosition(), {-10, -10}));
    EXPECT_TRUE(Near(bar->anchoredPosition(), {0, 5}));
    rt::Vector3 w[4];
    close->GetWorldCorners(w);
    EXPECT_TRUE(Near(Vector2(w[2]), c.rootCentre + Vector2(190, 140)));
    bar->GetWorldCorners(w);
    EXPECT_TRUE(Near(Vector2(w[0]), c.rootCentre + Vector2(-190, -145)));
    EXPECT_TRUE(Near(Vector2(w[2]), c.rootCentre + Vector2(190, -115)));
    label->GetWorldCorners(w);
    EXPECT_TRUE(Near(Vector2(w[0]), c.rootCentre + Vector2(-188, -143)));
    // Told exactly when their shape changed (the fixed-size corner button keeps its own).
    EXPECT_TRUE(panel->dimensionsChanged && bar->dimensionsChanged && label->dimensionsChanged);
    EXPECT_FALSE(close->dimensionsChanged);
    rt::Object::DestroyImmediate(canvas->gameObject());
  }
}

TEST_F(RectTransformTest, TheTransformHoldsThePoseAndEdgesSetSizeFromTheParent) {
  RectTransform* parent = MakeRect("parent", nullptr, {400, 300});
  RectTransform* child = MakeRect("child", parent->transform(), {50, 50});
  child->transform()->SetLocalPosition({30, -20, 7});
  EXPECT_TRUE(Near(child->anchoredPosition(), {30, -20}));
  EXPECT_FLOAT_EQ(child->anchoredPosition3D().z, 7);

  child->transform()->SetPosition({100, 100, 0});  // a world move shows in the anchored position
  EXPECT_TRUE(Near(child->anchoredPosition(), {100, 100}));

  child->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 10, 40);
  EXPECT_EQ(child->anchorMin().y, 1);
  EXPECT_EQ(child->anchorMax().y, 1);
  EXPECT_TRUE(Near(child->rect().size(), {50, 40}));
  EXPECT_FLOAT_EQ(child->transform()->localPosition().y, 150 - 10 - 20);  // top edge 10 below the parent's

  child->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 80);
  EXPECT_FLOAT_EQ(child->rect().width, 80);
}

TEST_F(RectTransformTest, ScreenPointsMapIntoRectanglesWithoutACamera) {
  RectTransform* r = MakeRect("r", nullptr, {100, 50});
  r->transform()->SetPosition({200, 100, 0});
  struct Case {
    Vector2 screen;
    bool inside;
    Vector2 local;
  };
  const Case cases[] = {{{200, 100}, true, {0, 0}},
                        {{151, 76}, true, {-49, -24}},
                        {{250, 100}, false, {50, 0}},  // max edge is exclusive
                        {{140, 100}, false, {-60, 0}}};
  for (const Case& c : cases) {
    Vector2 local;
    ASSERT_TRUE(rt::RectTransformUtility::ScreenPointToLocalPointInRectangle(r, c.screen, nullptr, local));
    EXPECT_TRUE(Near(local, c.local));
    EXPECT_EQ(rt::RectTransformUtility::RectangleContainsScreenPoint(r, c.screen), c.inside);
  }
  r->transform()->SetLocalScale({2, 2, 1});  // a scaled rectangle covers twice the pixels
  EXPECT_TRUE(rt::RectTransformUtility::RectangleContainsScreenPoint(r, {295, 100}));
  r->transform()->SetLocalEulerAngles({0, 90, 0});  // seen edge-on: no point maps
  Vector2 local;
  EXPECT_FALSE(rt::RectTransformUtility::ScreenPointToLocalPointInRectangle(r, {200, 100}, nullptr, local));
}

}  // namespace
