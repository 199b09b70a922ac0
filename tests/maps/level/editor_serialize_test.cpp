// The editor's map writer: the save roots below EditorSerialize fill a map document, unit scales
// and zero rotations are left out, the editor's theme, account, name, brief, mode and edge box go
// in; the rebuild half copies weapon markers and loads old documents by theme and name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/map_editor_config.h"
#include "editor/core/map_editor_stroage_data.h"
#include "foundation/config/static_data.h"
#include "game/core/battle_types.h"
#include "maps/level/editor_serialize.h"
#include "maps/level/editor_weapon_spawn_point_tag.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/scene_level_info.h"
#include "maps/level/terrain_merge_mgr.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/transform.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

using Serializable::Map;
using Serializable::MapObject;

// The default rotation is zero and the default scale is one, the two values the writer leaves out,
// so a piece built without them should come out with a position only.
MapObject Piece(const std::string& prefab, rt::Vector3 pos, int layer, rt::Vector3 rot = {},
                rt::Vector3 scale = {1, 1, 1}) {
  MapObject o;
  o.prefab = prefab;
  o.transform.position = pos;
  o.transform.rotation = rot;
  o.transform.scale = scale;
  o.layerIndex = layer;
  return o;
}

// The search restarts one character past the last hit, so overlapping hits count too: "aa" is
// found twice in "aaa". The tests count quoted keys, which can't overlap.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class EditorSerializeTest : public enginetest::EngineTest {
 protected:
  // The component table is loaded before a battle is created. Both checks are fatal, and gtest
  // doesn't run a test body after a fatal failure in SetUp, so the tests can build levels without
  // checking either again.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(MapLevelTemplates::LoadComponentTable());
    ASSERT_NE(MapLevelTemplates::CreateBattle(), nullptr);
  }
  // A hand-made editor scene: the writer above an objects root, a spawn root and a weapon root.
  struct EditorScene {
    MapEditor::EditorSerialize* writer;
    rt::Transform* objects;
    rt::Transform* spawn;
    rt::Transform* weapons;
  };
  // The writer is attached before its three roots exist, so a save has to look them up when ToJson
  // runs, not when the component is added. The roots are told apart by the component each one
  // carries.
  static EditorScene MakeScene() {
    auto* root = rt::GameObject::Create("Editor");
    EditorScene s{root->AddComponent<MapEditor::EditorSerialize>(), nullptr, nullptr, nullptr};
    auto* objects = rt::GameObject::Create("Objects", root->transform());
    objects->AddComponent<MapEditor::EditorSerializeObjectsRoot>();
    auto* spawn = rt::GameObject::Create("Spawn", root->transform());
    spawn->AddComponent<MapEditor::EditorSpawnPointsRoot>();
    auto* weapons = rt::GameObject::Create("WeaponSpawn", root->transform());
    weapons->AddComponent<MapEditor::EditorWeaponSpawnPointsRoot>();
    s.objects = objects->transform();
    s.spawn = spawn->transform();
    s.weapons = weapons->transform();
    return s;
  }
  // The name is data here: below the objects root, "layer21" becomes layer index 21 and "1001"
  // becomes the prefab of the written piece.
  static rt::GameObject* Child(rt::Transform* parent, const std::string& name, rt::Vector3 pos = {}) {
    auto* go = rt::GameObject::Create(name, parent);
    go->transform()->SetPosition(pos);
    return go;
  }
  // Each piece is folded into one string, such as "1001/21" for prefab 1001 on layer 21, so a
  // single comparison checks which pieces were written, in which order and on which layer.
  static std::vector<std::string> Prefabs(const std::vector<MapObject>& list) {
    std::vector<std::string> out;
    for (const auto& o : list) out.push_back(o.prefab + "/" + std::to_string(o.layerIndex));
    return out;
  }
};

