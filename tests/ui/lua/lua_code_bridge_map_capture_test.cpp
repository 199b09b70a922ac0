// The scripts' map and text pictures: which calls reach the picture services (and which ask for
// nothing and never call back), how an answer reaches the script, and the composite picture of
// several map pictures saved for the gallery.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <stb_image.h>

#include "editor/core/map_object_root.h"
#include "editor_panels/capture/map_runtime_capture.h"
#include "runtime/android/android_java.h"
#include "runtime/android/java_fakes.h"
#include "runtime/engine/application.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/lua/lua_code_bridge.h"
#include "ui/widgets/component_screen_capture.h"

namespace uitest {
namespace {

using B = LuaCodeBridge;

class MapCaptureFacadeTest : public ScriptFacadeTest {
 protected:
  void SetUp() override {
    ScriptFacadeTest::SetUp();
    // Jobs stay in the queue where the test can see them: the capture scene counts as running.
    MapRuntimeCapture::is_running = true;
  }
  // A callback that counts its calls and keeps the last sprite.
  B::SpriteCallback Recorder() {
    return [this](rt::Sprite* s) {
      ++calls;
      got = s;
    };
  }
  static rt::Texture2D* Solid(int w, int h, rt::Color32 c) {
    auto* t = rt::Object::New<rt::Texture2D>(w, h);
    t->SetPixels32(std::vector<rt::Color32>(size_t(w) * size_t(h), c));
    return t;
  }
  int calls = 0;
  rt::Sprite* got = nullptr;
};

TEST_F(MapCaptureFacadeTest, OnlyWholeRequestsReachThePictureService) {
  struct Case {
    const char* what;
    std::function<void()> call;
    bool queued;
  } cases[] = {
      {"published map", [&] { B::MapCaptureAsyncGetSprite("7", Recorder(), 284, 160); }, true},
      {"published, width 0", [&] { B::MapCaptureAsyncGetSprite("7", Recorder(), 0, 160); }, false},
      {"published, height -1", [&] { B::MapCaptureAsyncGetSprite("7", Recorder(), 284, -1); }, false},
      {"published, no id", [&] { B::MapCaptureAsyncGetSprite("", Recorder(), 284, 160); }, false},
      {"published, no callback", [&] { B::MapCaptureAsyncGetSprite("7", {}, 284, 160); }, false},
      {"local map", [&] { B::MapCaptureAsyncGetSpriteMapTmp("5", Recorder(), 100, 50); }, true},
      {"local, width 0", [&] { B::MapCaptureAsyncGetSpriteMapTmp("5", Recorder(), 0, 50); }, false},
      {"local, no id", [&] { B::MapCaptureAsyncGetSpriteMapTmp("", Recorder(), 100, 50); }, false},
      {"edited map, editor closed", [&] { B::MapCaptureAsyncGetSpriteCurrentEditMap(Recorder(), 100, 50); }, false},
      {"kept edited map, none kept", [&] { B::MapCaptureTryAsyncGetSpriteCurrentEditMap(Recorder(), 100, 50); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MapRuntimeCapture::_tasks.clear();
    calls = 0;
    c.call();
    Frames(2);
    EXPECT_EQ(MapRuntimeCapture::_tasks.size(), c.queued ? 1u : 0u);
    EXPECT_EQ(calls, 0);
  }
}

TEST_F(MapCaptureFacadeTest, RequestsCarryTheirMapSizeAndKind) {
  B::MapCaptureAsyncGetSprite("7", Recorder(), 284, 160, true);
  B::MapCaptureAsyncGetSpriteMapTmp("5", Recorder(), 100, 50);
  // The map kept from an editor session that has ended still gets its picture.
  MapObjectRoot::record_json = R"({"kept": true})";
  B::MapCaptureTryAsyncGetSpriteCurrentEditMap(Recorder(), 64, 32);
  B::MapCaptureTryAsyncGetSpriteCurrentEditMap(Recorder(), 0, 32);
  B::MapCaptureTryAsyncGetSpriteCurrentEditMap({}, 64, 32);
  ASSERT_EQ(MapRuntimeCapture::_tasks.size(), 3u);
  const auto& published = MapRuntimeCapture::_tasks[0];
  EXPECT_EQ(published.uuid, "7");
  EXPECT_EQ(std::make_pair(published.width, published.height), std::make_pair(284, 160));
  EXPECT_TRUE(published.showWeapon);
  EXPECT_FALSE(published.LoadLocal);
  const auto& local = MapRuntimeCapture::_tasks[1];
  EXPECT_EQ(local.uuid, "5");
  EXPECT_TRUE(local.LoadLocal);
  const auto& kept = MapRuntimeCapture::_tasks[2];
  EXPECT_EQ(kept.json, MapObjectRoot::record_json);
  EXPECT_EQ(std::make_pair(kept.width, kept.height), std::make_pair(64, 32));
  // Cleared jobs never answer.
  B::MapCaptureClearAllTask();
  EXPECT_TRUE(MapRuntimeCapture::_tasks.empty());
  EXPECT_EQ(calls, 0);
}

TEST_F(MapCaptureFacadeTest, AnAnswerReachesTheScriptAsASpriteOfTheRequestedRectangle) {
  B::MapCaptureAsyncGetSprite("7", Recorder(), 8, 4);
  ASSERT_EQ(MapRuntimeCapture::_tasks.size(), 1u);
  // The picture may be larger than asked: the sprite takes the lower left part.
  rt::Texture2D* picture = Solid(16, 8, {10, 20, 30, 255});
  MapRuntimeCapture::_tasks[0].cb_sprite(picture);
  EXPECT_EQ(calls, 1);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->texture(), picture);
  EXPECT_EQ(got->rect(), rt::Rect(0, 0, 8, 4));
  EXPECT_EQ(got->normalizedPivot(), rt::Vector2(0.5f, 0.5f));
  rt::Sprite* first = got;

  // No picture, or one smaller than asked (no sprite may reach outside it), is nil.
  MapRuntimeCapture::_tasks.clear();
  B::MapCaptureAsyncGetSpriteMapTmp("5", Recorder(), 8, 4);
  B::MapCaptureAsyncGetSpriteMapTmp("6", Recorder(), 8, 4);
  ASSERT_EQ(MapRuntimeCapture::_tasks.size(), 2u);
  MapRuntimeCapture::_tasks[0].cb_sprite(nullptr);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(got, nullptr);
  got = first;
  MapRuntimeCapture::_tasks[1].cb_sprite(Solid(4, 4, {1, 2, 3, 255}));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(got, nullptr);

  // The script's own callback hears a sprite, then nil.
  MapRuntimeCapture::_tasks.clear();
  Run("LuaCodeBridge.MapCaptureAsyncGetSprite('9', function(s) heard[#heard + 1] = s and 'sprite' or 'nil' end, "
      "8, 4)");
  ASSERT_EQ(MapRuntimeCapture::_tasks.size(), 1u);
  auto answer = MapRuntimeCapture::_tasks[0].cb_sprite;
  answer(Solid(8, 4, {1, 2, 3, 255}));
  answer(nullptr);
  EXPECT_EQ(Text("heard[1]"), "sprite");
  EXPECT_EQ(Text("heard[2]"), "nil");
}

TEST_F(MapCaptureFacadeTest, TextPicturesAreAskedForWithTheirTextAndHandedOverAsTheTexture) {
  Text2Image::tasks.clear();
  Run("LuaCodeBridge.CaptureTextImage('u1', function(t) heard.first = t end, 64, 32)");
  Run("LuaCodeBridge.CaptureTextImage('u2', function(t) end, 64, 32, 'ok')");
  // Refused before the text scene is asked: nothing is queued and nothing is called.
  Run("LuaCodeBridge.CaptureTextImage('u3', function(t) heard.refused = true end, 0, 32)");
  Run("LuaCodeBridge.CaptureTextImage('', function(t) heard.refused = true end, 64, 32)");
  Run("LuaCodeBridge.CaptureTextImage('u4', nil, 64, 32)");
  ASSERT_EQ(Text2Image::tasks.size(), 2u);
  EXPECT_EQ(Text2Image::tasks[0].text, "123456789");
  EXPECT_EQ(Text2Image::tasks[0].uuid, "u1");
  EXPECT_EQ(std::make_pair(Text2Image::tasks[0].width, Text2Image::tasks[0].height), std::make_pair(64, 32));
  EXPECT_EQ(Text2Image::tasks[1].text, "ok");
  EXPECT_TRUE(Global("heard.refused").isNil());
  // The texture itself goes to the script.
  rt::Texture2D* picture = Solid(64, 32, {9, 9, 9, 255});
  Text2Image::tasks[0].cb_sprite(picture);
  EXPECT_TRUE(Flag("heard.first ~= nil"));
  EXPECT_TRUE(Flag("LuaCodeBridge.IsNativeNil(heard.first) == false"));
  Text2Image::tasks.clear();
}

// ---- the composite picture ----

class AllUgcMapTest : public MapCaptureFacadeTest {
 protected:
  std::vector<fs::path> Shots() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root / "data" / "Screenshots", ec)) out.push_back(e.path());
    return out;
  }
  rt::Sprite* SpriteOf(rt::Texture2D* t) {
    return rt::Sprite::Create(t, rt::Rect(0, 0, float(t->width()), float(t->height())));
  }
  static constexpr rt::Color32 kText{250, 250, 250, 255}, kRed{230, 20, 20, 255}, kBlue{20, 20, 230, 255},
      kGreen{20, 230, 20, 255};
};

