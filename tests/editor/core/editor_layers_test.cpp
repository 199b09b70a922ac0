// The 60 layer slots over the shipped editor scene: free-slot search, layout in depth, moves up
// and down across bands, exchanges, deletion, and the play-time manager laying out a level the
// same way; factors go into the map text and come back in a battle level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/editor_layer_mgr.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor/core/map_object_base.h"
#include "editor/core/runtime_layer_mgr.h"
#include "editor/runtime/editor_undo.h"
#include "editor_panels/panels/ui_panel_map_editor.h"
#include "editor_panels/panels/ui_panel_map_editor_map_layer.h"
#include "runtime/ui/canvas.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "tests/editor/core/editor_scene_fixture.h"

namespace {

using editortest::EditorSceneTest;

// The labels of the layer panel's shown rows, in slot order.
std::vector<std::string> Labels(UIPanelMapEditorMapLayer* panel) {
  // Null entries and inactive rows are skipped, so the result holds only the text a user can see,
  // and a row that is merely hidden counts as gone.
  std::vector<std::string> out;
  for (const auto& r : panel->rows.items)
    if (UIPanelLayerItem* row = r.get(); row && row->gameObject()->activeSelf()) out.push_back(row->txtName->text());
  return out;
}

// Asks for the layer objects, not the data records, and walks 1 to 60 upwards, so expected lists
// must be written in ascending order.
std::vector<int> Slots(EditorLayerMgr* m) {
  std::vector<int> out;
  for (int n = 1; n <= 60; ++n)
    if (m->GetLayerObjectByIndex(n)) out.push_back(n);
  return out;
}

// Runs a single manager through all its slot operations. Init() puts it back to just slot 21,
// which is why the tables below list only the layers besides 21 and why each block starts with it.
TEST_F(EditorSceneTest, LayerSlotsSearchMoveAndExchange) {
  ASSERT_TRUE(OpenEditor());
  EditorLayerMgr* m = EditorLayerMgr::ins();
  EXPECT_EQ(Slots(m), std::vector<int>{21}) << "an empty map has the first terrain layer";
  EXPECT_EQ(m->curEditLayer, 21);
  EXPECT_EQ(m->GetLayerByIndex(21)->position().x, 0);

  struct Free {
    const char* name;
    std::vector<int> taken;  // besides 21
    int edit;
    int start, end, want;
  };
  // The search starts behind the edit layer, wraps once to the band's start and gives -1 when
  // nothing is free. With 25 to 27 taken and 25 edited it finds 28. From 40, the last slot, it
  // restarts at 21, which is taken, and finds 22. An edit layer outside the band, such as 5 for 41
  // to 60, starts at the band's first slot.
  const Free frees[] = {
      {"after the edit layer", {25, 26, 27}, 25, 21, 40, 28},
      {"the band's end starts over", {}, 40, 21, 40, 22},
      {"edit layer in another band", {}, 5, 41, 60, 41},
      {"wraps past the end", {58, 59, 60}, 57, 41, 60, 41},
      {"a full band", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 3, 1, 20, -1},
  };
  for (const Free& c : frees) {
    SCOPED_TRACE(c.name);
    m->Init();
    for (int n : c.taken) m->CreateLayer(n, 1, 1);
    // Set after the creations, so the search starts from the case's slot whatever creating layers
    // did to the edit layer.
    m->curEditLayer = c.edit;
    EXPECT_EQ(m->GetFreeLayerIndex(c.start, c.end), c.want);
  }
  // A full band creates nothing.
  const auto before = Slots(m);
  // Relies on what the last case of the table left behind: slots 1 to 20 all taken, the band this
  // call draws from. A case added after it would have to leave that band full too.
  m->CreateBackDecLayer();
  EXPECT_EQ(Slots(m), before);

  // Layout in depth.
  m->Init();
  for (int n : {1, 20, 30, 41, 60}) m->CreateLayer(n, 1, 1);
  m->RefreshData();
  struct Depth {
    int slot;
    float x;
  };
  // The slots are the ends of the back and fore bands plus terrain 21, where an off-by-one shows
  // first. Back slots run from 4000 down by 100 a slot (slot 20: 4000 - 19 * 100 = 2100), fore
  // slots from -2000 (slot 60: -2000 - 19 * 100 = -3900). All are whole numbers, so exact
  // comparison holds.
  for (const Depth& d : {Depth{1, 4000}, Depth{20, 2100}, Depth{21, 0}, Depth{41, -2000}, Depth{60, -3900}})
    EXPECT_EQ(m->GetLayerByIndex(d.slot)->position().x, d.x) << d.slot;
  EXPECT_EQ(m->GetLayerByIndex(30)->localScale(), rt::Vector3(1, 1, 180));

  // Moves: (layers besides 21, the layer moved up or down, the target, the layers after).
  struct Move {
    const char* name;
    std::vector<int> taken;
    int layer;
    bool up;
    int target;
    std::vector<int> after;
  };
  // Back and fore layers move through each other's bands and jump over the terrain, while terrain
  // layers move only among themselves. Fore layer 41 goes up to the nearest back layer, 5, if
  // there is one, otherwise into the empty slot 20. Back layer 3 goes down into 41 in the same
  // way.
  const Move moves[] = {
      {"the only fore layer up into slot 20", {41}, 41, true, 20, {20, 21}},
      {"a fore layer up past the terrain to back layer 5", {5, 41}, 41, true, 5, {5, 21, 41}},
      {"terrain 21 up: nowhere", {}, 21, true, -1, {21}},
      {"terrain 23 up to 21", {23}, 23, true, 21, {21, 23}},
      {"the only back layer down into slot 41", {3}, 3, false, 41, {21, 41}},
      {"terrain 21 down to 25", {25}, 21, false, 25, {21, 25}},
      {"fore 60 down: nowhere", {60}, 60, false, -1, {21, 60}},
  };
  for (const Move& c : moves) {
    SCOPED_TRACE(c.name);
    m->Init();
    for (int n : c.taken) m->CreateLayer(n, 1, 1);
    const int target = c.up ? m->GetUpLayerIndex(c.layer) : m->GetDownLayerIndex(c.layer);
    EXPECT_EQ(target, c.target);
    // -1 is not a slot, so there is nothing to exchange with.
    if (target == -1) continue;
    // The target may be empty or taken. Moving 41 to an empty 20 frees slot 41; moving 41 to a
    // taken 5 leaves the same slots filled with their contents exchanged.
    m->SwitchLayer(c.layer, target);
    m->SelectLayer(target);
    EXPECT_EQ(Slots(m), c.after);
    for (int n : c.after) {
      // A moved object arrives with its old slot's name and its record with the old index, so both
      // must have been rewritten to the new slot.
      EXPECT_EQ(m->GetLayerObjectByIndex(n)->name(), "layer" + std::to_string(n));
      EXPECT_EQ(m->GetLayerDataByIndex(n)->layerIndex, n);
    }
  }

  // An exchange swaps the factors and the objects, each slot keeps its name and visibility.
  m->Init();
  m->CreateLayer(5, 0.5f, 0.8f);
  m->GetLayerDataByIndex(5)->name = "sky";
  m->CreateLayer(41, 0.2f, 1);
  m->GetLayerDataByIndex(41)->visible = false;
  // Taken before the exchange, so the check below proves that the same object changed slots and
  // was not rebuilt.
  rt::Transform* five = m->GetLayerObjectByIndex(5);
  m->SwitchLayer(41, 5);
  EXPECT_EQ(m->GetLayerObjectByIndex(41), five);
  EXPECT_EQ(five->name(), "layer41");
  // Depth belongs to the slot: the object that stood at 3600 in slot 5 now stands at the depth of
  // slot 41.
  EXPECT_EQ(five->position().x, -2000);
  EXPECT_EQ(m->GetLayerDataByIndex(5)->name, "sky");
  EXPECT_FLOAT_EQ(m->GetLayerDataByIndex(5)->moveFactorX, 0.2f);
  EXPECT_FALSE(m->GetLayerDataByIndex(41)->visible);
  EXPECT_FLOAT_EQ(m->GetLayerDataByIndex(41)->moveFactorY, 0.8f);

  // Lookups outside the slots.
  for (int i : {0, -5, 61, 1000000}) {
    // 0 and 61 are the first values past either end; the large and negative ones would reach far
    // outside any table if they were used as an index.
    EXPECT_EQ(m->GetLayerObjectByIndex(i), nullptr) << i;
    EXPECT_EQ(m->GetLayerDataByIndex(i), nullptr) << i;
  }
  // Unlike the two lookups above, this one answers with the root's own transform for slot 0
  // instead of null.
  EXPECT_EQ(m->GetLayerByIndex(0), MapObjectRoot::ins()->transform());
}

// Deleting a layer destroys its pieces while the panel, the undo history and the root's piece list
// may still refer to them. The test sets up all three, deletes the layer, then uses each one
// again.
TEST_F(EditorSceneTest, DeletingTheEditLayerSendsNewPiecesToTheFirstTerrainLayer) {
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  EditorLayerMgr* m = EditorLayerMgr::ins();
  auto* panel = MapEditorUIMgr::ShowPanel<UIPanelMapEditorMapLayer>();
  // The edit layer is 21, outside the back band, so the search begins at slot 1, and the new layer
  // becomes the edit layer.
  m->CreateBackDecLayer();
  ASSERT_EQ(m->curEditLayer, 1);
  EXPECT_EQ(Labels(panel), (std::vector<std::string>{"背景层1", "地形层1"})) << "the open panel is redrawn";
  rt::GameObject* piece = Place(14001, 0.5f, 0.5f);
  ASSERT_TRUE(piece);
  EXPECT_EQ(piece->transform()->parent(), m->GetLayerByIndex(1));
  EXPECT_EQ(piece->transform()->position().x, 4000) << "placed at its layer's depth";
  // This reference does not keep the object alive; it turns false once the object is destroyed,
  // which is what the check after DeleteLayer reads.
  rt::Ref<rt::GameObject> kept(piece);
  // The piece is erased first, so the undo history and the root's list both name it.
  MapEditorMgr::ins()->touchBehaviour = TouchBehaviour::Deleted;
  // Erasing by touch only deactivates the piece, so it still exists, hidden, when its layer is
  // deleted.
  MapEditorInputMgr::ins()->UpdateWithDelete(Screen(0.5f, 0.5f));
  ASSERT_FALSE(piece->activeSelf());
  m->DeleteLayer(1);
  EXPECT_FALSE(kept) << "destroyed with its layer";
  EXPECT_EQ(Labels(panel), std::vector<std::string>{"地形层1"});
  EditorUndo::Undo();  // names a destroyed object: no change, no crash
  EditorUndo::Redo();
  EXPECT_EQ(root->GetGridMapObjectCount(), 0);
  EXPECT_FALSE(root->SerializeToJson().empty());
  rt::GameObject* next = Place(14001, 0.5f, 0.5f);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->transform()->parent(), m->GetLayerByIndex(21));
}

