// Text fitters and image widgets: the root-height stretch, the header that wraps at a fixed
// width, the side images of a text (drawn), the stencil writer (drawn) and the minimal image.
#include <gmock/gmock.h>

#include "runtime/render/material.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "tests/ui/ui_canvas_fixture.h"
#include "ui/widgets/ui_fitters.h"

namespace uitest {
namespace {

// Builds small widget trees on the canvas fixture and checks what the fitters and image widgets
// make of them. Some tests read layout results directly, such as sizes and fit modes; others draw
// and then measure coloured areas of the screen, which is why each drawn element there has a plain
// colour of its own. The stretch and side-image tests destroy their tree after each case, whereas
// the header test runs its cases on one tree, so state carries over from case to case.
class FittersTest : public CanvasPixelTest {};

// The expected sizes fit a factor of (height + 10) / 640 on the 50 by 20 start size: 630 gives 1,
// 1270 gives 2 and 310 gives 0.5.
TEST_F(FittersTest, TheStretchFollowsTheRootsHeight) {
  struct Case {
    float rootHeight;
    rt::Vector2 size;
  } cases[] = {{630, {50, 20}}, {1270, {100, 40}}, {310, {25, 10}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rootHeight);
    auto* root = MakeRect("root", nullptr, {900, c.rootHeight});
    // A parent only 10 high sits in between, so a widget that measured its direct parent instead
    // of the root would miss the expected size.
    auto* mid = MakeRect("mid", root->transform(), {10, 10});
    auto* self = MakeRect("self", mid->transform(), {50, 20});
    self->gameObject()->AddComponent<UGUIStretch>();
    Frames(1);
    EXPECT_TRUE(Near(self->sizeDelta(), c.size));
    rt::Object::DestroyImmediate(root->gameObject());
  }
}

TEST_F(FittersTest, TheHeaderIsAsWideAsAShortTextAndWrapsALongOne) {
  auto* root = MakeRect("header", canvas->transform(), {10, 10});
  auto* fitter = root->gameObject()->AddComponent<rt::ContentSizeFitter>();
  auto* txt = root->gameObject()->AddComponent<rt::Text>();
  auto* header = root->gameObject()->AddComponent<UGUITILayout>();
  header->contentSizeFitter = fitter;
  header->rootRT = root;
  header->txt_Content = txt;
  txt->SetText("abcdef");
  // The measured width of "abcdef" becomes the limit for all cases, so the second case lies
  // exactly on the limit and must still not wrap, while the 18-letter text is well past it.
  const float width = txt->preferredWidth();
  ASSERT_GT(width, 0);
  struct Case {
    std::string text;
    float fixed;
    bool wraps;
  } cases[] = {{"abc", width, false}, {"abcdef", width, false}, {"abcdefabcdefabcdef", width, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The limit goes in before the text because the results are read straight after SetText, with
    // no frame in between.
    header->m_FixedSize = {c.fixed, 30};
    header->SetText(c.text);
    EXPECT_EQ(txt->text(), c.text);
    if (c.wraps) {
      EXPECT_FLOAT_EQ(root->sizeDelta().x, c.fixed);
      EXPECT_EQ(fitter->horizontalFit(), rt::ContentSizeFitter::FitMode::Unconstrained);
      EXPECT_EQ(fitter->verticalFit(), rt::ContentSizeFitter::FitMode::PreferredSize);
      EXPECT_FLOAT_EQ(root->sizeDelta().y, txt->preferredHeight());
      // Being higher than the fixed 30 shows that the long text really broke into further lines.
      EXPECT_GT(root->sizeDelta().y, 30);
    } else {
      EXPECT_FLOAT_EQ(root->sizeDelta().x, txt->preferredWidth());
      EXPECT_FLOAT_EQ(root->sizeDelta().y, 30);
      EXPECT_EQ(fitter->horizontalFit(), rt::ContentSizeFitter::FitMode::PreferredSize);
    }
  }
}

TEST_F(FittersTest, SideImagesTakeHalfTheTextsWidthPlusThree) {
  struct Case {
    std::string text;
  } cases[] = {{""}, {"abcd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto* go = MakeRect("title", canvas->transform(), {200, 40})->gameObject();
    // The object stays inactive until the text and both images are assigned, because activating it
    // already computes the width: m_fTempValue is read below without a frame in between.
    go->SetActive(false);
    auto* txt = MakeRect("txt", go->transform(), {200, 40})->gameObject()->AddComponent<rt::Text>();
    txt->SetText(c.text);
    // An invisible text keeps its glyphs out of the pixels measured for the side images.
    txt->SetColor(rt::Color::clear);
    auto* fit = go->AddComponent<HTextFitter>();
    fit->m_TxtContent = txt;
    fit->m_ImgLeft = Add("left", go->transform(), {-150, 0}, {40, 20}, rt::Color::red)->rectTransform();
    fit->m_ImgRight = Add("right", go->transform(), {150, 0}, {40, 20}, rt::Color::green)->rectTransform();
    go->SetActive(true);
    // A text of preferred width 0 gives 0 * 0.5 + 3 = 3, so the images keep a small width. They
    // start 40 wide, which makes the change visible.
    const float want = txt->preferredWidth() * 0.5f + 3;
    EXPECT_FLOAT_EQ(fit->m_fTempValue, want);
    Draw();
    // Drawn boxes are whole pixels, so the wanted width is rounded before comparing.
    EXPECT_EQ(BoxOf(kRed).width(), int(std::lround(want)));
    EXPECT_EQ(BoxOf(kGreen).width(), int(std::lround(want)));
    EXPECT_EQ(BoxOf(kRed).height(), 20);
    rt::Object::DestroyImmediate(go);
  }
}

TEST_F(FittersTest, AStencilWritingImageStillDrawsWithTheStencilVariant) {
  auto* img = Add("masked", nullptr, {0, 0}, {60, 30}, rt::Color::blue);
  auto* writer = img->gameObject()->AddComponent<CustomStencilImag>();
  writer->stencilValue = 4;
  Draw();
  // The test never assigns the image; the writer has found it by itself by now.
  EXPECT_EQ(writer->img.get(), img);
  EXPECT_EQ(Screen()->CountPixels(kBlue), 60 * 30);
  rt::Material* m = img->materialForRendering();
  // The stencil settings go on a separate material, so the image's own one is left alone.
  ASSERT_NE(m, img->material());
  EXPECT_EQ(m->GetInt("_Stencil"), 4);
  EXPECT_EQ(m->GetInt("_StencilOp"), int(rt::StencilOp::Replace));
  EXPECT_EQ(m->GetInt("_StencilComp"), int(rt::CompareFunction::Always));
  EXPECT_EQ(m->GetInt("_ColorMask"), int(rt::ColorWriteMask::All));
  EXPECT_EQ(m->GetInt("_StencilReadMask"), 255);
  EXPECT_EQ(m->GetInt("_StencilWriteMask"), 255);
  // One variant held however often the image draws; a new value marks the material for rebuild.
  Draw();
  EXPECT_EQ(rt::StencilMaterial::count(), 1);
  // The flag is cleared by hand so that what follows shows the setter's effect alone: 4 is already
  // the value and must not cause a rebuild, 6 must.
  img->materialDirty = false;
  writer->SetStencilValue(4);
  EXPECT_FALSE(img->materialDirty);
  writer->SetStencilValue(6);
  EXPECT_TRUE(img->materialDirty);
  EXPECT_EQ(img->materialForRendering()->GetInt("_Stencil"), 6);
  // Still one after the change to 6, so the variant for 4 was let go when the new one was taken.
  EXPECT_EQ(rt::StencilMaterial::count(), 1);
  writer->SetEnabled(false);
  EXPECT_EQ(rt::StencilMaterial::count(), 0);
  EXPECT_EQ(img->materialForRendering(), img->material());
}

TEST_F(FittersTest, TheMinimalImageShowsItsSpriteAndTakesItsSize) {
  auto* tex = rt::Object::New<rt::Texture2D>(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) tex->SetPixel(x, y, rt::Color::green);
  auto* sprite = rt::Sprite::Create(tex, rt::Rect(0, 0, 4, 2), {0.5f, 0.5f}, 50);
  auto* img = MakeRect("round", canvas->transform(), {20, 20})->gameObject()->AddComponent<BaseImage>();
  // Without a sprite the image falls back to the white texture and asks for no width.
  EXPECT_EQ(img->mainTexture(), rt::Texture2D::whiteTexture());
  EXPECT_FLOAT_EQ(img->preferredWidth(), 0);
  img->verticesDirty = false;
  img->SetSprite(sprite);
  EXPECT_TRUE(img->verticesDirty);
  img->verticesDirty = false;
  img->SetSprite(sprite);
  EXPECT_FALSE(img->verticesDirty);
  EXPECT_EQ(img->mainTexture(), tex);
  EXPECT_FLOAT_EQ(img->preferredWidth(), 8);  // 4 pixels at half the canvas's 100 per unit
  // 2 pixels / 50 per unit * 100 = 4.
  EXPECT_FLOAT_EQ(img->preferredHeight(), 4);
  EXPECT_FLOAT_EQ(img->flexibleWidth(), -1);
  // A point far outside the 20 by 20 rect still counts as valid, so this check alone does not
  // limit hits to the image's area.
  EXPECT_TRUE(img->IsRaycastLocationValid({-1000, -1000}, nullptr));
  Draw();
  // The sprite fills the whole rect; its preferred 8 by 4 does not decide the drawn size.
  EXPECT_EQ(Screen()->CountPixels(kGreen), 20 * 20);
}

TEST_F(FittersTest, PropertySettersReportAChange) {
  rt::Ref<rt::Texture2D> slot;
  auto* a = rt::Object::New<rt::Texture2D>(1, 1);
  struct Step {
    rt::Texture2D* value;
    bool changed;
  } steps[] = {{nullptr, false}, {a, true}, {a, false}, {nullptr, true}};
  // The steps share one slot, so each result depends on the value the step before left there.
  for (const Step& s : steps) EXPECT_EQ(SetPropertyUtilityExt::SetClass(slot, s.value), s.changed);
  rt::Color c = rt::Color::red;
  EXPECT_FALSE(SetPropertyUtilityExt::SetColor(c, rt::Color::red));
  // A difference in alpha alone counts as a change.
  EXPECT_TRUE(SetPropertyUtilityExt::SetColor(c, rt::Color(1, 0, 0, 0.5f)));
  EXPECT_FLOAT_EQ(c.a, 0.5f);
}

}  // namespace
}  // namespace uitest
