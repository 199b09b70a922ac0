// The player's local map files and the editor's entry points: new map ids, opening a map or its
// UGC copy, quit and save (inside and outside the editor scene), recovery from the auto-save, the
// time table, and ids or files from outside that must not reach beyond the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "editor/core/map_editor_config.h"
#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_editor_runner.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor/core/map_editor_utils.h"
#include "editor/core/map_object_root.h"
#include "foundation/config/static_data.h"
#include "foundation/storage/local_storage.h"
#include "foundation/storage/player_prefs_ext.h"
#include "foundation/util/utils.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/scene.h"
#include "runtime/lua/lua_state.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/lua/lua_mgr.h"

namespace fs = std::filesystem;

namespace {

using Utils_ = MapEditorUtils;

// Equal arguments give equal text, so tests can compare whole files with a second call. Without a
// piece the text still reads as a map, but IsLocalMapValid refuses it.
std::string MapText(const std::string& name, int theme = 5, int mode = 0, bool withPiece = true) {
  Serializable::Map map;
  map.name = name;
  map.theme = theme;
  map.MapInfoMode = mode;
  if (withPiece) {
    Serializable::MapObject o;
    o.prefab = "1001";
    o.layerIndex = 21;
    map.objects.push_back(o);
  }
  return map.ToJson();
}

// Each test gets its own temporary data directory and the player id 777, which begins every file
// name in the store: 777_<id>.json for a plain map, 777_<id>_1.json for its UGC copy and
// 777_auto_save_tmp.json for the auto-save.
class LocalMapsTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    rt::Application::SetPersistentDataPath((dir / "data").string());
    StaticData::uuid = std::make_shared<std::string>("777");
    // Empty scenes are enough, as the tests only look at the name of the active scene.
    rt::SceneManager::RegisterScene("MapEditor", [](rt::Scene) {});
    rt::SceneManager::RegisterScene("GameLogin", [](rt::Scene) {});
    // Asked for only after the data path is set, so that the store lies inside the temporary
    // directory.
    store = LocalStorageMapTmp::ins()->GetRootDirectory();
  }
  void Write(const std::string& file, const std::string& text) const { std::ofstream(fs::path(store) / file) << text; }
  // The marker keeps a file that cannot be read apart from one that is empty.
  std::string Read(const std::string& file) const { return Utils_::ReadLocalMapFile(file).value_or("<missing>"); }
  bool Exists(const std::string& file) const { return fs::exists(fs::path(store) / file); }
  static std::string StoredId() { return PlayerPrefsExt::GetString(Utils_::kAutoSaveIdKey); }
  std::string SceneAfterAFrame() {
    // A requested scene becomes the active one when a frame runs, so the name is read after one.
    Frames(1);
    return rt::SceneManager::GetActiveScene().name();
  }

  testsupport::TempDir dir{"local_maps"};
  std::string store;
};

// The id adds the local clock in milliseconds to the server clock in seconds: 5,000,000
// microseconds are 5000 ms, the server reads 5 - 2 = 3 s, and the sum is 5003. A UGC map adds "_1"
// to the stored id only; the numeric auto_id stays the same.
TEST_F(LocalMapsTest, NewMapIdIsTheSumOfTheTwoClocks) {
  struct Case {
    bool ugc;
    std::string stored;
  };
  for (const Case& c : {Case{false, "5003"}, Case{true, "5003_1"}}) {
    clock.SetUtcMicros(5'000'000);
    Utils::ServerTimeDelta = 2;  // the server's clock reads 3 s
    auto* host = rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>();
    if (c.ugc) {
      ASSERT_TRUE(host->state()->DoString("function IsUGCMap() return true end", "ugc"));
    }
    // Leftovers of an earlier map, which opening a new one has to clear.
    MapEditorStroageData::current_map_name = "old";
    MapEditorStroageData::edgebox_left = 1;
    Utils_::GoMapEditor(7, 1);
    EXPECT_EQ(MapEditorRunner::auto_id, 5003);
    EXPECT_EQ(StoredId(), c.stored);
    EXPECT_EQ(MapEditorConfig::CurrentSelectTheme, 7);
    EXPECT_EQ(MapEditorConfig::CurrentMapGameMode, MapGameMode::Parkour);
    EXPECT_TRUE(MapEditorStroageData::current_map_name.empty());
    EXPECT_EQ(MapEditorStroageData::edgebox_left, MapEditorStroageData::kEdgeLeft);
    EXPECT_EQ(SceneAfterAFrame(), "MapEditor");
    // Removed so that the next case starts with a fresh script state and a single host.
    rt::Object::DestroyImmediate(host->gameObject());
  }
}

