// The editor's touch input and grid tiling over the shipped editor scene: real templates, real
// rays through the editor camera.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_object_base.h"
#include "editor/runtime/editor_selection.h"
#include "editor/runtime/editor_undo.h"
#include "editor_panels/panels/ui_panel_map_editor.h"
#include "editor/core/map_editor_config.h"
#include "foundation/config/dev_config.h"
#include "maps/level/editor_weapon_spawn_point_tag.h"
#include "runtime/engine/layer_mask.h"
#include "runtime/input/input.h"
#include "runtime/math/random.h"
#include "runtime/render/text_mesh.h"
#include "tests/editor/core/editor_scene_fixture.h"
#include "ui/core/ui_pop_msg.h"

namespace {

using editortest::EditorSceneTest;
// The grid pieces carry a "change" child with their variants and count against their own limit.
// The normal piece has no such child and counts against the limit for normal pieces.
constexpr int kDirt = 14001;   // grid piece, finger mode allowed
constexpr int kStone = 14002;  // another grid piece
constexpr int kBlock = 1002;   // normal piece, 1 x 1 x 1

// Inactive children are searched too, because the markers are read while they are still hidden.
// Without a text mesh the label is "".
std::string Label(const rt::Component* c) {
  auto* t = c->GetComponentInChildren<rt::TextMesh>(true);
  return t ? t->text() : "";
}

// The selection overlay is made once and then shown and hidden.
bool OverlayShown() {
  // GetPanel gives null until the panel has been made once, and that counts as not shown.
  auto* overlay = MapEditorUIMgr::GetPanel<UIPanelMapEditorOperation>();
  return overlay && overlay->gameObject()->activeSelf();
}

// The active variant child under "change", or "" when none is.
std::string Look(rt::GameObject* piece) {
  // Without a "change" child the loop ends at once and the result is "". Two active variants would
  // give "6,106", which equals no single name, so a variant left on by mistake fails the
  // comparison.
  rt::Transform* change = piece->transform()->Find("change");
  std::string out;
  for (int i = 0; change && i < change->childCount(); ++i)
    if (change->GetChild(i)->gameObject()->activeSelf()) out += (out.empty() ? "" : ",") + change->GetChild(i)->name();
  return out;
}

TEST_F(EditorSceneTest, StartUpMakesTheMarkersOfTheMode) {
  struct Case {
    MapGameMode mode;
    int weapons;
  };
  for (const Case& c : {Case{MapGameMode::Normal, 4}, Case{MapGameMode::Parkour, 20}}) {
    SCOPED_TRACE(int(c.mode));
    // The mode must be set before the editor opens, since opening it decides how many weapon
    // markers are made.
    MapEditorConfig::CurrentMapGameMode = c.mode;
    MapObjectRoot* root = OpenEditor();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->_list_spawn_points.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      MapObjectSpawnPoint* s = root->_list_spawn_points[size_t(i)].get();
      EXPECT_EQ(Label(s), std::to_string(i + 1) + "P");
      EXPECT_EQ(s->transform()->position(), rt::Vector3(0, 6, 6.0f * float(i) - 10));
      EXPECT_FALSE(s->gameObject()->activeSelf()) << "hidden until the spawn step";
    }
    ASSERT_EQ(int(root->_list_weapon_spawn_points.size()), c.weapons);
    for (int j = 0; j < c.weapons; ++j) {
      MapObjectWeaponSpawnPoint* w = root->_list_weapon_spawn_points[size_t(j)].get();
      EXPECT_EQ(Label(w), "武器" + std::to_string(j + 1));
      EXPECT_EQ(w->Order(), j + 1);
      // The markers stand 6 apart from z -10, so the 4th is at 8 and the 20th, in parkour mode, at
      // 104.
      EXPECT_EQ(w->transform()->position(), rt::Vector3(0, 3, 6.0f * float(j) - 10));
    }
    auto tags = root->transform()->root()->gameObject()->GetComponentsInChildren<EditorWeaponSpawnPointTag>(true);
    EXPECT_EQ(int(tags.size()), c.weapons);
    EXPECT_EQ(tags.back()->gameObject()->name(), "p" + std::to_string(c.weapons));
    EXPECT_EQ(EditorLayerMgr::ins()->curEditLayer, 21);
    // The total counts the markers as well: with no piece placed it is 4 + 4 = 8 in normal mode
    // and 4 + 20 = 24 in parkour mode.
    EXPECT_EQ(root->TotalMapObjectCount(), 4 + c.weapons);
  }
}

