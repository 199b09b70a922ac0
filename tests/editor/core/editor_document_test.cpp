// The editor document read from map texts: layers, old-map conversions, edge boxes by mode,
// weapon lists copied, refused texts leaving the document as it was; and the session state.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor/core/map_object_root.h"
#include "foundation/config/game_config.h"
#include "maps/serializable/serializable.h"
#include "runtime/lua/lua_state.h"
#include "runtime/engine/game_object.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "ui/lua/lua_mgr.h"

namespace {

using Serializable::Map;
using Serializable::MapObject;
using Data = MapEditorStroageData;

// Only the prefab, transform and layer are set here, and other fields keep what MapObject gives
// them. The default scale is one, not zero, so a piece made without a scale keeps its size.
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

// A key is the theme, a slash and the old piece name, and index_id is the template id that takes
// its place. "50" stands under both 25 and 24, so a lookup that ignored the theme could not give
// both 3050 and 2450.
constexpr const char* kOldNames = R"(
TBX = TBX or {}
TBX.OldComponentIndex_config = {
  [1] = { prefab_name = "25/50", index_id = 3050 },
  [2] = { prefab_name = "24/50", index_id = 2450 },
  [3] = { prefab_name = "25/Rock", index_id = 3001 },
}
)";

class EditorDocumentTest : public enginetest::EngineTest {
 protected:
  // The order matters: the base sets up the engine, LuaMgr then supplies the Lua state, and the
  // names are in that state before InitAllConfig runs. A script that fails is a fatal failure, so
  // gtest skips the test body.
  void SetUp() override {
    EngineTest::SetUp();
    auto* host = rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>();
    ASSERT_TRUE(host->state()->DoString(kOldNames, "old_names"));
    GameConfig::instance()->InitAllConfig();
  }
};

TEST_F(EditorDocumentTest, MapWithoutLayersGetsTheFirstTerrainLayer) {
  Map map;
  Data doc;
  ASSERT_TRUE(doc.ReloadJson(map.ToJson()));
  ASSERT_EQ(doc._layer_objs->size(), 1u);
  const Data::MapLayerData& l = doc._layer_objs->front();
  EXPECT_EQ(l.layerIndex, 21);
  EXPECT_EQ(l.moveFactorX, 1);
  EXPECT_EQ(l.moveFactorY, 1);
  EXPECT_TRUE(l.visible);
  EXPECT_EQ(l.name, "未命名");

  // The same document is read a second time. Two layers rather than three show that a read
  // replaces the list, and that the layer made for the empty map does not linger.
  map.layers.resize(2);
  map.layers[0].layerIndex = 3;
  map.layers[0].moveFactorX = 0.5f;
  map.layers[0].moveFactorY = 0.8f;
  map.layers[1].layerIndex = 44;
  ASSERT_TRUE(doc.ReloadJson(map.ToJson()));
  ASSERT_EQ(doc._layer_objs->size(), 2u);
  EXPECT_EQ((*doc._layer_objs)[0].layerIndex, 3);
  EXPECT_FLOAT_EQ((*doc._layer_objs)[0].moveFactorX, 0.5f);
  EXPECT_FLOAT_EQ((*doc._layer_objs)[0].moveFactorY, 0.8f);
  EXPECT_EQ((*doc._layer_objs)[1].layerIndex, 44);
}

TEST_F(EditorDocumentTest, ObjectsOfOldAndNewMapsByTheme) {
  struct Case {
    const char* version;
    int theme;
    const char* prefab;
    std::string wantPrefab;
    rt::Vector3 wantScale, wantRotation;
  };
  // Neither is a default, so a correction that resets the scale to 1 and the rotation to 0 stands
  // out from pieces that keep their values.
  const rt::Vector3 scaled{2, 2, 2}, turned{0, 90, 0};
  // Version 1.0 with theme 25 and "50" looks up "25/50" and gives "3050". Version 1.1 takes the
  // same "50" as an id already and leaves it.
  const Case cases[] = {
      {"1.0", 25, "50", "3050", {1, 1, 1}, {0, 0, 0}},  // corrected piece of theme 25
      {"1.0", 24, "50", "2450", scaled, turned},        // the same name elsewhere keeps its values
      {"1.0", 25, "Rock", "3001", scaled, turned},
      {"1.0", 25, "Gone", "0", scaled, turned},  // unknown old names: no template
      {"1.1", 25, "50", "50", scaled, turned},   // new maps name ids and are not corrected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " theme " << c.theme << " " << c.prefab);
    Map map;
    map.version = c.version;
    map.theme = c.theme;
    // The pieces differ only in position and layer: 0 must turn into 21 while 45 passes through.
    // Positions are kept even in the case that resets scale and rotation.
    map.objects = {Piece(c.prefab, {0, 1, 2}, 0, turned, scaled), Piece(c.prefab, {0, 3, 4}, 45, turned, scaled)};
    map.terrain = {Piece(c.prefab, {0, 5, 6}, 0, turned, scaled)};
    Data doc;
    ASSERT_TRUE(doc.ReloadJson(map.ToJson()));
    ASSERT_EQ(doc._map_objs->size(), 2u);
    const Data::MapObjectData& o = doc._map_objs->front();
    EXPECT_EQ(o.prefab, c.wantPrefab);
    EXPECT_EQ(o.position, rt::Vector3(0, 1, 2));
    EXPECT_EQ(o.localScale, c.wantScale);
    EXPECT_EQ(o.rotation, c.wantRotation);
    EXPECT_EQ(o.layerIndex, 21) << "layer 0 is the first terrain layer";
    EXPECT_EQ((*doc._map_objs)[1].layerIndex, 45);
    // Terrain takes the converted name but no corrections.
    ASSERT_EQ(doc._terrain_objs->size(), 1u);
    EXPECT_EQ(doc._terrain_objs->front().prefab, c.wantPrefab);
    EXPECT_EQ(doc._terrain_objs->front().localScale, scaled);
    EXPECT_EQ(doc._terrain_objs->front().layerIndex, 21);
  }
}