TEST_F(EditorSceneTest, AMapWithLayersOutsideTheSlotsKeepsTheOthers) {
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  const std::string text = root->SerializeToJson();
  auto map = Serializable::Map::FromJson(text);
  ASSERT_TRUE(map);
  map->layers.clear();
  // Only 5 and 21 are real slots. 0 and -5 are dropped without a message, while the two values
  // above 60 log one error line each.
  for (int i : {0, 61, -5, 1000000, 5, 21}) {
    Serializable::MapLayer l;
    l.layerIndex = i;
    map->layers.push_back(l);
  }
  MapEditorStroageData doc;
  ASSERT_TRUE(doc.ReloadJson(map->ToJson()));
  MapObjectRoot::json.clear();
  // Starts counting after the document has been read, so only errors logged from Reload on are
  // counted.
  editortest::ErrorLines errors;
  root->Reload(doc);
  EXPECT_EQ(Slots(EditorLayerMgr::ins()), (std::vector<int>{5, 21}));
  EXPECT_EQ(errors.lines, 2) << "61 and 1000000 named";
}

TEST_F(EditorSceneTest, LayerFactorsReachTheMapAndTheBattleLevel) {
  MapObjectRoot* root = OpenEditor();
  ASSERT_TRUE(root);
  EditorLayerMgr* m = EditorLayerMgr::ins();
  // SetMoveFactor takes no slot and works on the edit layer. Layers are created with factors 1 and
  // 1, so any other value found later must have come through it. The assertion leaves only this
  // lambda, not the test.
  auto paint = [&](int layer, float x, float y, float z) {
    m->CreateLayer(layer, 1, 1);
    m->RefreshData();
    m->SetMoveFactor(x, y);
    ASSERT_TRUE(Place(14001, 0.5f, z)) << layer;
  };
  paint(5, 0.5f, 0.8f, 0.5f);
  // Back to the terrain, otherwise this piece would land in layer 5 and slot 21 would have none.
  m->SelectLayer(21);
  ASSERT_TRUE(Place(14002, 0.5f, 3.5f));
  paint(45, 0.2f, 1, 6.5f);
  const std::string text = root->SerializeToJson();
  auto map = Serializable::Map::FromJson(text);
  ASSERT_TRUE(map);
  ASSERT_EQ(map->layers.size(), 3u);
  struct Layer {
    int index;
    float x, y;
  };
  const Layer want[] = {{5, 0.5f, 0.8f}, {21, 1, 1}, {45, 0.2f, 1}};
  for (const Layer& l : want) {
    // Looked up by index, so the order in which the map text lists its layers does not matter.
    const Serializable::MapLayer* got = nullptr;
    for (const auto& written : map->layers)
      if (written.layerIndex == l.index) got = &written;
    ASSERT_TRUE(got) << l.index;
    EXPECT_FLOAT_EQ(got->moveFactorX, l.x);
    EXPECT_FLOAT_EQ(got->moveFactorY, l.y);
  }

  SceneLevelInfo* level = MapLevelTemplates::CreateLevel();
  ASSERT_TRUE(level);
  ASSERT_TRUE(level->GetComponent<MapEditor::RuntimeSerialize>()->LoadFromJson(text));
  RuntimeLayerMgr* rl = RuntimeLayerMgr::ins();
  for (const Layer& l : want) {
    const RuntimeLayerMgr::LayerRecord* r = rl->GetLayerDataByIndex(l.index);
    ASSERT_TRUE(r) << l.index;
    EXPECT_FLOAT_EQ(r->moveFactorX, l.x);
    EXPECT_FLOAT_EQ(r->moveFactorY, l.y);
    rt::Transform* t = rl->GetLayerObjectByIndex(l.index);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name(), "layer" + std::to_string(l.index));
    EXPECT_EQ(t->childCount(), 1) << "its piece";
  }
  // Same rule as in the editor: 4000 - 4 * 100 for slot 5, and -2000 - 4 * 100 for slot 45.
  EXPECT_EQ(rl->GetLayerByIndex(5)->position().x, 3600) << "laid out as in the editor";
  EXPECT_EQ(rl->GetLayerByIndex(45)->position().x, -2400);
  EXPECT_EQ(rl->GetCurLayerTransform(), rl->GetLayerByIndex(45));
  rl->Clear();
  EXPECT_EQ(rl->GetCurLayerTransform(), rl->transform.get()) << "falls back to the root";
}

}  // namespace
