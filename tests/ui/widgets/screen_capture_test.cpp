// Screen captures: the marked area of the drawn frame saved as a JPEG in the screenshot folder and
// handed to the media scanner, failures reported to the scripts, names that never overwrite; text
// pictures rendered in their own scene.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include <stb_image.h>

#include "foundation/storage/local_storage.h"
#include "runtime/android/java_fakes.h"
#include "runtime/engine/application.h"
#include "runtime/engine/scene.h"
#include "runtime/render/camera.h"
#include "runtime/render/text_mesh.h"
#include "tests/support/script_event_log.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_canvas_fixture.h"
#include "ui/widgets/component_screen_capture.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;

// Builds a canvas drawn through an orthographic camera and, on it, a panel whose capture component
// has two markers around a 200 x 100 area. A test starts a capture, steps a frame so that it can
// finish, and then compares three outputs: the files on disk, the script events and the calls
// recorded by the Java fakes. The data path set here points into a temporary folder, and Shots
// reads the pictures from below it. The text picture test uses its own registered scene instead of
// the panel.
class ScreenCaptureTest : public CanvasPixelTest {
 protected:
  void SetUp() override {
    CanvasPixelTest::SetUp();
    rt::Application::SetPersistentDataPath(dir.string());
    lua = scripttest::InstallScriptEventLog();
    // A camera canvas: the capture projects its markers through the canvas's camera.
    auto* camGo = rt::GameObject::Create("UICamera");
    cam = camGo->AddComponent<rt::Camera>();
    cam->SetOrthographic(true);
    // The orthographic size is half the view's height: the view is 6.4 units tall, so a height of
    // 640 pixels gives 100 pixels to the unit.
    cam->SetOrthographicSize(3.2f);
    cam->SetClearFlags(rt::CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(rt::Color::black);
    camGo->transform()->SetPosition({0, 0, -10});
    canvas->SetRenderMode(rt::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(cam);
    canvas->SetPlaneDistance(5);
    // The panel: a red 200 x 100 area with a green corner, its markers at the area's corners.
    auto* panelRect = MakeRect("UIPanelShare", canvas->transform(), {1136, 640});
    // The panel stays inactive while it is put together, so the capture component wakes up with
    // both markers already set.
    panelRect->gameObject()->SetActive(false);
    panelRect->gameObject()->AddComponent<rt::Canvas>();
    capture = panelRect->gameObject()->AddComponent<ComponentScreenCapture>();
    Add("area", panelRect->transform(), {0, 0}, {200, 100}, rt::Color::red);
    // Centred on (-75, -25) and 50 wide and high, it covers x -100 to -50 and y -50 to 0, which is
    // the lower left corner of the red area. An off-centre mark shows up a picture that is flipped
    // or mirrored.
    Add("corner", panelRect->transform(), {-75, -25}, {50, 50}, rt::Color::green);
    capture->leftDownPoint = MakeRect("ld", panelRect->transform(), {1, 1})->transform();
    capture->leftDownPoint->GetComponent<rt::RectTransform>()->SetAnchoredPosition({-100, -50});
    capture->RightUpPoint = MakeRect("ru", panelRect->transform(), {1, 1})->transform();
    capture->RightUpPoint->GetComponent<rt::RectTransform>()->SetAnchoredPosition({100, 50});
    panelRect->gameObject()->SetActive(true);
    rt::JavaFakes::InstallPlayerWithActivity();
    // The class needs a fake before a capture succeeds, so that the scan request has somewhere to
    // go and can be looked up later with CallsTo.
    rt::JavaFakes::Install("android.media.MediaScannerConnection").StaticReturns("scanFile", rt::JavaValue());
    Frames(1);
  }
  std::vector<fs::path> Shots() {
    std::vector<fs::path> out;
    std::error_code ec;
    // With the error code overload a folder that does not exist yet gives an empty list instead of
    // an exception.
    for (const auto& e : fs::directory_iterator(dir / "Screenshots", ec)) out.push_back(e.path());
    // Directory order is unspecified. Sorted, a plain name comes before its numbered sibling,
    // because '.' sorts before '_'.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Filtering by prefix keeps other script events out of the counts. The log is not emptied
  // between calls, so results add up over a test.
  std::vector<std::string> Results() { return scripttest::FiredStarting(lua, "ui|ScreenCapture_"); }
  testsupport::TempDir dir{"capture"};
  LuaMgr* lua = nullptr;
  rt::Camera* cam = nullptr;
  ComponentScreenCapture* capture = nullptr;
};

TEST_F(ScreenCaptureTest, TheMarkedAreaIsSavedAsAJpegAndScanned) {
  ASSERT_EQ(capture->uiCamera.get(), cam);
  capture->StartCapture();
  capture->StartCapture();  // ignored while one runs
  EXPECT_TRUE(capture->hasStartCapture);
  // While a capture runs, the panel's own canvas overrides its sorting with a high order; after
  // the frame the override is gone again.
  EXPECT_TRUE(capture->GetComponent<rt::Canvas>()->overrideSorting());
  EXPECT_EQ(capture->GetComponent<rt::Canvas>()->sortingOrder(), 10000);
  // One frame is enough for the whole capture: by its end the flag has dropped, the file is
  // written and the result event has fired.
  Frames(1);
  EXPECT_FALSE(capture->hasStartCapture);
  EXPECT_FALSE(capture->GetComponent<rt::Canvas>()->overrideSorting());
  EXPECT_THAT(Results(), ::testing::ElementsAre("ui|ScreenCapture_Success"));
  const auto shots = Shots();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_THAT(shots[0].filename().string(), ::testing::MatchesRegex("Screenshot_[0-9]+\\.jpg"));
  int w = 0, h = 0;
  // Asking for 3 channels fixes the stride at 3 bytes a pixel, which the lambda below relies on,
  // whatever the file itself holds.
  unsigned char* px = stbi_load(shots[0].string().c_str(), &w, &h, nullptr, 3);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 100);
  // Rows run top first in the file: the green corner is at the lower left.
  auto at = [&](int x, int yFromTop) { return px + 3 * (yFromTop * w + x); };
  // JPEG is lossy, so the colours are checked against bounds. Point (150, 20) lies right of and
  // above the green corner; (20, 80) is 20 from the left and 20 from the bottom, inside its 50 x
  // 50.
  EXPECT_GT(at(150, 20)[0], 200);  // red
  EXPECT_LT(at(150, 20)[1], 60);
  EXPECT_GT(at(20, 80)[1], 200);  // green
  EXPECT_LT(at(20, 80)[0], 60);
  stbi_image_free(px);
  const auto scans = rt::JavaFakes::CallsTo("scanFile");
  ASSERT_EQ(scans.size(), 1u);
  EXPECT_EQ(scans[0].className, "android.media.MediaScannerConnection");
  ASSERT_GE(scans[0].args.size(), 2u);
  // The paths go as a Java String[] of one.
  auto paths = std::get<std::shared_ptr<rt::JavaInstance>>(scans[0].args[1].v);
  ASSERT_TRUE(paths);
  // The fake array keeps its elements as fields named by index, so "0" is the single path, and it
  // must be the full path of the saved file.
  EXPECT_EQ(std::get<std::string>(paths->fields.at("0").v), shots[0].string());
  // A second capture in the same second keeps the first picture.
  capture->StartCapture();
  Frames(1);
  const auto both = Shots();
  ASSERT_EQ(both.size(), 2u);
  // The suffix goes between stem and extension: Screenshot_17.jpg would be followed by
  // Screenshot_17_2.jpg.
  EXPECT_EQ(both[1].filename().string(), shots[0].stem().string() + "_2.jpg");
}

TEST_F(ScreenCaptureTest, FailuresAreReportedAndNothingIsScanned) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
  } cases[] = {
      {"empty area",
       [&] {
         // The right marker's x now equals the left marker's -100, so the area is 0 wide and 100
         // high.
         capture->RightUpPoint->GetComponent<rt::RectTransform>()->SetAnchoredPosition({-100, 50});
       }},
      {"unwritable folder",
       [&] {
         std::ofstream(dir / "file") << "x";
         rt::Application::SetPersistentDataPath((dir / "file").string());
       }},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp();
    capture->StartCapture();
    Frames(1);
    // Earlier results stay in the log, so each case must add exactly one, and the newest is at the
    // back.
    EXPECT_EQ(Results().size(), ++n);
    EXPECT_EQ(Results().back(), "ui|ScreenCapture_Fail");
  }
  EXPECT_TRUE(rt::JavaFakes::CallsTo("scanFile").empty());
  // Without a UI camera nothing starts and nothing is reported.
  capture->uiCamera.reset();
  capture->StartCapture();
  Frames(1);
  // The count is still the one reached after the last case, so this start was dropped without even
  // a failure event.
  EXPECT_EQ(Results().size(), n);
}

