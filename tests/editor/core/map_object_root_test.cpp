// The edited map's root over a hand-built editor scene: registry and counts, grid snapping, the
// test-play check, the map text it writes (markers, weapon lists, layer factors) and the rebuild of
// markers and layers from a document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/editor_layer_mgr.h"
#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor/core/map_object_base.h"
#include "editor/core/map_object_root.h"
#include "foundation/config/dev_config.h"
#include "maps/level/editor_serialize.h"
#include "maps/level/editor_weapon_spawn_point_tag.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/render/renderer.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

// Drives the map root over a small hand-built scene, from registering objects to writing the map
// text and reading it back. SetUp hangs four spawn children, four weapon tags and the root under
// one top object, registers four markers of each kind and runs one frame, so a test begins after
// start-up with no pieces placed. Tests then add pieces through Piece(), which registers them with
// the root. Layers come from the EditorLayerMgr singleton and the last written text from the
// static MapObjectRoot::json, so changes must precede SerializeToJson, and a document must be
// loaded before Reload.
class MapObjectRootTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto* top = rt::GameObject::Create("Editor");
    top->AddComponent<MapEditor::EditorSerialize>();
    auto* objects = rt::GameObject::Create("Objects", top->transform());
    objects->AddComponent<MapEditor::EditorSerializeObjectsRoot>();
    spawnRoot = rt::GameObject::Create("Spawn", top->transform())->transform();
    spawnRoot->gameObject()->AddComponent<MapEditor::EditorSpawnPointsRoot>();
    for (int i = 0; i < 4; ++i) rt::GameObject::Create("s" + std::to_string(i), spawnRoot);
    weaponRoot = rt::GameObject::Create("WeaponSpawn", top->transform())->transform();
    weaponRoot->gameObject()->AddComponent<MapEditor::EditorWeaponSpawnPointsRoot>();
    for (int j = 0; j < 4; ++j)
      rt::GameObject::Create("p" + std::to_string(j + 1), weaponRoot)->AddComponent<EditorWeaponSpawnPointTag>();
    // No frame has run yet, so the root can be given its markers below before its start-up work is
    // checked by any test.
    root = objects->AddComponent<MapObjectRoot>();
    // The markers the start-up would make from their templates.
    for (int i = 0; i < 4; ++i) {
      // The z formula gives -10, -4, 2 and 8 for both kinds; spawn markers sit at y 6 and weapon
      // markers at y 3. Later tests rely on these numbers, so moving a marker here changes their
      // expected positions.
      auto* s = Marker<MapObjectSpawnPoint>("spawn", {0, 6, 6.0f * float(i) - 10});
      root->CheckAddObject(s);
    }
    for (int j = 0; j < 4; ++j)
      root->CheckAddObject(Marker<MapObjectWeaponSpawnPoint>("weapon", {0, 3, 6.0f * float(j) - 10}));
    // After this frame layer 21 is the edit layer and json holds the text of the empty map.
    Frames(1);
  }
  template <class T>
  rt::GameObject* Marker(const std::string& name, rt::Vector3 at) {
    // Markers hang directly under the root, not under a layer, and are not registered here: the
    // caller passes them to CheckAddObject.
    auto* go = rt::GameObject::Create(name, root->transform());
    go->transform()->SetPosition(at);
    go->AddComponent<rt::BoxCollider>();
    go->AddComponent<T>();
    // Marker templates stay out of the layers the writer reads.
    go->AddComponent<DontSerializeThisToJson>();
    return go;
  }
  // A piece named with its id, with a 1 x h x w mesh box under its child "main".
  rt::GameObject* Piece(int id, rt::Vector3 at, rt::Transform* layer = nullptr) {
    // The name has to be the bare id, because IsGridObject reads the id from it and the written
    // map gives it as the prefab. Without a layer argument the piece goes into the current edit
    // layer, which exists only once SetUp has run its frame.
    auto* go =
        rt::GameObject::Create(std::to_string(id), layer ? layer : EditorLayerMgr::ins()->GetCurLayerTransform());
    go->transform()->SetPosition(at);
    go->AddComponent<rt::BoxCollider>();
    go->AddComponent<MapObject>();
    root->CheckAddObject(go);
    return go;
  }
  MapObjectRoot* root = nullptr;
  rt::Transform* spawnRoot = nullptr;
  rt::Transform* weaponRoot = nullptr;
};

