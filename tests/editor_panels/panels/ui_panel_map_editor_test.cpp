// The main editor panel driven by touches: the edit rectangle's presses, drags and lifts by tool,
// the tool buttons, tabs and steps, the toolbars, the map-size buttons and the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "editor/core/map_editor_stroage_data.h"
#include "editor/runtime/editor_selection.h"
#include "editor/runtime/editor_undo.h"
#include "runtime/engine/log.h"
#include "editor_panels/panels/ui_panel_map_editor_map_layer_property.h"
#include "tests/editor_panels/panels/editor_panels_fixture.h"

namespace {

using paneltest::EditorPanelsTest;
constexpr int kDirt = 14001;   // a grid piece that allows finger editing (group 4: the platform tab)
constexpr int kBlock = 1002;   // a piece that does not (group 1: the script tab)
const char* kTop = "Panel_Top/";
const std::string kTabs = "Panel_Bottom/Panel_bottom_types/";

bool OverlayShown() {
  auto* o = MapEditorUIMgr::GetPanel<UIPanelMapEditorOperation>();
  return o && o->gameObject()->activeSelf();
}

TEST_F(EditorPanelsTest, StrokesByToolReachTheInputAndShapeTheMap) {
  UIPanelMapEditor* panel = OpenPanels();
  ASSERT_TRUE(panel);
  MapEditorMgr* mgr = MapEditorMgr::ins();
  ASSERT_FALSE(UIEditorGuide::ins()->hide->activeSelf()) << "the first tap closed the guide";
  EXPECT_EQ(Pieces().size(), 0u) << "the guide's tap placed nothing";

  // The pen: a cell of the platform tab, then a press places and a drag paints along z.
  Tap(kTabs + "btn_platform");
  TapCell(kDirt);
  EXPECT_EQ(MapEditorInputMgr::ins()->currentSelectId, kDirt);
  StrokeWorld({{0.5f, -3.5f}, {0.5f, -2.4f}, {0.5f, -1.4f}, {0.5f, -0.4f}});
  EXPECT_EQ(Positions(), (std::vector<rt::Vector3>{{0, 0.5f, -3.5f}, {0, 0.5f, -2.5f}, {0, 0.5f, -1.5f},
                                                   {0, 0.5f, -0.5f}}));

  struct Case {
    const char* name;
    const char* tool;  // button tapped first ("" none)
    std::vector<std::pair<float, float>> stroke;
    int hold;  // frames held before moving
    TouchBehaviour mode;
    size_t pieces;
    bool selected;
  };
  const Case cases[] = {
      // A column from y 2.5 down past the edit rectangle's lower border (y -5.875): a piece per
      // sample more than a piece from the last one; past the border nothing more.
      {"pen leaves the rectangle", "",
       {{2.5f, 6.5f}, {1.4f, 6.5f}, {0.3f, 6.5f}, {-0.8f, 6.5f}, {-1.9f, 6.5f}, {-3.0f, 6.5f}, {-4.1f, 6.5f},
        {-5.2f, 6.5f}, {-5.6f, 6.5f}, {-6.7f, 6.5f}, {-7.8f, 6.5f}, {-8.9f, 6.5f}},
       0, TouchBehaviour::Added, 4 + 9, false},
      // Held on a finger piece: after 0.5 s the finger mode selects it (the overlay shows).
      {"long press", "", {{0.5f, -3.5f}}, 40, TouchBehaviour::Select, 13, true},
      // The pen button from finger mode gives the eraser; a drag erases the row's last three.
      {"eraser drag", "btn_pen", {{0.5f, -2.5f}, {0.5f, -1.5f}, {0.5f, -0.5f}}, 0, TouchBehaviour::Deleted, 10, false},
      // Finger: a press on a finger piece selects it; on empty space the selection goes.
      {"finger on a piece", "btn_finger", {{0.5f, -3.5f}}, 0, TouchBehaviour::Select, 10, true},
      {"finger on empty space", "", {{9.5f, -12.5f}}, 0, TouchBehaviour::Select, 10, false},
      // A press then a drag at once: no long press fires.
      {"pen held then dragged", "btn_delete", {{0.5f, -3.5f}, {1.5f, -3.5f}}, 0, TouchBehaviour::Added, 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.tool) Tap(kTop + std::string(c.tool));
    StrokeWorld(c.stroke, c.hold);
    EXPECT_EQ(mgr->touchBehaviour, c.mode);
    EXPECT_EQ(Pieces().size(), c.pieces);
    EXPECT_EQ(EditorSelection::activeGameObject() != nullptr, c.selected);
    EXPECT_EQ(OverlayShown(), c.selected);
  }
  // The column kept the pieces inside the rectangle only.
  float lowest = 100;
  for (rt::Vector3 p : Positions())
    if (p.z == 6.5f) lowest = std::min(lowest, p.y);
  EXPECT_EQ(lowest, -5.5f);
  EXPECT_GT(EditorUndo::GetStackCount(), 0) << "the erasures";
  EXPECT_TRUE(Active(std::string(kTop) + "btn_cancel/img_cancel")) << "the undo highlight follows the history";
  Tap(std::string(kTop) + "btn_cancel");
  EXPECT_EQ(Pieces().size(), 12u) << "one erasure undone";
}

TEST_F(EditorPanelsTest, APressOutsideTheRectangleOnlyTakesTheCamera) {
  UIPanelMapEditor* panel = OpenPanels();
  ASSERT_TRUE(panel);
  Tap(kTabs + "btn_platform");
  TapCell(kDirt);
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  input->uiCamera = rt::Camera::main();
  std::vector<std::string> lines;
  const int token = rt::LogEvents::AddGameThread(
      [&](const std::string& text, const std::string&, rt::LogType) { lines.push_back(text); });
  // The top toolbar's own background, between its buttons' row and the bottom of the strip.
  TapAt({1100, 620});
  rt::LogEvents::Remove(token);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "OnPointerDown out"), lines.end());
  EXPECT_EQ(input->uiCamera.get(), nullptr) << "the overlay canvas's press camera replaced it";
  EXPECT_EQ(Pieces().size(), 0u);
}

