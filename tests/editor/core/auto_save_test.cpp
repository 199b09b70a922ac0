// The editor runner's auto-save: the first write in the first frame past the interval, nothing
// while auto-save is off, the result events, and a failed write that keeps what was there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/map_editor_runner.h"
#include "editor/core/map_editor_utils.h"
#include "editor/core/map_object_root.h"
#include "foundation/config/static_data.h"
#include "foundation/services/thread_job_wait.h"
#include "foundation/storage/local_storage.h"
#include "maps/level/editor_serialize.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/script_event_log.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class AutoSaveTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    rt::Application::SetPersistentDataPath((dir / "data").string());
    StaticData::uuid = std::make_shared<std::string>("777");
    lua = scripttest::InstallScriptEventLog();
    auto* top = rt::GameObject::Create("Editor");
    top->AddComponent<MapEditor::EditorSerialize>();
    auto* objects = rt::GameObject::Create("Objects", top->transform());
    objects->AddComponent<MapEditor::EditorSerializeObjectsRoot>();
    auto* spawn = rt::GameObject::Create("Spawn", top->transform());
    spawn->AddComponent<MapEditor::EditorSpawnPointsRoot>();
    for (int i = 0; i < 4; ++i) rt::GameObject::Create("s", spawn->transform());
    objects->AddComponent<MapObjectRoot>();
    runner = rt::GameObject::Create("Runner")->AddComponent<MapEditorRunner>();
    Frames(1, 0);  // start-ups
    runner->AUTO_SAVE_TIME_INTERVAL = 10;
    file = MapEditorRunner::AutoSavePath();
  }
  // Frames of 0.25 s (exact in binary); then lets a started write finish (frames of no time).
  void Quarters(int n) {
    for (int i = 0; i < n; ++i) {
      Frames(1, 0.25);
      if (auto* job = runner->pendingSave()) {
        job->Join();
        Frames(1, 0);
        ASSERT_FALSE(runner->saving());
      }
    }
  }
  std::vector<std::string> Events() {
    std::vector<std::string> out;
    for (const std::string& e : scripttest::Fired(lua))
      if (e.rfind("map_editor", 0) == 0) out.push_back(e);
    return out;
  }

  testsupport::TempDir dir{"auto_save"};
  LuaMgr* lua = nullptr;
  MapEditorRunner* runner = nullptr;
  std::string file;
};

TEST_F(AutoSaveTest, FirstWriteInTheFirstFramePastTheInterval) {
  MapEditorRunner::auto_id = 5003;
  Quarters(40);  // 10 s counted: not past it yet
  EXPECT_FALSE(fs::exists(file));
  Quarters(1);
  ASSERT_TRUE(fs::exists(file));
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, MapObjectRoot::json);
  EXPECT_NE(Serializable::Map::FromJson(text), nullptr);
  EXPECT_EQ(Events(), (std::vector<std::string>{"map_editor|auto_save_ok"}));
  // No temporary is left beside it that the map listing could take.
  for (const auto& e : fs::directory_iterator(fs::path(file).parent_path()))
    EXPECT_EQ(e.path().filename().string(), "777_auto_save_tmp.json");
}

TEST_F(AutoSaveTest, OffWritesNothingAndTheClockStillRestarts) {
  MapEditorRunner::auto_id = 0;
  Quarters(41);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(Events().empty());
  EXPECT_FLOAT_EQ(runner->auto_save_time, 0);
  MapEditorRunner::auto_id = 9;
  Quarters(40);
  EXPECT_FALSE(fs::exists(file)) << "a full interval after the skipped one";
  Quarters(1);
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(AutoSaveTest, AFailedWriteReportsAndKeepsWhatWasThere) {
  // Written as the administrator too: a folder where the file should be cannot be replaced.
  fs::create_directories(file);
  std::ofstream(fs::path(file) / "keep") << "old";
  std::vector<std::string> lines;
  const int token = rt::LogEvents::AddThreaded([&](const std::string& m, const std::string&, rt::LogType) {
    if (m.rfind("save tmp file error  ", 0) == 0) lines.push_back(m);
  });
  MapEditorRunner::auto_id = 5;
  Quarters(41);
  rt::LogEvents::Remove(token);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(Events(), (std::vector<std::string>{"map_editor|auto_save_error"}));
  EXPECT_TRUE(fs::exists(fs::path(file) / "keep"));
}

}  // namespace