TEST_F(EditorSerializeTest, ARebuiltLevelWritesItsDocumentBackWithOnlyPositionsForUnitTransforms) {
  Map doc;
  for (int l : {21, 41}) {
    Serializable::MapLayer layer;
    layer.layerIndex = l;
    doc.layers.push_back(layer);
  }
  // One piece has unit transforms, one only a scale and one only a rotation. The saved text should
  // therefore hold one "scale" key and one "rotation" key across all three.
  doc.objects = {Piece("1001", {0, -0.5f, 0}, 21), Piece("1005", {0, 1, 3}, 21, {}, {1, 1, 2}),
                 Piece("1002", {0, 4, -3}, 41, {0, 0, 90})};
  for (float z : {6.f, 2.f, -2.f, -6.f}) doc.spawn.points.push_back({0, 1, z});
  doc.weapon_spawn_points.points = {{0, 3, 0}, {0, 3, 4}};
  // The ids run parallel to the points: the first point offers -1 and 3, the second only 7. The
  // lists differ in length so that flattened or shifted ids would show up.
  doc.weapon_spawn_points.ids = {{{-1, 3}}, {{7}}};
  SceneLevelInfo* level = MapLevelTemplates::CreateLevel();
  ASSERT_NE(level, nullptr);
  // The document is first turned into scene objects. The writer added further down works from
  // those objects, so the comparison covers loading and saving together.
  ASSERT_TRUE(level->GetComponent<MapEditor::RuntimeSerialize>()->LoadFromJson(doc.ToJson()));

  // These statics are set after the load and differ from what the document holds, so finding them
  // in the saved text proves that the header comes from the editor's state at save time.
  MapEditorConfig::CurrentSelectTheme = 3;
  // This is 2^31 + 2, just above the largest signed 32-bit value, 2147483647. A creator squeezed
  // through a signed int would not come back the same.
  StaticData::luuid = 2147483650;
  // The quotes and multi-byte characters here, and the backslash in the brief, only survive the
  // round trip if the writer escapes strings correctly.
  MapEditorStroageData::current_map_name = "我的\"地图\"";
  MapEditorStroageData::current_map_brief = "a\\b";
  auto* writer = level->gameObject()->AddComponent<MapEditor::EditorSerialize>();
  const std::string text = writer->ToJson(nullptr);
  ASSERT_FALSE(text.empty());

  // The raw text is searched because parsing would hide the difference: a key left out reads back
  // as its default. The two closing braces after z end the position and the transform, leaving no
  // room for a rotation or scale.
  EXPECT_NE(text.find(R"({"prefab":"1001","transform":{"position":{"x":0,"y":-0.5,"z":0}},"layerIndex":21,)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("position":{"x":0,"y":1,"z":3},"scale":{"x":1,"y":1,"z":2}})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("position":{"x":0,"y":4,"z":-3},"rotation":{"x":0,"y":0,"z":90}})"), std::string::npos)
      << text;
  EXPECT_EQ(Count(text, "\"scale\""), 1u);
  EXPECT_EQ(Count(text, "\"rotation\""), 1u);

  auto back = Map::FromJson(text);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->version, "1.1");
  EXPECT_EQ(back->theme, 3);
  // The account number goes into creator, while uuid is written as zero.
  EXPECT_EQ(back->uuid, 0u);
  EXPECT_EQ(back->creator, 2147483650u);
  EXPECT_EQ(back->name, "我的\"地图\"");
  EXPECT_EQ(back->brief, "a\\b");
  EXPECT_EQ(back->MapInfoMode, 0);
  EXPECT_EQ(back->map_parkour, nullptr);
  EXPECT_EQ(back->map_expansion, nullptr);
  ASSERT_EQ(back->layers.size(), 2u);
  EXPECT_EQ(back->layers[1].layerIndex, 41);
  EXPECT_EQ(Prefabs(back->objects), (std::vector<std::string>{"1001/21", "1005/21", "1002/41"}));
  EXPECT_EQ(back->objects[1].transform.scale, Serializable::Vector3(1, 1, 2));
  // No rotation was written for this piece, so the zero comes from the reader's default.
  EXPECT_EQ(back->objects[0].transform.rotation, Serializable::Vector3(0, 0, 0));
  EXPECT_EQ(back->spawn.points, doc.spawn.points);
  EXPECT_EQ(back->weapon_spawn_points.points, doc.weapon_spawn_points.points);
  ASSERT_EQ(back->weapon_spawn_points.ids.size(), 2u);
  EXPECT_EQ(back->weapon_spawn_points.ids[0].ids, (std::vector<int32_t>{-1, 3}));
  EXPECT_EQ(back->weapon_spawn_points.ids[1].ids, (std::vector<int32_t>{7}));
}

