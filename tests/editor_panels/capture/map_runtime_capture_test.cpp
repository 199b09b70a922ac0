// Map pictures: one capture scene per job in order, the stored JPEG read back instead of a render,
// the weapon and plain pictures kept apart, jobs cut by the time limit, refused requests answered
// at once, and the editor's map drawn but never stored. Maps come from the local web server.
#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "editor/core/map_object_root.h"
#include "editor_panels/capture/map_capture_load_from_cache.h"
#include "editor_panels/capture/map_runtime_capture.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "foundation/storage/local_storage.h"
#include "maps/level/editor_weapon_spawn_point_tag.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/application.h"
#include "runtime/render/texture.h"
#include "runtime/web/web_request.h"
#include "tests/editor/core/editor_scene_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/peers/http_file_server.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// What a callback received: the picture's size, or (-1, -1) for null.
struct Answer {
  int w = -1, h = -1;
  bool operator==(const Answer&) const = default;
};
Answer Null() { return {}; }
Answer Sized(int w, int h) { return {w, h}; }
void PrintTo(const Answer& a, std::ostream* os) { *os << a.w << "x" << a.h; }

class MapCaptureTest : public editortest::EditorSceneTest {
 protected:
  void SetUp() override {
    EditorSceneTest::SetUp();
    rt::Application::SetPersistentDataPath(root.string());
    rt::GameObject* cache = rt::GameObject::Create("MapCaptureCache");
    cache->AddComponent<MapCaptureLoadFromCache>();
    rt::Object::KeepAcrossScenes(cache);
    web = std::make_unique<peers::HttpFileServer>();
    DevConfig::MapDownloadUrl = web->BaseUrl() + "/maps/";
    platforms = MapLevelTemplates::PackagedMap("platforms");
    ASSERT_FALSE(platforms.empty());
    web->Put("/maps/map_57.json", platforms);
    web->Put("/maps/map_58.json", MapLevelTemplates::PackagedMap("flat_arena"));
    Frames(1);
  }
  void TearDown() override {
    web->ReleaseStalled();
    web.reset();
    EditorSceneTest::TearDown();
  }
  // A callback recording into `answers`, keeping what a picture shows.
  MapRuntimeCapture::PictureCallback Record() {
    return [this](rt::Texture2D* t) {
      answers.push_back(t ? Sized(t->width(), t->height()) : Null());
      if (t) pictures.push_back(t->GetPixels32());
      if (t) rt::Object::Destroy(t);
    };
  }
  // Frames (with the web worker's answers between them) until `answers` holds `n`, noting every
  // capture scene instance seen.
  void RunUntilAnswers(size_t n, int maxFrames = 900) {
    for (int i = 0; i < maxFrames && answers.size() < n; ++i) Step(true);
    EXPECT_EQ(answers.size(), n);
  }
  void Step(bool waitForWeb) {
    if (waitForWeb && rt::WebRequest::inFlight() > 0) rt::WebRequest::WaitForCompletions(20);
    Frames(1);
    for (MapRuntimeCapture* c : rt::FindObjectsOfType<MapRuntimeCapture>()) scenes.insert(c->GetInstanceID());
  }
  // Frames until no capture scene is alive or loading.
  void Settle() {
    for (int i = 0; i < 30 && (MapRuntimeCapture::is_running || !MapRuntimeCapture::_tasks.empty()); ++i) Step(true);
    Step(true);
    EXPECT_FALSE(MapRuntimeCapture::is_running);
  }
  fs::path Store() const { return root / "Cache" / "MapCapture"; }
  static Answer Decoded(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rt::Texture2D* t = rt::Texture2D::FromImage(bytes);
    Answer a = t ? Sized(t->width(), t->height()) : Null();
    if (t) rt::Object::Destroy(t);
    return a;
  }
  // Replaces a stored picture by a plain picture of one colour.
  static void StoreSolid(const fs::path& file, int w, int h, rt::Color c) {
    rt::Texture2D t(w, h);
    t.SetPixels(std::vector<rt::Color>(size_t(w * h), c));
    const std::vector<uint8_t> jpg = t.EncodeToJPG();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(jpg.data()), std::streamsize(jpg.size()));
  }
  static rt::Color32 Centre(const std::vector<rt::Color32>& px, int w, int h) {
    return px[size_t((h / 2) * w + w / 2)];
  }

  testsupport::TempDir root{"map_capture"};
  std::unique_ptr<peers::HttpFileServer> web;
  std::string platforms;
  std::vector<Answer> answers;
  std::vector<std::vector<rt::Color32>> pictures;
  std::set<int> scenes;
};

