/*
 * Renders small scenes and counts or samples the resulting pixels, so that coverage, draw order,
 * blending and shading can be checked closely. The fixture's camera shows 4 world units on 64
 * pixels over a blue clear, which turns sizes in units into pixels by a factor of 16. Most tests
 * set up objects, call Render and read the target; a change to the scene shows only after another
 * Render. The frame-hook test goes through the render loop and the screen buffer instead, and the
 * fill-rule test hands a draw list straight to the rasterizer.
 */
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "runtime/render/camera.h"
#include "runtime/render/draw_list.h"
#include "runtime/render/material.h"
#include "runtime/render/render_loop.h"
#include "runtime/render/renderer.h"
#include "runtime/render/screen.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"

namespace {

using namespace rt;

const Color32 kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255), kGreen(0, 255, 0, 255);

class RasterTest : public enginetest::EngineTest {
 protected:
  // An orthographic camera showing 4x4 world units into a 64x64 target: 16 pixels per unit.
  Camera* MakeCamera(RenderTexture* target) {
    auto* go = GameObject::Create("Cam");
    auto* cam = go->AddComponent<Camera>();
    cam->SetOrthographic(true);
    // Half the view's height, so 2 shows 4 units.
    cam->SetOrthographicSize(2);
    cam->SetClearFlags(CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(Color::blue);
    cam->transform()->SetPosition({0, 0, -10});
    cam->SetTargetTexture(target);
    return cam;
  }
  static Texture2D* Solid(int w, int h, Color32 c) {
    auto* t = Object::New<Texture2D>(w, h);
    t->SetPixels32(std::vector<Color32>(size_t(w) * h, c));
    return t;
  }
  // The pivot is the middle, so pos is the sprite's centre; at the default 16 pixels per unit one
  // texel covers one target pixel.
  SpriteRenderer* MakeSprite(const char* name, Texture2D* tex, Vector3 pos, float ppu = 16) {
    auto* go = GameObject::Create(name);
    go->transform()->SetPosition(pos);
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->SetSprite(Sprite::Create(tex, Rect(0, 0, float(tex->width()), float(tex->height())), {0.5f, 0.5f}, ppu));
    return sr;
  }
};

TEST_F(RasterTest, RedSpriteOverBlueClearHasExactCountsAndRendersIdentically) {
  auto* target = Object::New<RenderTexture>(64, 64, 24);
  Camera* cam = MakeCamera(target);
  MakeSprite("Red", Solid(32, 32, kRed), {0, 0, 0});  // 2x2 units = 32x32 pixels, centred

  cam->Render();
  EXPECT_EQ(target->CountPixels(kRed), 32 * 32);
  EXPECT_EQ(target->CountPixels(kBlue), 64 * 64 - 32 * 32);
  // Centred, the square starts at (64 - 32) / 2 = 16 and ends at 47; the next pixels out are
  // already blue.
  EXPECT_EQ(target->GetPixel(16, 16), kRed);
  EXPECT_EQ(target->GetPixel(47, 47), kRed);
  EXPECT_EQ(target->GetPixel(15, 16), kBlue);
  EXPECT_EQ(target->GetPixel(48, 47), kBlue);

  // Read back through the active target and encode: the same scene gives the same bytes.
  auto capture = [&] {
    cam->Render();
    // ReadPixels copies from the active target, so it is set first and cleared afterwards to leave
    // no shared state behind.
    RenderTexture::SetActive(target);
    auto* pic = Object::New<Texture2D>(64, 64);
    pic->ReadPixels(Rect(0, 0, 64, 64), 0, 0);
    pic->Apply();
    RenderTexture::SetActive(nullptr);
    return pic->EncodeToPNG();
  };
  auto first = capture();
  auto second = capture();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  auto* decoded = Texture2D::FromImage(first);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->GetPixels32(), std::vector<Color32>(target->pixels32().begin(), target->pixels32().end()));
}

TEST_F(RasterTest, SortingLayerThenOrderThenDistanceDecideWhatCovers) {
  auto* target = Object::New<RenderTexture>(64, 64);
  Camera* cam = MakeCamera(target);
  int front = SortingLayer::Add("Front");
  auto* red = MakeSprite("Red", Solid(32, 32, kRed), {0, 0, 0});
  auto* green = MakeSprite("Green", Solid(32, 32, kGreen), {0, 0, 0});
  auto centre = [&] {
    // Each call renders anew, so changes made since the last one take effect.
    cam->Render();
    return target->GetPixel(32, 32);
  };
  EXPECT_EQ(centre(), kGreen) << "equal keys keep submission order: the later covers";
  red->SetSortingOrder(1);
  EXPECT_EQ(centre(), kRed);
  green->SetSortingLayerID(front);
  EXPECT_EQ(centre(), kGreen) << "a later sorting layer beats a higher order";
  green->SetSortingLayerID(0);
  red->SetSortingOrder(0);
  green->transform()->SetPosition({0, 0, 5});  // farther from the camera: drawn first
  EXPECT_EQ(centre(), kRed);
  red->SetEnabled(false);
  EXPECT_EQ(centre(), kGreen);
  red->SetEnabled(true);
  cam->SetCullingMask(~(1 << 5));
  // Red is nearer and would win here; only its masked layer lets green through.
  red->gameObject()->SetLayer(5);
  EXPECT_EQ(centre(), kGreen) << "culled layer";
}