// Erasing only deactivates a piece, so it moves from the normal count to the disabled count and
// still adds to the total. The 11 is made of 3 active pieces, 1 erased one, 4 spawn markers and 4
// weapon markers, less one.
TEST_F(MapObjectRootTest, CountsSkipErasedPiecesAndSeparateGridPieces) {
  Piece(1001, {0, 0, 0});
  Piece(14003, {0, 0, 2});
  Piece(14999, {0, 0, 4});
  rt::GameObject* erased = Piece(1002, {0, 0, 6});
  erased->SetActive(false);
  EXPECT_EQ(root->GetNormalMapObjectCount(), 1);
  EXPECT_EQ(root->GetGridMapObjectCount(), 2);
  EXPECT_EQ(root->DisabledMapObjectCount(), 1);
  EXPECT_EQ(root->TotalMapObjectCount(), 11) << "3 + 1 + 4 + 4 - 1";

  // A piece the undo history destroyed leaves an entry that every pass skips.
  rt::GameObject* gone = Piece(1003, {0, 0, 8});
  // Destroying the object behind the root's back must leave both counts as they were, so 1003 is
  // neither normal nor disabled.
  rt::Object::DestroyImmediate(gone);
  EXPECT_EQ(root->GetNormalMapObjectCount(), 1);
  EXPECT_EQ(root->DisabledMapObjectCount(), 1);

  // Going through the root instead destroys the object and takes it out of the disabled count, 1
  // to 0.
  root->DestroyObjectImmediate(erased);
  EXPECT_EQ(root->DisabledMapObjectCount(), 0);
}

// Each of the three calls must log exactly one error and leave the list alone: an object with no
// map component, one whose component is not accepted for registration, and a removal of a plain
// object. The size is compared with a stored value because SetUp has already registered the
// markers.
TEST_F(MapObjectRootTest, RegistryRefusesObjectsWithoutAKnownClass) {
  enginetest::EngineTest::ErrorCounter errors;
  const size_t before = root->_list_map_object.size();
  root->CheckAddObject(rt::GameObject::Create("plain"));
  auto* parkour = rt::GameObject::Create("race");
  parkour->AddComponent<MapObjectMapParkour>();
  root->CheckAddObject(parkour);
  root->CheckDestroyObject(rt::GameObject::Create("plain2"));
  EXPECT_EQ(errors.errors, 3);
  EXPECT_EQ(root->_list_map_object.size(), before);
}

// The grid range is 14000 to 14999 with both ends included, and the whole name must be a number: a
// trailing letter, an empty name or a minus sign gives false.
TEST_F(MapObjectRootTest, GridIdsComeFromTheName) {
  struct Case {
    const char* name;
    bool grid;
  };
  const Case cases[] = {{"14000", true},   {"14999", true}, {"13999", false}, {"15000", false},
                        {"14003x", false}, {"", false},     {"-14003", false}};
  for (const Case& c : cases) EXPECT_EQ(MapObjectRoot::IsGridObject(rt::GameObject::Create(c.name)), c.grid) << c.name;
}

// Only y and z snap; x passes through. The size on each axis is first rounded to a whole number:
// an even one puts the centre on n(pos), an odd one on n(pos - 0.5) + 0.5. Size 3 at 1.2 gives
// n(0.7) = 1, so 1.5, and size 2 at 3.6 gives 4.
TEST_F(MapObjectRootTest, SnappingCentresOddExtentsOnHalfUnits) {
  struct Case {
    rt::Vector3 size, pos, want;
  };
  const Case cases[] = {
      {{1, 1, 1}, {7, 2.4f, 3.6f}, {7, 2.5f, 3.5f}},    {{2, 2, 2}, {7, 2.4f, 3.6f}, {7, 2, 4}},
      {{1, 1, 1}, {0, 0, 2.0f}, {0, 0.5f, 2.5f}},        // n(1.5) = 2: halves to even
      {{1, 1, 1}, {0, 0, 3.0f}, {0, 0.5f, 2.5f}},        // n(2.5) = 2
      {{1, 3, 2}, {0, 1.2f, 4.5f}, {0, 1.5f, 4}},        // n(4.5) = 4
      {{1, 2.6f, 0.4f}, {0, 0.7f, 0.7f}, {0, 0.5f, 1}},  // extents 3 (odd) and 0 (even)
  };
  for (const Case& c : cases) {
    const rt::Vector3 got = MapObjectRoot::ResetPositon(rt::Bounds({}, c.size), c.pos);
    EXPECT_EQ(got, c.want) << c.size.y << "x" << c.size.z << " at " << c.pos.y << "," << c.pos.z;
  }
  // Ending a move rounds to half units whatever the size: 1.26 is 2.52 halves, so 3 halves or 1.5,
  // and -0.74 is -1.48 halves, so -1 half or -0.5.
  rt::GameObject* moved = Piece(1001, {3, 1.26f, -0.74f});
  root->OnEndMoveObject(moved);
  EXPECT_EQ(moved->transform()->position(), rt::Vector3(3, 1.5f, -0.5f)) << "x kept, y and z to 0.5";
  moved->transform()->SetPosition({3, 0.25f, 0.75f});
  root->OnEndMoveObject(moved);
  EXPECT_EQ(moved->transform()->position(), rt::Vector3(3, 0, 1)) << "n(0.5) = 0, n(1.5) = 2";
}

