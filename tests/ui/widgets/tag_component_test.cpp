// The tag cloud: chips flow and wrap inside the boundary (drawn), centring, the line limit, the
// default chip, hidden leftovers, the fade-in and the chips' buttons.
#include <gmock/gmock.h>

#include "foundation/config/config_tables.h"
#include "runtime/ui/widgets.h"
#include "tests/support/log_capture.h"
#include "tests/ui/ui_canvas_fixture.h"
#include "ui/widgets/tag_component.h"

namespace uitest {
namespace {

// Builds tag clouds from a hand-made chip template and checks the layout in drawn pixels or in the
// chips' own fields. Tags given to AddTag are laid out by Show, which fills the cached chips in
// order, so chip k belongs to the k-th tag of the latest round. Each Show uses up its tags, while
// the chips stay for the next one. The three colours let a test find a chip on screen by its
// colour index.
class TagCloudTest : public CanvasPixelTest {
 protected:
  void SetUp() override {
    CanvasPixelTest::SetUp();
    colours = rt::Object::New<ConfigTagColor>();
    colours->m_tagColors = {rt::Color::red, rt::Color::green, rt::Color::blue};
  }
  // A cloud whose usable area is 250 x 200 (margins 30 and 28) with 100-wide chips for empty names.
  TagComponent* Cloud(bool centre, int lines = -1, bool fade = false) {
    auto* go = MakeRect("Tags", canvas->transform(), {310, 256})->gameObject();
    // Stays inactive until the fields are filled in; the boundary check and its warning come with
    // the activation below.
    go->SetActive(false);
    auto* cloud = go->AddComponent<TagComponent>();
    auto* boundary = MakeRect("boundary", go->transform(), {310, 256});
    boundary->SetAnchoredPosition({5, 0});  // put back to zero with a warning
    auto* chip = MakeRect("chip", go->transform(), {100, 40});
    auto* mono = chip->gameObject()->AddComponent<TagMono>();
    mono->m_paddingL = 50;
    mono->m_canvasGroup = chip->gameObject()->AddComponent<rt::CanvasGroup>();
    mono->m_bg = Add("bg", chip->transform(), {0, 0}, {100, 40}, rt::Color::white);
    mono->m_btn = chip->gameObject()->AddComponent<rt::Button>();
    mono->m_btnRemove = MakeRect("remove", chip->transform(), {10, 10})->gameObject()->AddComponent<rt::Button>();
    mono->m_txtContent = MakeRect("txt", chip->transform(), {100, 40})->gameObject()->AddComponent<rt::Text>();
    cloud->m_prefab = chip->gameObject();
    cloud->m_boundaryRT = boundary;
    cloud->m_IsCenter = centre;
    cloud->m_line = lines;
    cloud->m_isNeedAni = fade;
    cloud->m_configTagColor = colours;
    go->SetActive(true);
    return cloud;
  }
  static void Fill(TagComponent* cloud, int n) {
    // Ids start at 1 because a chip with an id of zero or less has no remove button. The colour
    // index cycles through red, green and blue.
    for (int i = 0; i < n; ++i) cloud->AddTag(i + 1, "", i % 3);
  }
  TagMono* Chip(TagComponent* cloud, size_t k) { return cloud->m_cachedItems.at(k).get(); }
  ConfigTagColor* colours = nullptr;
};

// Screen x of the canvas's centre is 568: the usable area spans 443 to 693.
TEST_F(TagCloudTest, ChipsWrapAtTheBoundaryAndCentringShiftsEachLine) {
  // Chips are 100 wide with a gap of 20. From 443 the second starts at 563 and ends at 663; a
  // third would run from 683 to 783, past 693, so it wraps. Centred, the first line is 220 wide
  // and shifts by (250 - 220) / 2 = 15 to 458, and the second is 100 wide and shifts by 75 to 518.
  struct Case {
    bool centre;
    int line1X0, line1X1, line2X0;
  } cases[] = {{false, 443, 563, 443}, {true, 458, 578, 518}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.centre);
    // The capture has to exist before the cloud, because the warning is logged while Cloud
    // activates it.
    testsupport::LogCapture logs;
    TagComponent* cloud = Cloud(c.centre);
    EXPECT_THAT(logs.Texts(rt::LogType::Warning), ::testing::Contains("Boundary.anchoredPosition must be zero."));
    Fill(cloud, 3);
    cloud->Show();
    Draw();
    const Box red = BoxOf(kRed), green = BoxOf(kGreen), blue = BoxOf(kBlue);
    EXPECT_EQ(red.width(), 100);
    EXPECT_EQ(red.height(), 40);
    EXPECT_EQ(red.x0, c.line1X0);
    EXPECT_EQ(green.x0, c.line1X1);
    EXPECT_EQ(green.y0, red.y0);
    EXPECT_EQ(blue.x0, c.line2X0);
    EXPECT_EQ(blue.y1, red.y0 - 20);  // the next line, one gap below
    // y grows upwards from the bottom: the canvas's centre is at 320, and half the usable height
    // of 200 is 100.
    EXPECT_EQ(red.y1, 320 + 100);     // the top margin
    // Destroyed at once, so that this cloud's chips are not in the picture when the next case
    // measures its own.
    rt::Object::DestroyImmediate(cloud->gameObject());
  }
}

TEST_F(TagCloudTest, TheLineLimitLeavesTagsOutAndTellsHowMany) {
  struct Case {
    int lines, tags, left;
  } cases[] = {{1, 3, 1}, {-1, 3, 0}, {2, 6, 2}};
  // Two chips fit on a line. One line takes 2 of 3 tags and leaves 1, two lines take 4 of 6 and
  // leave 2, and -1 sets no limit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    TagComponent* cloud = Cloud(false, c.lines);
    // Starts at -1 so that a callback that never came differs from one that reports 0.
    int told = -1;
    cloud->AddFillDataCallback([&](int n) { told = n; });
    Fill(cloud, c.tags);
    cloud->Show();
    EXPECT_EQ(told, c.left);
    rt::Object::DestroyImmediate(cloud->gameObject());
  }
}

