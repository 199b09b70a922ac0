// Render and audio assets load from bundles through their registered kinds.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/assets/bundle_archive.h"
#include "runtime/audio/audio.h"
#include "runtime/render/font.h"
#include "runtime/render/material.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> TinyWav() {
  // 16-bit mono, 4 samples at 8 kHz.
  std::vector<uint8_t> w;
  auto put = [&](const void* p, size_t n) { w.insert(w.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
  auto u32 = [&](uint32_t v) { put(&v, 4); };
  auto u16 = [&](uint16_t v) { put(&v, 2); };
  put("RIFF", 4), u32(36 + 8), put("WAVE", 4);
  put("fmt ", 4), u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
  put("data", 4), u32(8);
  for (int16_t s : {0, 1000, -1000, 0}) put(&s, 2);
  return w;
}

class AssetKindsTest : public enginetest::EngineTest {};

TEST_F(AssetKindsTest, TexturesSpritesMaterialsShadersFontsAndClips) {
  rt::Texture2D img(4, 2);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) img.SetPixel(x, y, rt::Color::red);
  rt::BundleWriter w("ui/icons.ab");
  w.AddAsset({"Assets/RawResources/UI/Icon.png", "texture", {{"pivotX", 0.0}, {"pixelsPerUnit", 50}}}, img.EncodeToPNG());
  w.AddAsset({"Assets/RawResources/UI/Bad.png", "texture", {}}, Bytes("not an image"));
  w.AddAsset({"Assets/RawResources/UI/Glow.mat", "material", {}},
             Bytes(R"({"shader": "Sprites/Default", "color": [0, 1, 0, 0.5], "renderQueue": 3100,
                       "textures": {"_MainTex": {"offset": [0.25, 0], "scale": [2, 2]}}})"));
  w.AddAsset({"Assets/RawResources/UI/Body.fontsettings", "font", {}},
             Bytes(R"({"size": 20, "lineHeight": 24, "advances": {"a": 9, "\u4e2d": 20}})"));
  w.AddAsset({"Assets/RawResources/Sound/Hit.wav", "audio", {}}, TinyWav());
  std::string error;
  auto bytes = w.Finish(&error);
  ASSERT_FALSE(bytes.empty()) << error;
  rt::AssetBundle* b = rt::AssetBundle::LoadFromMemory(bytes);
  ASSERT_NE(b, nullptr);

  auto* tex = b->LoadAsset<rt::Texture2D>("Assets/RawResources/UI/Icon.png");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 4);
  EXPECT_EQ(tex->name(), "Icon");
  auto* sprite = b->LoadAsset<rt::Sprite>("Assets/RawResources/UI/Icon.png");
  ASSERT_NE(sprite, nullptr);
  EXPECT_FLOAT_EQ(sprite->pivot().x, 0.0f);
  EXPECT_FLOAT_EQ(sprite->pixelsPerUnit(), 50);
  EXPECT_EQ(b->LoadAsset<rt::Texture2D>("Assets/RawResources/UI/Bad.png"), nullptr);

  auto* mat = b->LoadAsset<rt::Material>("Assets/RawResources/UI/Glow.mat");
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->renderQueue(), 3100);
  EXPECT_EQ(mat->color(), rt::Color(0, 1, 0, 0.5f));
  EXPECT_EQ(mat->shader()->name(), "Sprites/Default");

  auto* font = b->LoadAsset<rt::Font>("Assets/RawResources/UI/Body.fontsettings");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->fontSize(), 20);
  EXPECT_EQ(rt::TextMetrics::Advance(font, 20, rt::FontStyle::Normal, U'a'), 9);
  EXPECT_EQ(rt::TextMetrics::Advance(font, 40, rt::FontStyle::Normal, U'\u4e2d'), 40);

  auto* clip = b->LoadAsset<rt::AudioClip>("Assets/RawResources/Sound/Hit.wav");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->frequency(), 8000);
  EXPECT_EQ(clip->samples(), 4);
}

}  // namespace
