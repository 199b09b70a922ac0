// A published map fetched once is the stored document every later reader takes: a battle's map
// sequence and the map picture use the store's file even when the web server has since changed
// the map.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "editor_panels/capture/map_capture_load_from_cache.h"
#include "editor_panels/capture/map_runtime_capture.h"
#include "editor_panels/gallery/map_http_task.h"
#include "foundation/config/dev_config.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/application.h"
#include "runtime/render/texture.h"
#include "runtime/web/web_request.h"
#include "tests/editor/core/editor_scene_fixture.h"
#include "tests/support/routine_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/peers/http_file_server.h"

namespace {

class DownloadedMapTest : public editortest::EditorSceneTest {
 protected:
  void SetUp() override {
    EditorSceneTest::SetUp();
    rt::Application::SetPersistentDataPath(root.string());
    rt::GameObject* keep = rt::GameObject::Create("Services");
    keep->AddComponent<MapCaptureLoadFromCache>();
    runner = keep->AddComponent<testsupport::RoutineRunner>();
    rt::Object::KeepAcrossScenes(keep);
    web = std::make_unique<peers::HttpFileServer>();
    DevConfig::MapDownloadUrl = web->BaseUrl() + "/maps/";
    platforms = MapLevelTemplates::PackagedMap("platforms");
    arena = MapLevelTemplates::PackagedMap("flat_arena");
    ASSERT_FALSE(platforms.empty());
    ASSERT_FALSE(arena.empty());
    Frames(1);
  }
  void TearDown() override {
    web.reset();
    EditorSceneTest::TearDown();
  }
  // Frames, with the web worker's answers between them, until `done` (bounded by real time).
  void Until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      if (rt::WebRequest::inFlight() > 0) rt::WebRequest::WaitForCompletions(20);
      Frames(1);
    }
    EXPECT_TRUE(done());
  }
  void Run(rt::Routine r) {
    runner->RunToEnd(std::move(r));
    Until([this] { return runner->done; });
  }
  // The pixels of the picture of a published map at 142 x 80, empty for none.
  std::vector<rt::Color32> Picture(const std::string& id) {
    std::vector<rt::Color32> pixels;
    bool answered = false;
    MapRuntimeCapture::AsyncGetSpriteMapCapture(
        id,
        [&](rt::Texture2D* t) {
          answered = true;
          if (t) pixels = t->GetPixels32();
          if (t) rt::Object::Destroy(t);
        },
        142, 80, false);
    Until([&] { return answered; });
    return pixels;
  }
  // The objects a battle level built from the stored document of `id` holds, -1 for none.
  static int LevelObjects(int64_t id) {
    SceneLevelInfo* level = MapLevelTemplates::CreateLevel();
    auto* loader = level ? level->GetComponent<MapEditor::RuntimeSerialize>() : nullptr;
    if (!loader || !loader->Load(id) || !loader->CurrentSerializeMap) return -1;
    const int n = int(loader->CurrentSerializeMap->objects.size());
    rt::Object::DestroyImmediate(level->gameObject());
    return n;
  }
  static int Objects(const std::string& text) { return int(Serializable::Map::FromJson(text)->objects.size()); }

  testsupport::TempDir root{"downloaded_map"};
  std::unique_ptr<peers::HttpFileServer> web;
  testsupport::RoutineRunner* runner = nullptr;
  std::string platforms, arena;
};

TEST_F(DownloadedMapTest, TheBattleAndThePictureReadTheStoredFileNotTheServersNewerOne) {
  ASSERT_NE(Objects(platforms), Objects(arena)) << "the two maps tell apart";
  web->Put("/maps/map_57.json", platforms);
  web->Put("/maps/map_58.json", platforms);
  // The gallery's download leaves the document in the store.
  std::string got;
  Run(MapHttpTask::Download("57", [&](const std::string& text) { got = text; }, nullptr, true));
  ASSERT_EQ(got, platforms);
  EXPECT_EQ(Serializable::LoadFromFile("57.json"), platforms);
  // The server's copy changes; the room's download step for the battle's map keeps the stored one.
  web->Put("/maps/map_57.json", arena);
  Run(MapHttpTask::AddDownloadTask("57"));
  EXPECT_EQ(Serializable::LoadFromFile("57.json"), platforms);
  EXPECT_EQ(LevelObjects(57), Objects(platforms)) << "the map sequence builds the level from the store";
  // The picture of the downloaded map is the picture of the same document fetched fresh, and not
  // of what the server now holds under its id.
  const std::vector<rt::Color32> stored = Picture("57");
  const std::vector<rt::Color32> fresh = Picture("58");
  web->Put("/maps/map_59.json", arena);
  const std::vector<rt::Color32> other = Picture("59");
  ASSERT_FALSE(stored.empty());
  EXPECT_TRUE(stored == fresh);
  EXPECT_FALSE(stored == other);
}

}  // namespace