TEST_F(EditorDocumentTest, EdgeBoxByMode) {
  struct Case {
    int mode;
    bool expansion, parkour;
    float left, right, up, down;
  };
  // An expansion sets the box in both modes tried with one, 2 and 1. The parkour box counts in
  // mode 1 when there is no expansion and is ignored in mode 0, where the kEdge constants apply.
  const Case cases[] = {
      {2, true, false, 60, -60, 50, -45},
      {0, false, false, Data::kEdgeLeft, Data::kEdgeRight, Data::kEdgeUp, Data::kEdgeDown},
      {1, false, true, 30, -30, 20, -10},
      {1, true, true, 60, -60, 50, -45},                                                    // the expansion wins
      {0, false, true, Data::kEdgeLeft, Data::kEdgeRight, Data::kEdgeUp, Data::kEdgeDown},  // not a race
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " expansion " << c.expansion << " parkour " << c.parkour);
    // The edges are static, so the values of one case would carry over into the next. 7 is in none
    // of the boxes written here and gives away an edge that the read did not set.
    Data::edgebox_left = Data::edgebox_right = Data::edgebox_up = Data::edgebox_down = 7;
    Map map;
    map.MapInfoMode = c.mode;
    if (c.expansion) {
      map.map_expansion = std::make_shared<Serializable::MapExpansion>();
      map.map_expansion->SetEdgeBox(60, -60, 50, -45);
    }
    if (c.parkour) {
      map.map_parkour = std::make_shared<Serializable::MapParkour>();
      *map.map_parkour = {};
      map.map_parkour->edgebox_left = 30;
      map.map_parkour->edgebox_right = -30;
      map.map_parkour->edgebox_up = 20;
      map.map_parkour->edgebox_down = -10;
    }
    Data doc;
    ASSERT_TRUE(doc.ReloadJson(map.ToJson()));
    EXPECT_EQ(Data::edgebox_left, c.left);
    EXPECT_EQ(Data::edgebox_right, c.right);
    EXPECT_EQ(Data::edgebox_up, c.up);
    EXPECT_EQ(Data::edgebox_down, c.down);
  }
}

TEST_F(EditorDocumentTest, SpawnAndWeaponPointsAreCopied) {
  Map map;
  map.name = "my map";
  map.brief = "short";
  // z runs -10, -4, 2, 8, so the point checked at index 3 is (0, 6, 8).
  for (int i = 0; i < 4; ++i) map.spawn.points.push_back({0, 6, float(6 * i - 10)});
  map.weapon_spawn_points.points = {{0, 3, -10}, {0, 3, -4}, {0, 3, 2}, {0, 3, 8}};
  map.weapon_spawn_points.ids = {{{1, 5}}, {{}}, {{2}}};  // the fourth point has no entry
  Data doc;
  ASSERT_TRUE(doc.ReloadJson(map.ToJson()));
  EXPECT_EQ(doc.map_name, "my map");
  EXPECT_EQ(doc.map_brief, "short");
  EXPECT_EQ(Data::current_map_name, "my map");
  EXPECT_EQ(Data::current_map_brief, "short");
  ASSERT_EQ(doc._spawn_points->size(), 4u);
  EXPECT_EQ((*doc._spawn_points)[3].position, rt::Vector3(0, 6, 8));
  ASSERT_EQ(doc._weapon_spawn_points->size(), 4u);
  // Id lists go to points by index. An empty entry and a missing one both end as an empty list, so
  // there may be fewer entries than points.
  EXPECT_EQ((*doc._weapon_spawn_points)[0].ids, (std::vector<int32_t>{1, 5}));
  EXPECT_TRUE((*doc._weapon_spawn_points)[1].ids.empty());
  EXPECT_EQ((*doc._weapon_spawn_points)[2].ids, (std::vector<int32_t>{2}));
  EXPECT_TRUE((*doc._weapon_spawn_points)[3].ids.empty());
  EXPECT_EQ((*doc._weapon_spawn_points)[1].position, rt::Vector3(0, 3, -4));
}

