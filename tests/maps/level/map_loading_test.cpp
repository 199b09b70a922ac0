/*
 * Checks how a map document becomes a playable level: pieces under their layers, start and weapon
 * markers, ids, wall positions, and physics that can be frozen and released. A document travels as
 * JSON text into the RuntimeSerialize of a fresh level; AutoLoadSyncable on its MapSceneRoot then
 * numbers the synced parts and fills the room's lists. The component table must be loaded before
 * the battle is created, and the battle before a level is numbered. GameMgr, MultiPlayerMgr and
 * the spawn id base are static state shared by the levels of a test.
 */
#include <gmock/gmock.h>

#include <map>

#include "foundation/config/game_config.h"
#include "game/core/game_mgr.h"
#include "maps/level/editor_weapon_spawn_point_tag.h"
#include "maps/level/level_markers.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/map_scene_root.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/scene_level_info.h"
#include "maps/level/weapon_spawn_point_fixed.h"
#include "maps/objects/physical_broken_clip.h"
#include "maps/serializable/serializable.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_map_object.h"
#include "net/battle/syncable_object.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

using Serializable::Map;
using Serializable::MapObject;

MapObject Piece(int id, float y, float z, int layer, const char* tag = nullptr) {
  MapObject o;
  o.prefab = std::to_string(id);
  o.transform.position = {0, y, z};
  o.layerIndex = layer;
  (void)tag;
  return o;
}

// 3 synced crates (one on a fore layer listed first), 2 synced movers, 1 placed bat and 2 snow
// blocks on a floor.
std::string FixtureDocument() {
  Map map;
  for (int l : {21, 41}) {
    Serializable::MapLayer layer;
    layer.layerIndex = l;
    map.layers.push_back(layer);
  }
  // 1001 is the floor, 1005 a crate, 1006 a mover, 1007 a snow block and 1008 the bat. No two
  // pieces of a kind share a place, which Ids() needs to keep them apart.
  map.objects = {Piece(1005, 4, -3, 41),  Piece(1001, -0.5, 0, 21), Piece(1005, 1, 3, 21),
                 Piece(1006, 2, -8, 21),  Piece(1007, 0.25, 8, 21), Piece(1005, 1, 5, 21),
                 Piece(1008, 0.5, 0, 21), Piece(1006, 2, 8, 21),    Piece(1007, 0.75, 8, 21)};
  for (float z : {6.f, 2.f, -2.f, -6.f}) map.spawn.points.push_back({0, 1, z});
  map.weapon_spawn_points.points = {{0, 3, 0}, {0, 3, 4}};
  map.weapon_spawn_points.ids = {{{-1, 3, -1, 5, -1}}, {{0}}};
  return map.ToJson();
}

class MapLoadingTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(MapLevelTemplates::LoadComponentTable());
    battle = MapLevelTemplates::CreateBattle();
    ASSERT_NE(battle, nullptr);
    ASSERT_NE(GameMgr::ins(), nullptr);
  }

  // A level filled from the text and numbered.
  SceneLevelInfo* Load(const std::string& json) {
    // Checks with EXPECT and returns null itself, since gtest's ASSERT macros do not compile in a
    // function that returns a value; callers assert on the result.
    SceneLevelInfo* level = MapLevelTemplates::CreateLevel();
    EXPECT_NE(level, nullptr);
    if (!level) return nullptr;
    EXPECT_TRUE(level->GetComponent<MapEditor::RuntimeSerialize>()->LoadFromJson(json));
    level->GetComponent<MapSceneRoot>()->AutoLoadSyncable(GameMgr::ins());
    return level;
  }

  // Every numbered object of the level: (kind + position z and y) -> id.
  static std::map<std::string, int> Ids(SceneLevelInfo* level) {
    std::map<std::string, int> out;
    auto key = [](const char* kind, rt::Component* c) {
      // Keys hold hundredths cut to whole numbers, z before y: a crate at y 4, z -3 becomes
      // object@-300,400. Two parts of one kind at one place would share a key, and the later id
      // would replace the earlier.
      rt::Vector3 p = c->transform()->position();
      return std::string(kind) + "@" + std::to_string(int(p.z * 100)) + "," + std::to_string(int(p.y * 100));
    };
    for (auto* o : level->GetComponentsInChildren<SyncableObject>(true)) out[key("object", o)] = o->id;
    for (auto* o : level->GetComponentsInChildren<SyncableMapObject>(true)) out[key("mapobject", o)] = o->id;
    for (auto* o : level->GetComponentsInChildren<FixedMapSpawnWeapon>(true)) out[key("weapon", o)] = o->SpawnId;
    for (auto* o : level->GetComponentsInChildren<PhysicalBrokenClip>(true)) out[key("block", o)] = o->SpawnId();
    return out;
  }

  rt::GameObject* battle = nullptr;
};