TEST_F(MapCaptureTest, RefusedRequestsAnswerNullAtOnceAndQueueNothing) {
  struct Case {
    const char* uuid;
    int w, h;
  } refused[] = {{"57", 0, 160},   {"57", 284, -1},     {"", 284, 160},   {"../57", 284, 160},
                 {"a/57", 284, 160}, {"57\x01", 284, 160}, {"..", 284, 160}, {"57", rt::Texture2D::kMaxImageSide + 1, 160}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.uuid);
    MapRuntimeCapture::AsyncGetSpriteMapCapture(c.uuid, Record(), c.w, c.h, false);
    MapRuntimeCapture::AsyncGetSpriteMapCaptureLocalMapTmp(c.uuid, Record(), c.w, c.h);
  }
  // No editor root, a bad size for the editor map: answered too, so no caller waits for ever.
  MapObjectRoot::record_json.clear();
  MapRuntimeCapture::AsyncGetSpriteMapCaptureCurrentEditMap(Record(), 284, 160);
  MapRuntimeCapture::AsyncTryGetSpriteMapCaptureCurrentEditMap(Record(), 284, 160);
  MapRuntimeCapture::AsyncGetSpriteMapCaptureCurrentEditMap(Record(), 0, 160);
  // A callback that throws is swallowed.
  MapRuntimeCapture::AsyncGetSpriteMapCapture(
      "", [](rt::Texture2D*) { throw std::runtime_error("ignored"); }, 284, 160, false);
  EXPECT_EQ(answers, std::vector<Answer>(std::size(refused) * 2 + 3, Null()));
  EXPECT_TRUE(MapRuntimeCapture::_tasks.empty());
  for (int i = 0; i < 5; ++i) Step(false);
  EXPECT_TRUE(scenes.empty()) << "no capture scene for a refused request";
  std::error_code ec;
  EXPECT_TRUE(fs::is_empty(Store(), ec) || !fs::exists(Store()));
  EXPECT_FALSE(fs::exists(root / "57_284_160.jpg"));
}

TEST_F(MapCaptureTest, TwoRequestsRunInOrderEachInItsOwnSceneAndTheFileIsReadBackLater) {
  MapRuntimeCapture::AsyncGetSpriteMapCapture("57", Record(), 284, 160, false);
  MapRuntimeCapture::AsyncGetSpriteMapCapture("58", Record(), 142, 80, false);
  EXPECT_EQ(MapRuntimeCapture::_tasks.size(), 2u);
  RunUntilAnswers(2);
  EXPECT_THAT(answers, ElementsAre(Sized(284, 160), Sized(142, 80)));
  EXPECT_EQ(scenes.size(), 2u) << "one scene load per job";
  Settle();
  EXPECT_EQ(Decoded(Store() / "57_284_160.jpg"), Sized(284, 160));
  EXPECT_EQ(Decoded(Store() / "58_142_80.jpg"), Sized(142, 80));
  // The map was drawn: the picture is not the camera's clear colour alone.
  const auto& first = pictures[0];
  EXPECT_TRUE(std::any_of(first.begin(), first.end(), [&](rt::Color32 c) { return !(c == first[0]); }));

  // Asked again at the same size: the cache answers, with no scene and no download.
  scenes.clear();
  MapRuntimeCapture::AsyncGetSpriteMapCapture("57", Record(), 284, 160, false);
  EXPECT_TRUE(MapRuntimeCapture::_tasks.empty());
  RunUntilAnswers(3);
  EXPECT_EQ(answers.back(), Sized(284, 160));
  EXPECT_TRUE(scenes.empty());
  EXPECT_EQ(web->Hits("/maps/map_57.json"), 1);
}

