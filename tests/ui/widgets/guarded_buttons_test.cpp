// Guarded buttons and pointer filters: the fast-click guard and long press of the lazy button,
// the hover tint, the coordinate pad and the invisible raycast catcher.
#include <gmock/gmock.h>

#include "tests/support/script_event_log.h"
#include "tests/ui/ui_canvas_fixture.h"
#include "ui/widgets/lazy_button.h"

namespace uitest {
namespace {

// Drives the pointer widgets by calling their handlers directly with hand-made events, so each
// test decides exactly what a widget receives. Time passes only through frames: Until steps them
// to an absolute moment since start-up, which means the times within a test must increase. Button
// listeners append words to log, while messages sent to the scripts are read back through lua by
// Pops. Only the raycast test looks at drawn pixels.
class GuardedButtonsTest : public CanvasPixelTest {
 protected:
  void SetUp() override {
    CanvasPixelTest::SetUp();
    lua = scripttest::InstallScriptEventLog();
    Frames(1);
  }
  // Both listeners write to the same log, so a single expected word also proves that the other
  // event did not fire.
  LazyButton* Lazy() {
    auto* b = MakeRect("btn_buy", canvas->transform(), {100, 40})->gameObject()->AddComponent<LazyButton>();
    b->onClick().AddListener([this] { log.push_back("click"); });
    b->m_onFastClick.AddListener([this] { log.push_back("fast"); });
    return b;
  }
  static rt::PointerEventData Left() {
    rt::PointerEventData e;
    e.button = rt::PointerEventData::InputButton::Left;
    return e;
  }
  // Runs frames until `seconds` of real time since start-up have passed.
  void Until(double seconds) {
    while (rt::Time::realtimeSinceStartupAsDouble() + 1e-9 < seconds) Frames(1);
  }
  // The list grows over the whole test and is not cleared with log, so callers compare its size
  // before and after a click.
  std::vector<std::string> Pops() { return scripttest::FiredStarting(lua, "ui|pop_msg"); }
  LuaMgr* lua = nullptr;
  std::vector<std::string> log;
};

TEST_F(GuardedButtonsTest, ClicksTooCloseToTheLastAcceptedOneAreRefused) {
  // A refused click does not restart the interval. The click at 2.4 is accepted because it is 1.2
  // s after the one at 1.2; measured from the refusal at 2.2 it would be only 0.2 s and fail.
  struct Case {
    double at;
    bool tips;
    const char* heard;
  } cases[] = {{0.5, true, "fast"},    // within 1.1 s of start-up: the last accepted click counts as 0
               {1.2, true, "click"},   // accepted
               {2.2, true, "fast"},    // 1.0 s later
               {2.4, false, "click"},  // 1.2 s after the accepted one
               {2.5, false, "fast"}};  // refused without a tip
  LazyButton* btn = Lazy();
  size_t pops = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    Until(c.at);
    btn->SetIsEnableTips(c.tips);
    log.clear();
    rt::PointerEventData e = Left();
    btn->OnPointerClick(e);
    EXPECT_THAT(log, ::testing::ElementsAre(c.heard));
    // A tip is expected only when the click is refused and tips are on, which holds for the clicks
    // at 0.5 and 2.2.
    const bool popped = std::string(c.heard) == "fast" && c.tips;
    EXPECT_EQ(Pops().size(), pops + (popped ? 1 : 0));
    pops = Pops().size();
  }
  EXPECT_THAT(Pops(), ::testing::Each("ui|pop_msg|操作过快，请稍后再试"));
  // Not interactable: nothing at all.
  btn->SetInteractable(false);
  log.clear();
  // By now the last accepted click, at 2.4, is well past the interval, so the silence comes from
  // the interactable flag and not from the guard.
  Until(5);
  rt::PointerEventData e = Left();
  btn->OnPointerClick(e);
  EXPECT_TRUE(log.empty());
}

TEST_F(GuardedButtonsTest, IsClickTooFastCountsAFalseAnswerAsAClick) {
  LazyButton* btn = Lazy();
  btn->SetFastIntervalTime(0.5f);
  Until(0.6);
  // The first answer at 0.6 records a click, so the next call at the same moment is too fast. At
  // 1.2 another 0.6 s have passed, more than the 0.5 s interval.
  EXPECT_FALSE(btn->IsClickTooFast());
  EXPECT_TRUE(btn->IsClickTooFast());
  Until(1.2);
  EXPECT_FALSE(btn->IsClickTooFast());
}

TEST_F(GuardedButtonsTest, ALongPressFiresAfterItsDurationAndItsReleaseOnUpOrExit) {
  LazyButton* btn = Lazy();
  btn->SetLongPress([this] { log.push_back("long"); });
  btn->SetLongPressRelease([this] { log.push_back("release"); });
  // The half-second hold expects neither word: a release is reported only when the long press has
  // fired before it.
  struct Case {
    double held;
    bool exit;  // leaves the button instead of releasing over it
    std::vector<std::string> heard;
  } cases[] = {{0.5, false, {}}, {1.0, false, {"long", "release"}}, {1.0, true, {"long", "release"}}};
  double t = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    Until(t);
    log.clear();
    rt::PointerEventData e = Left();
    btn->OnPointerDown(e);
    Until(t + c.held);
    if (c.exit) {
      btn->OnPointerExit(e);
    } else {
      btn->OnPointerUp(e);
    }
    EXPECT_EQ(log, c.heard);
    // However the press ended, no pending handle may remain that could fire later.
    EXPECT_FALSE(btn->_handleLongPress);
    t += 3;
  }
  // Only the primary button starts a press.
  rt::PointerEventData right = Left();
  right.button = rt::PointerEventData::InputButton::Right;
  btn->OnPointerDown(right);
  EXPECT_FALSE(btn->_pressed);
}