TEST_F(RasterTest, LineWidthAndColoursAndTintedQuads) {
  auto* target = Object::New<RenderTexture>(64, 64);
  Camera* cam = MakeCamera(target);
  auto* go = GameObject::Create("Line");
  auto* line = go->AddComponent<LineRenderer>();
  line->SetPositions({{-3, 0, 0}, {3, 0, 0}});  // across the whole view
  line->SetStartWidth(0.5f);                    // 8 pixels
  line->SetEndWidth(0.5f);
  line->SetStartColor(Color::red);
  line->SetEndColor(Color::red);
  cam->Render();
  // 0.5 units times 16 is 8 rows, across 64 columns.
  EXPECT_EQ(target->CountPixels(kRed), 64 * 8);
  line->SetWidthMultiplier(2);
  cam->Render();
  EXPECT_EQ(target->CountPixels(kRed), 64 * 16);
  line->SetEndColor(Color::green);
  cam->Render();
  // The colour runs from red to green along the line, so its ends are compared loosely.
  Color32 left = target->GetPixel(0, 32), right = target->GetPixel(63, 32);
  EXPECT_GT(left.r, 200);
  EXPECT_GT(right.g, 200);

  // A half-transparent white sprite tinted yellow blends over the blue background.
  line->SetEnabled(false);
  auto* sr = MakeSprite("Tinted", Solid(16, 16, Color32(255, 255, 255, 255)), {0, 0, 0});
  sr->SetColor(Color(1, 1, 0, 0.5f));
  cam->Render();
  // The 0.5 becomes alpha 128: red and green give 255 * 128 / 255 = 128, while blue keeps 255 *
  // 127 / 255 = 127.
  EXPECT_EQ(target->GetPixel(32, 32), Color32(128, 128, 127, 255)) << "alpha 128 of 255 over blue";
}

TEST_F(RasterTest, MeshesAreFlatShadedTriangles) {
  auto* target = Object::New<RenderTexture>(64, 64);
  Camera* cam = MakeCamera(target);
  auto* go = GameObject::Create("Quad");
  auto* mesh = Object::New<Mesh>();
  mesh->SetVertices({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}});
  ASSERT_TRUE(mesh->SetTriangles({0, 1, 2, 0, 2, 3}));
  go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
  auto* mr = go->AddComponent<MeshRenderer>();
  mr->material()->SetColor(Color::red);
  cam->Render();
  EXPECT_EQ(target->CountPixels(kRed), 32 * 32) << "a face turned to the camera is fully lit";
  go->transform()->SetEulerAngles({0, 60, 0});  // turned away by 60 degrees: half as wide, dimmer
  cam->Render();
  Color32 c = target->GetPixel(32, 32);
  EXPECT_EQ(c.g, 0);
  // About three quarters of 255: the cosine of the tilt is a half, yet the face loses just a
  // quarter of its light.
  EXPECT_NEAR(c.r, 191, 1);
  // Counts everything that is not blue, as the dimmed shade is known only to within one step. The
  // cosine of 60 degrees halves the 32-pixel width to 16.
  int lit = 64 * 64 - target->CountPixels(kBlue);
  EXPECT_EQ(lit, 16 * 32);
}

TEST_F(RasterTest, FrameHookRendersOnlyWhenRenderingIsOn) {
  Screen::SetResolution(64, 64);
  // With no target the camera draws to the screen, whose 64x64 size keeps 16 pixels per unit.
  Camera* cam = MakeCamera(nullptr);
  MakeSprite("Red", Solid(32, 32, kRed), {0, 0, 0});
  Frames(2);
  EXPECT_EQ(RenderLoop::framesRendered(), 0);
  RenderLoop::SetRendering(true);
  int calls = 0;
  int token = RenderLoop::AddDrawSource([&](const Camera* c, const RenderTexture& t, DrawList& list) {
    ++calls;
    // A null camera marks the overlay pass; the camera's own pass is counted but adds nothing.
    if (c) return;
    // A screen-space overlay: a green 4x4 square in the corner.
    list.AddRect(Rect(0, 0, 4, 4), Rect(0, 0, 1, 1), kGreen, nullptr, SortKey{});
  });
  Frames(1);
  EXPECT_EQ(RenderLoop::framesRendered(), 1);
  EXPECT_EQ(calls, 2) << "once for the camera, once for the overlay pass";
  RenderTexture* screen = RenderTexture::screenBuffer();
  EXPECT_EQ(screen->CountPixels(kRed), 32 * 32);
  EXPECT_EQ(screen->CountPixels(kGreen), 16);
  // The source refers to the local calls, so it must go before the test returns.
  RenderLoop::RemoveDrawSource(token);
  cam->SetEnabled(false);
  Frames(1);
  // The frame counts although no camera is enabled.
  EXPECT_EQ(RenderLoop::framesRendered(), 2);
}

TEST_F(RasterTest, FillRuleSharesEdgesWithoutGapsOrOverlap) {
  auto* target = Object::New<RenderTexture>(16, 16);
  target->Clear(Color32(0, 0, 0, 255));
  DrawList list;
  // Two triangles of a quad with a diagonal through pixel centres, half-transparent: any pixel
  // drawn twice would come out brighter.
  DrawVertex q[4] = {{{2.5f, 2.5f}, {}, Color32(255, 255, 255, 128)},
                     {{13.5f, 2.5f}, {}, Color32(255, 255, 255, 128)},
                     {{13.5f, 13.5f}, {}, Color32(255, 255, 255, 128)},
                     {{2.5f, 13.5f}, {}, Color32(255, 255, 255, 128)}};
  list.AddQuad(q, nullptr, {});
  RasterizeDrawList(list, *target, {0, 0, 16, 16});
  // Twelve pixel centres lie from 2.5 to 13.5 when both edges are counted; the rule gives up one
  // edge in each direction, leaving 11. One layer of white at alpha 128 over black is 128.
  EXPECT_EQ(target->CountPixels(Color32(128, 128, 128, 255)), 11 * 11);
  EXPECT_EQ(target->CountPixels(Color32(0, 0, 0, 255)), 256 - 121);
}

}  // namespace