TEST_F(MapCaptureTest, WeaponAndPlainPicturesAreTwoFilesAndEachReadsItsOwn) {
  MapRuntimeCapture::AsyncGetSpriteMapCapture("57", Record(), 284, 160, true);
  // In the picture's callback the scene is still there: only the armed marker is drawn.
  std::vector<bool> shown;
  MapRuntimeCapture::AsyncGetSpriteMapCapture(
      "57",
      [&](rt::Texture2D* t) {
        for (auto* tag : rt::FindObjectsOfType<EditorWeaponSpawnPointTag>(true)) shown.push_back(tag->gameObject()->activeInHierarchy());
        Record()(t);
      },
      284, 160, false);
  RunUntilAnswers(2);
  Settle();
  EXPECT_THAT(shown, ::testing::Each(false)) << "no weapon markers without weapons asked for";
  ASSERT_TRUE(fs::exists(Store() / "57_284_160_weapon.jpg"));
  ASSERT_TRUE(fs::exists(Store() / "57_284_160.jpg"));
  // Each later request reads its own file: tell them apart by colour.
  StoreSolid(Store() / "57_284_160.jpg", 284, 160, rt::Color::red);
  StoreSolid(Store() / "57_284_160_weapon.jpg", 284, 160, rt::Color::blue);
  MapRuntimeCapture::AsyncGetSpriteMapCapture("57", Record(), 284, 160, true);
  MapRuntimeCapture::AsyncGetSpriteMapCapture("57", Record(), 284, 160, false);
  RunUntilAnswers(4);
  const rt::Color32 weapon = Centre(pictures[2], 284, 160), plain = Centre(pictures[3], 284, 160);
  EXPECT_GT(weapon.b, 200);
  EXPECT_LT(weapon.r, 60);
  EXPECT_GT(plain.r, 200);
  EXPECT_LT(plain.b, 60);
}

TEST_F(MapCaptureTest, OnlyArmedWeaponMarkersAreDrawn) {
  // platforms has two weapon points: one with weapon 1, one holding only 0.
  std::vector<std::pair<std::vector<int32_t>, bool>> markers;
  MapRuntimeCapture::AsyncGetSpriteMapCapture(
      "57",
      [&](rt::Texture2D* t) {
        for (auto* tag : rt::FindObjectsOfType<EditorWeaponSpawnPointTag>(true))
          markers.emplace_back(tag->weapon_ids, tag->gameObject()->activeInHierarchy());
        Record()(t);
      },
      284, 160, true);
  RunUntilAnswers(1);
  ASSERT_EQ(markers.size(), 2u);
  for (const auto& [ids, active] : markers) {
    const bool armed = std::any_of(ids.begin(), ids.end(), [](int32_t id) { return id > 0; });
    EXPECT_EQ(active, armed) << ::testing::PrintToString(ids);
  }
}

TEST_F(MapCaptureTest, ADownloadFailureAnswersNullAndTheQueueMovesOn) {
  web->Handle("/maps/map_404.json", [](const peers::HttpRequestRecord&) {
    return peers::HttpReply{404, "<h1>Document not found</h1>", "text/html", {}};
  });
  MapRuntimeCapture::AsyncGetSpriteMapCapture("404", Record(), 284, 160, false);
  MapRuntimeCapture::AsyncGetSpriteMapCapture("58", Record(), 284, 160, false);
  RunUntilAnswers(2);
  EXPECT_THAT(answers, ElementsAre(Null(), Sized(284, 160)));
  EXPECT_FALSE(fs::exists(Store() / "404_284_160.jpg"));
}

