/*
 * Draws canvases into a 64x64 screen buffer and counts pixels of exact colours. SetUp sizes the
 * screen, turns rendering on and makes one canvas; a test adds graphics to it, runs Frames(1) to
 * have them drawn, then reads Screen(). Positions given to Add are offsets from the parent's
 * centre, so (0, 0) on the canvas is pixel (32, 32). The last two tests look at the capacity of a
 * label's string instead of pixels, and check it where kRecycleBlocks is on.
 */
#include "runtime/ui/canvas_renderer.h"

#include <gtest/gtest.h>

#include "runtime/engine/recycled_blocks.h"
#include "runtime/render/render_loop.h"
#include "runtime/render/screen.h"
#include "runtime/ui/canvas.h"
#include "tests/runtime/ui/ui_fixture.h"

namespace {

using rt::Color32;
using rt::Vector2;

const Color32 kRed{255, 0, 0, 255};
const Color32 kGreen{0, 255, 0, 255};
const Color32 kBlue{0, 0, 255, 255};

class CanvasRenderTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    rt::Screen::SetResolution(64, 64);
    rt::RenderLoop::SetRendering(true);
    auto* go = rt::GameObject::Create("canvas");
    canvas = go->AddComponent<rt::Canvas>();
  }
  template <class G = rt::Image>
  G* Add(const char* name, rt::Transform* parent, Vector2 anchored, Vector2 size, rt::Color c) {
    auto* r = uitest::MakeRect(name, parent, size);
    r->SetAnchoredPosition(anchored);
    auto* g = r->gameObject()->template AddComponent<G>();
    g->SetColor(c);
    return g;
  }
  rt::RenderTexture* Screen() { return rt::RenderTexture::screenBuffer(); }
  rt::Canvas* canvas = nullptr;
};

TEST_F(CanvasRenderTest, OverlayImagesDrawInHierarchyOrderAndMasksClip) {
  // Start from black, which matches none of the counted colours.
  Screen()->Clear({0, 0, 0, 255});
  Add("back", canvas->transform(), {0, 0}, {32, 32}, rt::Color::red);     // 16..48
  Add("front", canvas->transform(), {16, 0}, {32, 32}, rt::Color::blue);  // 32..64, on top
  // Centred at (8, 56), the mask covers 0..16 by 48..64, clear of the other two images. Its own
  // white is hidden yet still clips, so no white pixel may remain.
  auto* mask = Add("mask", canvas->transform(), {-24, 24}, {16, 16}, rt::Color::white);
  mask->gameObject()->AddComponent<rt::Mask>()->SetShowMaskGraphic(false);
  Add("masked", mask->transform(), {0, 0}, {40, 40}, rt::Color::green);  // only the mask's 16x16 shows
  Frames(1);
  EXPECT_EQ(Screen()->CountPixels(kBlue), 32 * 32);
  EXPECT_EQ(Screen()->CountPixels(kRed), 16 * 32);
  EXPECT_EQ(Screen()->CountPixels(kGreen), 16 * 16);
  EXPECT_EQ(Screen()->CountPixels({255, 255, 255, 255}), 0);
  EXPECT_EQ(Screen()->GetPixel(40, 32), kBlue);
  EXPECT_EQ(Screen()->GetPixel(20, 32), kRed);
}

TEST_F(CanvasRenderTest, FillAmountGroupAlphaAndTextBoxes) {
  Screen()->Clear({0, 0, 0, 255});
  auto* bar = Add("bar", canvas->transform(), {0, 16}, {40, 8}, rt::Color::green);
  bar->SetType(rt::Image::Type::Filled);
  bar->SetFillMethod(rt::Image::FillMethod::Horizontal);
  // A quarter of 40 columns is 10.
  bar->SetFillAmount(0.25f);
  auto* hidden = Add("hidden", canvas->transform(), {0, -16}, {10, 10}, rt::Color::red);
  hidden->gameObject()->AddComponent<rt::CanvasGroup>()->SetAlpha(0);
  auto* text = Add<rt::Text>("text", canvas->transform(), {0, 0}, {60, 20}, rt::Color::blue);
  text->SetText("ab");
  Frames(1);
  EXPECT_EQ(Screen()->CountPixels(kGreen), 10 * 8);
  EXPECT_EQ(Screen()->CountPixels(kRed), 0);
  EXPECT_GT(Screen()->CountPixels(kBlue), 0);
  // Copy the pixels: the next frame draws into the same buffer, and a pointer would compare it
  // with itself.
  std::vector<Color32> first(Screen()->data(), Screen()->data() + 64 * 64);
  Screen()->Clear({0, 0, 0, 255});
  Frames(1);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), Screen()->data()));  // deterministic
}

TEST_F(CanvasRenderTest, ImagesShowTheirSpriteAndTakeItsSizeInLayouts) {
  auto* tex = rt::Object::New<rt::Texture2D>(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, x < 2 ? rt::Color::red : rt::Color::blue);
  // Without point sampling, stretching 2 texels to 20 pixels could mix neighbouring colours and
  // upset the exact counts.
  tex->filterMode = rt::FilterMode::Point;
  // The sprite is the right half of the texture, at 50 pixels per unit.
  auto* sprite = rt::Sprite::Create(tex, rt::Rect(2, 0, 2, 2), {0.5f, 0.5f}, 50);
  Screen()->Clear({0, 0, 0, 255});
  auto* img = Add("img", canvas->transform(), {0, 0}, {20, 20}, rt::Color::white);
  img->SetSprite(sprite);
  EXPECT_FLOAT_EQ(img->preferredWidth(), 4);  // 2 pixels at half the canvas's 100 per unit
  Frames(1);
  EXPECT_EQ(Screen()->CountPixels(kBlue), 20 * 20);
  // The override is drawn in place of the sprite set before; it covers the same 20x20 pixels, so
  // no clear is needed before the next frame.
  img->SetOverrideSprite(rt::Sprite::Create(tex, rt::Rect(0, 0, 2, 2)));
  Frames(1);
  EXPECT_EQ(Screen()->CountPixels(kRed), 20 * 20);
}