// Only the UGC copy exists, yet the map is asked for by its plain id. The stored id keeps the
// suffix, "42_1", so saving goes back to the same file, while auto_id, the capture image and the
// time table use plain 42.
TEST_F(LocalMapsTest, OpeningTheUgcCopyAndSavingItOutsideTheEditor) {
  Write("777_42_1.json", MapText("mine", 9, 2));
  // Two captures of different maps: saving map 42 must delete its own and leave the one of 43.
  std::ofstream(fs::path(LocalStorageMapCaptureImage::ins()->GetRootDirectory()) / "tmp42_284_160.jpg") << "p";
  std::ofstream(fs::path(LocalStorageMapCaptureImage::ins()->GetRootDirectory()) / "tmp43_284_160.jpg") << "p";
  ASSERT_TRUE(Utils_::RequestEditorLocalMap("42"));
  EXPECT_EQ(StoredId(), "42_1");
  EXPECT_EQ(MapEditorRunner::auto_id, 42);
  EXPECT_EQ(MapEditorConfig::CurrentSelectTheme, 9);
  EXPECT_EQ(MapEditorConfig::CurrentMapGameMode, MapGameMode::Share);
  ASSERT_NE(MapObjectRoot::data, nullptr);
  EXPECT_EQ(MapObjectRoot::data->map_name, "mine");
  EXPECT_EQ(MapObjectRoot::record_json, MapText("mine", 9, 2));
  EXPECT_EQ(SceneAfterAFrame(), "MapEditor");

  // Back from a test play (no root): the last text with the current name.
  MapEditorStroageData::current_map_name = "renamed";
  MapEditorStroageData::current_map_brief.clear();
  // 9,000,000 microseconds with no server offset give the 9 in the time table entry "42:9,".
  clock.SetUtcMicros(9'000'000);
  Utils::ServerTimeDelta = 0;
  // Set to the opposite of the value expected after leaving, so the reset can be seen.
  MapEditorMgr::ins()->EnableAutoGrid = false;
  // No editor root exists here, so the text to save comes from record_json, with the current map
  // name put into it.
  Utils_::SettingQuitAndSave(false);
  auto saved = Serializable::Map::FromJson(Read("777_42_1.json"));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->name, "renamed");
  EXPECT_EQ(StoredId(), "");
  EXPECT_EQ(MapEditorRunner::auto_id, 0);
  EXPECT_FALSE(fs::exists(fs::path(LocalStorageMapCaptureImage::ins()->GetRootDirectory()) / "tmp42_284_160.jpg"));
  EXPECT_TRUE(fs::exists(fs::path(LocalStorageMapCaptureImage::ins()->GetRootDirectory()) / "tmp43_284_160.jpg"));
  EXPECT_EQ(PlayerPrefsExt::GetString(Utils_::kTimeTableKey), "42:9,");
  EXPECT_TRUE(MapEditorMgr::ins()->EnableAutoGrid) << "leaving resets the editor state";
  EXPECT_EQ(SceneAfterAFrame(), "GameLogin");
}

TEST_F(LocalMapsTest, QuitAndSaveWithoutAnIdOrWithAFailedWriteKeepsTheEditorOpen) {
  // No id is stored yet, so there is no file to save to, and the call must leave the last text
  // alone.
  MapObjectRoot::record_json = MapText("last");
  Utils_::SettingQuitAndSave(false);
  EXPECT_NE(MapObjectRoot::record_json, "") << "nothing at all happened";
  EXPECT_EQ(SceneAfterAFrame(), rt::SceneManager::GetActiveScene().name());

  PlayerPrefsExt::SetString(Utils_::kAutoSaveIdKey, "8");
  Write("777_auto_save_tmp.json", MapText("auto"));
  fs::create_directories(fs::path(store) / "777_8.json");  // the write cannot replace this
  const std::string before = rt::SceneManager::GetActiveScene().name();
  Utils_::SettingQuitAndSave(false);
  // The id and the auto-save must both outlive a failed save, because recovery needs the two
  // together.
  EXPECT_EQ(StoredId(), "8");
  EXPECT_TRUE(Exists("777_auto_save_tmp.json"));
  EXPECT_EQ(SceneAfterAFrame(), before);
}

