// The inner editor's batch tools as the scripts call them: the publishing result file, copies of
// cached map pictures and files, and the refusal of every path outside the application's folders.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/core/map_editor_utils.h"
#include "runtime/engine/application.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/lua/lua_code_bridge.h"

namespace uitest {
namespace {

class MapBatchFacadeTest : public ScriptFacadeTest {
 protected:
  void SetUp() override {
    ScriptFacadeTest::SetUp();
    data = root / "data";
    cache = data / "Cache";
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A Lua string literal of a path.
  static std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }
  fs::path data, cache;
};

TEST_F(MapBatchFacadeTest, ThePublishResultFileHoldsOneLinePerExport) {
  const fs::path file = cache / "InnerEditorData" / "map_publish_result.txt";
  Run("LuaCodeBridge.ClearBatchPublishInfo()");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(Read(file), "");
  Run("LuaCodeBridge.ExportBatchPublishInfo('3', '1001')");
  Run("LuaCodeBridge.ExportBatchPublishInfo('4', '')");  // either id empty: nothing
  Run("LuaCodeBridge.ExportBatchPublishInfo('', '1002')");
  Run("LuaCodeBridge.ExportBatchPublishInfo('5', '1003')");
  EXPECT_EQ(Read(file), "3    >>>>>>>>    1001\n5    >>>>>>>>    1003\n");
  // Clearing empties it again; a missing folder is made again.
  Run("LuaCodeBridge.ClearBatchPublishInfo()");
  EXPECT_EQ(Read(file), "");
  fs::remove_all(cache / "InnerEditorData");
  Run("LuaCodeBridge.ExportBatchPublishInfo('6', '1004')");
  EXPECT_EQ(Read(file), "6    >>>>>>>>    1004\n");
}

TEST_F(MapBatchFacadeTest, CachedPicturesAndMapFilesAreCopiedIntoTheGivenFolder) {
  Write(cache / "MapCapture" / "7_284_160.jpg", "plain");
  Write(cache / "MapCapture" / "7_284_160_weapon.jpg", "weapons");
  Write(cache / "Map" / "7.json", R"({"map": 7})");
  const fs::path out = data / "batch" / "out";
  EXPECT_EQ(Text("LuaCodeBridge.SaveMapToDir('7', " + Quoted(out) + ", false)"), (out / "7.jpg").string());
  EXPECT_EQ(Read(out / "7.jpg"), "plain");
  // An old copy is replaced.
  EXPECT_EQ(Text("LuaCodeBridge.SaveMapToDir('7', " + Quoted(out) + ", true)"), (out / "7.jpg").string());
  EXPECT_EQ(Read(out / "7.jpg"), "weapons");
  Run("LuaCodeBridge.SaveMapJsonToDir('7', " + Quoted(out) + ")");
  EXPECT_EQ(Read(out / "7.json"), R"({"map": 7})");

  // Without a cached picture: the empty text, but the folder is there.
  const fs::path other = data / "batch" / "other";
  EXPECT_EQ(Text("LuaCodeBridge.SaveMapToDir('8', " + Quoted(other) + ", false)"), "");
  EXPECT_TRUE(fs::is_directory(other));
  Run("LuaCodeBridge.SaveMapJsonToDir('8', " + Quoted(other) + ")");
  EXPECT_TRUE(fs::is_empty(other));
  // Empty arguments, and map ids that are no plain names, give nothing.
  const fs::path third = data / "batch" / "third";
  EXPECT_EQ(Text("LuaCodeBridge.SaveMapToDir('', " + Quoted(third) + ", false)"), "");
  EXPECT_EQ(Text("LuaCodeBridge.SaveMapToDir('7', '', false)"), "");
  EXPECT_EQ(Text("LuaCodeBridge.SaveMapToDir('../7', " + Quoted(third) + ", false)"), "");
  EXPECT_FALSE(fs::exists(third));
}

TEST_F(MapBatchFacadeTest, FilesAndFoldersInsideTheDataFolderAreReadAndDeleted) {
  Write(data / "batch" / "list.txt", std::string("two\nlines\0with a zero", 21));
  EXPECT_EQ(Text("LuaCodeBridge.ReadStringFromFile(" + Quoted(data / "batch" / "list.txt") + ")"),
            std::string("two\nlines\0with a zero", 21));
  Logs log;
  EXPECT_EQ(Text("LuaCodeBridge.ReadStringFromFile(" + Quoted(data / "batch" / "missing.txt") + ")"), "");
  EXPECT_EQ(Text("LuaCodeBridge.ReadStringFromFile('')"), "");
  Run("LuaCodeBridge.DeleteDir(" + Quoted(data / "batch") + ")");
  EXPECT_FALSE(fs::exists(data / "batch"));
  Run("LuaCodeBridge.DeleteDir(" + Quoted(data / "never-made") + ")");  // nothing to delete
  EXPECT_TRUE(log.Texts(rt::LogType::Error).empty());
}

// Every call below that could delete something points at a victim folder of the test's own: a
// broken check must never be able to reach anything else (the filesystem root is only ever given
// to the check itself).
TEST_F(MapBatchFacadeTest, PathsOutsideTheDataFolderAreRefusedAndLeftAlone) {
  const fs::path outside = root / "outside";
  Write(outside / "keep.txt", "secret");
  fs::create_directories(data / "inner");
  fs::create_symlink(outside, data / "link");
  Write(cache / "MapCapture" / "7_284_160.jpg", "plain");
  Write(cache / "Map" / "7.json", "{}");
  // "../outside" from a working folder beside it.
  fs::create_directories(root / "work");
  const fs::path before = fs::current_path();
  fs::current_path(root / "work");
  const std::string cases[] = {
      "LuaCodeBridge.DeleteDir('../outside')",
      "LuaCodeBridge.DeleteDir(" + Quoted(outside) + ")",
      "LuaCodeBridge.DeleteDir(" + Quoted(data / "inner" / ".." / ".." / "outside") + ")",
      "LuaCodeBridge.DeleteDir(" + Quoted(data / "link") + ")",  // a link that leads outside
      "LuaCodeBridge.DeleteDir(" + Quoted(data) + ")",           // the data folder itself
      "heard.read = LuaCodeBridge.ReadStringFromFile('/etc/passwd')",
      "heard.read = LuaCodeBridge.ReadStringFromFile(" + Quoted(data / "link" / "keep.txt") + ")",
      "heard.read = LuaCodeBridge.SaveMapToDir('7', " + Quoted(outside / "pictures") + ", false)",
      "LuaCodeBridge.SaveMapJsonToDir('7', " + Quoted(data / "link" / "maps") + ")",
  };
  for (const std::string& call : cases) {
    SCOPED_TRACE(call);
    Logs log;
    Run("heard.read = nil " + call);
    EXPECT_THAT(log.Texts(rt::LogType::Error), ::testing::ElementsAre(::testing::HasSubstr("refused path")));
    EXPECT_TRUE(Global("heard.read").isNil() || Text("heard.read").empty());
    EXPECT_EQ(Read(outside / "keep.txt"), "secret");
    EXPECT_FALSE(fs::exists(outside / "pictures"));
    EXPECT_FALSE(fs::exists(outside / "maps"));
    EXPECT_TRUE(fs::is_directory(data / "inner"));
  }
  fs::current_path(before);
  // The check DeleteDir, ReadStringFromFile and the copies pass through.
  struct Check {
    std::string path;
    bool allowed;
  } checks[] = {
      {"/", false},
      {"../x", false},
      {"", false},
      {(data / "a" / ".." / "b").string(), false},
      {std::string((data / "a").string()) + std::string(1, '\0') + "b", false},
      {(data / "batch").string(), true},
      {(cache / "InnerEditorData").string(), true},
      {(fs::path(rt::Application::temporaryCachePath()) / "batch").string(), true},
  };
  for (const Check& c : checks) {
    Logs log;
    EXPECT_EQ(MapEditorUtils::IsBatchPathAllowed(c.path, "test"), c.allowed) << c.path;
    EXPECT_EQ(log.Texts(rt::LogType::Error).size(), c.allowed ? 0u : 1u) << c.path;
  }
}

TEST_F(MapBatchFacadeTest, TheSpreadsheetToolsAnswerFalseAndWriteNothing) {
  const fs::path sheet = data / "comments.xlsx";
  Run("local titles = LuaCodeBridge.NewListString() titles[1] = 'a' "
      "heard.created = LuaCodeBridge.CreateMapCommentsTargetFile(" +
      Quoted(sheet) +
      ", titles) "
      "heard.exported = LuaCodeBridge.ExportOneMapComment(" +
      Quoted(sheet) +
      ", 1, titles) "
      "LuaCodeBridge.ExportWeaponInfo(" +
      Quoted(sheet) +
      ", '7', 1, 2) "
      "LuaCodeBridge.ExportLuaMapConfig(" +
      Quoted(sheet) + ", " + Quoted(data / "config.lua") + ")");
  EXPECT_FALSE(Flag("heard.created"));
  EXPECT_TRUE(Flag("heard.exported == false"));
  EXPECT_FALSE(fs::exists(sheet));
  EXPECT_FALSE(fs::exists(data / "config.lua"));
}

}  // namespace
}  // namespace uitest