TEST_F(EditorPanelsTest, ToolButtonsFollowTheTouchMode) {
  ASSERT_TRUE(OpenPanels());
  MapEditorMgr* mgr = MapEditorMgr::ins();
  const std::string top = kTop;
  auto brushes = [&] {
    std::string s;
    for (const char* b : {"btn_pen", "btn_delete"}) s += Active(top + b) ? "1" : "0";
    for (const char* i : {"btn_pen/img_pen", "btn_delete/img_delete", "btn_finger/img_finger"})
      s += Active(top + i) ? "1" : "0";
    return s;
  };
  EXPECT_EQ(brushes(), "10100") << "pen at start";
  struct Step {
    const char* tap;
    TouchBehaviour mode;
    const char* brushes;  // pen, eraser buttons; pen, eraser, finger highlights
  };
  const Step steps[] = {
      {"btn_finger", TouchBehaviour::Select, "10001"},  // the pen button stays visible
      {"btn_pen", TouchBehaviour::Deleted, "01010"},    // from finger mode: the eraser
      {"btn_finger", TouchBehaviour::Select, "01001"},
      {"btn_delete", TouchBehaviour::Added, "10100"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tap);
    Tap(top + s.tap);
    EXPECT_EQ(mgr->touchBehaviour, s.mode);
    EXPECT_EQ(brushes(), s.brushes);
  }
  // A block (no finger editing) placed with the pen: the finger button does nothing.
  Tap(kTabs + "btn_script");
  TapCell(kBlock);
  StrokeWorld({{3.5f, -6.5f}});
  ASSERT_EQ(Pieces().size(), 1u);
  Tap(top + "btn_finger");
  EXPECT_EQ(mgr->touchBehaviour, TouchBehaviour::Added);
  EXPECT_EQ(brushes(), "10100");
  // The eraser button drops the current piece; then the finger works again.
  Tap(top + "btn_pen");
  Tap(top + "btn_delete");
  Tap(top + "btn_finger");
  EXPECT_EQ(mgr->touchBehaviour, TouchBehaviour::Select);

  // Auto-grid: the grid and the net highlight follow the switch.
  rt::GameObject* grid = rt::GameObject::Find("Maps/Grid");
  ASSERT_TRUE(grid);
  for (bool on : {false, true}) {
    Tap(top + "btn_net");
    EXPECT_EQ(mgr->EnableAutoGrid, on);
    EXPECT_EQ(grid->activeSelf(), on);
    EXPECT_EQ(Active(top + "btn_net/img_net"), on);
  }
}