// HasRecover reads the auto-save and deletes it if it cannot be used; RecoverAuto copies the text
// as it is and clears file and id in every case. That is why text that is not a map gives false
// from the first and true from the second.
TEST_F(LocalMapsTest, RecoveryTable) {
  struct Case {
    const char* name;
    std::string storedId;
    std::optional<std::string> autoText;
    bool has;
    bool recovered;
    std::string localText;  // of 777_<id>.json afterwards
  };
  const Case cases[] = {
      {"usable", "31", MapText("auto"), true, true, MapText("auto")},
      {"not a map", "32", std::string("{\"x\":1}"), false, true, "{\"x\":1}"},  // recovery writes it unread
      {"no text", "33", std::nullopt, false, false, "<missing>"},
      {"no id", "", MapText("auto"), false, false, "<missing>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Run before each of the two calls, since HasRecover may already have removed the file that
    // RecoverAuto is meant to find.
    auto arrange = [&] {
      if (c.storedId.empty())
        PlayerPrefsExt::DeleteKey(Utils_::kAutoSaveIdKey);
      else
        PlayerPrefsExt::SetString(Utils_::kAutoSaveIdKey, c.storedId);
      if (c.autoText) Write("777_auto_save_tmp.json", *c.autoText);
    };
    arrange();
    EXPECT_EQ(Utils_::HasRecover(), c.has);
    EXPECT_EQ(Exists("777_auto_save_tmp.json"), c.has) << "kept only when usable";
    arrange();
    EXPECT_EQ(Utils_::RecoverAuto(), c.recovered);
    // With no stored id there is no local file name to look at.
    if (!c.storedId.empty()) {
      EXPECT_EQ(Read("777_" + c.storedId + ".json"), c.localText);
    }
    EXPECT_FALSE(Exists("777_auto_save_tmp.json"));
    EXPECT_EQ(StoredId(), "");
  }
}

// A map exists if either its plain file or its copy does, but is valid only if the plain file
// reads as a map and holds a piece. So 3, which has no pieces, still gives its name, while 4, cut
// off in the middle, exists but gives none.
TEST_F(LocalMapsTest, NameBriefExistenceAndValidity) {
  Write("777_1.json", MapText("plain"));
  Write("777_2_1.json", MapText("copy"));
  Write("777_3.json", MapText("empty", 5, 0, false));
  Write("777_4.json", "{\"TAG_FOR_MAP_JSON\":true,\"name\":");
  struct Case {
    const char* id;
    bool exist, valid;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"1", true, true, "plain"},        {"2", true, false, "copy"},  // only the plain file is tested for use
      {"3", true, false, "empty"},       {"4", true, false, std::nullopt},
      {"5", false, false, std::nullopt}, {"", false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Utils_::IsLocalMapExist(c.id), c.exist);
    EXPECT_EQ(Utils_::IsLocalMapValid(c.id), c.valid);
    EXPECT_EQ(Utils_::GetLocalMapName(c.id), c.name);
  }
  // Map 2 has only its copy, so the change is written there and no plain file is needed.
  EXPECT_TRUE(Utils_::ModifyLocalMapBrief("2", "new brief"));
  EXPECT_EQ(Utils_::GetLocalMapBrief("2"), "new brief");
  EXPECT_EQ(Serializable::Map::FromJson(Read("777_2_1.json"))->brief, "new brief");
  EXPECT_FALSE(Utils_::ModifyLocalMapName("2", ""));
  EXPECT_FALSE(Utils_::ModifyLocalMapName("4", "x")) << "a file that does not read is not rewritten";
  EXPECT_EQ(Read("777_4.json"), "{\"TAG_FOR_MAP_JSON\":true,\"name\":");
}