TEST_F(MapLoadingTest, IdsFollowTheHierarchyFromSixOnEveryLoad) {
  const std::string doc = FixtureDocument();
  std::map<std::string, int> first;
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      // A second client: everything static starts again.
      rt::Statics::ResetAll();
      // The reset takes the table and the battle with it, so the steps of SetUp are repeated in
      // the same order before the next level.
      rt::Engine::Init();
      ASSERT_TRUE(MapLevelTemplates::LoadComponentTable());
      battle = MapLevelTemplates::CreateBattle();
    }
    SceneLevelInfo* level = Load(doc);
    ASSERT_NE(level, nullptr);
    // Kinds are numbered one after the other: synced objects 6 to 8, map objects 9 and 10, the
    // weapon 11, blocks 12 and 13. Inside a kind the hierarchy decides.
    auto ids = Ids(level);
    // Layer 21 lies before layer 41, so the fore crate listed first comes third.
    std::map<std::string, int> expected = {
        {"object@300,100", 6},     {"object@500,100", 7}, {"object@-300,400", 8}, {"mapobject@-800,200", 9},
        {"mapobject@800,200", 10}, {"weapon@0,50", 11},   {"block@800,25", 12},   {"block@800,75", 13},
    };
    EXPECT_EQ(ids, expected) << "round " << round;
    if (round == 0)
      first = ids;
    else
      EXPECT_EQ(ids, first);
    // The base is the last id given: eight parts counted from 6 end at 13.
    EXPECT_EQ(MapSceneRoot::CurrentMapDynamicSpawnIdBase, 13);
    MultiPlayerMgr* room = MultiPlayerMgr::ins();
    ASSERT_NE(room, nullptr);
    // The stored base leaves kSpawnerIdRange ids after 13 to the level's spawners; the first id
    // the room hands out is one above it.
    EXPECT_EQ(room->_AutoGenSpawnIdBaseOnThisMap, 13 + MultiPlayerMgr::kSpawnerIdRange);
    EXPECT_EQ(room->mSyncObjects.size(), 3u);
    EXPECT_EQ(room->mSyncMapObjects.size(), 2u);
    EXPECT_EQ(room->mDestroyPieces.size(), 2u);
    EXPECT_NE(room->GetSyncMapObject(10), nullptr);
    EXPECT_NE(room->GetDestroyPiece(13), nullptr);
    // The room's own spawns start above the ids the level's spawners count on with.
    EXPECT_EQ(room->AutoGenSpawnIdBaseOnThisMap(), 14 + MultiPlayerMgr::kSpawnerIdRange);
  }
}

TEST_F(MapLoadingTest, ASecondCallChangesNothingAndTheDocumentRebuildsTheSaveRoots) {
  SceneLevelInfo* level = Load(FixtureDocument());
  ASSERT_NE(level, nullptr);
  auto* root = level->GetComponent<MapSceneRoot>();
  root->AutoLoadSyncable(GameMgr::ins());
  EXPECT_EQ(MapSceneRoot::CurrentMapDynamicSpawnIdBase, 13);
  // The text is good, so the refusal comes from the loader having been used before.
  EXPECT_FALSE(level->GetComponent<MapEditor::RuntimeSerialize>()->LoadFromJson(FixtureDocument()));
  // Start markers at the document's points; one weapon marker became two.
  rt::Transform* spawn = level->transform()->Find("Spawn");
  ASSERT_EQ(spawn->childCount(), 4);
  EXPECT_EQ(spawn->GetChild(3)->position(), rt::Vector3(0, 1, -6));
  ASSERT_EQ(level->WeaponSpawnInfoForMapEditor.size(), 2u);
  // Lists the caller still holds are its own: the next wave fills another one.
  auto first = level->GetRandomWeaponIndex();
  auto second = level->GetRandomWeaponIndex();
  ASSERT_TRUE(first && second);
  // Point 0 lists -1, 3, -1, 5, -1. The two waves give 4 and 6, so the -1 entries are passed over
  // and a listed id comes out one higher.
  EXPECT_EQ((*first)[0], 4);
  EXPECT_EQ((*second)[0], 6);
  // With both lists released, the next wave must still hold one entry per weapon point, two here,
  // with nothing left from earlier waves.
  first.reset();
  second.reset();
  EXPECT_THAT(*level->GetRandomWeaponIndex(), ::testing::SizeIs(2));
  rt::Vector3 at;
  EXPECT_TRUE(level->GetWeaponSpawnPoint(1, at));
  EXPECT_EQ(at, rt::Vector3(0, 3, 4));
  // An index past the last point returns false and also overwrites the output with zero, so the
  // value from the call before does not survive.
  EXPECT_FALSE(level->GetWeaponSpawnPoint(2, at));
  EXPECT_EQ(at, rt::Vector3(0, 0, 0));
  // Pieces sit under their layers, named by their component ids.
  rt::Transform* layer41 = level->transform()->Find("Objects/layer41");
  ASSERT_NE(layer41, nullptr);
  ASSERT_EQ(layer41->childCount(), 1);
  EXPECT_EQ(layer41->GetChild(0)->gameObject()->name(), "1005");
}