TEST_F(EditorSceneTest, PlacementProbesAndTheSnappedCell) {
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  // Snapping goes to the middle of the cell the point lies in: 2.4 is between 2 and 3 and gives
  // 2.5, 3.6 is between 3 and 4 and gives 3.5.
  rt::GameObject* first = Place(kDirt, 2.4f, 3.6f);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name(), "14001");
  EXPECT_EQ(first->transform()->parent(), EditorLayerMgr::ins()->GetLayerByIndex(21));
  EXPECT_EQ(first->transform()->position(), rt::Vector3(0, 2.5f, 3.5f)) << "1 x 1 centres on half units";

  // The four probes 0.1 around the point: any one on the piece refuses.
  struct Case {
    const char* name;
    rt::Vector3 at;
    int id;
    bool allowed;
  };
  // The piece covers y 2 to 3 and z 3 to 4. At y 1.95 the upper probe is at 2.05 and hits it; at z
  // 4.05 the lower one is at 3.95 and hits too. At z 5.2 the nearest probe is at 5.1 and misses.
  // The other id keeps the same-piece rule out of these cases, and id 0 is refused even on free
  // ground.
  const Case cases[] = {
      {"inside", {0, 2.5f, 3.5f}, kStone, false},
      {"probe above reaches it", {0, 1.95f, 3.5f}, kStone, false},
      {"probe below reaches it", {0, 3.05f, 3.5f}, kStone, false},
      {"probe to higher z reaches it", {0, 2.5f, 2.95f}, kStone, false},
      {"probe to lower z reaches it", {0, 2.5f, 4.05f}, kStone, false},
      {"clear of it", {0, 2.5f, 5.2f}, kStone, true},
      {"no id", {0, 2.5f, 9}, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(root->OnPreCreateObject(c.at, c.id, 0.1f, 0.1f), c.allowed) << c.name;

  // Auto-grid: an identical piece on the snapped cell is refused, a different one allowed. The
  // point lies outside the piece (no probe hits) but snaps onto its cell.
  rt::GameObject* wide = root->CreateObjectById(kBlock, EditorLayerMgr::ins()->GetCurLayerTransform());
  ASSERT_TRUE(wide);
  wide->transform()->SetPosition({0, -20.5f, 0.5f});
  // The box shrinks to y -20.6 to -20.4 and z 0.4 to 0.6. The probes around (-20.2, 0.8) come no
  // nearer than -20.25 and 0.75 and miss it, yet the point snaps to (-20.5, 0.5), the centre of
  // the piece. Only the cell rule can refuse here.
  wide->transform()->SetLocalScale({1, 0.2f, 0.2f});  // a small box on the cell's centre
  EXPECT_FALSE(root->OnPreCreateObject({0, -20.2f, 0.8f}, kBlock, 0.05f, 0.05f)) << "same id on the cell";
  EXPECT_TRUE(root->OnPreCreateObject({0, -20.2f, 0.8f}, kStone, 0.05f, 0.05f)) << "another id";
  MapEditorMgr::ins()->EnableAutoGrid = false;
  EXPECT_TRUE(root->OnPreCreateObject({0, -20.2f, 0.8f}, kBlock, 0.05f, 0.05f)) << "no cells without auto-grid";
}

TEST_F(EditorSceneTest, LimitsCountActivePiecesOnly) {
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  rt::Transform* layer = EditorLayerMgr::ins()->GetCurLayerTransform();
  // Pieces are made directly rather than through Place, and stand 2 apart so that they do not
  // overlap.
  auto fill = [&](int id, int n, float y) {
    for (int i = 0; i < n; ++i) root->CreateObjectById(id, layer)->transform()->SetPosition({0, y, 2.0f * float(i)});
  };
  fill(kBlock, 50, 40);
  // One short of the limit for grid pieces, so the next one is the 300th and passes, and the one
  // after it is refused. Normal pieces are already full at 50.
  fill(kDirt, 299, 60);
  EXPECT_EQ(root->GetNormalMapObjectCount(), 50);
  // Reading the messages also empties them. Whatever came up during the filling is dropped here,
  // so the checks below see only the message of their own step.
  Popped();

  EXPECT_EQ(Place(kBlock, -30, 0), nullptr) << "the 51st normal piece";
  EXPECT_EQ(Popped(), std::vector<std::string>{"组件数量达到上限!"});
  ASSERT_TRUE(Place(kDirt, -30, 0)) << "grid pieces have their own limit";
  EXPECT_EQ(Place(kDirt, -30, 4), nullptr) << "the 301st grid piece";
  EXPECT_EQ(Popped(), std::vector<std::string>{"地形刷组件数量达到上限!"});

  // Erasing frees a place; undoing that erasure while the limit is full is refused.
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  // The first piece made is a normal one, so erasing it brings that count from 50 to 49. An erased
  // piece is only switched off, which is why it can be restored and why the counts must skip
  // inactive pieces.
  rt::GameObject* erased = Pieces().front();
  input->UpdateWithDelete(Screen(erased->transform()->position()));
  EXPECT_FALSE(erased->activeSelf());
  EXPECT_EQ(root->GetNormalMapObjectCount(), 49);
  ASSERT_TRUE(Place(kBlock, -30, 8));
  Popped();
  // The new piece has taken the free place, so a restore would make 51. The refused undo still
  // uses up its steps and cannot be tried again.
  EditorUndo::Undo();
  EXPECT_FALSE(erased->activeSelf()) << "the restore is refused at the limit";
  EXPECT_EQ(Popped(), std::vector<std::string>{"组件数量达到上限!"});
  EXPECT_EQ(EditorUndo::GetStackCount(), 0) << "both steps of the erasure are used";
}

TEST_F(EditorSceneTest, PaintingStepsOneCellAtATime) {
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  ASSERT_TRUE(Place(kDirt, 0.5f, 0.5f));
  EXPECT_EQ(input->boundingBox.size(), rt::Vector3(1, 1, 1));
  // The finger drags along higher z: a new piece whenever it is a unit or more from the last.
  for (float z : {0.9f, 1.2f, 1.6f, 2.1f, 2.7f, 3.6f}) input->OnDragMoveOrAdd(Screen(0.6f, z));
  // The distance is taken from the last centre. From 0.5, the points 0.9 and 1.2 are too near and
  // 1.6 gives 1.5; from there 2.1 is too near and 2.7 gives 2.5, and 3.6 then gives 3.5.
  std::vector<float> zs;
  for (rt::GameObject* p : Pieces()) zs.push_back(p->transform()->position().z);
  EXPECT_EQ(zs, (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
  // Then up: the stride switches to y.
  input->OnDragMoveOrAdd(Screen(1.7f, 3.6f));
  EXPECT_EQ(Pieces().back()->transform()->position(), rt::Vector3(0, 1.5f, 3.5f));

  // A refused cell still moves the stride on.
  input->boundingBox.center = {0, 1.5f, 3.5f};
  input->OnDragMoveOrAdd(Screen(0.4f, 3.5f));  // down onto the existing piece: refused
  EXPECT_EQ(input->boundingBox.center.y, 0.5f);
  EXPECT_NEAR(input->boundingBox.center.z, 3.5f, 1e-2) << "the finger's z";
  EXPECT_EQ(Pieces().size(), 5u);

  // A box under a unit still steps a whole unit.
  input->boundingBox = rt::Bounds({0, -10, 0.5f}, {0.5f, 0.5f, 0.5f});
  input->CurrentSelectObject = Pieces().front();
  input->OnDragMoveOrAdd(Screen(-10.2f, 1.1f));
  EXPECT_EQ(Pieces().back()->transform()->position(), rt::Vector3(0, -10.5f, 1.5f)) << "0.5 wide still steps 1";
  EXPECT_EQ(input->boundingBox.center, rt::Vector3(0, -10.5f, 1.5f));
}

TEST_F(EditorSceneTest, MarkersDragWithTheirGrabOffsetAndAreNeverErased) {
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  root->SetSpawnPointVisible(true);
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  rt::GameObject* marker = root->_list_spawn_points[1]->gameObject();  // at (0, 6, -4)
  // The marker is grabbed 0.5 above its centre and 0.2 towards higher z. The move to (8.5, 0.2)
  // takes that offset off again and gives (8, 0), so the marker does not jump to the finger. The
  // results are compared with a tolerance because they come from camera rays.
  input->UpdateWithAdded(Screen(6.5f, -3.8f));
  ASSERT_EQ(input->CurrentSelectObject.get(), marker);
  EXPECT_FALSE(input->isMapObjectPressed) << "no long press on markers";
  EXPECT_TRUE(input->OnSpawnOrWeaponPointMove(Screen(8.5f, 0.2f)));
  const rt::Vector3 p = marker->transform()->position();
  EXPECT_FLOAT_EQ(p.x, 0);
  EXPECT_NEAR(p.y, 8, 1e-3);
  EXPECT_NEAR(p.z, 0, 1e-3);

  MapEditorMgr::ins()->touchBehaviour = TouchBehaviour::Deleted;
  // Besides sparing the marker, the erasing touch records no undo step and lets go of the drag
  // target, so the move that follows has nothing to drag and returns false.
  input->UpdateWithDelete(Screen(p));
  EXPECT_TRUE(marker->activeSelf()) << "erasing skips markers";
  EXPECT_EQ(EditorUndo::GetStackCount(), 0);
  EXPECT_FALSE(input->OnSpawnOrWeaponPointMove(Screen(0, 0))) << "the target is dropped";
}

TEST_F(EditorSceneTest, TouchingAWeaponMarkerMarksItAndSaysWhichOne) {
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  root->SetWeaponSpawnPointVisible(true);
  rt::GameObject::Create("Tips")->AddComponent<UITips>();
  MapEditorMgr::ins()->CurrentStep = MapEditorStep::WeaponSpawn;
  auto* down = MapEditorUIMgr::ShowPanel<UIPanelMapEditorDown>();
  // Drops the messages of opening the panel, so that the next check holds only the one from the
  // touch.
  Popped();
  MapObjectWeaponSpawnPoint* third = root->_list_weapon_spawn_points[2].get();
  MapEditorInputMgr::ins()->UpdateWithAdded(Screen(third->transform()->position()));
  EXPECT_EQ(MapEditorInputMgr::ins()->CurrentSelectWeapon.get(), third);
  // The message names the marker by its order, which starts at 1, so index 2 is weapon 3. It tells
  // the user to set the guns of that spawn point with the button at the bottom.
  EXPECT_EQ(Popped(), std::vector<std::string>{"您正在设置武器3出生点枪支，请点击底部枪械设置。"});
  EXPECT_EQ(down->currentWeapon.get(), third);
  for (const auto& w : root->_list_weapon_spawn_points)
    EXPECT_EQ(w->transform()->GetChild(0)->gameObject()->activeSelf(), w.get() == third) << "the selection mark";
}

TEST_F(EditorSceneTest, ALongPressOnAFingerPieceSelectsIt) {
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  auto* panel = MapEditorUIMgr::ShowPanel<UIPanelMapEditor>();
  ASSERT_TRUE(panel);
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  ASSERT_TRUE(Place(kDirt, 0.5f, 0.5f));
  ASSERT_TRUE(Place(kBlock, 0.5f, 6));
  input->ClearSelect();

  struct Case {
    const char* name;
    float z;        // of the touched piece
    int frames;     // held still
    bool watching;  // the watch still runs
    bool selected;
  };
  // A frame lasts a sixtieth of a second, so 30 frames are exactly 0.5 s and not yet enough, while
  // the 31st goes past it. A piece without finger mode ends the watch too, but nothing is
  // selected.
  const Case cases[] = {
      {"0.5 s on a finger piece", 0.5f, 30, true, false},
      {"past 0.5 s on a finger piece", 0.5f, 31, false, true},
      {"long on a piece without finger mode", 6, 60, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case that fires leaves the select behaviour, an active object and the overlay behind. All
    // are reset first, or the next case would seem to have selected something.
    MapEditorMgr::ins()->touchBehaviour = TouchBehaviour::Added;
    EditorSelection::SetObjects(nullptr);
    MapEditorUIMgr::ClosePanel<UIPanelMapEditorOperation>();
    input->currentSelectId = 0;
    input->UpdateWithAdded(Screen(0.5f, c.z));
    ASSERT_TRUE(input->isMapObjectPressed);
    for (int f = 0; f < c.frames; ++f) {
      // Time moves on before each update, so the watch sees the held time grow frame by frame
      // instead of one big jump.
      Frames(1);
      input->OnUpdate();
    }
    EXPECT_EQ(input->isMapObjectPressed, c.watching) << "past 0.5 s the watch stops either way";
    input->EndMapObjectPressed();
    EXPECT_EQ(MapEditorMgr::ins()->touchBehaviour == TouchBehaviour::Select, c.selected);
    // The touched piece is the target in each case, but it becomes the active object only when the
    // press fires. Otherwise the active object is still the null set above.
    EXPECT_EQ(EditorSelection::activeGameObject() == input->CurrentSelectObject.get(), c.selected);
    EXPECT_EQ(OverlayShown(), c.selected);
  }
  // A drag or a lift stops the watch before it fires.
  input->UpdateWithAdded(Screen(0.5f, 0.5f));
  // Ending the press stops the watch at once, so a full second of frames and an update afterwards
  // change nothing.
  input->EndMapObjectPressed();
  MapEditorMgr::ins()->touchBehaviour = TouchBehaviour::Added;
  Frames(60);
  input->OnUpdate();
  EXPECT_EQ(MapEditorMgr::ins()->touchBehaviour, TouchBehaviour::Added);
}

TEST_F(EditorSceneTest, FingerModePicksOnlyFingerPieces) {
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  MapEditorInputMgr* input = MapEditorInputMgr::ins();
  rt::GameObject* dirt = Place(kDirt, 0.5f, 0.5f);
  rt::GameObject* block = Place(kBlock, 0.5f, 6);
  ASSERT_TRUE(dirt && block);
  // Puts the finger down at the same screen point that is then passed to UpdateWithSelected, and
  // runs a frame so that the input state and the argument agree.
  auto touch = [&](float y, float z) {
    rt::Input::SetTouch(0, {Screen(y, z).x, Screen(y, z).y});
    Frames(1);
  };
  touch(0.5f, 0.5f);
  input->UpdateWithSelected(Screen(0.5f, 0.5f));
  EXPECT_EQ(EditorSelection::activeGameObject(), dirt);
  ASSERT_TRUE(MapEditorUIMgr::GetPanel<UIPanelMapEditorOperation>());
  EXPECT_EQ(MapEditorUIMgr::GetPanel<UIPanelMapEditorOperation>()->targetTs.get(), dirt->transform());

  touch(0.5f, 6);
  input->UpdateWithSelected(Screen(0.5f, 6));
  // Target and selection are separate: the block becomes the target of the touch, while the active
  // object stays the finger piece selected before.
  EXPECT_EQ(input->CurrentSelectObject.get(), block) << "the target, without the overlay";
  EXPECT_EQ(EditorSelection::activeGameObject(), dirt);

  // Nothing stands here, so the touch clears both the target and the active object and hides the
  // overlay.
  touch(30, 30);
  input->UpdateWithSelected(Screen(30, 30));
  EXPECT_FALSE(input->CurrentSelectObject);
  EXPECT_EQ(EditorSelection::activeObject(), nullptr);
  EXPECT_FALSE(OverlayShown());
  rt::Input::EndTouch(0);

  struct Scale {
    rt::Vector3 in, out;
  };
  // Each axis is handled alone: a size under 1 is raised to 1 with its sign kept, larger ones
  // stay, and 0 becomes 1. So -0.5 gives -1 and -3 stays -3.
  for (const Scale& s : {Scale{{0.5f, 1, 2.5f}, {1, 1, 2.5f}}, Scale{{-0.5f, -3, 0}, {-1, -3, 1}}})
    EXPECT_EQ(MapEditorInputMgr::CheckLocslScale(s.in), s.out);
}

// The editor names its layer itself when nothing has applied the physics settings before it.
class EditorWithoutSettingsTest : public EditorSceneTest {
 protected:
  // Replaces the fixture's own set-up rather than adding to it, so the physics settings are not
  // applied.
  void SetUp() override { Init(false); }
};

TEST_F(EditorWithoutSettingsTest, TheEditorLayerIsNamedAndRaysSeeIt) {
  // Checks the precondition: if the name were known already, the test would pass without the
  // editor having named anything.
  ASSERT_EQ(rt::LayerMask::NameToLayer("MapEditorObject"), -1);
  MapEditorInputMgr::ins();  // made before the editor opens: its mask is still empty
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  EXPECT_EQ(rt::LayerMask::NameToLayer("MapEditorObject"), 17);
  // The input manager made earlier must pick up the new layer. With a mask of 0 its rays would hit
  // no piece.
  EXPECT_NE(MapEditorInputMgr::ins()->mask, 0);
  ASSERT_TRUE(Place(kDirt, 0.5f, 0.5f));
  EXPECT_EQ(Place(kStone, 0.5f, 0.5f), nullptr) << "the probes see the first piece";
}

// ---- tiling ----

TEST_F(EditorSceneTest, EveryNeighbourPatternGivesItsVariant) {
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  // A fixed seed makes the random draws, and with them the counts checked at the end, the same in
  // each run.
  rt::Random::InitState(7);
  // (above, lower z, below, higher z) -> variant, as bits 8, 4, 2, 1.
  const int want[16] = {5, 8, 4, 7, 14, 16, 3, 6, 11, 10, 15, 9, 13, 12, 2, 17};
  std::map<int, int> alternates;
  for (int bits = 0; bits < 16; ++bits) {
    SCOPED_TRACE(bits);
    // Patterns stand 10 apart and reach only one cell to each side, so none is a neighbour of the
    // next.
    const float z0 = 10.0f * float(bits);
    rt::Transform* layer = EditorLayerMgr::ins()->GetCurLayerTransform();
    auto make = [&](int id, float y, float z) {
      rt::GameObject* g = root->CreateObjectById(id, layer);
      g->transform()->SetPosition({0, y, z});
      return g;
    };
    rt::GameObject* centre = make(kDirt, 0.5f, z0 + 0.5f);
    if (bits & 8) make(kDirt, 1.5f, z0 + 0.5f);
    if (bits & 4) make(kDirt, 0.5f, z0 - 0.5f);
    if (bits & 2) make(kDirt, -0.5f, z0 + 0.5f);
    if (bits & 1) make(kDirt, 0.5f, z0 + 1.5f);
    // Another grid id beside it never counts.
    if (!(bits & 1)) make(kStone, 0.5f, z0 + 1.5f);
    EXPECT_EQ(root->GetDecrateType(centre), want[bits]);
    // The variant is drawn anew at each refresh, so one look would not show whether an alternate
    // can come up where it should not.
    for (int i = 0; i < 100; ++i) {
      root->RefreshDecrate(centre);
      const std::string look = Look(centre);
      const int shown = MapEditorMgr::GetDecorateIndex(centre);
      // 17 stands for no variant at all: each child is off and the index reads 0, not 17.
      if (want[bits] == 17) {
        EXPECT_EQ(look, "");
        EXPECT_EQ(shown, 0);
      } else if (shown == want[bits] + 100) {
        // An alternate is numbered 100 above its variant: 106 for 6 and 116 for 16. The map gets a
        // key only when one is seen, so its size tells which variants have them.
        ++alternates[want[bits]];
        EXPECT_EQ(look, std::to_string(shown));
      } else {
        EXPECT_EQ(look, std::to_string(want[bits]));
        EXPECT_EQ(shown, want[bits]);
      }
    }
  }
  // Only the straight runs have alternates, about one draw in five (21 chances in 100).
  EXPECT_EQ(alternates.size(), 2u);
  // About 21 of 100 draws are expected, with a spread of about 4, so the bounds are wide. The size
  // is checked before this, because indexing the map with a missing key would add it.
  for (int v : {6, 16}) EXPECT_GT(alternates[v], 8) << v;
  for (int v : {6, 16}) EXPECT_LT(alternates[v], 40) << v;
  EXPECT_EQ(root->GetDecrateType(nullptr), -1);
  EXPECT_EQ(root->GetDecrateType(root->CreateObjectById(kBlock)), -1) << "no change child";
}

TEST_F(EditorSceneTest, PlacingAndErasingReTilesTheNeighbours) {
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  rt::Random::InitState(3);
  rt::GameObject* lower = Place(kDirt, 0.5f, 0.5f);
  ASSERT_TRUE(lower);
  EXPECT_EQ(MapEditorMgr::GetDecorateIndex(lower), 5) << "alone";
  rt::GameObject* upper = Place(kDirt, 1.5f, 0.5f);
  ASSERT_TRUE(upper);
  // The lower piece was tiled when it stood alone and is tiled again by its new neighbour: from 5
  // to 11 with a piece above it, while the upper one gets 4 with a piece below.
  EXPECT_EQ(MapEditorMgr::GetDecorateIndex(lower), 11);
  EXPECT_EQ(MapEditorMgr::GetDecorateIndex(upper), 4);

  // A row of three along z: ends 8 and 14, the middle 16 or its alternate.
  rt::GameObject* a = Place(kDirt, 5.5f, 0.5f);
  rt::GameObject* b = Place(kDirt, 5.5f, 1.5f);
  rt::GameObject* c = Place(kDirt, 5.5f, 2.5f);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(MapEditorMgr::GetDecorateIndex(a), 8);
  EXPECT_EQ(MapEditorMgr::GetDecorateIndex(c), 14);
  // The remainder maps 116 to 16, so either draw passes. The exact number is kept in the next
  // line, because the later check needs the look it had before the erasure.
  EXPECT_EQ(MapEditorMgr::GetDecorateIndex(b) % 100, 16);
  const int middle = MapEditorMgr::GetDecorateIndex(b);

  MapEditorMgr::ins()->touchBehaviour = TouchBehaviour::Deleted;
  MapEditorInputMgr::ins()->UpdateWithDelete(Screen(5.5f, 1.5f));
  EXPECT_FALSE(b->activeSelf());
  // The inactive piece no longer counts as a neighbour, so both ends are tiled as pieces standing
  // alone.
  EXPECT_EQ(MapEditorMgr::GetDecorateIndex(a), 5);
  EXPECT_EQ(MapEditorMgr::GetDecorateIndex(c), 5);
  EXPECT_EQ(MapEditorMgr::GetDecorateIndex(b), middle) << "the erased piece keeps its look";
  // Undo brings it back and re-tiles the row; redo erases it again.
  EditorUndo::Undo();
  EXPECT_TRUE(b->activeSelf());
  EXPECT_EQ(MapEditorMgr::GetDecorateIndex(a), 8);
  EXPECT_EQ(MapEditorMgr::GetDecorateIndex(c), 14);
  EditorUndo::Redo();
  EXPECT_FALSE(b->activeSelf());
  EXPECT_EQ(MapEditorMgr::GetDecorateIndex(a), 5);
  // One erasure makes two steps, and a single undo or redo takes both. The pieces placed before it
  // added none.
  EXPECT_EQ(EditorUndo::GetStackCount(), 2);

  // A drag that ends with auto-grid on re-tiles the piece and its new neighbours only.
  upper->transform()->SetPosition({0, 5.3f, 3.4f});
  root->OnEndMoveObject(upper);
  EXPECT_EQ(upper->transform()->position(), rt::Vector3(0, 5.5f, 3.5f));
  EXPECT_EQ(MapEditorMgr::GetDecorateIndex(upper), 14);
  EXPECT_EQ(MapEditorMgr::GetDecorateIndex(c), 8);
  EXPECT_EQ(MapEditorMgr::GetDecorateIndex(lower), 11) << "the neighbour it left keeps its look";
}

}  // namespace