TEST_F(EditorSerializeTest, LayersAndPiecesAreWrittenUnlessMarkedOrSwitchedOffThemselves) {
  EditorScene s = MakeScene();
  Child(s.objects, "helper")->AddComponent<DontSerializeThisToJson>();
  rt::Transform* shown = Child(s.objects, "layer21")->transform();
  Child(shown, "1001", {0, 0, 1});
  // The mark drops a single piece here, while on "helper" above it drops a direct child of the
  // objects root, which then gives neither a layer nor a piece.
  Child(shown, "1002", {0, 0, 2})->AddComponent<DontSerializeThisToJson>();
  Child(shown, "1003", {0, 0, 3})->SetActive(false);  // deleted, kept for undo
  Child(s.objects, "layer22");                        // empty: still a layer
  rt::GameObject* hidden = Child(s.objects, "layer41");
  // The piece's own active flag stays on and only its parent is switched off below. The writer
  // must test the object's own flag, since an in-hierarchy test would lose 1004.
  Child(hidden->transform(), "1004", {0, 0, 4});
  hidden->SetActive(false);  // a layer hidden in the editor keeps its pieces
  for (int i = 0; i < 3; ++i) Child(s.spawn, "P" + std::to_string(i));
  const std::string text = s.writer->ToJson(nullptr);
  auto map = Map::FromJson(text);
  ASSERT_NE(map, nullptr);
  std::vector<int> layers;
  for (const auto& l : map->layers) layers.push_back(l.layerIndex);
  EXPECT_EQ(layers, (std::vector<int>{21, 22, 41}));
  EXPECT_EQ(Prefabs(map->objects), (std::vector<std::string>{"1001/21", "1004/41"}));
  EXPECT_NE(text.find(R"("spawn":{"points":[]})"), std::string::npos) << "three start markers write none";
  EXPECT_NE(text.find(R"("weapon_spawn_points":{"points":[],"ids":[]})"), std::string::npos);

  // The older flat layout: the pieces directly under the objects root.
  EditorScene flat = MakeScene();
  // With no layer objects in between, the pieces get layer index 0 and the layer list stays empty.
  // The first scene still exists, so the expected lists also show that a writer reads only below
  // its own object.
  Child(flat.objects, "1001", {0, 1, 0});
  Child(flat.objects, "1006", {0, 2, 0})->AddComponent<DontSerializeThisToJson>();
  Child(flat.objects, "1002", {0, 3, 0});
  // Four markers are enough for the points to be written, unlike the three in the scene above.
  // Marker i sits at z = i, so points[3] must be (0, 1, 3).
  for (int i = 0; i < 4; ++i) Child(flat.spawn, "P" + std::to_string(i), {0, 1, float(i)});
  auto* marker = Child(flat.weapons, "W1", {0, 5, 1})->AddComponent<EditorWeaponSpawnPointTag>();
  marker->weapon_ids = {2, -1};
  // A switched-off marker must drop out of both points and ids, or the two lists would no longer
  // line up.
  Child(flat.weapons, "W2", {0, 5, 2})->AddComponent<EditorWeaponSpawnPointTag>()->gameObject()->SetActive(false);
  auto flatMap = Map::FromJson(flat.writer->ToJson(nullptr));
  ASSERT_NE(flatMap, nullptr);
  EXPECT_TRUE(flatMap->layers.empty());
  EXPECT_EQ(Prefabs(flatMap->objects), (std::vector<std::string>{"1001/0", "1002/0"}));
  ASSERT_EQ(flatMap->spawn.points.size(), 4u);
  EXPECT_EQ(flatMap->spawn.points[3], Serializable::Vector3(0, 1, 3));
  EXPECT_EQ(flatMap->weapon_spawn_points.points, (std::vector<Serializable::Vector3>{{0, 5, 1}}));
  ASSERT_EQ(flatMap->weapon_spawn_points.ids.size(), 1u);
  EXPECT_EQ(flatMap->weapon_spawn_points.ids[0].ids, (std::vector<int32_t>{2, -1}));
}

