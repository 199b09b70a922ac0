#pragma once
// The shipped editor scene with its panels, driven as a player drives it: fingers put down, moved
// and lifted through rt::Input, the scene's event system sending the pointer events. Screen
// points of world points come through the editor camera; controls are tapped at their centres.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/map_object_base.h"
#include "editor/core/map_object_root.h"
#include "editor/core/one_map_object.h"
#include "editor_panels/panels/ui_editor_guide.h"
#include "editor_panels/panels/ui_panel_map_editor.h"
#include "runtime/input/input.h"
#include "runtime/ui/rect_transform.h"
#include "tests/editor/core/editor_scene_fixture.h"

namespace paneltest {

class EditorPanelsTest : public editortest::EditorSceneTest {
 protected:
  // The editor with its main panel; the guide's first box closed by a tap, as a player does.
  UIPanelMapEditor* OpenPanels() {
    if (!OpenEditor()) return nullptr;
    UIPanelMapEditor* panel = MapEditorUIMgr::GetPanel<UIPanelMapEditor>();
    EXPECT_TRUE(panel) << "the manager shows the main panel";
    UIEditorGuide* guide = UIEditorGuide::ins();
    if (guide && guide->hide && guide->hide->activeSelf()) TapAt({568, 320});
    return panel;
  }
  static rt::Vector2 Px(float y, float z) {
    const rt::Vector3 s = Screen(y, z);
    return {s.x, s.y};
  }
  // The centre of a control, in screen pixels (the canvas is an overlay).
  static rt::Vector2 Centre(rt::GameObject* go) {
    rt::Vector3 c[4];
    go->GetComponent<rt::RectTransform>()->GetWorldCorners(c);
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
  }
  static rt::GameObject* Control(const std::string& path) {
    UIPanelMapEditor* panel = MapEditorUIMgr::GetPanel<UIPanelMapEditor>();
    rt::Transform* t = panel ? panel->transform()->Find(path) : nullptr;
    EXPECT_TRUE(t) << path;
    return t ? t->gameObject() : nullptr;
  }
  // A finger down, through the points, up: one frame per phase, and one after the lift.
  void Stroke(rt::Vector2 from, const std::vector<rt::Vector2>& path = {}, int hold = 0) {
    rt::Input::SetTouch(0, from);
    Frames(1);
    for (int i = 0; i < hold; ++i) Frames(1);
    for (rt::Vector2 p : path) {
      rt::Input::SetTouch(0, p);
      Frames(1);
    }
    rt::Input::EndTouch(0);
    Frames(2);
  }
  void TapAt(rt::Vector2 at) { Stroke(at); }
  void Tap(const std::string& path) {
    if (rt::GameObject* go = Control(path)) TapAt(Centre(go));
  }
  // A stroke through world points (y, z).
  void StrokeWorld(std::vector<std::pair<float, float>> points, int hold = 0) {
    std::vector<rt::Vector2> path;
    for (size_t i = 1; i < points.size(); ++i) path.push_back(Px(points[i].first, points[i].second));
    Stroke(Px(points[0].first, points[0].second), path, hold);
  }
  // The palette cell of a piece or weapon id, or null.
  static rt::GameObject* Cell(int id) {
    UIPanelMapEditorDown* down = MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>();
    for (const auto& c : down ? down->_child : std::vector<rt::Ref<rt::GameObject>>{})
      if (rt::GameObject* cell = c.get())
        if (auto* b = cell->GetComponentInChildren<OneMapObjectBase>(true); b && b->id == id) return b->gameObject();
    return nullptr;
  }
  void TapCell(int id) {
    rt::GameObject* cell = Cell(id);
    ASSERT_TRUE(cell) << "no cell " << id;
    TapAt(Centre(cell));
  }
  // World positions of the live pieces, top row first, then by z.
  static std::vector<rt::Vector3> Positions() {
    std::vector<rt::Vector3> out;
    for (rt::GameObject* p : Pieces()) out.push_back(p->transform()->position());
    std::sort(out.begin(), out.end(), [](auto a, auto b) { return a.y != b.y ? a.y > b.y : a.z < b.z; });
    return out;
  }
  static bool Active(const std::string& path) {
    rt::GameObject* go = Control(path);
    return go && go->activeSelf();
  }
};

}  // namespace paneltest