TEST_F(ScreenCaptureTest, TheScreenshotFolderLiesInSharedPicturesOnAPhone) {
  struct Case {
    std::string data, folder;
  };
  // A data path below storage/emulated/0/Android is cut back to the storage root and continued
  // with Pictures/Screenshots; another path just gets Screenshots appended. The first folder is
  // joined as text because the root already ends in a slash.
  const std::vector<Case> cases = {{(dir / "storage/emulated/0/Android/data/com.qmv/files").string(),
                                    (dir / "storage/emulated/0/").string() + "Pictures/Screenshots"},
                                   {(dir / "home").string(), (dir / "home").string() + "/Screenshots"}};
  for (const Case& c : cases) {
    rt::Application::SetPersistentDataPath(c.data);
    EXPECT_EQ(ComponentScreenCapture::GetScreenShotSaveDictionary(), c.folder);
    // Nothing else in the loop creates the folder, so asking for its name also has to make it.
    EXPECT_TRUE(fs::is_directory(c.folder));
  }
}

TEST_F(ScreenCaptureTest, TextPicturesRenderInTheirOwnSceneOrAreRefusedAtOnce) {
  int loads = 0;
  // The builder runs once per load of the scene, so the counter tells whether a request went as
  // far as loading it.
  rt::SceneManager::RegisterScene(Text2Image::kScene, [&loads](rt::Scene) {
    ++loads;
    auto* root = rt::GameObject::Create("Text2Image");
    // Inactive until the camera and the text are assigned, so that Text2Image does not wake up
    // without them.
    root->SetActive(false);
    auto* t2i = root->AddComponent<Text2Image>();
    auto* camGo = rt::GameObject::Create("TextCamera", root->transform());
    auto* textCam = camGo->AddComponent<rt::Camera>();
    textCam->SetClearFlags(rt::CameraClearFlags::SolidColor);
    textCam->SetBackgroundColor(rt::Color::blue);
    textCam->SetEnabled(false);  // renders only when asked
    t2i->camera = textCam;
    t2i->txtContent = rt::GameObject::Create("Text", root->transform())->AddComponent<rt::TextMesh>();
    root->SetActive(true);
  });
  std::vector<std::pair<int, int>> got;
  // A null texture is noted as (-1, -1), a size that no real picture can have.
  auto cb = [&](rt::Texture2D* t) { got.emplace_back(t ? t->width() : -1, t ? t->height() : -1); };
  struct Case {
    const char* uuid;
    int w, h;
  } refused[] = {{"p1", 0, 20}, {"p1", 20, -1}, {"", 20, 20}, {"p1", rt::Texture2D::kMaxImageSide + 1, 20}};
  // Refused are a zero width, a negative height, an empty id and a width one above the largest
  // allowed side.
  for (const Case& c : refused) Text2Image::AsyncGetTextImage(c.uuid, "hi", cb, c.w, c.h);
  // This request is refused too, for its 0 x 0 size, and the exception thrown by its callback must
  // not reach the caller.
  Text2Image::AsyncGetTextImage(
      "p1", "hi", [](rt::Texture2D*) { throw std::runtime_error("ignored"); }, 0, 0);
  // No frame has run yet, so the refusals were answered inside the calls. The throwing callback
  // notes nothing, which leaves four entries.
  EXPECT_EQ(got.size(), 4u);
  EXPECT_THAT(got, ::testing::Each(std::pair<int, int>(-1, -1)));
  Frames(3);
  EXPECT_EQ(loads, 0);
  got.clear();
  Text2Image::AsyncGetTextImage("p1", "你好", cb, 64, 32);
  // Rendering takes some frames; the loop stops at the first answer and gives up after five.
  for (int i = 0; i < 5 && got.empty(); ++i) Frames(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], std::make_pair(64, 32));
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(Text2Image::tasks.empty());
  // The file name carries the requested size, here 64 x 32.
  const std::string tmp = LocalStorageMapCaptureImage::GetInstance()->GetRootDirectory() + "/tmp_64_32.jpg";
  EXPECT_TRUE(fs::exists(tmp)) << tmp;
  Frames(2);
  // The scene is there only for the rendering; two frames after the answer it must be unloaded
  // again.
  EXPECT_FALSE(rt::SceneManager::GetSceneByName(Text2Image::kScene).isLoaded());
}

}  // namespace
}  // namespace uitest