TEST_F(MapLoadingTest, FreezingSwitchesColliderBodiesAndSyncedObjectsExceptMarkedOnes) {
  SceneLevelInfo* level = Load(FixtureDocument());
  ASSERT_NE(level, nullptr);
  rt::GameObject* floor = level->transform()->Find("Objects/layer21")->GetChild(0)->gameObject();
  ASSERT_EQ(floor->name(), "1001");
  // A marked collider keeps its setting; the marker must be there when the arrays are taken.
  rt::GameObject* marked = level->transform()->Find("Objects/layer21")->GetChild(2)->gameObject();
  ASSERT_EQ(marked->name(), "1006");  // a mover: kinematic in its template
  marked->AddComponent<DontChangeColliderWhenMapStart>();
  marked->AddComponent<DontChangeRigidbodyWhenMapStart>();
  auto* crate = level->GetComponentInChildren<SyncableObject>();
  auto* mover = level->GetComponentInChildren<SyncableMapObject>();
  auto* block = level->GetComponentInChildren<PhysicalBrokenClip>();
  auto* bat = level->GetComponentInChildren<FixedMapSpawnWeapon>();
  // Made non-kinematic before freezing, so the check after DisableCollider can tell that freezing
  // leaves a block's body alone.
  block->GetComponent<rt::Rigidbody>()->SetIsKinematic(false);
  EXPECT_TRUE(mover->IsActive);  // offline objects run at once

  level->DisableCollider();
  EXPECT_TRUE(floor->GetComponent<rt::BoxCollider>()->isTrigger());
  EXPECT_FALSE(marked->GetComponent<rt::BoxCollider>()->isTrigger());
  EXPECT_TRUE(crate->GetComponent<rt::Rigidbody>()->isKinematic());
  EXPECT_FALSE(block->GetComponent<rt::BoxCollider>()->isTrigger());
  EXPECT_FALSE(block->GetComponent<rt::Rigidbody>()->isKinematic());
  EXPECT_FALSE(crate->enable);
  EXPECT_FALSE(mover->IsActive);

  level->OpenPhysicsColliderEnable();
  EXPECT_FALSE(floor->GetComponent<rt::BoxCollider>()->isTrigger());
  EXPECT_FALSE(crate->GetComponent<rt::Rigidbody>()->isKinematic());
  // The crate's body comes back non-kinematic, while the marked mover keeps the kinematic setting
  // of its template.
  EXPECT_TRUE(marked->GetComponent<rt::Rigidbody>()->isKinematic());
  EXPECT_TRUE(crate->enable);
  EXPECT_TRUE(mover->IsActive);
  // The placed weapon is now a loose weapon at the scene root.
  EXPECT_EQ(bat->transform()->parent(), nullptr);
  EXPECT_EQ(bat->gameObject()->layer(), 13);
}

TEST_F(MapLoadingTest, TheLevelsModeMovesTheEdgeBox) {
  GameMgr* mgr = GameMgr::ins();
  rt::Transform* left = mgr->edgebox_gaming.GetEdgebox_leftTransform();
  ASSERT_NE(left, nullptr);
  // Taken before the first load, because the walls belong to the battle's GameMgr and outlive the
  // levels that move them.
  const rt::Vector3 scene = left->position();
  auto parkour = Map::FromJson(MapLevelTemplates::PackagedMap("platforms"));
  ASSERT_TRUE(parkour);
  SceneLevelInfo* level = Load(MapLevelTemplates::PackagedMap("platforms"));
  EXPECT_EQ(level->mode, MapGameMode::Parkour);
  // Parkour replaces just the wall's z; x and y stay those of the scene.
  EXPECT_EQ(left->position(), rt::Vector3(scene.x, scene.y, parkour->map_parkour->edgebox_left));
  // A normal level puts the walls back where the scene had them.
  Load(MapLevelTemplates::PackagedMap("flat_arena"));
  EXPECT_EQ(left->position(), scene);
  // The level before this one put the wall back, so 26 cannot be left over from the parkour map.
  Load(MapLevelTemplates::PackagedMap("slope_steps"));
  EXPECT_EQ(left->position().z, 26);
}

