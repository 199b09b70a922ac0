// The palette driven by touches: its lists by tab and step, the cells' widths and the empty text,
// the chosen piece's frame, the weapon cells' badges and the compaction of a point left behind.
#include <gtest/gtest.h>

#include "editor/core/map_editor_config.h"
#include "editor/core/map_object_base.h"
#include "foundation/config/game_config.h"
#include "runtime/ui/canvas.h"
#include "tests/editor_panels/panels/editor_panels_fixture.h"

namespace {

using paneltest::EditorPanelsTest;
const std::string kTabs = "Panel_Bottom/Panel_bottom_types/";

class PaletteTest : public EditorPanelsTest {
 protected:
  UIPanelMapEditorDown* Down() { return MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>(); }
  float ContentWidth() { return Down()->_obj_content->GetComponent<rt::RectTransform>()->rect().width; }
  bool EmptyText() { return Down()->Text_none->gameObject()->activeSelf(); }
  // The cell the frame sits on, or null.
  rt::GameObject* Framed() {
    rt::Transform* parent = Down()->img_selected->transform()->parent();
    for (const auto& c : Down()->_child)
      if (c && parent == c->transform()) return c.get();
    return nullptr;
  }
  // Each weapon cell's badge: its number, 0 when hidden.
  std::vector<int> Badges() {
    std::vector<int> out;
    for (const auto& c : Down()->_child) {
      auto* w = c->GetComponentInChildren<OneMapObjectWeapon>(true);
      out.push_back(w->obj_num->activeSelf() ? std::stoi(w->txt_num->text()) : 0);
    }
    return out;
  }
  // Enters the weapon step by its button (its guide box closed by a tap).
  void WeaponStep() {
    Tap(kTabs + "btn_weapon_point");
    UIEditorGuide* guide = UIEditorGuide::ins();
    if (guide->hide->activeSelf()) TapAt({568, 320});
  }
  void PressPoint(MapObjectWeaponSpawnPoint* p) {
    const rt::Vector3 at = p->transform()->position();
    StrokeWorld({{at.y, at.z}});
  }
};

TEST_F(PaletteTest, ListsByTabWithWidthsAndTheEmptyText) {
  ASSERT_TRUE(OpenPanels());
  ASSERT_TRUE(lua->state()->DoString(R"(
    TBX.MapTheme_config[1].weapon_id = "0,1,0"
    TBX.MapTheme_config[4].weapon_id = "0,5,1"
  )"));
  GameConfig::instance()->ReloadAllConfig();
  MapEditorMgr* mgr = MapEditorMgr::ins();
  struct Case {
    const char* name;
    const char* tab;
    int theme;
    size_t cells;
    float width;
    MapEditorStep step;  // after the tap
  };
  const Case cases[] = {
      {"group 1: eleven pieces", "btn_script", 1, 11, 11 * 95 + 20, MapEditorStep::MapObject},
      {"group 4: the two terrain brushes", "btn_platform", 1, 2, 2 * 95 + 20, MapEditorStep::MapObject},
      {"three weapons", "btn_weapon_point", 1, 3, 305, MapEditorStep::WeaponSpawn},
      {"an empty group keeps the weapon step", "btn_ground", 1, 0, 20, MapEditorStep::WeaponSpawn},
      {"back to pieces", "btn_weapon_point", 1, 0, 20, MapEditorStep::MapObject},  // the step relists group 3
      {"a weapon without a picture ends the list", "btn_weapon_point", 4, 1, 115, MapEditorStep::WeaponSpawn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapEditorConfig::CurrentSelectTheme = c.theme;
    Tap(kTabs + c.tab);
    if (UIEditorGuide::ins()->hide->activeSelf()) TapAt({568, 320});
    Frames(1);  // the old cells are gone at the end of the frame
    ASSERT_TRUE(Down());
    EXPECT_EQ(Down()->_child.size(), c.cells);
    EXPECT_EQ(Down()->_obj_content->transform()->childCount(), int(c.cells));
    EXPECT_FLOAT_EQ(ContentWidth(), c.width);
    EXPECT_EQ(EmptyText(), c.cells == 0);
    EXPECT_EQ(mgr->CurrentStep, c.step);
  }
}

TEST_F(PaletteTest, ACellTapChoosesThePieceWithThePenAndItsFrameComesBack) {
  ASSERT_TRUE(OpenPanels());
  MapEditorMgr* mgr = MapEditorMgr::ins();
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  // From the spawn step in eraser mode: the cell's tap ends in the object step with the pen.
  Tap(kTabs + "btn_platform");
  Tap("Panel_Top/btn_pen");
  Tap(kTabs + "btn_player_point");
  if (UIEditorGuide::ins()->hide->activeSelf()) TapAt({568, 320});
  ASSERT_EQ(mgr->CurrentStep, MapEditorStep::SpawnPoint);
  Tap(kTabs + "btn_platform");  // listing pieces leaves the spawn step
  ASSERT_EQ(mgr->CurrentStep, MapEditorStep::MapObject);
  Tap(kTabs + "btn_player_point");
  TapCell(14002);
  EXPECT_EQ(input->currentSelectId, 14002);
  EXPECT_EQ(mgr->CurrentStep, MapEditorStep::MapObject);
  EXPECT_EQ(mgr->touchBehaviour, TouchBehaviour::Added);
  EXPECT_TRUE(Active("Panel_Top/btn_pen"));
  Frames(1);
  // The frame sits on the chosen cell, leaves with another group, returns with this one.
  struct Step {
    const char* tab;
    int framedId;  // 0: no cell framed
  };
  for (const Step& s : {Step{"btn_platform", 14002}, Step{"btn_script", 0}, Step{"btn_platform", 14002},
                        Step{"btn_player_point", 0}, Step{"btn_player_point", 0}, Step{"btn_platform", 0}}) {
    SCOPED_TRACE(s.tab);
    Tap(kTabs + s.tab);
    if (UIEditorGuide::ins()->hide->activeSelf()) TapAt({568, 320});
    Frames(1);
    rt::GameObject* framed = Framed();
    EXPECT_EQ(framed ? framed->GetComponentInChildren<OneMapObjectBase>()->id : 0, s.framedId);
  }
  EXPECT_EQ(input->currentSelectId, 0) << "the step change reset the choice";
}

TEST_F(PaletteTest, WeaponCellsFillThePressedPointAndBadgesFollowIt) {
  MapObjectRoot* root = nullptr;
  ASSERT_TRUE(OpenPanels());
  root = MapObjectRoot::ins();
  MapObjectWeaponSpawnPoint* a = root->_list_weapon_spawn_points[0].get();
  MapObjectWeaponSpawnPoint* b = root->_list_weapon_spawn_points[1].get();
  // Before any point is pressed a weapon cell only asks for one.
  WeaponStep();
  Popped();
  TapCell(0);
  EXPECT_EQ(Popped(), std::vector<std::string>{"请先选择一个武器出生点!"});

  // Point a holds (-1, 1, -1, 0, -1): its badges show the slots.
  a->_weapon_ids = {-1, 1, -1, 0, -1};
  PressPoint(a);
  EXPECT_EQ(Down()->currentWeapon.get(), a);
  EXPECT_EQ(Badges(), (std::vector<int>{4, 2}));
  // Taps: weapon 0 is in a slot, so it leaves; tapped again it takes the first empty slot.
  TapCell(0);
  EXPECT_EQ(a->_weapon_ids, (std::vector<int32_t>{-1, 1, -1, -1, -1}));
  EXPECT_EQ(Badges(), (std::vector<int>{0, 2}));
  TapCell(0);
  EXPECT_EQ(a->_weapon_ids, (std::vector<int32_t>{0, 1, -1, -1, -1}));
  EXPECT_EQ(Badges(), (std::vector<int>{1, 2}));
  a->_weapon_ids = {-1, 7, -1, 3, -1};
  // Pressing another point compacts the first and shows the second's (empty) slots.
  PressPoint(b);
  EXPECT_EQ(a->_weapon_ids, (std::vector<int32_t>{7, 3, -1, -1, -1}));
  EXPECT_EQ(Down()->currentWeapon.get(), b);
  EXPECT_EQ(Badges(), (std::vector<int>{0, 0}));
  // The same point again changes nothing (no compaction, no badge refresh).
  b->_weapon_ids = {-1, -1, 0, -1, -1};
  PressPoint(b);
  EXPECT_EQ(b->_weapon_ids, (std::vector<int32_t>{-1, -1, 0, -1, -1}));
  EXPECT_EQ(Badges(), (std::vector<int>{0, 0}));
  // Five weapons taken: a sixth tap does nothing.
  b->_weapon_ids = {5, 6, 7, 8, 9};
  TapCell(1);
  EXPECT_EQ(b->_weapon_ids, (std::vector<int32_t>{5, 6, 7, 8, 9}));
}

}  // namespace