TEST_F(EditorSerializeTest, WideAndParkourMapsCarryTheEditorsEdgeBox) {
  // The four sides have different values, so a writer that mixes up two of them is caught. Left is
  // the positive side and right the negative one.
  MapEditorStroageData::edgebox_left = 60;
  MapEditorStroageData::edgebox_right = -60;
  MapEditorStroageData::edgebox_up = 50;
  MapEditorStroageData::edgebox_down = -45;
  EditorScene s = MakeScene();
  Child(Child(s.objects, "layer21")->transform(), "1001");
  for (MapGameMode mode : {MapGameMode::Normal, MapGameMode::Parkour, MapGameMode::Share, MapGameMode::Creation}) {
    SCOPED_TRACE(int(mode));
    // Only the mode changes between the four saves of the same scene. Parkour adds map_parkour,
    // Share adds map_expansion, and Normal and Creation add neither, so a section left over from
    // an earlier save would fail.
    MapEditorConfig::CurrentMapGameMode = mode;
    auto map = Map::FromJson(s.writer->ToJson(nullptr));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->MapInfoMode, int(mode));
    EXPECT_EQ(map->map_parkour != nullptr, mode == MapGameMode::Parkour);
    EXPECT_EQ(map->map_expansion != nullptr, mode == MapGameMode::Share);
    if (map->map_parkour) {
      EXPECT_EQ(map->map_parkour->edgebox_left, 60);
      EXPECT_EQ(map->map_parkour->edgebox_right, -60);
      EXPECT_EQ(map->map_parkour->edgebox_down, -45);
      EXPECT_EQ(map->map_parkour->edgebox_up, 50);
    }
    if (map->map_expansion) {
      EXPECT_EQ(map->map_expansion->edgebox_up, 50);
      EXPECT_EQ(map->map_expansion->edgebox_down, -45);
      EXPECT_EQ(map->map_expansion->bigMap, 1);
    }
  }
  // The statics come back to the editor's defaults between tests.
  rt::Statics::ResetAll();
  EXPECT_EQ(MapEditorStroageData::edgebox_left, 44.87f);
  EXPECT_EQ(MapEditorStroageData::edgebox_down, -40.0f);
}

TEST_F(EditorSerializeTest, AnAskedForMergeRunsOnceAndADocumentThatWouldNotReadBackIsNotWritten) {
  EditorScene s = MakeScene();
  rt::Transform* layer = Child(s.objects, "layer21")->transform();
  // Five pieces stand one unit apart at z = 0 to 4. Merged, they give a single collider with a z
  // scale of 5, five terrain entries and no ordinary objects.
  for (int z = 0; z < 5; ++z) Child(layer, "14001", {0, 0, float(z)});
  TerrainMergeMgr::ins()->needMerge = true;
  auto merged = Map::FromJson(s.writer->ToJson(nullptr));
  ASSERT_NE(merged, nullptr);
  EXPECT_TRUE(merged->objects.empty());
  ASSERT_EQ(merged->colliders.size(), 1u);
  EXPECT_EQ(merged->colliders[0].transform.scale.z, 5);
  EXPECT_EQ(merged->terrain.size(), 5u);
  // The save itself clears the request, so a caller has to set needMerge again before each save
  // that should merge.
  EXPECT_FALSE(TerrainMergeMgr::ins()->needMerge);
  // Saving the same scene again yields all five pieces, so the merge changes the document and
  // leaves the scene objects in place.
  auto plain = Map::FromJson(s.writer->ToJson(nullptr));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->objects.size(), 5u) << "a later plain save writes the pieces unmerged";
  EXPECT_TRUE(plain->colliders.empty());

  // A piece name the strict reader refuses would make the whole map unreadable: nothing is
  // written and the failure is reported.
  Child(layer, "../1001");
  ErrorCounter errors;
  // An empty string is how ToJson signals failure, so a caller must check for it before storing
  // the result.
  EXPECT_EQ(s.writer->ToJson(nullptr), "");
  EXPECT_GE(errors.errors, 1);
}

