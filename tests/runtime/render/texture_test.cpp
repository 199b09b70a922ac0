/*
 * Checks textures, render targets and sprites by writing known pixels or sizes and reading them
 * back through encoders, copies, the pool of temporary targets and bounds. Pixel row 0 is the
 * bottom row, while image files start at the top, so the JPEG test also looks at the two ends of a
 * column. Where input is refused, an ErrorCounter made before the calls counts the logged errors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine_fixture.h"
#include "runtime/render/screen.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"

namespace {

using namespace rt;

class TextureTest : public enginetest::EngineTest {};

TEST_F(TextureTest, JpegAtQuality75DecodesToSameSizeWithSmallError) {
  auto* src = Object::New<Texture2D>(96, 64);
  // Red follows x and green follows y, so a swapped or flipped axis would show; the smooth ramps
  // suit JPEG, which keeps the error small.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x)
      src->SetPixel(x, y, Color(x / 95.0f, y / 63.0f, 0.5f + 0.5f * std::sin(x * 0.1f + y * 0.05f)));
  auto jpg = src->EncodeToJPG(75);
  ASSERT_GT(jpg.size(), 100u);
  EXPECT_EQ(jpg[0], 0xFF);
  EXPECT_EQ(jpg[1], 0xD8);
  auto* back = Object::New<Texture2D>(2, 2);
  ASSERT_TRUE(back->LoadImage(jpg));
  ASSERT_EQ(back->width(), 96);
  ASSERT_EQ(back->height(), 64);
  double err = 0;
  auto a = src->GetPixels32(), b = back->GetPixels32();
  // Mean error per colour channel in steps of 0 to 255: 6144 pixels give 18432 values to divide
  // by.
  for (size_t i = 0; i < a.size(); ++i)
    err += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b);
  EXPECT_LT(err / (a.size() * 3.0), 8.0);
  // Bottom-row-first storage survives the file's top-row-first order.
  EXPECT_LT(back->GetPixel(0, 0).g, 0.1f);
  EXPECT_GT(back->GetPixel(0, 63).g, 0.9f);
  EXPECT_LT(src->EncodeToJPG(10).size(), src->EncodeToJPG(95).size());
}

TEST_F(TextureTest, LoadImageRejectsBadBytesAndKeepsTheTexture) {
  enginetest::EngineTest::ErrorCounter errors;
  auto* t = Object::New<Texture2D>(3, 2);
  t->SetPixel(1, 1, Color::red);
  std::vector<uint8_t> junk = {0x89, 'P', 'N', 'G', 0, 1, 2};
  EXPECT_FALSE(t->LoadImage(junk));
  EXPECT_FALSE(t->LoadImage(std::vector<uint8_t>{}));
  auto png = t->EncodeToPNG();
  png.resize(png.size() / 2);  // truncated file
  EXPECT_FALSE(t->LoadImage(png));
  // A chunk claiming more bytes than the file holds (here 1 GiB) fails before the decoder
  // reserves room for it.
  auto lying = t->EncodeToPNG();
  // A PNG chunk starts with a four-byte big-endian length followed by its type, so the length of
  // IDAT lies at idat - 4; 0x40 in its top byte makes 0x40000000.
  size_t idat = 0;
  while (idat + 4 <= lying.size() && std::string(lying.begin() + idat, lying.begin() + idat + 4) != "IDAT") ++idat;
  ASSERT_GE(idat, 4u);
  lying[idat - 4] = 0x40;
  lying[idat - 3] = lying[idat - 2] = lying[idat - 1] = 0;
  std::string why;
  EXPECT_FALSE(t->LoadImage(lying.data(), lying.size(), &why));
  EXPECT_NE(why.find("runs past the end"), std::string::npos) << why;
  // Other formats the decoder library knows never reach it: this 16-bit PGM, one byte short of a
  // row, made it read past the buffer.
  const std::string pgm = "P55\n5155\n512\xff";
  why.clear();
  EXPECT_FALSE(t->LoadImage(reinterpret_cast<const uint8_t*>(pgm.data()), pgm.size(), &why));
  EXPECT_EQ(why, "not a readable PNG or JPEG image (it has neither signature)");
  // The first three failures were logged; the two calls given why returned their reason there
  // instead.
  EXPECT_EQ(errors.errors, 3);
  EXPECT_EQ(t->width(), 3);
  EXPECT_EQ(t->GetPixel(1, 1), Color::red);
  EXPECT_EQ(Texture2D::FromImage(junk), nullptr);
}

TEST_F(TextureTest, ReadPixelsCopiesFromActiveTargetOrScreenAndClips) {
  enginetest::EngineTest::ErrorCounter errors;
  auto* rt = Object::New<RenderTexture>(8, 8);
  rt->Clear(Color32(10, 20, 30, 255));
  // Row 3, column 2 of an 8-wide target is index 26. The copy from (2, 3) must bring this pixel to
  // (0, 0).
  rt->data()[3 * 8 + 2] = Color32(1, 2, 3, 255);
  RenderTexture::SetActive(rt);
  auto* t = Object::New<Texture2D>(4, 4);
  t->ReadPixels(Rect(2, 3, 4, 4), 0, 0);
  EXPECT_EQ(Color32(t->GetPixel(0, 0)), Color32(1, 2, 3, 255));
  EXPECT_EQ(Color32(t->GetPixel(3, 3)), Color32(10, 20, 30, 255));
  EXPECT_EQ(errors.errors, 0);
  // 6 + 4 is past the width and height of 8, which logs one error.
  t->ReadPixels(Rect(6, 6, 4, 4), 0, 0);  // runs off the source
  EXPECT_EQ(errors.errors, 1);
  RenderTexture::SetActive(nullptr);
  Screen::SetResolution(5, 7);
  EXPECT_EQ(RenderTexture::screenBuffer()->width(), 5);
  EXPECT_EQ(RenderTexture::screenBuffer()->height(), 7);
}

TEST_F(TextureTest, TemporaryTargetsAreReusedBySize) {
  RenderTexture* a = RenderTexture::GetTemporary(64, 32, 24);
  RenderTexture* b = RenderTexture::GetTemporary(64, 32, 24);
  EXPECT_NE(a, b);
  EXPECT_EQ(RenderTexture::temporaryInUse(), 2);
  RenderTexture::ReleaseTemporary(a);
  EXPECT_EQ(RenderTexture::GetTemporary(64, 32, 24), a);
  EXPECT_NE(RenderTexture::GetTemporary(64, 32, 16), a) << "another depth is another target";
  RenderTexture::ReleaseTemporary(b);
  // b lies in the pool; a, handed out again, and the depth-16 target are in use.
  EXPECT_EQ(RenderTexture::temporaryPooled(), 1);
  EXPECT_EQ(RenderTexture::temporaryInUse(), 2);
}

TEST_F(TextureTest, SpritesMapRectAndPivotToBounds) {
  auto* tex = Object::New<Texture2D>(64, 32);
  // 64 by 32 pixels at 32 per unit make 2 by 1 units, and a pivot in the lower left corner puts
  // the centre at (1, 0.5).
  Sprite* s = Sprite::Create(tex, Rect(0, 0, 64, 32), {0, 0}, 32);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->bounds().center, Vector3(1, 0.5f, 0));
  EXPECT_EQ(s->bounds().size(), Vector3(2, 1, 0));
  EXPECT_EQ(s->pivot(), Vector2(0, 0));
  enginetest::EngineTest::ErrorCounter errors;
  // The rect would end at x 96 in a 64-wide texture.
  EXPECT_EQ(Sprite::Create(tex, Rect(32, 0, 64, 32)), nullptr);
  EXPECT_EQ(Sprite::Create(nullptr, Rect(0, 0, 1, 1)), nullptr);
  EXPECT_EQ(errors.errors, 2);
}

}  // namespace