TEST_F(MapObjectRootTest, TestPlayNeedsAPieceEvenAnErasedOne) {
  std::string error;
  EXPECT_FALSE(root->CanGoStartPreview(error));
  EXPECT_EQ(error, "场景物件不能为空");
  // The piece is inactive when the check runs, yet it is enough to make the map count as not
  // empty.
  Piece(1001, {})->SetActive(false);
  EXPECT_TRUE(root->CanGoStartPreview(error));
  // The text is filled in although the check passed, so a caller must go by the return value and
  // read the message only after false.
  EXPECT_EQ(error, "您当前物体有重叠,请检查关卡!");

  // With the overlap tests on, a piece on a player marker is refused and highlighted.
  DevConfig::MapEditorDisableAllConflictCheck = false;
  root->SetSpawnPointVisible(true);  // start-up hides them; the spawn step shows them
  // This is the exact position of the first spawn marker, so the two boxes coincide.
  rt::GameObject* onMarker = Piece(1002, {0, 6, -10});
  onMarker->AddComponent<rt::MeshRenderer>();
  // The renderer was added after the piece was registered; the frame lets the piece collect it
  // into _list_renderer.
  Frames(1);
  auto* piece = onMarker->GetComponent<MapObject>();
  ASSERT_FALSE(piece->_list_renderer.empty());
  // Turning the mesh off first makes the later enabled() check prove that the refusal itself
  // switched the highlight on.
  piece->SetBright(false);
  EXPECT_FALSE(root->CanGoStartPreview(error));
  EXPECT_EQ(error, "您当前物体有重叠,请检查关卡!");
  EXPECT_TRUE(piece->_list_renderer.front()->enabled());
  EXPECT_TRUE(root->CheckAllConflict());
}

// A round trip: the scene is changed, written, parsed and compared, then spoiled and restored from
// the same text. The single entry in objects also shows that the eight markers stay out of the
// piece list.
TEST_F(MapObjectRootTest, TheMapTextTakesMarkersWeaponListsAndLayerFactors) {
  EditorLayerMgr* layers = EditorLayerMgr::ins();
  EXPECT_EQ(layers->curEditLayer, 21) << "an empty map has the first terrain layer";
  EXPECT_FALSE(MapObjectRoot::json.empty()) << "start-up wrote the empty map";
  layers->GetLayerDataByIndex(21)->moveFactorX = 0.5f;
  layers->GetLayerDataByIndex(21)->moveFactorY = 0.8f;
  Piece(1001, {0, 1.5f, 2.5f});
  root->_list_spawn_points[2]->transform()->SetPosition({0, 7, 3});
  root->_list_weapon_spawn_points[1]->_weapon_ids = {4, -1, -1, -1, -1};

  const std::string text = root->SerializeToJson();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(MapObjectRoot::json, text);
  EXPECT_EQ(MapObjectRoot::record_json, text);
  auto map = Serializable::Map::FromJson(text);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->layers.size(), 1u);
  EXPECT_EQ(map->layers[0].layerIndex, 21);
  EXPECT_FLOAT_EQ(map->layers[0].moveFactorX, 0.5f);
  EXPECT_FLOAT_EQ(map->layers[0].moveFactorY, 0.8f);
  ASSERT_EQ(map->objects.size(), 1u);
  EXPECT_EQ(map->objects[0].prefab, "1001");
  EXPECT_EQ(map->objects[0].layerIndex, 21);
  ASSERT_EQ(map->spawn.points.size(), 4u);
  EXPECT_EQ(rt::Vector3(map->spawn.points[2].x, map->spawn.points[2].y, map->spawn.points[2].z), rt::Vector3(0, 7, 3));
  ASSERT_EQ(map->weapon_spawn_points.ids.size(), 4u);
  EXPECT_EQ(map->weapon_spawn_points.ids[1].ids, (std::vector<int32_t>{4, -1, -1, -1, -1}));
  // The tag was created without a position of its own; writing the map moved it to the second
  // marker, whose z is 6 * 1 - 10 = -4.
  EXPECT_EQ(weaponRoot->GetChild(1)->position(), rt::Vector3(0, 3, -4)) << "tags follow their markers";

  // The document read back puts the markers where they were.
  MapEditorStroageData doc;
  ASSERT_TRUE(doc.ReloadJson(text));
  // Marker and weapon list are spoiled so that the values checked after Reload can only come from
  // the document.
  root->_list_spawn_points[2]->transform()->SetPosition({0, 0, 0});
  root->_list_weapon_spawn_points[1]->_weapon_ids = {};
  MapObjectRoot::json.clear();  // as when a local map is opened
  root->Reload(doc);
  EXPECT_EQ(root->_list_spawn_points[2]->transform()->position(), rt::Vector3(0, 7, 3));
  EXPECT_EQ(root->_list_weapon_spawn_points[1]->_weapon_ids, (std::vector<int32_t>{4, -1, -1, -1, -1}));
  // The layer data is looked up again instead of kept from before, since Reload rebuilds the
  // layers.
  ASSERT_NE(layers->GetLayerDataByIndex(21), nullptr);
  EXPECT_FLOAT_EQ(layers->GetLayerDataByIndex(21)->moveFactorX, 0.5f);
}