TEST_F(AllUgcMapTest, TheGivenMapPicturesAreStackedFromTheLastUpUnderTheText) {
  // Sprite 2 is narrower than the text (it sits at the left), sprite 4 wider (it is cut).
  rt::Texture2D* text = Solid(40, 10, kText);
  rt::Sprite* two = SpriteOf(Solid(20, 20, kRed));
  rt::Sprite* four = SpriteOf(Solid(60, 30, kBlue));
  EXPECT_TRUE(B::MapCaptureAllUgcMap(text, nullptr, two, nullptr, four, nullptr));
  const auto shots = Shots();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_THAT(shots[0].filename().string(), ::testing::MatchesRegex("Screenshot_[0-9]+\\.jpg"));
  int w = 0, h = 0;
  unsigned char* px = stbi_load(shots[0].string().c_str(), &w, &h, nullptr, 3);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 60);
  // Rows run top first in the file: text, then sprite 2, then sprite 4 at the bottom.
  auto near = [&](int x, int yFromTop, rt::Color32 c) {
    const unsigned char* p = px + 3 * (yFromTop * w + x);
    return std::abs(p[0] - c.r) < 40 && std::abs(p[1] - c.g) < 40 && std::abs(p[2] - c.b) < 40;
  };
  const struct {
    int x, y;
    rt::Color32 colour;
    const char* what;
  } probes[] = {
      {20, 4, kText, "text on top"},          {5, 20, kRed, "sprite 2 in the middle, left"},
      {30, 20, {0, 0, 0, 255}, "beside sprite 2"}, {5, 45, kBlue, "sprite 4 at the bottom"},
      {38, 58, kBlue, "sprite 4 cut at the text's width"},
  };
  for (const auto& p : probes) EXPECT_TRUE(near(p.x, p.y, p.colour)) << p.what;
  stbi_image_free(px);
}