TEST_F(TagCloudTest, LeftoverChipsAreHiddenNotDestroyedAndRemoveButtonsNeedAPositiveId) {
  TagComponent* cloud = Cloud(false, -1);
  // Eight chips with their gaps need less than 960, so with this width none of them wraps.
  cloud->m_v2Boundary.x = 10000;  // all on one line
  Fill(cloud, 8);
  cloud->Show();
  ASSERT_EQ(cloud->m_cachedItems.size(), 8u);
  cloud->AddTag(0, "", 0);
  cloud->AddTag(-3, "", 0);
  cloud->AddTag(7, "", 0);
  Fill(cloud, 2);
  cloud->Show();
  // The second round has 3 + 2 = 5 tags and reuses the first five chips; no chip is added or
  // removed.
  ASSERT_EQ(cloud->m_cachedItems.size(), 8u);
  for (size_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    TagMono* m = Chip(cloud, k);
    ASSERT_NE(m, nullptr);
    // Leftover chips are hidden by their alpha alone, so the cache can hand them out again.
    EXPECT_FLOAT_EQ(m->m_canvasGroup->alpha(), k < 5 ? 1.f : 0.f);
  }
  // Chips 0 to 2 now carry the ids 0, -3 and 7, and only the last is positive.
  EXPECT_FALSE(Chip(cloud, 0)->m_btnRemove->gameObject()->activeSelf());
  EXPECT_FALSE(Chip(cloud, 1)->m_btnRemove->gameObject()->activeSelf());
  EXPECT_TRUE(Chip(cloud, 2)->m_btnRemove->gameObject()->activeSelf());
  // The buttons report their chip's id.
  std::vector<std::string> heard;
  cloud->AddEventCallback([&](int id) { heard.push_back("click" + std::to_string(id)); },
                          [&](int id) { heard.push_back("remove" + std::to_string(id)); });
  // Chip 0 had id 0 and a hidden remove button before; it now takes id 4, and its buttons must
  // report the new id.
  cloud->AddTag(4, "", 0);
  cloud->Show();
  Chip(cloud, 0)->m_btn->onClick().Invoke();
  Chip(cloud, 0)->m_btnRemove->onClick().Invoke();
  // Exactly one entry per press: reusing a chip must not pile up listeners from earlier rounds.
  EXPECT_THAT(heard, ::testing::ElementsAre("click4", "remove4"));
}

