// The inspector as drawn by the software rasteriser: a fixture piece's inspector against a
// reviewed picture, the alpha bar of a half-transparent colour at half width, and a collapsed
// component drawing no rows.
//
// INSPECTOR_WRITE_GOLDEN=1 writes the picture anew (golden/inspector.png beside this file) for
// review, and fails so that an unreviewed picture is never taken for a pass.
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "editor/runtime/editor_selection.h"
#include "editor_panels/inspector/component_editors.h"
#include "editor_panels/inspector/inspector_window.h"
#include "maps/level/customer_property.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/render/light.h"
#include "runtime/render/texture.h"
#include "tests/editor_panels/inspector/inspector_fixture.h"

namespace pixeltest {
class Swatch : public CustomerPropertyBase {
 public:
  rt::Color tint{1, 0, 0, 0.5f};
  int count = 3;
  std::string title = "crate";
};
}  // namespace pixeltest

RT_TYPE(pixeltest::Swatch, CustomerPropertyBase) {
  t.Field("tint", &pixeltest::Swatch::tint);
  t.Field("count", &pixeltest::Swatch::count);
  t.Field("title", &pixeltest::Swatch::title);
}

namespace {

using inspectortest::InspectorTest;
constexpr int kWidth = InspectorTest::kScreenWidth, kHeight = InspectorTest::kScreenHeight;
const rt::Color32 kRed{255, 0, 0, 255};
const rt::Color32 kWhite{255, 255, 255, 255};

class InspectorPixels : public InspectorTest {
 protected:
  void SetUp() override {
    InspectorTest::SetUp();
    rt::PlayerPrefs::DeleteAll();
    rt::RenderLoop::SetRendering(true);
    window = inspector_look::MakeWindow(parent, storage->Editors[0].get());
    piece = rt::GameObject::Create("crate");
    piece->transform()->SetPosition({1, 2.5f, -3});
    swatch = piece->AddComponent<pixeltest::Swatch>();
    light = piece->AddComponent<rt::Light>();
  }
  void Show() {
    EditorSelection::Select(piece, EditorSelection::Make({piece}));
    Frames(2);
  }
  rt::RenderTexture* Screen() { return rt::RenderTexture::screenBuffer(); }
  // The screen rows a rectangle covers (bottom row first, as the pixels are kept).
  static std::pair<int, int> Rows(rt::Component* c) {
    rt::Vector3 corners[4];
    c->gameObject()->GetComponent<rt::RectTransform>()->GetWorldCorners(corners);
    return {int(std::lround(corners[0].y)), int(std::lround(corners[1].y))};
  }
  // The longest run of `colour` along any screen row.
  int LongestRun(rt::Color32 colour) {
    int best = 0;
    for (int y = 0; y < kHeight; ++y) {
      int run = 0;
      for (int x = 0; x < kWidth; ++x) {
        run = Screen()->GetPixel(x, y) == colour ? run + 1 : 0;
        best = std::max(best, run);
      }
    }
    return best;
  }
  ComponentEditor* EditorOf(const rt::TypeInfo* type) {
    rt::Transform* panel = window->Editor()->GetComponent<GameObjectEditor>()->ComponentsPanel.get();
    for (int i = 0; i < panel->childCount(); ++i) {
      auto* c = panel->GetChild(i)->gameObject()->GetComponent<ComponentEditor>();
      if (rt::TypeRegistry::TypeOfObject(c->Component()) == type) return c;
    }
    return nullptr;
  }
  InspectorWindow* window = nullptr;
  rt::GameObject* piece = nullptr;
  pixeltest::Swatch* swatch = nullptr;
  rt::Light* light = nullptr;
};

TEST_F(InspectorPixels, TheInspectorOfAPieceMatchesTheReviewedPicture) {
  rt::PlayerPrefs::SetInt(ComponentEditor::ExpandedKey(rt::TypeOf<rt::Light>()), 0);
  Show();
  auto* shot = rt::Object::New<rt::Texture2D>(kWidth, kHeight);
  rt::RenderTexture::SetActive(nullptr);
  shot->ReadPixels(rt::Rect(0, 0, kWidth, kHeight), 0, 0);
  const std::filesystem::path golden =
      inspectortest::SourceRoot() / "tests" / "editor_panels" / "inspector" / "golden" / "inspector.png";
  if (std::getenv("INSPECTOR_WRITE_GOLDEN")) {
    std::filesystem::create_directories(golden.parent_path());
    const std::vector<uint8_t> png = shot->EncodeToPNG();
    std::ofstream(golden, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    FAIL() << "wrote " << golden << " for review";
  }
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << golden;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto* expected = rt::Object::New<rt::Texture2D>(2, 2);
  ASSERT_TRUE(expected->LoadImage(bytes));
  ASSERT_EQ(expected->width(), kWidth);
  ASSERT_EQ(expected->height(), kHeight);
  // A small tolerance: a channel may differ by a few steps, and a few pixels may differ more.
  const std::vector<rt::Color32> a = shot->GetPixels32(), b = expected->GetPixels32();
  int off = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const int d = std::max({std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)});
    if (d > 8) ++off;
  }
  EXPECT_LE(off, kWidth * kHeight / 1000) << "pixels off the reviewed picture";
}

TEST_F(InspectorPixels, AHalfTransparentColourDrawsItsAlphaBarAtHalfWidth) {
  struct Case {
    float alpha;
    double share;
  };
  for (const Case& c : {Case{0.5f, 0.5}, Case{1, 1}, Case{0.25f, 0.25}}) {
    SCOPED_TRACE(c.alpha);
    swatch->tint.a = c.alpha;
    Show();
    const int swatchWidth = LongestRun(kRed);  // the swatch is drawn opaque
    ASSERT_GT(swatchWidth, 40);
    EXPECT_NEAR(LongestRun(kWhite), swatchWidth * c.share, 1.0);
    EditorSelection::Select(nullptr, nullptr);
    Frames(1);
  }
}

TEST_F(InspectorPixels, ACollapsedComponentDrawsNoRows) {
  // Collapsed: every pixel below the light's header is the window's background.
  for (bool collapsed : {true, false}) {
    SCOPED_TRACE(collapsed);
    rt::PlayerPrefs::SetInt(ComponentEditor::ExpandedKey(rt::TypeOf<rt::Light>()), collapsed ? 0 : 1);
    Show();
    ComponentEditor* e = EditorOf(rt::TypeOf<rt::Light>());
    ASSERT_NE(e, nullptr);
    const int headerBottom = Rows(e->Header.get()).first;
    const rt::Color32 background = Screen()->GetPixel(kWidth - 1, 0);
    int drawn = 0;
    for (int y = 0; y < headerBottom - 3; ++y)
      for (int x = 0; x < kWidth; ++x) drawn += Screen()->GetPixel(x, y) == background ? 0 : 1;
    if (collapsed)
      EXPECT_EQ(drawn, 0);
    else
      EXPECT_GT(drawn, 100);
    EditorSelection::Select(nullptr, nullptr);
    Frames(1);
  }
}

}  // namespace