TEST_F(AllUgcMapTest, NothingIsSavedWhenNoPictureCanBeMadeOrThePermissionIsMissing) {
  rt::Texture2D* text = Solid(4, 10, kText);
  rt::Sprite* tall = SpriteOf(Solid(1, rt::Texture2D::kMaxImageSide - 9, kRed));
  rt::Sprite* small = SpriteOf(Solid(4, 4, kGreen));
  struct Case {
    const char* what;
    std::function<bool()> call;
  } cases[] = {
      {"taller than the largest texture", [&] { return B::MapCaptureAllUgcMap(text, tall, nullptr, nullptr, nullptr, nullptr); }},
      {"no text picture", [&] { return B::MapCaptureAllUgcMap(nullptr, small, nullptr, nullptr, nullptr, nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.call());
    EXPECT_TRUE(Shots().empty());
  }

  // On Android the storage permission is asked for first, and the picture waits for the next try.
  rt::Application::SetPlatform(rt::RuntimePlatform::Android);
  rt::JavaFakes::InstallPlayerWithActivity();
  rt::FakeJavaClass* activity = rt::JavaFakes::Find(rt::kJavaActivityClass);
  ASSERT_NE(activity, nullptr);
  activity->InstanceReturns("hasGetPermission", rt::JavaValue(false));
  activity->InstanceReturns("requestGetPermission", rt::JavaValue(true));
  rt::JavaFakes::Install("android.media.MediaScannerConnection").StaticReturns("scanFile", rt::JavaValue());
  EXPECT_FALSE(B::MapCaptureAllUgcMap(text, small, nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(Shots().empty());
  const auto asked = rt::JavaFakes::CallsTo("requestGetPermission");
  ASSERT_EQ(asked.size(), 1u);
  ASSERT_FALSE(asked[0].args.empty());
  EXPECT_EQ(std::get<std::string>(asked[0].args[0].v), "android.permission.WRITE_EXTERNAL_STORAGE");
  EXPECT_TRUE(rt::JavaFakes::CallsTo("scanFile").empty());

  // Granted: saved and handed to the media scanner.
  activity->InstanceReturns("hasGetPermission", rt::JavaValue(true));
  EXPECT_TRUE(B::MapCaptureAllUgcMap(text, small, nullptr, nullptr, nullptr, nullptr));
  ASSERT_EQ(Shots().size(), 1u);
  EXPECT_EQ(rt::JavaFakes::CallsTo("scanFile").size(), 1u);
  EXPECT_EQ(rt::JavaFakes::CallsTo("requestGetPermission").size(), 1u);

  // A failed write still answers true, but nothing is scanned.
  std::ofstream(root / "blocked") << "x";
  rt::Application::SetPersistentDataPath((root / "blocked").string());
  EXPECT_TRUE(B::MapCaptureAllUgcMap(text, small, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(rt::JavaFakes::CallsTo("scanFile").size(), 1u);
}

}  // namespace
}  // namespace uitest
