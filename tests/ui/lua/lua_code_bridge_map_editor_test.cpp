// The scripts' map-editor functions as the scripts see them: the player's local map files (nil
// for what cannot be read, ids that could leave the store refused), the auto-save, the editor's
// name and brief, and the publishing and download answers that come back at once.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "editor/core/map_editor_runner.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor/core/map_editor_utils.h"
#include "editor/core/map_object_root.h"
#include "foundation/config/static_data.h"
#include "foundation/storage/local_storage.h"
#include "foundation/storage/player_prefs_ext.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/scene.h"
#include "tests/ui/lua_host_fixture.h"

namespace uitest {
namespace {

std::string MapText(const std::string& name, const std::string& brief, bool withPiece) {
  Serializable::Map map;
  map.name = name;
  map.brief = brief;
  if (withPiece) {
    Serializable::MapObject o;
    o.prefab = "1001";
    o.layerIndex = 21;
    map.objects.push_back(o);
  }
  return map.ToJson();
}

class MapEditorFacadeTest : public ScriptFacadeTest {
 protected:
  void SetUp() override {
    ScriptFacadeTest::SetUp();
    StaticData::uuid = std::make_shared<std::string>("777");
    rt::SceneManager::RegisterScene("MapEditor", [](rt::Scene) { rt::GameObject::Create("editor scene"); });
    rt::SceneManager::RegisterScene("GameLogin", [](rt::Scene) { rt::GameObject::Create("login scene"); });
    store = LocalStorageMapTmp::ins()->GetRootDirectory();
  }
  void Put(const std::string& file, const std::string& text) const {
    std::ofstream(fs::path(store) / file, std::ios::binary) << text;
  }
  std::string Scene() { return rt::SceneManager::GetActiveScene().name(); }

