// Render and audio assets load from bundles through their registered kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine_fixture.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/assets/bundle_archive.h"
#include "runtime/audio/audio.h"
#include "runtime/render/animator.h"
#include "runtime/render/font.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"

namespace {

// Copies by length, not up to a terminator, so a string built with an explicit size keeps its NUL
// bytes; the Nul.fontsettings row depends on that.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Four frames at 8 kHz of the given format tag, channel count and sample size.
std::vector<uint8_t> TinyWav(uint16_t format = 1, uint16_t channels = 1, uint16_t bits = 16) {
  std::vector<uint8_t> w;
  // Appends raw memory in the host's byte order. RIFF numbers are little-endian, so the header
  // comes out right on a little-endian machine.
  auto put = [&](const void* p, size_t n) { w.insert(w.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
  auto u32 = [&](uint32_t v) { put(&v, 4); };
  auto u16 = [&](uint16_t v) { put(&v, 2); };
  // Frames times channels times whole bytes per sample: the defaults give 4 * 1 * 2 = 8 bytes,
  // nine 16-bit channels give 72.
  const uint32_t dataBytes = 4u * channels * (bits / 8);
  // The RIFF size counts what follows it: 4 for WAVE, 24 for the whole format chunk and 8 for the
  // data chunk's header make 36, plus the samples. The default file is thus 44 + 8 = 52 bytes
  // long.
  put("RIFF", 4), u32(36 + dataBytes), put("WAVE", 4);
  // After the sample rate come bytes per second and bytes per frame, derived from the arguments so
  // that the header agrees with itself: 16000 and 2 for the defaults. A refused row then fails for
  // its format or channel count, not for a mismatch here.
  put("fmt ", 4), u32(16), u16(format), u16(channels), u32(8000), u32(8000 * channels * (bits / 8)),
      u16(uint16_t(channels * (bits / 8))), u16(bits);
  put("data", 4), u32(dataBytes);
  // Non-zero samples are written just for 16-bit mono PCM. The other layouts appear in rows that
  // expect a refusal, so zeros of the right length are enough.
  if (format == 1 && channels == 1 && bits == 16)
    for (int16_t s : {0, 1000, -1000, 0}) put(&s, 2);
  else
    w.resize(w.size() + dataBytes, 0);
  return w;
}

// The signature and header chunk of a PNG of that size: enough for the decoder to read its size.
std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height) {
  // Eight signature bytes, then a big-endian chunk length of 13 and the chunk type. The 13 covers
  // the two 4-byte sizes and the first five bytes appended at the end.
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // PNG numbers are big-endian, so the top byte goes first: 9000 is 0x2328 and becomes 00 00 23
  // 28.
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
  for (uint8_t v : {8, 6, 0, 0, 0, 0, 0, 0, 0}) b.push_back(v);  // 8-bit RGBA, then a CRC nobody checks
  return b;
}

class AssetKindsTest : public enginetest::EngineTest {};

// One bundle goes through writer and loader in memory, and each asset is then asked for by its
// full path and type. The damaged texture travels along to show that it spoils neither the bundle
// nor its neighbours.
TEST_F(AssetKindsTest, TexturesSpritesMaterialsShadersFontsAndClips) {
  rt::Texture2D img(4, 2);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) img.SetPixel(x, y, rt::Color::red);
  rt::BundleWriter w("ui/icons.ab");
  w.AddAsset({"Assets/RawResources/UI/Icon.png", "texture", rt::Json{{"pivotX", 0.0}, {"pixelsPerUnit", 50}}},
             img.EncodeToPNG());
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
  // The same path serves two types: the entry is stored as a texture, and asking for a Sprite
  // yields one with the pivot and pixels per unit from the entry's settings.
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

// The default state is an index into the state list. A loader that ignored the 1 would start in
// "ru", the first state. Parameter defaults must likewise reach the animator with no Set call in
// between.
TEST_F(AssetKindsTest, AnimatorControllersGiveTheirStatesAndParameters) {
  rt::BundleWriter w("ani/level.ab");
  w.AddAsset({"Assets/RawResources/Ani/Level.controller", "controller", {}},
             Bytes(R"({"layers": [{"name": "Base Layer", "defaultState": 1,
                                    "states": [{"name": "ru"}, {"name": "idle", "speed": 2}, {"name": "chu"}]}],
                       "parameters": [{"name": "open", "type": "Bool", "defaultBool": true},
                                      {"name": "hits", "type": "Int", "defaultInt": 3}]})"));
  std::string error;
  rt::AssetBundle* b = rt::AssetBundle::LoadFromMemory(w.Finish(&error));
  ASSERT_NE(b, nullptr) << error;
  auto* c = b->LoadAsset<rt::AnimatorController>("Assets/RawResources/Ani/Level.controller");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->layers.size(), 1u);
  ASSERT_EQ(c->layers[0].states.size(), 3u);
  EXPECT_EQ(c->layers[0].states[1].speed, 2);
  auto* go = rt::GameObject::Create("Level");
  auto* ani = go->AddComponent<rt::Animator>();
  ani->SetRuntimeAnimatorController(c);
  EXPECT_TRUE(ani->GetCurrentAnimatorStateInfo(0).IsName("idle")) << "the layer's default state";
  EXPECT_TRUE(ani->GetBool("open"));
  EXPECT_EQ(ani->GetInteger("hits"), 3);
  // Play takes effect at once, so the state can be read without advancing a frame.
  ani->Play("chu");
  EXPECT_TRUE(ani->GetCurrentAnimatorStateInfo(0).IsName("chu"));
}