TEST_F(MapCaptureTest, AHangingJobIsCutAfterTenSecondsWithNullThenTheNextRuns) {
  peers::HttpFault stall;
  stall.stall = true;
  web->SetFault("/maps/map_59.json", stall);
  MapRuntimeCapture::AsyncGetSpriteMapCapture("59", Record(), 284, 160, false);
  MapRuntimeCapture::AsyncGetSpriteMapCapture("58", Record(), 284, 160, false);
  for (int i = 0; i < 10 && web->Hits("/maps/map_59.json") == 0; ++i) {
    Step(false);
    web->WaitForHits("/maps/map_59.json", 1, std::chrono::milliseconds(200));
  }
  ASSERT_EQ(web->Hits("/maps/map_59.json"), 1);
  // Just under the limit nothing has answered; frame time alone counts.
  for (int i = 0; i < 590; ++i) Step(false);
  EXPECT_TRUE(answers.empty());
  for (int i = 0; i < 20 && answers.empty(); ++i) Step(false);
  EXPECT_THAT(answers, ElementsAre(Null()));
  web->ReleaseStalled();
  RunUntilAnswers(2);
  EXPECT_EQ(answers.back(), Sized(284, 160));
  EXPECT_EQ(scenes.size(), 2u);
}

TEST_F(MapCaptureTest, ClearAllDropsWaitingJobsAndCacheReadsButTheRunningJobFinishes) {
  // A stored picture for the cache to read, and two jobs: one running, one waiting.
  fs::create_directories(Store());
  StoreSolid(Store() / "58_64_32.jpg", 64, 32, rt::Color::green);
  MapRuntimeCapture::AsyncGetSpriteMapCapture("57", Record(), 284, 160, false);
  MapRuntimeCapture::AsyncGetSpriteMapCapture("57", Record(), 142, 80, false);
  for (int i = 0; i < 10 && MapRuntimeCapture::_tasks.size() > 1; ++i) Step(false);
  ASSERT_TRUE(MapRuntimeCapture::is_running);
  ASSERT_EQ(MapRuntimeCapture::_tasks.size(), 1u) << "the first job dequeued";
  MapRuntimeCapture::AsyncGetSpriteMapCapture("58", Record(), 64, 32, false);  // read by the cache
  ASSERT_EQ(MapRuntimeCapture::_tasks.size(), 1u);
  MapRuntimeCapture::ClearAll();
  EXPECT_TRUE(MapRuntimeCapture::_tasks.empty());
  RunUntilAnswers(1);
  for (int i = 0; i < 30; ++i) Step(true);
  EXPECT_THAT(answers, ElementsAre(Sized(284, 160))) << "only the running job answers";
  EXPECT_FALSE(MapRuntimeCapture::is_running);
  EXPECT_EQ(scenes.size(), 1u);
}

TEST_F(MapCaptureTest, AStoredPictureThatDoesNotDecodeIsRenderedAgain) {
  fs::create_directories(Store());
  std::ofstream(Store() / "57_284_160.jpg") << "not a picture";
  // Through the cache, and with no cache alive through the capture's own read.
  MapRuntimeCapture::AsyncGetSpriteMapCapture("57", Record(), 284, 160, false);
  RunUntilAnswers(1);
  Settle();
  EXPECT_EQ(Decoded(Store() / "57_284_160.jpg"), Sized(284, 160));
  std::ofstream(Store() / "57_284_160.jpg") << "broken again";
  rt::Object::DestroyImmediate(rt::GameObject::Find("MapCaptureCache"));
  ASSERT_EQ(MapCaptureLoadFromCache::ins(), nullptr);
  MapRuntimeCapture::AsyncGetSpriteMapCapture("57", Record(), 284, 160, false);
  RunUntilAnswers(2);
  Settle();
  EXPECT_THAT(answers, ElementsAre(Sized(284, 160), Sized(284, 160)));
  EXPECT_EQ(Decoded(Store() / "57_284_160.jpg"), Sized(284, 160));
  EXPECT_EQ(scenes.size(), 2u);
}

