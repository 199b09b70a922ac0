// The selection overlay driven by touches on its body and handles: moving with and without the
// 0.5 grid, scaling (capped at 4 times), a quarter turn about the point under the other handle,
// and the handles each palette row allows.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/runtime/editor_selection.h"
#include "editor/runtime/editor_undo.h"
#include "editor_panels/panels/ui_panel_map_editor_operation.h"
#include "foundation/config/game_config.h"
#include "runtime/math/quaternion.h"
#include "tests/editor_panels/panels/editor_panels_fixture.h"

namespace {

using paneltest::EditorPanelsTest;
constexpr int kCrate = 1005;  // every handle but the lower one
const std::string kTabs = "Panel_Bottom/Panel_bottom_types/";

class OverlayTest : public EditorPanelsTest {
 protected:
  // A crate placed with the pen at (y, z), then selected with the finger.
  rt::GameObject* SelectCrate(float y, float z) {
    if (!OpenPanels()) return nullptr;
    Tap(kTabs + "btn_script");
    TapCell(kCrate);
    StrokeWorld({{y, z}});
    rt::GameObject* crate = MapEditorInputMgr::ins()->CurrentSelectObject.get();
    Tap("Panel_Top/btn_finger");
    StrokeWorld({{y, z}});
    overlay = MapEditorUIMgr::GetPanel<UIPanelMapEditorOperation>();
    EXPECT_TRUE(overlay && overlay->gameObject()->activeSelf());
    EXPECT_EQ(EditorSelection::activeGameObject(), crate);
    return crate;
  }
  rt::Vector2 Handle(int i) { return Centre(overlay->childObjs[size_t(i)].get()); }
  // A drag of handle i to `to`, through its midpoint, after the event system's threshold.
  void DragHandle(int i, rt::Vector2 to) {
    const rt::Vector2 from = Handle(i);
    const rt::Vector2 begin = from + (to - from).normalized() * 12.0f;
    Stroke(from, {begin, (begin + to) * 0.5f, to});
  }
  // A drag of the body from its square's lower-left area (clear of the handles) by `by` pixels.
  void DragBody(rt::Vector2 by) {
    rt::Vector3 c[4];
    overlay->backRecTran->GetWorldCorners(c);
    const rt::Vector2 centre = Centre(overlay->Image_mask->gameObject());
    const rt::Vector2 grip = centre + (rt::Vector2(c[0].x, c[0].y) - centre) * 0.95f;
    const rt::Vector2 begin = grip + by.normalized() * 12.0f;
    Stroke(grip, {begin, begin + by * 0.5f, begin + by});
  }
  UIPanelMapEditorOperation* overlay = nullptr;
};

TEST_F(OverlayTest, SideHandlesScaleCappedAtFourAndTurnAboutTheOtherHandle) {
  rt::GameObject* crate = SelectCrate(6.5f, 8.5f);
  ASSERT_TRUE(crate);
  const rt::Vector2 l = Handle(0), r = Handle(1);
  ASSERT_GT(rt::Vector2::Distance(l, r), 20.0f) << "the side handles span the crate";
  // Twice the distance from handle 1: twice the scale, position and turn unchanged.
  DragHandle(0, r + (l - r) * 2.0f);
  EXPECT_NEAR(crate->transform()->localScale().y, 2, 1e-3f);
  EXPECT_EQ(crate->transform()->position(), rt::Vector3(0, 6.5f, 8.5f));
  // A second drag starts from the scale left (2); its ratio is measured against the binding's
  // distance: 6 times that caps at 4 times the drag-start scale.
  DragHandle(0, r + (l - r) * 6.0f);
  EXPECT_NEAR(crate->transform()->localScale().y, 8, 1e-3f) << "4 times the drag-start scale";
  EXPECT_NEAR(rt::Vector2::Distance(Handle(0), r), 4 * rt::Vector2::Distance(l, r), 0.5f)
      << "the handle pulled back to the cap's distance";
}

TEST_F(OverlayTest, AQuarterTurnOnScreenTurnsAboutWorldXThroughTheOtherHandle) {
  rt::GameObject* crate = SelectCrate(6.5f, 8.5f);
  ASSERT_TRUE(crate);
  const rt::Vector2 l = Handle(0), r = Handle(1);
  const rt::Vector3 pivot = rt::Camera::main()->ScreenToWorldPoint({r.x, r.y, 0});
  const rt::Vector3 before = crate->transform()->position();
  // Handle 0 a quarter turn counter-clockwise about handle 1, at the same distance.
  const rt::Vector2 d = l - r;
  const rt::Vector2 quarter = r + rt::Vector2(-d.y, d.x);
  const rt::Vector2 from = l, mid = r + rt::Vector2(d.x - d.y, d.x + d.y) * 0.7071f;
  Stroke(from, {from + (mid - from).normalized() * 12.0f, mid, quarter});
  const rt::Vector3 after = crate->transform()->position();
  EXPECT_FLOAT_EQ(after.x, 0) << "x never changes";
  EXPECT_NEAR(crate->transform()->localScale().y, 1, 1e-3f);
  // The crate's offset from the pivot turned by 90 degrees about x; its rotation with it.
  const rt::Vector3 was = before - pivot, now = after - pivot;
  EXPECT_NEAR(std::hypot(now.y, now.z), std::hypot(was.y, was.z), 1e-3f);
  const rt::Vector3 expect = rt::Quaternion::AngleAxis(90, {1, 0, 0}) * rt::Vector3(0, was.y, was.z);
  EXPECT_NEAR(now.y, expect.y, 1e-3f);
  EXPECT_NEAR(now.z, expect.z, 1e-3f);
  const rt::Vector3 up = crate->transform()->up(), turned = rt::Quaternion::AngleAxis(90, {1, 0, 0}) * rt::Vector3::up;
  EXPECT_NEAR(rt::Vector3::Distance(up, turned), 0, 1e-3f) << "turned a quarter about x";
  // Handles 2 and 3 follow the turned box after the drag (3 stays hidden: no copy).
  EXPECT_TRUE(overlay->childObjs[2]->activeSelf());
  EXPECT_FALSE(overlay->childObjs[3]->activeSelf());
  EXPECT_EQ(EditorUndo::GetStackCount(), 0) << "nothing of the overlay is undone";
}

TEST_F(OverlayTest, TheBodyMovesThePieceSnappedWithAutoGridAndExactWithout) {
  rt::GameObject* crate = SelectCrate(6.5f, 8.5f);
  ASSERT_TRUE(crate);
  MapEditorMgr* mgr = MapEditorMgr::ins();
  // Twice the size first: the square is then wide enough to hold clear of its handles.
  DragHandle(0, Handle(1) + (Handle(0) - Handle(1)) * 2.0f);
  ASSERT_NEAR(crate->transform()->localScale().y, 2, 1e-3f);
  const float px = Px(1, 0).y - Px(0, 0).y;  // pixels per world unit
  struct Case {
    bool grid;
    rt::Vector2 by;  // pixels
    rt::Vector3 at;  // the crate afterwards
  };
  const rt::Vector2 along = Px(0, 1) - Px(0, 0);  // one unit of z on screen
  const Case cases[] = {
      {true, rt::Vector2(0, 1.3f * px) + along * 1.3f, {0, 8, 10}},      // 7.8, 9.8 snapped
      {false, rt::Vector2(0, -0.3f * px) + along * 0.2f, {0, 7.7f, 10.2f}},  // exact
      {true, rt::Vector2(0, 0.5f * px), {0, 8, 10}},  // 8.2 rounds to 8, 10.2 to 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    if (mgr->EnableAutoGrid != c.grid) Tap("Panel_Top/btn_net");
    DragBody(c.by);
    const rt::Vector3 p = crate->transform()->position();
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_NEAR(p.y, c.at.y, 1e-3f);
    EXPECT_NEAR(p.z, c.at.z, 1e-3f);
    // The overlay is bound afresh over the moved crate.
    EXPECT_EQ(overlay->originPos, p);
    const rt::Vector2 centre = Centre(overlay->Image_mask->gameObject());
    EXPECT_NEAR(rt::Vector2::Distance(centre, Px(p.y, p.z)), 0, 0.5f);
  }
}

TEST_F(OverlayTest, HandlesShowByThePiecesRow) {
  rt::GameObject* crate = SelectCrate(6.5f, 8.5f);
  ASSERT_TRUE(crate);
  auto row = GameConfig::instance()->GetComponentConfig(kCrate);
  struct Case {
    int rotateZoom, remove, copy;
    const char* shown;  // handles 0..3
  };
  const Case cases[] = {
      {1, 1, 0, "1110"}, {0, 1, 1, "0011"}, {1, 0, 0, "1100"}, {2, 0, 1, "0001"}, {0, 0, 0, "0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    row->rotate_zoom_allow = c.rotateZoom;
    row->delete_allow = c.remove;
    row->copy_allow = c.copy;
    overlay->RefreshButtonState();
    std::string s;
    for (int i = 0; i < 4; ++i) s += overlay->childObjs[size_t(i)]->activeSelf() ? "1" : "0";
    EXPECT_EQ(s, c.shown);
  }
  // A handle drag with index 2 moves only that handle.
  row->rotate_zoom_allow = row->delete_allow = row->copy_allow = 1;
  overlay->InitData(crate->transform());
  const rt::Vector3 pos = crate->transform()->position();
  overlay->OnBeginChildDrag(2);
  overlay->OnChildDrag(2, overlay->childObjs[2]->transform()->position() + rt::Vector3(40, 30, 0));
  EXPECT_EQ(crate->transform()->position(), pos);
  EXPECT_NEAR(crate->transform()->localScale().y, 1, 1e-4f);
  EXPECT_EQ(crate->transform()->eulerAngles(), rt::Vector3(0, 0, 0));
  // An unknown piece name keeps the handles as they are.
  crate->SetName("not a number");
  row->rotate_zoom_allow = 0;
  overlay->RefreshButtonState();
  EXPECT_TRUE(overlay->childObjs[0]->activeSelf());
}

}  // namespace