TEST_F(EditorPanelsTest, HidingTheToolbarsInEraserModeKeepsTheEraser) {
  ASSERT_TRUE(OpenPanels());
  const std::string top = kTop;
  Tap(kTabs + "btn_platform");  // the palette is loaded
  Tap(top + "btn_pen");
  ASSERT_EQ(MapEditorMgr::ins()->touchBehaviour, TouchBehaviour::Deleted);
  Tap(top + "btn_hide");
  EXPECT_FALSE(MapEditorMgr::ins()->IsShowBottomToolbar);
  for (const char* b : {"btn_pen", "btn_delete", "btn_finger", "btn_net", "btn_cancel", "btn_run", "btn_save_out"})
    EXPECT_FALSE(Active(top + b)) << b;
  EXPECT_FALSE(Active("Panel_Bottom"));
  EXPECT_FALSE(MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>()->gameObject()->activeSelf());
  EXPECT_TRUE(Active(top + "btn_hide/img_hide"));
  Tap(top + "btn_hide");
  EXPECT_TRUE(Active(top + "btn_delete"));
  EXPECT_FALSE(Active(top + "btn_pen"));
  for (const char* b : {"btn_finger", "btn_net", "btn_cancel", "btn_run", "btn_save_out"})
    EXPECT_TRUE(Active(top + b)) << b;
  EXPECT_FALSE(Active(top + "btn_layer_select")) << "the layer buttons stay hidden";
  EXPECT_FALSE(Active(top + "btn_hide/img_hide"));
  EXPECT_TRUE(MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>()->gameObject()->activeSelf());
}

TEST_F(EditorPanelsTest, TabsAndStepsByTheirButtons) {
  ASSERT_TRUE(OpenPanels());
  MapEditorMgr* mgr = MapEditorMgr::ins();
  auto lit = [&] {
    std::string s;
    for (const char* img : {"btn_script/img_script", "btn_ground/img_ground", "btn_player_point/img_player_point",
                            "btn_weapon_point/img_weapon_point"})
      s += Active(kTabs + img) ? "1" : "0";
    return s;
  };
  struct Step {
    const char* tab;
    MapEditorStep step;
    const char* lit;  // script, ground, player point, weapon point
    bool guide;       // the step's guide box came up (a tap closes it)
  };
  const Step steps[] = {
      {"btn_script", MapEditorStep::MapObject, "1000", false},
      {"btn_player_point", MapEditorStep::SpawnPoint, "0010", true},
      {"btn_player_point", MapEditorStep::MapObject, "0000", false},  // twice: back, nothing lit
      {"btn_weapon_point", MapEditorStep::WeaponSpawn, "0001", true},
      {"btn_player_point", MapEditorStep::SpawnPoint, "0010", false},  // its text was shown once
      {"btn_ground", MapEditorStep::SpawnPoint, "0100", false},        // an empty group keeps the step
      {"btn_platform", MapEditorStep::MapObject, "0000", false},  // pieces listed: the object step; all off
      {"btn_script", MapEditorStep::MapObject, "1000", false},
      {"btn_item", MapEditorStep::MapObject, "0000", false},
      {"btn_weapon_point", MapEditorStep::WeaponSpawn, "0001", false},
      {"btn_weapon_point", MapEditorStep::MapObject, "0000", false},
  };
  UIEditorGuide* guide = UIEditorGuide::ins();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tab);
    Tap(kTabs + s.tab);
    EXPECT_EQ(mgr->CurrentStep, s.step);
    EXPECT_EQ(lit(), s.lit);
    EXPECT_EQ(guide->hide->activeSelf(), s.guide);
    if (guide->hide->activeSelf()) TapAt({568, 320});
  }
  // The decoration-layer tab lists its group and leaves the highlights alone.
  Tap(kTabs + "btn_script");
  Tap(kTabs + "btn_decoration_layer");
  EXPECT_EQ(lit(), "1000");
  EXPECT_EQ(MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>()->_group_id, 2);
}