// A graphic whose mesh is two coloured quads of its own.
class Stripes : public rt::Graphic {
 public:
  void OnPopulateMesh(rt::VertexHelper& vh) const override {
    vh.Clear();
    // Position, width and height are measured from the centre: this quad spans x -10..0 and the
    // next 0..10, so they meet without overlap.
    vh.AddQuad(rt::Rect(-10, -10, 10, 20), rt::Rect(0, 0, 1, 1), rt::Color::red);
    vh.AddQuad(rt::Rect(0, -10, 10, 20), rt::Rect(0, 0, 1, 1), rt::Color::green);
  }
};

TEST_F(CanvasRenderTest, CustomGraphicsDrawTheirOwnMesh) {
  Screen()->Clear({0, 0, 0, 255});
  uitest::MakeRect("stripes", canvas->transform(), {20, 20})->gameObject()->AddComponent<Stripes>();
  Frames(1);
  EXPECT_EQ(Screen()->CountPixels(kRed), 10 * 20);
  EXPECT_EQ(Screen()->CountPixels(kGreen), 10 * 20);
}

TEST_F(CanvasRenderTest, CameraCanvasDrawsWithItsCamera) {
  auto* camGo = rt::GameObject::Create("cam");
  auto* cam = camGo->AddComponent<rt::Camera>();
  cam->SetOrthographic(true);
  // Half the height of the view, so 4 units show on 64 rows; the canvas is scaled to fit, and
  // 20x10 canvas pixels still cover 20x10 on screen.
  cam->SetOrthographicSize(2);
  // The camera clears to black itself, so this test needs no Clear.
  cam->SetClearFlags(rt::CameraClearFlags::SolidColor);
  cam->SetBackgroundColor(rt::Color::black);
  camGo->transform()->SetPosition({0, 0, -10});
  canvas->SetRenderMode(rt::RenderMode::ScreenSpaceCamera);
  canvas->SetWorldCamera(cam);
  canvas->SetPlaneDistance(3);
  auto* img = Add("quad", canvas->transform(), {0, 0}, {20, 10}, rt::Color::red);
  (void)img;
  Frames(1);
  EXPECT_EQ(Screen()->CountPixels(kRed), 20 * 10);
  EXPECT_EQ(Screen()->GetPixel(32, 32), kRed);
}

// A label keeps its text's room, takes a dropped label's room when its text outgrows its own, and a
// scene's load leaves room for the first labels' lines; each text is exactly what was set, a part
// of its own text included.
TEST_F(CanvasRenderTest, TextsKeepTheirRoomAndTakeDroppedTextsRoom) {
  const std::string lines = "Player1 is out (Bot2)\nBot2 is out (Bot3)\nBot3 is out (Bot4)\n";
  const std::string longText = lines + lines + lines + lines;
  auto* dropped = Add<rt::Text>("dropped", canvas->transform(), {0, 0}, {60, 20}, rt::Color::blue);
  dropped->SetText(longText);
  // Note the room before the label is destroyed; the frame after Destroy lets it be given up
  // before the next label asks for some.
  const size_t droppedRoom = dropped->text().capacity();
  rt::Object::Destroy(dropped->gameObject());
  Frames(1);
  auto* label = Add<rt::Text>("label", canvas->transform(), {0, 0}, {60, 20}, rt::Color::blue);
  // Order matters: a text finds the room left by the one before it, and the fromOwn case needs a
  // label that already starts with these 21 characters.
  struct Case {
    std::string text;
    bool fromOwn;  // a part of the label's own text
  } cases[] = {{"ab", false}, {lines, false},   {lines + lines, false}, {lines.substr(0, 21), true},
               {"", false},   {longText, false}};
  size_t roomBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.fromOwn) {
      const std::string own = label->text();
      // The view points into the string being replaced, so the expected text is copied first.
      label->SetText(std::string_view(label->text()).substr(0, c.text.size()));
      EXPECT_EQ(label->text(), own.substr(0, c.text.size()));
    } else {
      label->SetText(c.text);
    }
    EXPECT_EQ(label->text(), c.text);
    if (rt::detail::kRecycleBlocks) {
      // Up to 15 characters may fit inside the string object itself, with no block taken.
      if (c.text.size() > 15) {
        EXPECT_GE(label->text().capacity(), droppedRoom) << "the dropped label's room";
      }
      EXPECT_GE(label->text().capacity(), roomBefore) << "a text keeps its room";
    }
    roomBefore = label->text().capacity();
  }
}

// A scene's load leaves room for the first labels' lines, before any label was dropped.
TEST_F(CanvasRenderTest, ASceneLoadLeavesRoomForTheFirstLabelsLines) {
  rt::SceneManager::RegisterScene("Hud", [](rt::Scene) {});
  rt::SceneManager::LoadScene("Hud");
  Frames(1);
  const std::string log(240, 'x');
  auto* first = rt::GameObject::Create("first")->AddComponent<rt::Text>();
  first->SetText(log);
  EXPECT_EQ(first->text(), log);
  if (rt::detail::kRecycleBlocks) {
    // 240 characters are set, so a capacity of 256 shows a block larger than the text asked for.
    EXPECT_GE(first->text().capacity(), 256u) << "room a load leaves kept";
  }
}

}  // namespace
