// The editing steps and the palette rows over the shipped editor scene: which markers each step
// shows, the touch mode and selection it leaves, the palette it fills, the steps acting on a new
// root after the editor is entered again; the theme's weapons and the palette filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/map_editor_config.h"
#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_object_base.h"
#include "editor/core/one_map_object.h"
#include "editor/core/step_base.h"
#include "editor/runtime/editor_selection.h"
#include "editor_panels/panels/ui_editor_guide.h"
#include "editor_panels/panels/ui_panel_map_editor.h"
#include "foundation/config/game_config.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"
#include "tests/editor/core/editor_scene_fixture.h"

namespace {

using editortest::EditorSceneTest;

// Counts the markers whose own active flag is set. The test for an empty reference comes first, so
// an empty entry adds 0 instead of being dereferenced.
int Shown(const std::vector<rt::Ref<MapObjectSpawnPoint>>& l) {
  int n = 0;
  for (const auto& m : l) n += m && m->gameObject()->activeSelf();
  return n;
}
int Shown(const std::vector<rt::Ref<MapObjectWeaponSpawnPoint>>& l) {
  int n = 0;
  for (const auto& m : l) n += m && m->gameObject()->activeSelf();
  return n;
}

// The cases below run as one session: the open palette and the guide's text carry over from one to
// the next, so reordering them changes what each should expect.
TEST_F(EditorSceneTest, StepsShowTheirMarkersAndResetTheTouch) {
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  MapEditorMgr* mgr = MapEditorMgr::ins();
  // The step enum's values are used as indices into this list further down, so its size is
  // asserted before anything is indexed.
  ASSERT_EQ(mgr->list_step.size(), 3u);
  auto* guide = rt::GameObject::Create("Guide")->AddComponent<UIEditorGuide>();
  // A real placed piece, so that each case has something selected for the step to clear.
  rt::GameObject* piece = Place(14001, 0.5f, 0.5f);
  ASSERT_TRUE(piece);

  struct Case {
    const char* name;
    MapEditorStep step;
    int spawns, weapons;
    bool paletteBefore;  // the palette panel open before the step is entered
    bool paletteAfter;
    // Compared only with Weapon, and only while the palette is open; MapObject and SpawPoint both
    // just mean that the cells are not weapon cells.
    LoadType listed;
    // The text standing in the guide after the step, which may come from an earlier case: entering
    // the object step leaves the weapon text of the case before it.
    std::string guideTip;
  };
  const Case cases[] = {
      {"spawn points", MapEditorStep::SpawnPoint, 4, 0, false, false, LoadType::MapObject, "点击屏幕开始设置出生点"},
      {"weapons, palette loaded on the way", MapEditorStep::WeaponSpawn, 0, 4, false, true, LoadType::Weapon,
       "点击屏幕开始设置枪支掉落"},
      {"back to pieces", MapEditorStep::MapObject, 0, 0, true, true, LoadType::MapObject, "点击屏幕开始设置枪支掉落"},
      {"spawn points with the palette open", MapEditorStep::SpawnPoint, 4, 0, true, true, LoadType::SpawPoint,
       "点击屏幕开始设置枪支掉落"},  // the guide showed its spawn text once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only closing is done here. A case with paletteBefore true relies on the case before it
    // having left the panel open, as the weapon step does for the third case.
    if (!c.paletteBefore) MapEditorUIMgr::ClosePanel<UIPanelMapEditorDown>();
    // Delete mode, a selected piece and a chosen id are set anew for each case, so that the checks
    // after OnEnter see a reset made by this step and not one left from the last.
    mgr->touchBehaviour = TouchBehaviour::Deleted;
    MapEditorInputMgr::ins()->SelectObject(piece);
    MapEditorInputMgr::ins()->currentSelectId = 14001;
    mgr->list_step[size_t(c.step)]->OnEnter();
    EXPECT_EQ(mgr->CurrentStep, c.step);
    EXPECT_EQ(Shown(root->_list_spawn_points), c.spawns);
    EXPECT_EQ(Shown(root->_list_weapon_spawn_points), c.weapons);
    EXPECT_EQ(mgr->touchBehaviour, TouchBehaviour::Added);
    EXPECT_EQ(MapEditorInputMgr::ins()->currentSelectId, 0);
    EXPECT_EQ(EditorSelection::activeObject(), nullptr);
    UIPanelMapEditorDown* down = MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>();
    EXPECT_EQ(down != nullptr, c.paletteAfter);
    if (down) {
      // The first cell stands for the whole list. The emptiness test guards the index, and an
      // empty list then fails on its own below.
      const bool weapons = !down->_child.empty() && down->_child[0]->GetComponentInChildren<OneMapObjectWeapon>(true);
      EXPECT_EQ(weapons, c.listed == LoadType::Weapon);
      EXPECT_FALSE(down->_child.empty()) << "the group's pieces or the theme's weapons";
    }
    EXPECT_EQ(guide->tipText, c.guideTip);
  }
  // A weapon cell outside the weapon step asks for a marker; in it the shown marker takes it.
  auto* cell = rt::GameObject::Create("cell")->AddComponent<OneMapObjectWeapon>();
  cell->InitData111(3);
  // Empties the messages gathered so far, so that the next comparison holds only what the click
  // causes.
  Popped();
  MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>()->OnCellWeaponClick(cell);
  EXPECT_EQ(Popped(), std::vector<std::string>{"请先选择一个武器出生点!"});
  mgr->list_step[size_t(MapEditorStep::WeaponSpawn)]->OnEnter();
  // Index 1 is the marker the tip calls 2, as the tips number from one. Tapping its screen
  // position makes it the shown marker; the click then puts id 3 in its first slot, -1 being a
  // free slot.
  MapObjectWeaponSpawnPoint* second = root->_list_weapon_spawn_points[1].get();
  MapEditorInputMgr::ins()->UpdateWithAdded(Screen(second->transform()->position()));
  MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>()->OnCellWeaponClick(cell);
  EXPECT_EQ(second->_weapon_ids, (std::vector<int32_t>{3, -1, -1, -1, -1}));
  EXPECT_EQ(Popped(), std::vector<std::string>{"您正在设置武器2出生点枪支，请点击底部枪械设置。"}) << "the point's tip only";

  // Listing pieces from the weapon step goes back to the object step.
  mgr->list_step[size_t(MapEditorStep::WeaponSpawn)]->OnEnter();
  MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>()->LoadListView(1, LoadType::MapObject);
  EXPECT_EQ(mgr->CurrentStep, MapEditorStep::MapObject);
  EXPECT_EQ(Shown(root->_list_weapon_spawn_points), 0);

  // After the editor scene is entered again, the steps act on the new root.
  MapObjectRoot* again = OpenEditor();
  ASSERT_TRUE(again);
  // A different root shows that the scene was built anew; a step still holding the old pointer
  // would leave the new root's markers unshown.
  ASSERT_NE(again, root);
  mgr->list_step[size_t(MapEditorStep::SpawnPoint)]->OnEnter();
  EXPECT_EQ(Shown(again->_list_spawn_points), 4);
}

TEST_F(EditorSceneTest, ThemeWeaponsAndThePaletteFilter) {
  ASSERT_TRUE(lua->state()->DoString(R"(
    TBX.MapTheme_config[7] = { name = "Test", brief = "", bg_effect = 2, weapon_id = "0,3,,-2,x,5", GMweapon_id = "" }
    TBX.component_config[9001] = { name = "Two themes", prefab_name = "block", theme_id = "1,2", group_id = "9", game_mode = "0" }
    TBX.component_config[9002] = { name = "GM", prefab_name = "block", theme_id = "1,2", group_id = "9", game_mode = "0", GM_only = "1" }
  )"));
  // The rows were just added to the Lua tables; the reload brings them into the configuration that
  // the getters read.
  GameConfig::instance()->ReloadAllConfig();
  // From "0,3,,-2,x,5" the empty, negative and non-numeric entries are dropped, while 0 stays
  // because it is a valid weapon id.
  EXPECT_EQ(MapEditorConfig::GetWeapons(7), (std::vector<int32_t>{0, 3, 5}));
  EXPECT_TRUE(MapEditorConfig::GetWeapons(99).empty()) << "no row";
  EXPECT_FALSE(MapEditorConfig::GetNeedBgEffect(7)) << "bg_effect 2";
  EXPECT_TRUE(MapEditorConfig::GetNeedBgEffect(4)) << "bg_effect 1";
  // The call without an argument takes its theme from this static.
  MapEditorConfig::CurrentSelectTheme = 7;
  EXPECT_EQ(MapEditorConfig::GetWeapons(), (std::vector<int32_t>{0, 3, 5}));

  struct Filter {
    int theme;
    MapGameMode mode;
    bool offered;
  };
  // Row 9001 lists themes "1,2" and mode "0", so themes 1 and 2 pass in Normal, while Parkour,
  // theme 3 and theme 0 get nothing. Row 9002 differs only in GM_only and must not appear even
  // where 9001 does.
  for (const Filter& f : {Filter{2, MapGameMode::Normal, true}, Filter{1, MapGameMode::Normal, true},
                          Filter{2, MapGameMode::Parkour, false}, Filter{3, MapGameMode::Normal, false},
                          Filter{0, MapGameMode::Normal, false}}) {
    // The lookup takes only the group; theme and mode reach it through these statics, so both are
    // set before each call.
    MapEditorConfig::CurrentSelectTheme = f.theme;
    MapEditorConfig::CurrentMapGameMode = f.mode;
    std::vector<int> ids;
    for (const auto& row : GameConfig::instance()->GetComponentsByGroup(9)) ids.push_back(row->id);
    EXPECT_EQ(ids, f.offered ? std::vector<int>{9001} : std::vector<int>{}) << f.theme << " " << int(f.mode);
  }
  EXPECT_EQ(GameConfig::instance()->GetComponentConfig(9001)->finger_allow, 0) << "absent: 0";
}

}  // namespace

namespace {

TEST_F(EditorSceneTest, CellsChooseAndBadgesFollowTheShownMarker) {
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  MapEditorMgr* mgr = MapEditorMgr::ins();
  // A component cell: a tap (its button) makes its piece the one to place, back in add mode.
  auto* panel = MapEditorUIMgr::ShowPanel<UIPanelMapEditorDown>();
  // Starts from another step and from delete mode, so the tap has to change both.
  mgr->list_step[size_t(MapEditorStep::SpawnPoint)]->OnEnter();
  mgr->touchBehaviour = TouchBehaviour::Deleted;
  rt::GameObject* cellObject = rt::GameObject::Create("cell");
  auto* button = cellObject->AddComponent<rt::Button>();
  auto* cell = cellObject->AddComponent<OneMapObject>();
  cell->InitData111(14002);
  // A frame passes before the click so that the new components' start-ups have run.
  Frames(1);
  button->onClick().Invoke();
  EXPECT_EQ(MapEditorInputMgr::ins()->currentSelectId, 14002);
  EXPECT_EQ(mgr->touchBehaviour, TouchBehaviour::Added);
  EXPECT_EQ(mgr->CurrentStep, MapEditorStep::MapObject);
  EXPECT_FALSE(cell->InitData(14002)) << "a cell without an image shows no icon";

  // Weapon cells with their badges ("num" beside the button, its child "Text").
  mgr->list_step[size_t(MapEditorStep::WeaponSpawn)]->OnEnter();
  std::vector<OneMapObjectWeapon*> weapons;
  // The ids equal the indices in the vector. Weapon 1 is the one tapped; weapon 0 is in no
  // marker's slots, so its badge must stay hidden.
  for (int id : {0, 1}) {
    rt::GameObject* holder = rt::GameObject::Create("holder");
    rt::GameObject* badge = rt::GameObject::Create("num", holder->transform());
    rt::GameObject::Create("Text", badge->transform())->AddComponent<rt::Text>();
    rt::GameObject* w = rt::GameObject::Create("weapon", holder->transform());
    w->AddComponent<rt::Button>();
    auto* c = w->AddComponent<OneMapObjectWeapon>();
    c->InitData111(id);
    // The holder joins the panel's own cells, so the badge follows when the panel turns to another
    // marker.
    panel->_child.emplace_back(holder);
    weapons.push_back(c);
  }
  MapObjectWeaponSpawnPoint* a = root->_list_weapon_spawn_points[0].get();
  MapObjectWeaponSpawnPoint* b = root->_list_weapon_spawn_points[1].get();
  // Weapon 1 sits at index 2 here, and badges count slots from one, hence the "3" expected once
  // this marker is shown. The first marker gets it at index 0, hence "1".
  b->_weapon_ids = {-1, -1, 1, -1, -1};
  MapEditorInputMgr::ins()->UpdateWithAdded(Screen(a->transform()->position()));
  weapons[1]->GetComponent<rt::Button>()->onClick().Invoke();
  EXPECT_EQ(a->_weapon_ids, (std::vector<int32_t>{1, -1, -1, -1, -1}));
  EXPECT_TRUE(weapons[1]->obj_num->activeSelf());
  EXPECT_EQ(weapons[1]->txt_num->text(), "1");
  // No cell is tapped between the two badge checks: selecting the other marker must by itself
  // renumber the badges.
  MapEditorInputMgr::ins()->UpdateWithAdded(Screen(b->transform()->position()));
  EXPECT_EQ(panel->currentWeapon.get(), b);
  EXPECT_EQ(weapons[1]->txt_num->text(), "3") << "slot 3 of the shown marker";
  EXPECT_FALSE(weapons[0]->obj_num->activeSelf());
  weapons[1]->GetComponent<rt::Button>()->onClick().Invoke();
  EXPECT_FALSE(weapons[1]->obj_num->activeSelf()) << "tapped again: the slot is freed";
  EXPECT_EQ(b->_weapon_ids, (std::vector<int32_t>{-1, -1, -1, -1, -1}));
  for (int n : {0, -1}) {
    // Shows the badge first, so that the hiding checked below is the work of the second call. Slot
    // numbers start at 1, so 0 and -1 both mean no slot.
    weapons[0]->SetNumber(2);
    weapons[0]->SetNumber(n);
    EXPECT_FALSE(weapons[0]->obj_num->activeSelf()) << n;
  }
}

}  // namespace
