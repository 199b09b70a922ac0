// The video panel's controller: the patched copy of a film first, then the packaged one; the
// player's events reach the script function by name; names leaving the videos folder open nothing.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "runtime/engine/application.h"
#include "runtime/render/texture.h"
#include "runtime/ui/video_player.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "ui/widgets/video_controller.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;

class VideoControllerTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    rt::Application::SetPersistentDataPath((dir / "data").string());
    auto* go = rt::GameObject::Create("VideoPanel");
    // Inactive until the controller has its player, so that activation finds the panel fully
    // wired.
    go->SetActive(false);
    player = go->AddComponent<rt::VideoPlayer>();
    player->playOnAwake = false;
    player->frameRate = 10;
    for (int i = 0; i < 2; ++i) player->frames.emplace_back(rt::Object::New<rt::Texture2D>(2, 2));
    controller = go->AddComponent<VideoController>();
    controller->videoPlayer = player;
    go->SetActive(true);
    controller->RegisterVideoCallfunc(
        [this](const std::string& kind, const std::string& error) { heard.push_back(kind + "/" + error); });
  }
  static void Touch(const fs::path& p) {
    // Opening an output stream does not create missing folders, so they are made first.
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "film";
  }
  testsupport::TempDir dir{"video"};
  rt::VideoPlayer* player = nullptr;
  VideoController* controller = nullptr;
  std::vector<std::string> heard;
};

TEST_F(VideoControllerTest, APatchedFilmComesFirstAndItsEventsReachTheScripts) {
  const fs::path packaged = fs::path(rt::Application::streamingAssetsPath()) / "AssetBundles/videos/intro.mp4";
  // The packaged film may or may not exist where the test runs, so the load failure is expected
  // only when it was absent.
  const bool hadPackaged = fs::exists(packaged);
  const fs::path patched = dir / "data/Patch3/AssetBundles/videos/intro.mp4";
  Touch(patched);
  controller->ShowVideo("intro.mp4");
  EXPECT_EQ(player->url(), patched.string());
  EXPECT_TRUE(player->isPlaying());
  // The film lasts 0.2 s and 30 frames at 60 a second last 0.5 s, enough to reach the final event.
  Frames(30);  // two pictures at 10 a second
  EXPECT_THAT(heard, ::testing::ElementsAre("MetaDataReady/None", "ReadyToPlay/None", "Started/None",
                                            "FirstFrameReady/None", "FinishedPlaying/None"));
  heard.clear();
  fs::remove(patched);
  controller->ShowVideo("intro.mp4");
  // The packaged path is handed to the player even when no file is there; the failure then arrives
  // as an event.
  EXPECT_EQ(player->url(), packaged.string());
  if (!hadPackaged) {
    EXPECT_THAT(heard, ::testing::ElementsAre("Error/LoadFailed"));
    EXPECT_FALSE(player->isPlaying());
  }
}

TEST_F(VideoControllerTest, NamesOutsideTheVideosFolderOpenNothing) {
  testsupport::LogCapture logs;
  // One name climbs out of the folder, one is absolute and one is empty. The empty one is refused
  // without a log line, hence two messages for three names.
  for (const char* name : {"../../secret.mp4", "/etc/passwd", ""}) controller->ShowVideo(name);
  EXPECT_EQ(player->url(), "");
  EXPECT_TRUE(heard.empty());
  EXPECT_THAT(logs.Texts(rt::LogType::Error),
              ::testing::ElementsAre("VideoController: refused video name ../../secret.mp4",
                                     "VideoController: refused video name /etc/passwd"));
  // A replaced function is no longer called; without one nothing is called.
  int first = 0;
  controller->RegisterVideoCallfunc([&](const std::string&, const std::string&) { ++first; });
  controller->RegisterVideoCallfunc(nullptr);
  // The film must exist, otherwise a count of zero would not show that playback events go unheard.
  Touch(dir / "data/Patch3/AssetBundles/videos/a.mp4");
  controller->ShowVideo("a.mp4");
  EXPECT_EQ(first, 0);
}

}  // namespace
}  // namespace uitest
