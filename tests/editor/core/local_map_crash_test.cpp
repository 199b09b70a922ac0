// Map files survive a killed save: a child process saves a 20,000-piece map over and over (the
// local map file as quit-and-save writes it, the auto-save file as the runner does) and is killed
// at seeded points; every time both files read as a whole old or new document.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "editor/core/map_editor_utils.h"
#include "foundation/config/static_data.h"
#include "foundation/storage/local_storage.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/application.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string BigMap(const std::string& name, int pieces) {
  Serializable::Map map;
  map.name = name;
  map.objects.reserve(size_t(pieces));
  for (int i = 0; i < pieces; ++i) {
    Serializable::MapObject o;
    o.prefab = std::to_string(1001 + i % 50);
    o.transform.position = {0, float(i % 200) * 0.5f, float(i / 200) * 0.5f};
    o.layerIndex = 21;
    map.objects.push_back(std::move(o));
  }
  return map.ToJson();
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class LocalMapCrashTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    rt::Application::SetPersistentDataPath((dir / "data").string());
    StaticData::uuid = std::make_shared<std::string>("777");
  }
  testsupport::TempDir dir{"map_crash"};
};

TEST_F(LocalMapCrashTest, AKilledSaveLeavesTheOldOrTheNewDocument) {
  const std::string docs[2] = {BigMap("old", 20000), BigMap("new", 20000)};
  const std::string store = LocalStorageMapTmp::ins()->GetRootDirectory();
  const std::string local = MapEditorUtils::LocalMapFile("9");
  const std::string autoPath = store + "/" + MapEditorUtils::AutoSaveFile();
  ASSERT_TRUE(MapEditorUtils::WriteLocalMapFile(local, docs[0]));
  ASSERT_TRUE(Serializable::SaveToLocalTmpFile(autoPath, docs[0]));

  std::mt19937 random(20240611);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(done[0]);
      for (int i = 1;; ++i) {
        const std::string& text = docs[i % 2];
        if (!MapEditorUtils::WriteLocalMapFile(local, text) || !Serializable::SaveToLocalTmpFile(autoPath, text))
          ::_exit(3);
        if (::write(done[1], "x", 1) != 1) ::_exit(4);
      }
    }
    ::close(done[1]);
    // Let a seeded number of saves complete, then kill the child somewhere in the next ones.
    const int saves = int(random() % 4);
    char byte = 0;
    for (int i = 0; i < saves; ++i) ASSERT_EQ(::read(done[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(done[0]);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the child failed a save itself";

    for (const fs::path& p : {fs::path(store) / local, fs::path(autoPath)}) {
      const std::string text = ReadAll(p);
      EXPECT_TRUE(text == docs[0] || text == docs[1]) << p << " holds " << text.size() << " bytes";
      EXPECT_NE(Serializable::Map::FromJson(text), nullptr);
    }
    // A temporary a killed save left is never a local map by the store's naming.
    std::set<std::string> maps;
    for (const auto& e : fs::directory_iterator(store)) {
      const std::string n = e.path().filename().string();
      if (n.rfind("777_", 0) == 0 && n.size() > 5 && n.compare(n.size() - 5, 5, ".json") == 0) maps.insert(n);
    }
    EXPECT_EQ(maps, (std::set<std::string>{local, MapEditorUtils::AutoSaveFile()}));
  }
}

}  // namespace