  std::string store;
};

TEST_F(MapEditorFacadeTest, LocalMapFilesAnswerTheScriptsWithTextsFlagsOrNil) {
  Put("777_10.json", MapText("plain", "plain brief", true));
  Put("777_11_1.json", MapText("ugc", "ugc brief", true));
  Put("777_12.json", MapText("empty", "", false));
  Put("777_13.json", "not a map");
  struct Case {
    const char* id;
    const char* name;  // what GetLocalMapName gives, as tostring shows it
    const char* brief;
    bool exists;
    bool valid;
  };
  const Case cases[] = {
      {"10", "plain", "plain brief", true, true},
      // The UGC copy is found by the readers and the existence check, not by the validity check.
      {"11", "ugc", "ugc brief", true, false},
      {"12", "empty", "", true, false},
      {"13", "nil", "nil", false, false},
      {"14", "nil", "nil", false, false},
      {"", "nil", "nil", false, false},
      // An id that could leave the store reads nothing, even where the file it names exists.
      {"../777_10", "nil", "nil", false, false},
  };
  fs::create_directories(fs::path(store) / "777_..");
  Put("777_../777_10.json", MapText("outside", "outside", true));
  for (const Case& c : cases) {
    const std::string id = std::string("'") + c.id + "'";
    EXPECT_EQ(Text("tostring(LuaCodeBridge.MapEditorGetLocalMapName(" + id + "))"), c.name) << c.id;
    EXPECT_EQ(Text("tostring(LuaCodeBridge.MapEditorGetLocalMapBrief(" + id + "))"), c.brief) << c.id;
    EXPECT_EQ(Flag("LuaCodeBridge.MapEditorIsLocalMapExist(" + id + ")"), c.exists) << c.id;
    EXPECT_EQ(Flag("LuaCodeBridge.MapEditorIsLocalMapValid(" + id + ")"), c.valid) << c.id;
  }
}

TEST_F(MapEditorFacadeTest, RenamesAndBriefsAreWrittenIntoTheFileTheReadersChoose) {
  Put("777_10.json", MapText("plain", "b", true));
  Put("777_11_1.json", MapText("ugc", "b", true));
  fs::create_directories(fs::path(store) / "777_..");
  Put("777_../10.json", MapText("outside", "b", true));
  struct Case {
    const char* call;
    bool ok;
    const char* nameAfter;  // of the map named in the call, read back
    const char* id;
  };
  const Case cases[] = {
      {"MapEditorModifyLocalMapName('10', 'renamed')", true, "renamed", "10"},
      {"MapEditorModifyLocalMapName('11', 'ugc renamed')", true, "ugc renamed", "11"},
      {"MapEditorModifyLocalMapName('10', '')", false, "renamed", "10"},
      {"MapEditorModifyLocalMapName('', 'x')", false, "nil", ""},
      {"MapEditorModifyLocalMapName('99', 'x')", false, "nil", "99"},
      {"MapEditorModifyLocalMapName('../10', 'x')", false, "nil", "../10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Flag(std::string("LuaCodeBridge.") + c.call), c.ok) << c.call;
    EXPECT_EQ(Text(std::string("tostring(LuaCodeBridge.MapEditorGetLocalMapName('") + c.id + "'))"), c.nameAfter)
        << c.call;
  }
  EXPECT_TRUE(Flag("LuaCodeBridge.MapEditorModifyLocalMapBrief('10', 'new brief')"));
  EXPECT_EQ(Text("LuaCodeBridge.MapEditorGetLocalMapBrief('10')"), "new brief");
  EXPECT_EQ(Text("LuaCodeBridge.MapEditorGetLocalMapName('10')"), "renamed") << "the brief leaves the name";
  EXPECT_FALSE(fs::exists(fs::path(store) / "777_99.json")) << "a missing map is not created";
  std::ifstream outside(fs::path(store) / "777_.." / "10.json", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(outside), {}), MapText("outside", "b", true));
}

TEST_F(MapEditorFacadeTest, TheAutoSaveIsRecoveredIntoItsLocalFileOrDropped) {
  // None stored: no recovery, and nothing to recover.
  EXPECT_FALSE(Flag("LuaCodeBridge.MapEditorHasAutoRecover()"));
  EXPECT_FALSE(Flag("LuaCodeBridge.MapEditorHasAutoRecover_YES()"));

  PlayerPrefsExt::SetString(MapEditorUtils::kAutoSaveIdKey, "20");
  Put("777_auto_save_tmp.json", MapText("auto", "", true));
  EXPECT_TRUE(Flag("LuaCodeBridge.MapEditorHasAutoRecover()"));
  EXPECT_TRUE(Flag("LuaCodeBridge.MapEditorHasAutoRecover_YES()"));
  EXPECT_EQ(Text("LuaCodeBridge.MapEditorGetLocalMapName('20')"), "auto");
  EXPECT_FALSE(fs::exists(fs::path(store) / "777_auto_save_tmp.json"));
  EXPECT_FALSE(Flag("LuaCodeBridge.MapEditorHasAutoRecover()")) << "recovered once";

  // Declined: the file and its id go.
  PlayerPrefsExt::SetString(MapEditorUtils::kAutoSaveIdKey, "21");
  Put("777_auto_save_tmp.json", MapText("auto", "", true));
  Run("LuaCodeBridge.MapEditorHasAutoRecover_NO()");
  EXPECT_FALSE(fs::exists(fs::path(store) / "777_auto_save_tmp.json"));
  EXPECT_EQ(PlayerPrefsExt::GetString(MapEditorUtils::kAutoSaveIdKey), "");
  EXPECT_FALSE(Flag("LuaCodeBridge.MapEditorIsLocalMapExist('21')"));

  // An auto-save that is no map is not offered, and is dropped.
  PlayerPrefsExt::SetString(MapEditorUtils::kAutoSaveIdKey, "22");
  Put("777_auto_save_tmp.json", "{broken");
  EXPECT_FALSE(Flag("LuaCodeBridge.MapEditorHasAutoRecover()"));
  EXPECT_EQ(PlayerPrefsExt::GetString(MapEditorUtils::kAutoSaveIdKey), "");
}

TEST_F(MapEditorFacadeTest, EnteringEditingAndLeavingWithoutTheEditorScene) {
  EXPECT_FALSE(Flag("LuaCodeBridge.MapEditorIsMapEditor()"));
  EXPECT_FALSE(Flag("LuaCodeBridge.MapEditorIsMapEditorAndCanGoPreview()"));
  Run("LuaCodeBridge.MapEditorShowTips('no overlay')");  // nothing to show it on

  MapEditorStroageData::current_map_name = "old";
  Run("LuaCodeBridge.MapEditorGoMapEditor(3, 1)");
  EXPECT_EQ(Text("LuaCodeBridge.MapEditorTyrGetCurrentEditName()"), "") << "a new map starts unnamed";
  const std::string id = PlayerPrefsExt::GetString(MapEditorUtils::kAutoSaveIdKey);
  EXPECT_EQ(id, std::to_string(MapEditorRunner::auto_id));
  Frames(1);
  EXPECT_EQ(Scene(), "MapEditor");

  Run("LuaCodeBridge.MapEditorTrySetCurrentNameBrief('both', 'both brief')");
  EXPECT_EQ(Text("LuaCodeBridge.MapEditorTyrGetCurrentEditName()"), "both");
  EXPECT_EQ(Text("LuaCodeBridge.MapEditorTryGetCurrentBrief()"), "both brief");
  Run("LuaCodeBridge.MapEditorTrySetCurrentName('name')");
  Run("LuaCodeBridge.MapEditorTrySetCurrentBrief('brief')");
  EXPECT_EQ(MapEditorStroageData::current_map_name, "name");
  EXPECT_EQ(MapEditorStroageData::current_map_brief, "brief");

  // Saved from the kept map text (the scene holds no editor root here), with the name and brief
  // set; the save's default flag is taken.
  MapObjectRoot::record_json = MapText("kept", "", true);
  Run("LuaCodeBridge.MapEditorSettingSave()");
  Frames(1);
  EXPECT_EQ(Scene(), "GameLogin");
  EXPECT_EQ(Text("LuaCodeBridge.MapEditorGetLocalMapName('" + id + "')"), "name");
  EXPECT_EQ(Text("LuaCodeBridge.MapEditorGetLocalMapBrief('" + id + "')"), "brief");
  EXPECT_TRUE(Flag("LuaCodeBridge.MapEditorIsLocalMapValid('" + id + "')"));

  // Reopened from its file, then left without saving: the file stays as saved.
  EXPECT_TRUE(Flag("LuaCodeBridge.MapEditorRequestEditLocalMap('" + id + "')"));
  Frames(1);
  EXPECT_EQ(Scene(), "MapEditor");
  Run("LuaCodeBridge.MapEditorTrySetCurrentName('unsaved')");
  Run("LuaCodeBridge.MapEditorSettingQuit()");
  Frames(1);
  EXPECT_EQ(Scene(), "GameLogin");
  EXPECT_EQ(Text("LuaCodeBridge.MapEditorGetLocalMapName('" + id + "')"), "name");
  EXPECT_FALSE(Flag("LuaCodeBridge.MapEditorRequestEditLocalMap('missing')"));
  EXPECT_FALSE(Flag("LuaCodeBridge.MapEditorRequestEditLocalMap('../" + id + "')"));
}

TEST_F(MapEditorFacadeTest, ADownloadedMapMovesIntoTheLocalMaps) {
  const fs::path downloads = LocalStorageMap::ins()->GetRootDirectory();
  std::ofstream(downloads / "30.json", std::ios::binary) << MapText("fetched", "", true);
  std::ofstream(downloads / "31.json", std::ios::binary) << "no map";
  EXPECT_TRUE(Flag("LuaCodeBridge.MapEditorMapRemove('30')"));
  EXPECT_FALSE(fs::exists(downloads / "30.json"));
  EXPECT_EQ(Text("LuaCodeBridge.MapEditorGetLocalMapName('30')"), "fetched");
  for (const char* id : {"31", "32", "", "../30"})
    EXPECT_FALSE(Flag(std::string("LuaCodeBridge.MapEditorMapRemove('") + id + "')")) << id;
  EXPECT_TRUE(fs::exists(downloads / "31.json")) << "a file that is no map stays where it was";

  Run("LuaCodeBridge.MapEditorUpdateLocalMapTargetTime('30', '1700000000')");
  EXPECT_THAT(PlayerPrefsExt::GetString(MapEditorUtils::kTimeTableKey), testing::HasSubstr("30:1700000000,"));
}

// Publishing answers that need no map service: they come back before the call returns.
TEST_F(MapEditorFacadeTest, PublishingAnswersAtOnceForWhatCannotBePublished) {
  Put("777_40.json", MapText("no pieces", "", false));
  Put("777_41.json", "not a map");
  Put("777_42_1.json", MapText("no pieces", "", false));
  Put("777_43.json", MapText("pieces", "", true));
  struct Case {
    const char* call;
    const char* heard;  // code|id as the callback heard them, "" for no call
  };
  const Case cases[] = {
      {"MapEditorGeneralPublishLocal('40', cb)", "2|nil"},
      {"MapEditorGeneralPublishLocal('41', cb)", "1|nil"},
      {"MapEditorGeneralPublishLocal('49', cb)", "1|nil"},
      {"MapEditorGeneralPublishLocal('../40', cb)", "1|nil"},
      // A map that can be published, with no map service to take it.
      {"MapEditorGeneralPublishLocal('43', cb)", "1|nil"},
      {"MapEditorInnerPublishLocal('40', cb)", "2|nil"},
      {"MapEditorInnerPublishLocal('49', cb)", "1|nil"},
      // The UGC copy is the file published: 42's plain file does not exist.
      {"MapEditorPublishUGC('42', cb)", "2|nil"},
      {"MapEditorPublishUGC('40', cb)", "1|nil"},
      {"MapEditorGeneralPublishLocal('40', nil)", ""},
      // The edited map: no id, no pieces.
      {"MapEditorSettingPublish(cb)", "false|"},
      {"MapEditorSettingPublish(nil)", ""},
      // Downloads: nothing for an empty address, name or callback; without the web task manager
      // the answer is ("", 0).
      {"MapEditorStartDownloadToLocalMapFile('', 'x.json', cb)", ""},
      {"MapEditorStartDownloadToLocalMapFile('http://127.0.0.1:1/m.json', '', cb)", ""},
      {"MapEditorStartDownloadToLocalMapFile('http://127.0.0.1:1/m.json', 'x.json', nil)", ""},
      {"MapEditorStartDownloadToLocalMapFile('http://127.0.0.1:1/m.json', 'x.json', cb)", "|0"},
  };
  MapEditorRunner::auto_id = 0;
  MapObjectRoot::record_json.clear();
  for (const Case& c : cases) {
    Run("heard = {}; cb = function(a, b) heard[#heard + 1] = tostring(a) .. '|' .. tostring(b) end");
    Run(std::string("LuaCodeBridge.") + c.call);
    EXPECT_EQ(Text("table.concat(heard, ',')"), c.heard) << c.call;
  }
  // A map with pieces but no id is refused too.
  MapObjectRoot::record_json = MapText("kept", "", true);
  Run("heard = {}; LuaCodeBridge.MapEditorSettingPublish(cb)");
  EXPECT_EQ(Text("table.concat(heard, ',')"), "false|");
}

}  // namespace
}  // namespace uitest