// The result is false only for a tagged text that cannot be read; a text without the tag is passed
// over and gives true. One document serves all the cases, so damage done by one would show in the
// next as well.
TEST_F(EditorDocumentTest, TextsThatAreNotMapsOrDoNotReadLeaveTheDocument) {
  Map map;
  map.name = "kept";
  map.objects = {Piece("1001", {0, 1, 1}, 21)};
  Data doc;
  ASSERT_TRUE(doc.ReloadJson(map.ToJson()));
  // Kept to compare the list itself: a list built anew with the same piece would pass the size
  // check but not this one.
  auto objects = doc._map_objs;
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"", true},
      {"{\"name\":\"x\"}", true},  // no map tag: not a map, nothing to do
      {"{\"TAG_FOR_MAP_JSON\":true,\"name\":", false},
      {"{\"TAG_FOR_MAP_JSON\":true,\"uuid\":1e999}", false},
      {std::string("{\"TAG_FOR_MAP_JSON\":true,\"name\":\"a\0b\"}", 36), false},
      {"{\"TAG_FOR_MAP_JSON\":true,\"objects\":[{\"prefab\":\"../x\"}]}", false},
      {"{\"TAG_FOR_MAP_JSON\":true,\"layers\":" + std::string(5000, '[') + std::string(5000, ']') + "}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_EQ(doc.ReloadJson(c.text), c.ok);
    EXPECT_EQ(doc.map_name, "kept");
    EXPECT_EQ(doc._map_objs, objects);
    ASSERT_EQ(doc._map_objs->size(), 1u);
  }
}

TEST_F(EditorDocumentTest, ClearForgetsThePendingDocumentButKeepsTheRecord) {
  Map map;
  map.name = "last";
  MapObjectRoot::json = map.ToJson();
  // Both texts start out equal, so after Clear the difference between them can only come from
  // Clear.
  MapObjectRoot::record_json = MapObjectRoot::json;
  MapEditorMgr::ins()->HasPreview = true;

  auto pending = std::make_shared<Data>();
  ASSERT_TRUE(pending->ReloadJson());
  EXPECT_EQ(pending->map_name, "last") << "refilled from the last serialisation";
  MapObjectRoot::data = pending;

  // Clear is static and lets go of the shared handle only. The local pointer keeps the document
  // alive, so it can still be refilled below.
  Data::Clear();
  EXPECT_EQ(MapObjectRoot::data, nullptr);
  EXPECT_TRUE(MapObjectRoot::json.empty());
  EXPECT_EQ(MapObjectRoot::record_json, map.ToJson());
  EXPECT_FALSE(MapEditorMgr::ins()->HasPreview);
  // With no last text, a refill keeps what the document had.
  ASSERT_TRUE(pending->ReloadJson());
  EXPECT_EQ(pending->map_name, "last");
}

TEST_F(EditorDocumentTest, SessionStateLastsUntilCleared) {
  MapEditorMgr* mgr = MapEditorMgr::ins();
  EXPECT_EQ(mgr->touchBehaviour, TouchBehaviour::Added);
  EXPECT_TRUE(mgr->EnableAutoGrid);
  mgr->touchBehaviour = TouchBehaviour::Deleted;
  mgr->CurrentStep = MapEditorStep::WeaponSpawn;
  mgr->EnableAutoGrid = false;
  mgr->IsShowBottomToolbar = false;
  mgr->HasPreview = true;
  EXPECT_EQ(MapEditorMgr::ins(), mgr) << "one instance for the run";
  EXPECT_EQ(MapEditorMgr::ins()->touchBehaviour, TouchBehaviour::Deleted);
  // Clear resets the one instance in place, so the pointer taken at the start stays good and shows
  // the defaults again.
  mgr->Clear();
  EXPECT_EQ(mgr->touchBehaviour, TouchBehaviour::Added);
  EXPECT_EQ(mgr->CurrentStep, MapEditorStep::MapObject);
  EXPECT_TRUE(mgr->EnableAutoGrid);
  EXPECT_TRUE(mgr->IsShowBottomToolbar);
  EXPECT_FALSE(mgr->HasPreview);
}

TEST_F(EditorDocumentTest, LayerZeroBecomesTheFirstTerrainLayer) {
  // Only 0 is changed and a negative index passes through. 21 gives 21, so converting an index
  // twice does no harm.
  for (auto [in, out] : {std::pair{0, 21}, {1, 1}, {21, 21}, {60, 60}, {-3, -3}})
    EXPECT_EQ(MapEditorMgr::ConvertLayerIndex(in), out) << in;
}

}  // namespace