TEST_F(TagCloudTest, WithoutTagsTheDefaultChipGoesToItsAnchor) {
  struct Case {
    TagComponent::Anchor anchor;
    bool shown;
    rt::Vector2 pos;
  } cases[] = {{TagComponent::Anchor::None, false, {}},
               {TagComponent::Anchor::TopLeft, true, {-75, 80}},
               {TagComponent::Anchor::Left, true, {-75, 0}},
               {TagComponent::Anchor::Center, true, {0, 0}}};
  // The positions are chip centres relative to the middle of the 250 x 200 area. At the left edge
  // that is -125 + 50 = -75, and at the top 100 - 20 = 80 for a chip 100 x 40.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.anchor));
    TagComponent* cloud = Cloud(false);
    cloud->m_defaultPos = c.anchor;
    cloud->m_isUseDefineColor = true;
    cloud->m_defaultColor = rt::Color::green;
    cloud->m_defaultContent = "";
    cloud->Show();
    ASSERT_EQ(cloud->m_cachedItems.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      TagMono* m = Chip(cloud, 0);
      EXPECT_FLOAT_EQ(m->m_canvasGroup->alpha(), 1);
      EXPECT_TRUE(Near(m->m_rt->anchoredPosition(), c.pos));
      EXPECT_FALSE(m->m_bg->enabled());  // no background by default
      EXPECT_EQ(m->m_txtContent->color(), rt::Color::green);
      // The default chip stands for no tag and carries -1, an id that AddTag's positive ids cannot
      // clash with.
      EXPECT_EQ(m->m_tagId, -1);
    }
    rt::Object::DestroyImmediate(cloud->gameObject());
  }
}

// The first chip starts fading one interval after Show, the next one interval later; each gains
// alpha at its speed.
TEST_F(TagCloudTest, ChipsFadeInOneAfterAnother) {
  TagComponent* cloud = Cloud(false, -1, true);
  cloud->m_Interal = 0.5f;
  Fill(cloud, 2);
  cloud->Show();
  TagMono* first = Chip(cloud, 0);
  TagMono* second = Chip(cloud, 1);
  // With fading on, Show places the chips but leaves them transparent.
  EXPECT_FLOAT_EQ(first->m_canvasGroup->alpha(), 0);
  // At 60 frames a second 28 frames are 0.47 s, just short of the 0.5 s interval; the next three
  // go past it.
  Frames(28);  // under one interval
  EXPECT_FALSE(first->m_StartAni);
  Frames(3);
  EXPECT_TRUE(first->m_StartAni);
  EXPECT_FALSE(second->m_StartAni);
  Frames(30);
  // 61 frames have run, so the first chip has been fading for about half a second and the second
  // has just passed its start at 1.0 s. The tolerance allows for about two frames of alpha.
  EXPECT_NEAR(first->m_canvasGroup->alpha(), 0.5f, 0.04f);
  EXPECT_TRUE(second->m_StartAni);
  Frames(60);
  EXPECT_FLOAT_EQ(first->m_canvasGroup->alpha(), 1);
  EXPECT_FALSE(first->m_StartAni);
  // Once the last chip has been started the cloud stops its own stepping as well.
  EXPECT_FALSE(cloud->m_StartFillData);
}

}  // namespace
}  // namespace uitest