TEST_F(EditorPanelsTest, MapSizeButtonsMoveTheEdgesWithoutLimits) {
  ASSERT_TRUE(OpenPanels());
  rt::GameObject* edge = rt::GameObject::Find("MapEdge");
  ASSERT_TRUE(edge);
  const std::string size = "Panel_MapSize_Adjust/";
  for (int i = 0; i < 4; ++i) Tap(size + "btn_width_left_reduce");
  EXPECT_NEAR(MapEditorStroageData::edgebox_left, 28.87f, 1e-4f);
  EXPECT_NEAR(edge->transform()->Find("left")->position().z, 28.87f, 1e-4f);
  struct Case {
    const char* button;
    float* stored;
    float change;
  };
  const Case cases[] = {
      {"btn_width_left_plus", &MapEditorStroageData::edgebox_left, 4},
      {"btn_width_right_plus", &MapEditorStroageData::edgebox_right, -4},
      {"btn_width_right_reduce", &MapEditorStroageData::edgebox_right, 4},
      {"btn_height_up_plus", &MapEditorStroageData::edgebox_up, 4},
      {"btn_height_up_reduce", &MapEditorStroageData::edgebox_up, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const float before = *c.stored;
    Tap(size + c.button);
    EXPECT_NEAR(*c.stored, before + c.change, 1e-4f);
  }
  // Reset puts the edges back at the stored box; the grid follows the parkour camera's offset.
  UIPanelMapEditor* panel = MapEditorUIMgr::GetPanel<UIPanelMapEditor>();
  edge->transform()->Find("down")->SetPosition({0, 5, 0});
  panel->Reset();
  EXPECT_EQ(edge->transform()->Find("down")->position().y, MapEditorStroageData::edgebox_down);
  rt::GameObject* grid = rt::GameObject::Find("Maps/Grid");
  const rt::Vector3 origin = grid->transform()->position();
  grid->transform()->SetPosition({0, origin.y, origin.z});  // the grid at depth 0
  panel->originGridPos = {0, origin.y, origin.z};
  panel->AjustGridPos({0, 3, -3});
  EXPECT_EQ(grid->transform()->position(), rt::Vector3(0, origin.y + 2, origin.z - 3));
  panel->AjustGridPos({0, 15.7f, 4});
  EXPECT_EQ(grid->transform()->position(), rt::Vector3(0, origin.y + 14, origin.z + 4));
  panel->ResetGridPos();
  EXPECT_EQ(grid->transform()->position(), rt::Vector3(0, origin.y, origin.z));
}

}  // namespace

namespace {

// The layer buttons stay hidden (nothing shows them); their handlers open the layer panels, the
// property panel only for a decoration layer.
TEST_F(EditorPanelsTest, LayerButtonsOpenTheLayerPanels) {
  UIPanelMapEditor* panel = OpenPanels();
  ASSERT_TRUE(panel);
  EXPECT_FALSE(Active("Panel_Top/btn_layer_select"));
  EXPECT_FALSE(Active("Panel_Top/btn_layer_property"));
  auto shown = [](auto* p) { return p && p->gameObject()->activeSelf(); };
  panel->OnClickLayerProperty();
  EXPECT_FALSE(shown(MapEditorUIMgr::GetPanel<UIPanelMapEditorMapLayerProperty>())) << "terrain layer 21";
  EditorLayerMgr::ins()->CreateForeDecLayer();
  panel->OnClickLayerProperty();
  EXPECT_TRUE(shown(MapEditorUIMgr::GetPanel<UIPanelMapEditorMapLayerProperty>()));
  panel->OnClickLayerSelect();
  EXPECT_TRUE(shown(MapEditorUIMgr::GetPanel<UIPanelMapEditorMapLayer>()));
}

}  // namespace