// Records and markers are paired by index up to the shorter length. Two spawn records move markers
// 0 and 1 and leave marker 2 at its SetUp place, z = 6 * 2 - 10 = 2. Of six weapon records the
// first four are used, so marker 3 gets z 3.
TEST_F(MapObjectRootTest, ReloadPairsMarkersToTheShorterList) {
  MapEditorStroageData doc;
  Serializable::Map map;
  map.spawn.points = {{0, 1, 1}, {0, 2, 2}};  // two records for four markers
  for (int i = 0; i < 6; ++i) map.weapon_spawn_points.points.push_back({0, 9, float(i)});
  ASSERT_TRUE(doc.ReloadJson(map.ToJson()));
  MapObjectRoot::json.clear();
  enginetest::EngineTest::ErrorCounter errors;
  root->Reload(doc);
  EXPECT_EQ(errors.errors, 2) << "one line per list of another length";
  EXPECT_EQ(root->_list_spawn_points[1]->transform()->position(), rt::Vector3(0, 2, 2));
  EXPECT_EQ(root->_list_spawn_points[2]->transform()->position(), rt::Vector3(0, 6, 2)) << "unpaired: kept";
  EXPECT_EQ(root->_list_weapon_spawn_points[3]->transform()->position(), rt::Vector3(0, 9, 3));
}

TEST_F(MapObjectRootTest, LayerLayoutBySlot) {
  EditorLayerMgr* layers = EditorLayerMgr::ins();
  for (int slot : {1, 20, 21, 22, 30, 40, 41, 60}) layers->CreateLayer(slot, 1, 1);
  // Slots 0 and 61 lie outside the range 1 to 60. They are tried last, so the final check also
  // shows that neither takes over as edit layer.
  layers->CreateLayer(0, 1, 1);
  layers->CreateLayer(61, 1, 1);
  EXPECT_EQ(layers->GetLayerByIndex(61), nullptr);
  EXPECT_EQ(layers->GetLayerDataByIndex(61), nullptr);
  EXPECT_EQ(layers->GetLayerByIndex(0), root->transform());
  layers->RefreshData();
  struct Case {
    int slot;
    float x;
    float scaleZ;
  };
  // The rows fit three rules. Slots 1 to 20 stand at x = (41 - slot) * 100, so slot 20 is at 2100;
  // slots 41 to 60 at x = (21 - slot) * 100, so slot 60 is at -3900. Slots 22 to 40 stay at x 0
  // and take a z scale of (slot - 21) * 20, so slot 30 has 180. Slot 21 is the neutral one, with x
  // 0 and scale 1.
  const Case cases[] = {{1, 4000, 1},   {20, 2100, 1}, {21, 0, 1},   {41, -2000, 1},
                        {60, -3900, 1}, {22, 0, 20},   {30, 0, 180}, {40, 0, 380}};
  for (const Case& c : cases) {
    rt::Transform* t = layers->GetLayerByIndex(c.slot);
    ASSERT_NE(t, nullptr) << c.slot;
    EXPECT_EQ(t->name(), "layer" + std::to_string(c.slot));
    EXPECT_FLOAT_EQ(t->position().x, c.x) << c.slot;
    EXPECT_FLOAT_EQ(t->localScale().z, c.scaleZ) << c.slot;
  }
  EXPECT_EQ(layers->curEditLayer, 60) << "a new layer becomes the edit layer";
}

}  // namespace