// The second colour has three numbers and the others four, so both forms are read from one list.
// The vertices span 1 in x, 2 in y and nothing in z, which gives the bounds checked last.
TEST_F(AssetKindsTest, MeshesKeepTheirVerticesTrianglesAndColours) {
  rt::BundleWriter w("shapes/box.ab");
  w.AddAsset({"Assets/RawResources/Shape/Tri.mesh", "mesh", {}},
             Bytes(R"({"vertices": [[0,0,0],[1,0,0],[0,2,0]], "triangles": [0,1,2],
                       "colors": [[1,0,0,1],[0,1,0],[0,0,1,0.5]], "uv": [[0,0],[1,0],[0,1]]})"));
  std::string error;
  rt::AssetBundle* b = rt::AssetBundle::LoadFromMemory(w.Finish(&error), "box.ab");
  ASSERT_NE(b, nullptr) << error;
  auto* m = b->LoadAsset<rt::Mesh>("Assets/RawResources/Shape/Tri.mesh");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->name(), "Tri");
  ASSERT_EQ(m->vertexCount(), 3);
  EXPECT_EQ(m->vertices()[2], rt::Vector3(0, 2, 0));
  EXPECT_EQ(m->triangles(), (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(m->colors().size(), 3u);
  EXPECT_EQ(m->colors()[1], rt::Color(0, 1, 0, 1)) << "a colour of three numbers is opaque";
  EXPECT_EQ(m->uv()[2], rt::Vector2(0, 1));
  EXPECT_EQ(m->bounds().size(), rt::Vector3(1, 2, 0)) << "bounds follow the vertices";
}

// Every loader's error names the asset, where it came from, and what was wrong with it.
TEST_F(AssetKindsTest, DamagedAssetsSayWhichAssetAndWhatIsWrong) {
  // One damaged asset: its path below the common resource folder, the kind that loads it, its
  // content, and a piece of text the logged error must contain.
  struct Row {
    const char* path;
    const char* kind;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // Several values sit just past the limits named in the reasons: 9 channels against 8, 9000 px
  // against 8192, index 3 where three vertices allow 0 to 2. The NUL row passes its length of 4
  // explicitly, since a plain literal would end at the NUL and leave a valid empty object.
  const std::vector<Row> rows = {
      {"Sound/Alaw.wav", "audio", TinyWav(6, 1, 8), "unsupported sample format: A-law (format tag 6) at 8 bits"},
      {"Sound/Nine.wav", "audio", TinyWav(1, 9, 16), "9 channels (1 to 8 are supported)"},
      {"Sound/Text.wav", "audio", Bytes("hello"), "not a RIFF/WAVE file"},
      {"UI/Wide.png", "texture", PngHeader(9000, 16), "the image is 9000x16 px, over the limit of 8192 px a side"},
      {"UI/Junk.png", "texture", Bytes("not an image"), "not a readable PNG or JPEG image"},
      {"UI/Bad.mat", "material", Bytes("{\"shader\": "), "not valid JSON: parse error"},
      {"UI/Deep.mat", "material", Bytes(std::string(1000, '[') + std::string(1000, ']')),
       "nested deeper than 512 levels"},
      {"UI/List.mat", "material", Bytes("[1]"), "the document is a JSON array, not an object"},
      {"UI/Shader.mat", "material", Bytes(R"({"shader": 5})"), "\"shader\" must be a shader name"},
      {"UI/Huge.fontsettings", "font", Bytes(R"({"size": 5000})"), "size 5000 is not a whole number from 1 to 1024"},
      {"UI/Nul.fontsettings", "font", Bytes(std::string("{}\0x", 4)), "a NUL byte at offset 2"},
      {"Ani/NoLayers.controller", "controller", Bytes(R"({"layers": []})"), "\"layers\" must be a list of 1 to 32"},
      {"Ani/NoStates.controller", "controller", Bytes(R"({"layers": [{"name": "L"}]})"),
       "layer \"L\" needs \"states\""},
      {"Ani/Nameless.controller", "controller", Bytes(R"({"layers": [{"states": [{"speed": 1}]}]})"),
       "a state of layer \"\" has no name"},
      {"Ani/Param.controller", "controller",
       Bytes(R"({"layers": [{"states": [{"name": "a"}]}], "parameters": [{"name": "p", "type": "Vector"}]})"),
       "a parameter needs a name and a type"},
      {"Shape/NoVerts.mesh", "mesh", Bytes(R"({"triangles": []})"), "\"vertices\" is missing"},
      {"Shape/Index.mesh", "mesh", Bytes(R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0,1,3]})"),
       "a triangle index is not a vertex number from 0 to 2"},
      {"Shape/Odd.mesh", "mesh", Bytes(R"({"vertices": [[0,0,0],[1,0,0]], "triangles": [0,1]})"),
       "the triangle list's length is not a multiple of 3"},
      {"Shape/Flat.mesh", "mesh", Bytes(R"({"vertices": [[0,0]], "triangles": []})"), "a vertex is not three numbers"},
      {"Shape/Paint.mesh", "mesh", Bytes(R"({"vertices": [[0,0,0]], "triangles": [], "colors": [[1,0,0],[0,1,0]]})"),
       "colours and UVs must be one per vertex"},
      {"Shape/Uv.mesh", "mesh", Bytes(R"({"vertices": [[0,0,0]], "triangles": [], "uv": 3})"),
       "\"uv\" must be a list of at most 65536 entries"},
  };
  rt::BundleWriter w("misc/damaged.ab");
  // All rows share one bundle, so it has to load although none of its assets can.
  for (const Row& r : rows) w.AddAsset({std::string("Assets/RawResources/") + r.path, r.kind, {}}, r.bytes);
  std::string error;
  rt::AssetBundle* b = rt::AssetBundle::LoadFromMemory(w.Finish(&error), "damaged.ab");
  ASSERT_NE(b, nullptr) << error;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    std::vector<std::string> lines;
    // The listener refers to this iteration's lines and takes messages of every log type, so a
    // stray warning would count too.
    int token = rt::LogEvents::AddGameThread(
        [&](const std::string& m, const std::string&, rt::LogType) { lines.push_back(m); });
    const std::string path = std::string("Assets/RawResources/") + r.path;
    EXPECT_EQ(b->LoadAsset(path), nullptr);
    EXPECT_EQ(b->LoadAsset(path), nullptr);  // asked again: refused again, quietly
    // Removed before the assertions: a failed ASSERT returns from the test, and a listener still
    // registered then would write into a destroyed vector.
    rt::LogEvents::Remove(token);
    // One line for two requests shows that the second refusal logged nothing.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("'" + path + "' from damaged.ab: "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(r.reason), std::string::npos) << lines[0];
  }
  // Numbers a float cannot hold are ignored rather than turned into infinities.
  rt::BundleWriter v("misc/values.ab");
  // A float ends near 3.4e38, so 1e300 and 1e39 do not fit, and 99999999999 is beyond a 32-bit
  // integer. The asset must still load.
  v.AddAsset(
      {"Assets/RawResources/UI/Big.mat", "material", {}},
      Bytes(R"({"color": [1e300, 0, 0], "renderQueue": 99999999999, "textures": {"_MainTex": {"scale": [1e39, 1]}}})"));
  rt::AssetBundle* vb = rt::AssetBundle::LoadFromMemory(v.Finish(nullptr), "values.ab");
  ASSERT_NE(vb, nullptr);
  auto* mat = vb->LoadAsset<rt::Material>("Assets/RawResources/UI/Big.mat");
  ASSERT_NE(mat, nullptr);
  // With its colour ignored and no shader named, the material must match a fresh one on the
  // Standard shader.
  EXPECT_EQ(mat->color(), rt::Material(rt::Shader::Find("Standard")).color());
  EXPECT_TRUE(std::isfinite(mat->GetTextureScale("_MainTex").x));
}

}  // namespace