TEST_F(EditorSerializeTest, WeaponMarkersAreCopiedFromTheFirstUntilEveryPointHasOne) {
  auto* root = rt::GameObject::Create("WeaponSpawn");
  auto* weapons = root->AddComponent<MapEditor::EditorWeaponSpawnPointsRoot>();
  for (int i = 0; i < 4; ++i) {
    auto* w = Child(root->transform(), "W" + std::to_string(i + 1));
    w->AddComponent<EditorWeaponSpawnPointTag>();
    // Only the first marker gets this child, which works as a tracer: any later marker that has a
    // "Glow" must have been cloned from the first.
    if (i == 0) Child(w->transform(), "Glow");
  }
  Map doc;
  // Six points meet four markers, so two must be added. Markers 1 to 3 are reused without a
  // "Glow", while 4 and 5 are copies that have one.
  for (int i = 0; i < 6; ++i) {
    doc.weapon_spawn_points.points.push_back({0, 2, float(i)});
    doc.weapon_spawn_points.ids.push_back({{i}});
  }
  EXPECT_TRUE(weapons->DeSerializeObject(doc));
  ASSERT_EQ(root->transform()->childCount(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    rt::Transform* w = root->transform()->GetChild(i);
    EXPECT_EQ(w->position(), rt::Vector3(0, 2, float(i)));
    // A copy starts with the first marker's data, so its ids have to be overwritten as well:
    // marker 5 must hold {5}, not {0}.
    EXPECT_EQ(w->GetComponent<EditorWeaponSpawnPointTag>()->weapon_ids, (std::vector<int32_t>{i}));
    EXPECT_EQ(w->Find("Glow") != nullptr, i == 0 || i >= 4) << "the new markers are copies of the first";
  }
  // No points: false, the markers stay.
  EXPECT_FALSE(weapons->DeSerializeObject(Map{}));
  EXPECT_EQ(root->transform()->childCount(), 6);
}

TEST_F(EditorSerializeTest, AnOldDocumentLoadsItsPiecesByThemeAndName) {
  struct Case {
    int theme;
    const char* name;
    // The number of children expected below "Objects" after the load, 1 if the piece's template
    // was found and 0 if not.
    int built;
    int errors;
  };
  // Theme 4 holds the old template; themes 1, 2, 3, 8 and 11 expect missing ones silently, every
  // other theme reports them.
  const Case cases[] = {
      {4, "drifting_crate", 1, 0}, {2, "drifting_crate", 0, 0}, {5, "drifting_crate", 0, 1},
      {1, "no_such_piece", 0, 0},  {2, "no_such_piece", 0, 0},  {3, "no_such_piece", 0, 0},
      {8, "no_such_piece", 0, 0},  {11, "no_such_piece", 0, 0}, {0, "no_such_piece", 0, 1},
      {4, "no_such_piece", 0, 1},  {7, "no_such_piece", 0, 1},  {9, "no_such_piece", 0, 1},
      {10, "no_such_piece", 0, 1}, {12, "no_such_piece", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.theme) + " " + c.name);
    Map doc;
    // This version selects the older loading path, where a piece is looked up by theme and name;
    // the writer itself puts out "1.1".
    doc.version = "1.0";
    doc.theme = c.theme;
    doc.objects = {Piece(c.name, {0, 2, 1}, 0)};
    SceneLevelInfo* level = MapLevelTemplates::CreateLevel();
    ASSERT_NE(level, nullptr);
    // The counter is created after the level, so it sees only errors reported from the load
    // onwards.
    ErrorCounter errors;
    // A missing piece does not fail the load: the result is true in every case, and only the error
    // count and the child count tell them apart.
    EXPECT_TRUE(level->GetComponent<MapEditor::RuntimeSerialize>()->LoadFromJson(doc.ToJson()));
    EXPECT_EQ(errors.errors, c.errors);
    rt::Transform* objects = level->transform()->Find("Objects");
    ASSERT_EQ(objects->childCount(), c.built);
    if (c.built) {
      EXPECT_EQ(objects->GetChild(0)->gameObject()->name(), c.name);
      EXPECT_EQ(objects->GetChild(0)->position(), rt::Vector3(0, 2, 1));
    }
    // The level is removed at once, not at some later point, so the next case starts without this
    // one's objects.
    rt::Object::DestroyImmediate(level->gameObject());
  }
}

}  // namespace