TEST_F(GuardedButtonsTest, TheHoverButtonTintsAndTicksWhileThePointerStays) {
  auto* go = MakeRect("hover", canvas->transform(), {50, 50})->gameObject();
  auto* img = go->AddComponent<rt::Image>();
  auto* b = go->AddComponent<QXButton>();
  int longs = 0, overs = 0;
  b->onTouchLong = [&] { ++longs; };
  b->onOver = [&] { ++overs; };
  Frames(1);
  rt::PointerEventData e = Left();
  b->OnPointerEnter(e);
  EXPECT_EQ(rt::Color32(img->color()), (rt::Color32{193, 193, 193, 255}));
  // The hold count starts again after each long touch, hence two calls in this stretch, while
  // onOver runs once per frame.
  Frames(61);  // just over two half-second holds
  EXPECT_EQ(longs, 2);
  EXPECT_EQ(overs, 61);
  b->OnPointerExit(e);
  EXPECT_EQ(rt::Color32(img->color()), (rt::Color32{255, 255, 255, 255}));
  EXPECT_FLOAT_EQ(b->_current_touch, 0);
  Frames(10);
  // Ten more frames add nothing, so leaving the button stops the ticking.
  EXPECT_EQ(overs, 61);
}

// A 100 x 100 pad at the screen's centre (568, 320).
TEST_F(GuardedButtonsTest, ThePadTakesTouchesInsideItsCircle) {
  auto* pad = MakeRect("pad", canvas->transform(), {100, 100});
  auto* drag = pad->gameObject()->AddComponent<UICoordinateDrag>();
  drag->rect = pad;
  drag->point = MakeRect("knob", pad->transform(), {10, 10});
  drag->sliderX = MakeRect("x", canvas->transform(), {10, 10})->gameObject()->AddComponent<rt::Slider>();
  drag->sliderY = MakeRect("y", canvas->transform(), {10, 10})->gameObject()->AddComponent<rt::Slider>();
  // The pad's values go below zero, so the sliders need a negative minimum to show a value such as
  // -0.03.
  drag->sliderX->SetMinValue(-0.5f);
  drag->sliderY->SetMinValue(-0.5f);
  std::vector<rt::Vector2> told;
  drag->onPositionChanged = [&](rt::Vector2 v) { told.push_back(v); };
  // A value is the offset from the centre divided by the pad's size: (565 - 568) / 100 = -0.03 and
  // (345 - 320) / 100 = 0.25. The circle has radius 0.5 with its edge included, so (0.5, 0) is
  // taken, while the corner (0.5, 0.5) lies about 0.71 out and is not.
  struct Case {
    rt::Vector2 screen;
    bool taken;
    rt::Vector2 value;
  } cases[] = {{{618, 320}, true, {0.5f, 0}},  // the right edge's middle
               {{565, 345}, true, {-0.03f, 0.25f}},
               {{618, 370}, false, {}},  // the corner, outside the circle
               {{700, 320}, false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "," << c.screen.y);
    told.clear();
    // A refused touch must leave the last accepted value in place, so it is saved before the drag.
    const rt::Vector2 before = drag->position;
    rt::PointerEventData e = Left();
    e.position = c.screen;
    drag->OnDrag(e);
    if (c.taken) {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_TRUE(Near(drag->position, c.value));
      EXPECT_TRUE(Near(drag->point->anchoredPosition(), c.value * 100));
      EXPECT_NEAR(drag->sliderX->value(), c.value.x, 1e-3f);
      EXPECT_NEAR(drag->sliderY->value(), c.value.y, 1e-3f);
    } else {
      EXPECT_TRUE(told.empty());
      EXPECT_TRUE(Near(drag->position, before));
    }
  }
  drag->SetXRate(0.1f);
  // Only x changes, to 0.1 * 100 = 10; y stays at 25 from the second case, the last one taken.
  EXPECT_TRUE(Near(drag->point->anchoredPosition(), {10, 25}));
  EXPECT_NEAR(drag->sliderX->value(), -0.03f, 1e-3f);  // the rates leave the sliders alone
  drag->ResetPosition();
  EXPECT_TRUE(Near(drag->position, {0, 0}));
  EXPECT_FLOAT_EQ(drag->sliderY->value(), 0);
}

TEST_F(GuardedButtonsTest, TheRaycastCatcherDrawsNothingButIsHit) {
  auto* catcher = MakeRect("catch", canvas->transform(), {100, 100})->gameObject()->AddComponent<EmptyForRaycast>();
  // With a visible colour set, any pixel the catcher drew would be counted below.
  catcher->SetColor(rt::Color::red);
  Draw();
  EXPECT_EQ(Screen()->CountPixels(kRed), 0);
  EXPECT_TRUE(catcher->Raycast({568, 320}, nullptr));
  EXPECT_TRUE(catcher->raycastTarget());
}

}  // namespace
}  // namespace uitest
