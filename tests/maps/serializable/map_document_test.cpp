/*
 * Checks how a map is turned into JSON text and back, and how that text is kept in files. Maps go
 * out through ToJson with a fixed key order and number form, and come back through FromJson, which
 * yields null and one log line when it refuses a document. Saving and loading take plain names
 * inside the map store and refuse those that lead out of it. The last tests move data between
 * records and scene objects through Fill and Emplace. The fixture points the persistent data path
 * at a temporary folder, and the store lies under it.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "maps/level/editor_weapon_spawn_point_tag.h"
#include "foundation/config/dev_config.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/application.h"
#include "runtime/engine/transform.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Serializable::Map;
using Serializable::MapObject;

class MapDocumentTest : public enginetest::EngineTest {
 protected:
  // The engine is set up by the base class first, and the data folder exists before its path is
  // handed over.
  void SetUp() override {
    EngineTest::SetUp();
    fs::create_directories(root / "data");
    rt::Application::SetPersistentDataPath((root / "data").string());
  }
  using Logs = testsupport::LogCapture;

  testsupport::TempDir root{"map_document"};
};

TEST_F(MapDocumentTest, ANewMapIsWrittenWithEveryKeyInOrder) {
  // The comparison is exact, so a new key, another order or a changed default breaks it. Optional
  // records that are not set are written as null rather than left out.
  EXPECT_EQ(Map().ToJson(), R"({"TAG_FOR_MAP_JSON":true,"version":"1.1","uuid":0,"creator":0,"theme":1,"background":1,)"
                            R"("layers":[],"blocks":[],"objects":[],"terrain":[],"colliders":[],"spawn":{"points":[]},)"
                            R"("weapon_spawn_points":{"points":[],"ids":[]},"name":"","brief":"","MapInfoMode":0,)"
                            R"("map_parkour":null,"map_expansion":null})");
}

TEST_F(MapDocumentTest, NestedRecordsAndTheirOrder) {
  Map map;
  // A default layer still writes all three of its fields, each as 1.
  map.layers.push_back({});
  MapObject piece;
  piece.prefab = "1002";
  piece.transform.position = {0, 2.5f, -3};
  piece.layerIndex = 21;
  map.objects.push_back(piece);
  map.weapon_spawn_points.points.push_back({0, 1, 2});
  // One id list holding 3 and -1, written as an object with its own ids key; it belongs to the
  // point of the same index.
  map.weapon_spawn_points.ids.push_back({{3, -1}});
  map.map_expansion = std::make_shared<Serializable::MapExpansion>();
  // The arguments go left, right, up, down, as the expected text shows with 40, -40, 30 and -10.
  map.map_expansion->SetEdgeBox(40, -40, 30, -10);
  map.map_expansion->bigMap = 1;
  const std::string json = map.ToJson();
  EXPECT_THAT(json, ::testing::HasSubstr(R"("layers":[{"layerIndex":1,"moveFactorX":1,"moveFactorY":1}])"));
  EXPECT_THAT(
      json, ::testing::HasSubstr(
                R"("objects":[{"prefab":"1002","transform":{"position":{"x":0,"y":2.5,"z":-3},)"
                R"("rotation":{"x":0,"y":0,"z":0},"scale":{"x":1,"y":1,"z":1}},"layerIndex":21,"decorateIndex":0}])"));
  EXPECT_THAT(json,
              ::testing::HasSubstr(R"("weapon_spawn_points":{"points":[{"x":0,"y":1,"z":2}],"ids":[{"ids":[3,-1]}]})"));
  EXPECT_THAT(
      json,
      ::testing::HasSubstr(
          R"("map_expansion":{"edgebox_left":40,"edgebox_right":-40,"edgebox_up":30,"edgebox_down":-10,"bigMap":1})"));
}

TEST_F(MapDocumentTest, FloatsKeepTheDocumentNumberForm) {
  // Seven significant digits are kept, and very small or large values take an exponent: 0.0001 and
  // 1234567 stay plain, while 0.00005 becomes 5E-05 and ten million becomes 1E+07.
  const std::pair<float, const char*> cases[] = {
      {0.1f, "0.1"},   {2.5f, "2.5"},       {1.0f, "1"},         {-3.0f, "-3"},          {0.00005f, "5E-05"},
      {1e7f, "1E+07"}, {-12.25f, "-12.25"}, {0.0001f, "0.0001"}, {1234567.f, "1234567"}, {3.14159265f, "3.141593"},
  };
  for (const auto& [value, text] : cases) {
    Map map;
    map.map_parkour = std::make_shared<Serializable::MapParkour>();
    map.map_parkour->edgebox_up = value;
    // The closing brace is part of the expected text, so 1 cannot pass for a longer number such as
    // 1234567.
    EXPECT_THAT(map.ToJson(), ::testing::HasSubstr(std::string(R"("edgebox_up":)") + text + "}")) << value;
    auto back = Map::FromJson(map.ToJson());
    ASSERT_TRUE(back);
    // Seven digits do not pin down every float: 3.141593 reads back as a close neighbour of the
    // original, which the few-ULP tolerance of EXPECT_FLOAT_EQ accepts.
    EXPECT_FLOAT_EQ(back->map_parkour->edgebox_up, value);
  }
}

TEST_F(MapDocumentTest, TextsAndLargeIdsRoundTrip) {
  Map map;
  // Mixes characters JSON must escape (quote, backslash, tab) with multi-byte UTF-8, which has to
  // come out unescaped.
  map.name = "quote \" back \\ slash 地图 \xF0\x9F\x8E\xAE tab\t";
  map.brief = "line\nnext";
  // The largest unsigned 64-bit value; a detour through a signed integer or a double would lose
  // it.
  map.uuid = 18446744073709551615ull;
  // One past the largest int32, so a 32-bit signed field could not hold it.
  map.creator = 2147483648ull;
  const std::string json = map.ToJson();
  EXPECT_THAT(json, ::testing::HasSubstr(R"("name":"quote \" back \\ slash 地图 🎮 tab\t")"));
  EXPECT_THAT(json, ::testing::HasSubstr(R"("brief":"line\nnext")"));
  auto back = Map::FromJson(json);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, map.name);
  EXPECT_EQ(back->brief, map.brief);
  EXPECT_EQ(back->uuid, map.uuid);
  EXPECT_EQ(back->creator, map.creator);
  // Writing the parsed map again must give the same text, which also covers the fields not
  // compared above.
  EXPECT_EQ(back->ToJson(), json);
}

TEST_F(MapDocumentTest, MissingKeysKeepTheirDefaultsAndUnknownKeysAreSkipped) {
  // The unknown key holds nested lists and a null, so skipping it means stepping over a whole
  // value. The position uses three spellings of a number: 1, 2.0 and 3e0.
  auto map = Map::FromJson(
      R"({"TAG_FOR_MAP_JSON":true,"future":{"deep":[1,{"a":null}]},"objects":[{"prefab":"7",)"
      R"("transform":{"position":{"x":1,"y":2.0,"z":3e0}}}],"map_parkour":{"edgebox_left":5},"spawn":null})");
  ASSERT_TRUE(map);
  ASSERT_EQ(map->objects.size(), 1u);
  const auto& t = map->objects[0].transform;
  EXPECT_EQ(rt::Vector3(t.position), rt::Vector3(1, 2, 3));
  EXPECT_EQ(rt::Vector3(t.rotation), rt::Vector3(0, 0, 0));
  // A missing scale defaults to 1 on each axis, not to 0.
  EXPECT_EQ(rt::Vector3(t.scale), rt::Vector3(1, 1, 1));
  EXPECT_EQ(map->version, "1.1");
  EXPECT_EQ(map->theme, 1);
  ASSERT_TRUE(map->map_parkour);
  EXPECT_EQ(map->map_parkour->edgebox_left, 5);
  // map_parkour is given with one field and gets created; map_expansion is absent and stays null.
  EXPECT_FALSE(map->map_expansion);
  // A null in place of a plain record leaves that record at its default.
  EXPECT_TRUE(map->spawn.points.empty());
}

TEST_F(MapDocumentTest, HostileDocumentsAreRefusedWithOneErrorLine) {
  // Besides syntax, the cases cover value ranges (4294967296 is 2 to the power 32, too large for
  // int32) and prefab names that would climb out of a folder.
  const char* cases[] = {
      "",                                            // empty
      "{\"objects\":[",                              // cut short
      "{\"theme\":1} trailing",                      // text after the value
      "[1,2]",                                       // not an object
      R"({"theme":"one"})",                          // wrong kind
      R"({"theme":4294967296})",                     // int32 overflow
      R"({"uuid":-1})",                              // negative unsigned
      R"({"objects":{"prefab":"1"}})",               // record where a list goes
      R"({"spawn":{"points":[{"x":1e39}]}})",        // float overflow
      R"({"spawn":{"points":[{"x":1e400}]}})",       // double overflow
      R"({"spawn":{"points":[{"x":"NaN"}]}})",       // non-finite text
      R"({"spawn":{"points":[{"x":NaN}]}})",         // not JSON
      R"({"objects":[{"prefab":"../../secret"}]})",  // path out of the folder
      R"({"terrain":[{"prefab":"a\\b"}]})",          // backslash
      R"({"colliders":[{"prefab":".."}]})",          // parent folder
      "{\"name\":\"a\0b\"}",                         // NUL inside (cut by C string)
  };
  for (const char* text : cases) {
    // A fresh capture for each case, so the count below covers one refusal alone.
    Logs logs;
    EXPECT_EQ(Map::FromJson(text), nullptr) << text;
    ASSERT_EQ(logs.All().size(), 1u) << text;
    EXPECT_THAT(logs.All()[0], ::testing::StartsWith("Map document refused: ")) << text;
  }
  // Built as a std::string with its length, so the zero byte really reaches the parser; the last
  // case above ends at it instead.
  std::string nul = std::string("{\"name\":\"a") + '\0' + "\"}";
  EXPECT_EQ(Map::FromJson(nul), nullptr);
  // The brackets balance and the key is unknown, so the refusal comes from the depth: 200 levels
  // are too many even in a value that would be skipped.
  std::string deep(200, '[');
  EXPECT_EQ(Map::FromJson("{\"future\":" + deep + std::string(200, ']') + "}"), nullptr);
}

TEST_F(MapDocumentTest, IsMapJsonOnlyLooksForTheMarkerAfterTheStart) {
  // The marker counts anywhere but at position 0, and the text around it need not be JSON, so true
  // does not promise that FromJson will succeed.
  const std::pair<const char*, bool> cases[] = {
      {"", false},
      {"TAG_FOR_MAP_JSON", false},
      {"TAG_FOR_MAP_JSON and more", false},
      {"{\"TAG_FOR_MAP_JSON\":true}", true},
      {"not json TAG_FOR_MAP_JSON", true},
      {"{\"TAG_FOR_MAP\":true}", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Map::IsMapJson(text), expected) << text;
}

TEST_F(MapDocumentTest, TheRecordsShareSimpleNamesWithEngineComponentsWithoutHidingThem) {
  // Two types answer to the name Transform. Without a flag the lookup gives the record; asking for
  // a component gives the engine's type.
  EXPECT_EQ(rt::TypeRegistry::Find("Transform"), rt::TypeOf<Serializable::Transform>());
  EXPECT_EQ(rt::TypeRegistry::Find("Transform", rt::TypeFlags::Component), rt::TypeOf<rt::Transform>());
  auto* go = rt::GameObject::Create("x");
  EXPECT_EQ(rt::TypeRegistry::AddComponent(go, "Transform"), nullptr);  // a second transform is refused, not a record
}

TEST_F(MapDocumentTest, ToObjectReadsOtherRecordsWithTheSameRules) {
  // Defaults hold field by field inside a partly given record: scale sets y to 2 while x and z
  // stay 1.
  auto t = Serializable::ToObject<Serializable::Transform>(R"({"position":{"x":1},"scale":{"y":2}})");
  ASSERT_TRUE(t);
  EXPECT_EQ(rt::Vector3(t->scale), rt::Vector3(1, 2, 1));
  EXPECT_EQ(Serializable::ToJson(*t),
            R"({"position":{"x":1,"y":0,"z":0},"rotation":{"x":0,"y":0,"z":0},"scale":{"x":1,"y":2,"z":1}})");
  // Capturing starts after the successful parse, so the one line belongs to the refusal.
  Logs logs;
  EXPECT_EQ(Serializable::ToObject<Serializable::Transform>("{\"position\":5}"), nullptr);
  EXPECT_EQ(logs.All().size(), 1u);
}

TEST_F(MapDocumentTest, FilesStayInsideTheMapStore) {
  const std::string doc = Map().ToJson();
  EXPECT_TRUE(Serializable::SaveToFile("42.json", doc));
  EXPECT_EQ(Serializable::LoadFromFileEx("42.json"), doc);
  EXPECT_TRUE(fs::exists(fs::path(Serializable::MapStoreRoot()) / "42.json"));

  // A sentinel next to the store must survive every hostile name.
  const fs::path sentinel = root / "data" / "Cache" / "sentinel.json";
  { std::ofstream(sentinel) << "keep"; }
  // By its text alone, link/sentinel.json seems to lie in the store; the link has to be resolved
  // to see that it leads out.
  fs::create_symlink(root / "data" / "Cache", fs::path(Serializable::MapStoreRoot()) / "link");
  for (const char* name : {"../sentinel.json", "..", "/tmp/x.json", "a/b.json", "link/sentinel.json", "x\\y.json",
                           "../../data/Cache/sentinel.json"}) {
    Logs logs;
    EXPECT_FALSE(Serializable::SaveToFile(name, "overwritten")) << name;
    EXPECT_EQ(Serializable::LoadFromFile(name), "") << name;
    // The empty text does not say why a load failed, so a refusal must also leave something in the
    // log.
    EXPECT_FALSE(logs.All().empty()) << name;
  }
  std::ifstream kept(sentinel);
  std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep");
  // This call takes a full path: one outside the data folder is refused, one under it is written.
  EXPECT_FALSE(Serializable::SaveToLocalTmpFile((root / "outside.json").string(), doc));
  EXPECT_FALSE(fs::exists(root / "outside.json"));
  EXPECT_TRUE(Serializable::SaveToLocalTmpFile((root / "data" / "tmp" / "t.json").string(), doc));
  EXPECT_FALSE(Serializable::SaveToFile("", doc));
}

// Why a name is refused: a name that is not plain, or a plain name that is a link leading out of
// the store (a link to another map inside it is followed).
TEST_F(MapDocumentTest, ARefusedNameSaysWhetherItIsALinkLeadingOutside) {
  // 2.json has to exist first, since 3.json links to it and is read through that link.
  ASSERT_TRUE(Serializable::SaveToFile("2.json", "{}"));
  const fs::path store = Serializable::MapStoreRoot();
  { std::ofstream(root / "outside.json") << "keep"; }
  fs::create_symlink(root / "outside.json", store / "1.json");
  fs::create_symlink(store / "2.json", store / "3.json");
  // A link to a folder is refused with the same reason as a link to a file.
  fs::create_symlink(root, store / "up.json");
  struct Case {
    const char* name;
    const char* loaded;  // what loading it gives
    const char* error;   // after "MapEditor Runtime: : ", "" for none
  } cases[] = {
      {"1.json", "", "refused name '1.json': a link that leads outside the folder"},
      {"up.json", "", "refused name 'up.json': a link that leads outside the folder"},
      {"../outside.json", "", "refused name '../outside.json'"},
      {"3.json", "{}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Logs logs;
    EXPECT_EQ(Serializable::LoadFromFile(c.name), c.loaded);
    // An empty error text means the load must log no error; otherwise exactly one is expected.
    if (*c.error) {
      EXPECT_THAT(logs.Errors(), ::testing::ElementsAre(std::string("MapEditor Runtime: : ") + c.error));
    } else {
      EXPECT_TRUE(logs.Errors().empty());
    }
  }
  Logs logs;
  // Writing through the link is refused for the same reason under another prefix, and the linked
  // file must keep its text.
  EXPECT_FALSE(Serializable::SaveToFile("1.json", "overwritten"));
  EXPECT_THAT(logs.Errors(),
              ::testing::ElementsAre("save file error : refused name '1.json': a link that leads outside the folder"));
  std::ifstream kept(root / "outside.json");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "keep");
}

TEST_F(MapDocumentTest, LoadingAMissingFileIsQuietAnEmptyNameIsNot) {
  {
    Logs logs;
    EXPECT_EQ(Serializable::LoadFromFile("404.json"), "");
    EXPECT_TRUE(logs.All().empty());
  }
  Logs logs;
  EXPECT_EQ(Serializable::LoadFromFile(""), "");
  EXPECT_THAT(logs.All(), ::testing::ElementsAre("MapEditor Runtime:   Load From file:"));
  EXPECT_EQ(Serializable::GetDownloadWWWUrl("17"), DevConfig::MapDownloadUrl + "map_17.json");
}

TEST_F(MapDocumentTest, FillAndEmplaceOnSceneObjects) {
  // The number in this parent's name is where the piece's layerIndex of 23 comes from.
  auto* layer = rt::GameObject::Create("layer23");
  auto* go = rt::GameObject::Create("obj");
  go->transform()->SetParent(layer->transform());
  go->transform()->SetPosition({0, 4, -2});
  go->transform()->SetLocalScale({1, 1, 2});
  auto piece = Serializable::SerializeBase::Create<MapObject>(rt::Variant::FromObject(go));
  EXPECT_EQ(piece->prefab, "obj");
  EXPECT_EQ(piece->layerIndex, 23);
  EXPECT_EQ(rt::Vector3(piece->transform.scale), rt::Vector3(1, 1, 2));

  piece->prefab = "1001";
  piece->transform.position = {0, 1, 1};
  auto* other = rt::GameObject::Create("x");
  // The opposite direction: the record's prefab becomes the object's name and its position is
  // applied.
  piece->Emplace(rt::Variant::FromObject(other));
  EXPECT_EQ(other->name(), "1001");
  EXPECT_EQ(other->transform()->position(), rt::Vector3(0, 1, 1));

  Logs logs;
  // A value that is no scene object is reported with one log line.
  piece->Emplace(rt::Variant(3));
  EXPECT_THAT(logs.All(), ::testing::ElementsAre(::testing::StartsWith("type error cast ")));

  Serializable::SpawnPoints spawn;
  spawn.Fill(rt::Variant::FromList(
      {rt::Variant(rt::Vector3(0, 1, 2)), rt::Variant(rt::Vector3(0, 3, 4)), rt::Variant(rt::Vector3(0, 5, 6))}));
  EXPECT_EQ(spawn.points.size(), 3u);
  // Three points are too few; the fourth, even at its default position, makes the set valid.
  EXPECT_FALSE(spawn.IsValid());
  spawn.points.push_back({});
  EXPECT_TRUE(spawn.IsValid());

  auto* marker = rt::GameObject::Create("w")->AddComponent<EditorWeaponSpawnPointTag>();
  Serializable::WeaponSpawnPoints weapons;
  weapons.points = {{0, 7, 8}};
  weapons.ids = {{{2, -1, 4}}};
  // Entries are matched by index: the first marker takes the first point and the first id list,
  // and the -1 slot is kept.
  weapons.Emplace(rt::Variant::FromList({rt::Variant::FromObject(marker)}));
  EXPECT_EQ(marker->transform()->position(), rt::Vector3(0, 7, 8));
  EXPECT_THAT(marker->weapon_ids, ::testing::ElementsAre(2, -1, 4));
}

TEST_F(MapDocumentTest, AWeaponMarkerHandsOutWeaponsInTurnSkippingEmptySlots) {
  auto& tag = *rt::GameObject::Create("w")->AddComponent<EditorWeaponSpawnPointTag>();
  EXPECT_EQ(tag.GetNextWeaponIndex(), -1);
  // The turn starts with 3, passes over the -1 slots and wraps after 5, so five calls make two and
  // a half rounds.
  tag.weapon_ids = {-1, 3, -1, 5, -1};
  std::vector<int> got;
  for (int i = 0; i < 5; ++i) got.push_back(tag.GetNextWeaponIndex());
  EXPECT_THAT(got, ::testing::ElementsAre(3, 5, 3, 5, 3));
  // With nothing but empty slots the search has to end and give -1, as it does for an empty list.
  tag.weapon_ids = {-1, -1};
  EXPECT_EQ(tag.GetNextWeaponIndex(), -1);
}

}  // namespace