TEST_F(MapLoadingTest, ShippedMapsReadBackToTheirOwnText) {
  for (const char* name : {"flat_arena", "platforms", "slope_steps", "tutorial", "race"}) {
    const std::string text = MapLevelTemplates::PackagedMap(name);
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_TRUE(Map::IsMapJson(text));
    auto map = Map::FromJson(text);
    ASSERT_TRUE(map) << name;
    // The comparison is byte for byte: a change of key order or number format in ToJson makes the
    // shipped texts fail.
    EXPECT_EQ(map->ToJson(), text) << name;
    EXPECT_EQ(map->spawn.points.size(), 4u);
    // An id without a row in the component table would be left out when the map is built, so a
    // shipped map may not hold one.
    for (const auto& o : map->objects)
      EXPECT_NE(GameConfig::instance()->GetComponentConfig(std::stoi(o.prefab)), nullptr);
  }
}

// Every shipped map holds the four start points a level takes over, and weapon points of its own.
TEST_F(MapLoadingTest, ShippedMapsPlaceTheLevelsStartAndWeaponMarkers) {
  for (const char* name : {"flat_arena", "platforms", "slope_steps", "tutorial", "race"}) {
    SCOPED_TRACE(name);
    const std::string text = MapLevelTemplates::PackagedMap(name);
    auto map = Map::FromJson(text);
    ASSERT_TRUE(map);
    ASSERT_EQ(map->spawn.points.size(), 4u);
    ASSERT_FALSE(map->weapon_spawn_points.points.empty());
    SceneLevelInfo* level = Load(text);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->playerInitedPos.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      ASSERT_TRUE(level->playerInitedPos[i]);
      EXPECT_EQ(level->playerInitedPos[i]->position(), rt::Vector3(map->spawn.points[i])) << "seat " << i + 1;
    }
    ASSERT_EQ(level->WeaponSpawnInfoForMapEditor.size(), map->weapon_spawn_points.points.size());
    for (size_t i = 0; i < map->weapon_spawn_points.points.size(); ++i) {
      rt::Vector3 at;
      ASSERT_TRUE(level->GetWeaponSpawnPoint(int(i), at));
      EXPECT_EQ(at, rt::Vector3(map->weapon_spawn_points.points[i])) << "weapon point " << i;
    }
    // The level goes at once and not at the end of a frame, so the next map is checked without
    // this one around.
    rt::Object::DestroyImmediate(level->gameObject());
  }
}

TEST_F(MapLoadingTest, BadDocumentsAndIdsLoadNothing) {
  SceneLevelInfo* level = MapLevelTemplates::CreateLevel();
  auto* loader = level->GetComponent<MapEditor::RuntimeSerialize>();
  EXPECT_FALSE(loader->LoadFromJson("{\"objects\":[{\"prefab\":\"../1001\"}]}"));
  // The flag is set after a refusal too, so it does not tell that a map is there;
  // CurrentSerializeMap does.
  EXPECT_TRUE(loader->loaded);
  EXPECT_EQ(loader->CurrentSerializeMap, nullptr);
  SceneLevelInfo* other = MapLevelTemplates::CreateLevel();
  // Counting starts here, which keeps errors from the refused document above out of it; Load(0)
  // must log exactly one.
  enginetest::EngineTest::ErrorCounter errors;
  EXPECT_FALSE(other->GetComponent<MapEditor::RuntimeSerialize>()->Load(0));
  EXPECT_EQ(errors.errors, 1);  // "can not find curstom id=0"
  // A piece whose id has no row is left out with a line; the rest is built.
  Map map;
  // 1002 has a row and 4242 has none. Unlike a refused document, a missing row does not fail the
  // load, which still returns true.
  map.objects = {Piece(4242, 0, 0, 0), Piece(1002, 0, 1, 0)};
  SceneLevelInfo* third = MapLevelTemplates::CreateLevel();
  EXPECT_TRUE(third->GetComponent<MapEditor::RuntimeSerialize>()->LoadFromJson(map.ToJson()));
  EXPECT_EQ(third->transform()->Find("Objects")->childCount(), 1);
}

}  // namespace