TEST_F(MapCaptureTest, ACaptureSceneThatCannotLoadAnswersEveryWaitingCallerNull) {
  struct Case {
    const char* what;
    std::function<void()> breakIt;
  } cases[] = {
      // Without the scene loader the capture scene's bundle is never opened: no load starts.
      {"no bundle", [] { rt::Object::DestroyImmediate(SceneLoader::ins()); }},
      // A scene that loads without the capture component: the load ends with nobody to run it.
      {"no component", [] { rt::SceneManager::RegisterScene(MapRuntimeCapture::kScene, [](rt::Scene) {}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.breakIt();
    answers.clear();
    MapRuntimeCapture::AsyncGetSpriteMapCapture("57", Record(), 284, 160, false);
    MapRuntimeCapture::AsyncGetSpriteMapCapture("58", Record(), 284, 160, false);
    for (int i = 0; i < 5; ++i) Step(false);
    EXPECT_THAT(answers, ElementsAre(Null(), Null()));
    EXPECT_TRUE(MapRuntimeCapture::_tasks.empty());
    EXPECT_TRUE(scenes.empty());
  }
}

TEST_F(MapCaptureTest, LocalMapsReadTheOwnStoreWithTheSecondNameAsFallback) {
  StaticData::uuid = std::make_shared<std::string>("p9");
  const fs::path maps = root / "Cache" / "MapTmp";
  fs::create_directories(maps);
  std::ofstream(maps / "p9_7.json") << "{\"no\": 1}";  // not a map: the second name is tried
  std::ofstream(maps / "p9_7_1.json") << platforms;
  std::ofstream(maps / "p9_8.json") << "{\"no\": 1}";
  MapRuntimeCapture::AsyncGetSpriteMapCaptureLocalMapTmp("7", Record(), 284, 160);
  MapRuntimeCapture::AsyncGetSpriteMapCaptureLocalMapTmp("8", Record(), 284, 160);
  RunUntilAnswers(2);
  EXPECT_THAT(answers, ElementsAre(Sized(284, 160), Null()));
  Settle();
  EXPECT_EQ(Decoded(Store() / "tmp7_284_160.jpg"), Sized(284, 160));
  EXPECT_FALSE(fs::exists(Store() / "tmp8_284_160.jpg"));
  EXPECT_EQ(web->Requests().size(), 0u) << "local maps never download";
}

TEST_F(MapCaptureTest, TheEditorMapIsDrawnEachTimeAndNeverStored) {
  MapObjectRoot* editor = OpenEditor();
  ASSERT_TRUE(editor);
  ASSERT_TRUE(Place(14001, 0.5f, 0.5f));
  MapObjectRoot::record_json.clear();
  MapRuntimeCapture::AsyncTryGetSpriteMapCaptureCurrentEditMap(Record(), 284, 160);
  EXPECT_THAT(answers, ElementsAre(Null())) << "nothing serialised yet";
  MapRuntimeCapture::AsyncGetSpriteMapCaptureCurrentEditMap(Record(), 284, 160);
  EXPECT_FALSE(MapObjectRoot::record_json.empty()) << "serialised now";
  MapRuntimeCapture::AsyncTryGetSpriteMapCaptureCurrentEditMap(Record(), 100, 50);
  RunUntilAnswers(3);
  EXPECT_THAT(answers, ElementsAre(Null(), Sized(284, 160), Sized(100, 50)));
  EXPECT_EQ(scenes.size(), 2u);
  Settle();
  std::error_code ec;
  EXPECT_TRUE(!fs::exists(Store()) || fs::is_empty(Store(), ec));
  EXPECT_TRUE(MapObjectRoot::ins()) << "the editor scene stays";
}

}  // namespace