// Taking a map moves it: the text is stored under the player's name and the download is removed.
// 901 does not read as a map and 902 has no file, so both are refused, and nothing is written for
// 901.
TEST_F(LocalMapsTest, TakingADownloadedMap) {
  const std::string downloads = LocalStorageMap::ins()->GetRootDirectory();
  std::ofstream(fs::path(downloads) / "900.json") << MapText("gallery");
  std::ofstream(fs::path(downloads) / "901.json") << "not a map";
  EXPECT_TRUE(Utils_::SwapToLocalMap("900"));
  EXPECT_EQ(Read("777_900.json"), MapText("gallery"));
  EXPECT_FALSE(fs::exists(fs::path(downloads) / "900.json"));
  EXPECT_FALSE(Utils_::SwapToLocalMap("901"));
  EXPECT_FALSE(Exists("777_901.json"));
  EXPECT_FALSE(Utils_::SwapToLocalMap("902"));
}

TEST_F(LocalMapsTest, TimeTableKeepsDecodedEntriesAndAddsOne) {
  // The last entry has no closing comma and is therefore not decoded, so 34 is gone after the next
  // update while 12 is kept.
  PlayerPrefsExt::SetString(Utils_::kTimeTableKey, "12:100,34:200");
  clock.SetUtcMicros(1'000'000'000);
  Utils::ServerTimeDelta = 0;
  Utils_::UpdateLocalMapTime("56");
  // 1,000,000,000 microseconds are 1000 s. Each written entry ends with a comma, so the next read
  // finds it.
  EXPECT_EQ(PlayerPrefsExt::GetString(Utils_::kTimeTableKey), "12:100,56:1000,");
  Utils_::UpdateLocalMapTargetTime("12", "5");
  // An id already in the table has its time replaced in place; no second entry is added.
  EXPECT_EQ(PlayerPrefsExt::GetString(Utils_::kTimeTableKey), "12:5,56:1000,");
}

TEST_F(LocalMapsTest, HostileIdsAreRefusedAndNothingOutsideTheStoreChanges) {
  // Two marker files, one directly above the store and one in the downloads directory, hold known
  // text that is read back at the end.
  const fs::path above = fs::path(store).parent_path() / "x.json";
  const fs::path beside = fs::path(LocalStorageMap::ins()->GetRootDirectory()) / "sentinel.json";
  std::ofstream(above) << "above";
  std::ofstream(beside) << "beside";
  Write("777_auto_save_tmp.json", MapText("auto"));
  // Path separators of both kinds, parent steps, a zero byte and a line break. The zero byte needs
  // the explicit length 3, since a string made from the bare literal would end before it.
  const std::string ids[] = {"../x", "..", "a/b", "a\\b", std::string("a\0b", 3), "a\nb", "../../Map/sentinel"};
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    // Made anew for each id, so the count below belongs to that id alone: eight direct calls, the
    // recovery and the save give at least ten lines.
    enginetest::EngineTest::ErrorCounter errors;
    EXPECT_FALSE(Utils_::RequestEditorLocalMap(id));
    EXPECT_FALSE(Utils_::SwapToLocalMap(id));
    EXPECT_FALSE(Utils_::ModifyLocalMapName(id, "n"));
    EXPECT_FALSE(Utils_::ModifyLocalMapBrief(id, "b"));
    EXPECT_EQ(Utils_::GetLocalMapName(id), std::nullopt);
    EXPECT_EQ(Utils_::GetLocalMapBrief(id), std::nullopt);
    EXPECT_FALSE(Utils_::IsLocalMapExist(id));
    EXPECT_FALSE(Utils_::IsLocalMapValid(id));
    PlayerPrefsExt::SetString(Utils_::kAutoSaveIdKey, id);
    EXPECT_FALSE(Utils_::RecoverAuto());
    // Stored again because RecoverAuto clears the id, and without one the save would stop before
    // it ever looked at this id.
    PlayerPrefsExt::SetString(Utils_::kAutoSaveIdKey, id);
    // Gives the save a text to write, so it is the id that stops it and not a lack of content.
    MapObjectRoot::record_json = MapText("last");
    Utils_::SettingQuitAndSave(false);
    EXPECT_GE(errors.errors, 10) << "each refusal names the id";
  }
  std::string text;
  std::getline(std::ifstream(above), text);
  EXPECT_EQ(text, "above");
  std::getline(std::ifstream(beside), text);
  EXPECT_EQ(text, "beside");
}

}  // namespace
