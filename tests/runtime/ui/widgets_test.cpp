/*
 * Checks the UI widgets through their public calls. A test builds its widgets from code, changes
 * their state and compares the getters with what was expected; where events matter, a listener
 * collects them in a vector, so that both their number and their order are checked. Setters take
 * effect at once, and frames are run only where typed input has to be picked up or the canvas
 * scale recomputed. The steps of a test build on each other: later expectations start from the
 * value that earlier calls left behind.
 */
#include "runtime/ui/widgets.h"

#include <gtest/gtest.h>

#include "runtime/input/input.h"
#include "runtime/render/screen.h"
#include "tests/runtime/ui/ui_fixture.h"

namespace {

using rt::Vector2;

class WidgetsTest : public enginetest::EngineTest {
 protected:
  template <class T>
  T* Make(const char* name) {
    return uitest::MakeRect(name, nullptr)->gameObject()->AddComponent<T>();
  }
};

TEST_F(WidgetsTest, InputFieldFiresChangeOnlyForADifferentText) {
  auto* field = Make<rt::InputField>("field");
  std::vector<std::string> changes;
  field->onValueChanged().AddListener([&](const std::string& t) { changes.push_back(t); });
  field->SetText("abc");
  field->SetText("abc");
  // The text changes here without an event, so the SetText("xyz") that follows finds nothing
  // different and stays silent as well. The comparison is with the current text, not with the last
  // one announced.
  field->SetTextWithoutNotify("xyz");
  field->SetText("xyz");
  field->SetText("");
  EXPECT_EQ(changes, (std::vector<std::string>{"abc", ""}));
}

TEST_F(WidgetsTest, InputFieldValidationChainAndLimit) {
  struct Case {
    const char* what;
    rt::InputField::ContentType type;
    int limit;
    bool customDropsX;
    const char* typed;
    const char* expected;
  };
  // A limit of 0 means no limit. Integer keeps a minus only in front, so "-12a-3" loses the 'a'
  // and the second '-'. Decimal drops the second point. Name fixes the case and drops the doubled
  // space. In the limit case 'a' takes one unit and the emoji two, which uses up the 3 and leaves
  // no room for "bc". That literal is split because a hex escape takes in every hex digit after
  // it, and 'b' and 'c' are hex digits.
  const Case cases[] = {
      {"integer", rt::InputField::ContentType::IntegerNumber, 0, false, "-12a-3", "-123"},
      {"decimal", rt::InputField::ContentType::DecimalNumber, 0, false, "1.2.5", "1.25"},
      {"name capitalises words", rt::InputField::ContentType::Name, 0, false, "aNN  lee", "Ann Lee"},
      {"limit counts UTF-16 units", rt::InputField::ContentType::Standard, 3, false,
       "a\xF0\x9F\x98\x80"
       "bc",
       "a\xF0\x9F\x98\x80"},
      {"custom validator after the built-in one", rt::InputField::ContentType::Alphanumeric, 0, true, "x1-y2x", "1y2"},
      {"backspace", rt::InputField::ContentType::Standard, 0, false, "ab\bc", "ac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* field = Make<rt::InputField>("field");
    field->SetContentType(c.type);
    field->SetCharacterLimit(c.limit);
    // Returning 0 drops the character. From "x1-y2x" the alphanumeric rule removes the '-' and
    // this validator both x's, which leaves "1y2".
    if (c.customDropsX)
      field->onValidateInput = [](const std::string&, int, char32_t ch) -> char32_t { return ch == 'x' ? 0 : ch; };
    // Append treats the string as typing, so '\b' deletes the character before it: "ab\bc" goes
    // through "ab" and "a" to "ac".
    field->Append(c.typed);
    EXPECT_EQ(field->text(), c.expected);
  }
}

TEST_F(WidgetsTest, InputFieldTypesWhileFocusedAndEndsEditOnDeselect) {
  // Focus is tied to the selection of the event system: clearing that selection further down is
  // what ends the edit, so one has to exist before the field is activated.
  rt::GameObject::Create("es")->AddComponent<rt::EventSystem>();
  auto* field = Make<rt::InputField>("field");
  auto* label = uitest::MakeRect("label", field->transform())->gameObject()->AddComponent<rt::Text>();
  field->SetTextComponent(label);
  std::vector<std::string> ended;
  field->onEndEdit().AddListener([&](const std::string& t) { ended.push_back(t); });
  rt::Input::AddInputString("hi");
  Frames(1);
  EXPECT_EQ(field->text(), "");  // not focused
  field->ActivateInputField();
  // The "hi" typed before activation is gone with its frame and is not kept for later, otherwise
  // the text would now become "hihi".
  rt::Input::AddInputString("hi");
  Frames(1);
  EXPECT_EQ(field->text(), "hi");
  EXPECT_EQ(label->text(), "hi");
  rt::EventSystem::current()->SetSelectedGameObject(nullptr);
  // No frame runs between the deselection and this check, so the end-edit event has to fire inside
  // SetSelectedGameObject.
  EXPECT_EQ(ended, (std::vector<std::string>{"hi"}));
  EXPECT_FALSE(field->isFocused());
}

TEST_F(WidgetsTest, ToggleGroupKeepsOneOnAndSetsWithoutNotify) {
  auto* group = Make<rt::ToggleGroup>("group");
  std::vector<std::string> log;
  rt::Toggle* t[3];
  for (int i = 0; i < 3; ++i) {
    t[i] = Make<rt::Toggle>("t");
    t[i]->SetGroup(group);
    // The index is captured by value because the loop variable is gone when the events fire; the
    // log is shared by reference.
    t[i]->onValueChanged().AddListener([&log, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
  }
  t[0]->SetIsOn(true);
  t[1]->SetIsOn(true);
  // Switching on toggle 1 first turns toggle 0 off and reports that, and only then reports toggle
  // 1 itself.
  EXPECT_EQ(log, (std::vector<std::string>{"0+", "0-", "1+"}));
  t[1]->SetIsOn(false);  // the last one on cannot be switched off
  EXPECT_TRUE(t[1]->isOn());
  log.clear();
  // The group rule holds for silent changes too: toggle 1 goes off although neither toggle raises
  // an event.
  t[2]->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(t[1]->isOn());
  EXPECT_EQ(group->ActiveToggles(), (std::vector<rt::Toggle*>{t[2]}));
  group->SetAllowSwitchOff(true);
  t[2]->SetIsOn(false);
  EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(WidgetsTest, SliderClampsRoundsAndNotifiesOnChange) {
  auto* s = Make<rt::Slider>("slider");
  s->SetMinValue(0);
  s->SetMaxValue(10);
  s->SetWholeNumbers(true);
  std::vector<float> values;
  s->onValueChanged().AddListener([&](float v) { values.push_back(v); });
  s->SetValue(3.4f);
  s->SetValue(3.2f);  // rounds to the same value: no event
  s->SetValue(42);
  s->SetValueWithoutNotify(5);
  // 3.4 rounds to 3 and 42 is clamped to 10. The silent 5 is missing here, but it is the current
  // value, hence 5 / 10 = 0.5 below.
  EXPECT_EQ(values, (std::vector<float>{3, 10}));
  EXPECT_FLOAT_EQ(s->normalizedValue(), 0.5f);
  s->SetMaxValue(4);  // the value follows the new range
  EXPECT_FLOAT_EQ(s->value(), 4);
}

TEST_F(WidgetsTest, DropdownKeepsAValueSetBeforeItsOptions) {
  auto* d = Make<rt::Dropdown>("dropdown");
  auto* caption = uitest::MakeRect("caption", d->transform())->gameObject()->AddComponent<rt::Text>();
  d->SetCaptionText(caption);
  std::vector<int> changes;
  d->onValueChanged().AddListener([&](int v) { changes.push_back(v); });
  // With no options there is nothing to clamp against, so index 2 is stored as it is and picks "c"
  // once the options arrive.
  d->SetValue(2);
  EXPECT_EQ(d->value(), 2);
  d->AddOptions(std::vector<std::string>{"a", "b", "c"});
  EXPECT_EQ(caption->text(), "c");
  d->SetValue(7);
  EXPECT_EQ(d->value(), 2);  // clamped to the last option, unchanged
  d->SetValueWithoutNotify(0);
  EXPECT_EQ(caption->text(), "a");
  // Only the first SetValue is logged. AddOptions refreshes the caption without an event, 7 clamps
  // to the current 2, and the 0 was set silently.
  EXPECT_EQ(changes, (std::vector<int>{2}));
}

TEST_F(WidgetsTest, ScrollRectNormalisedPositionMovesTheContent) {
  auto* view = uitest::MakeRect("view", nullptr, {100, 100});
  auto* scroll = view->gameObject()->AddComponent<rt::ScrollRect>();
  auto* content = uitest::MakeRect("content", view->transform(), {100, 500});
  // Anchored along the top edge of the view with a top-left pivot, the content has an anchored y
  // equal to the distance it has been scrolled up. With stretched anchors the size delta is
  // relative to the parent, so its x of 0 means the full width of the view.
  content->SetAnchorMin({0, 1});
  content->SetAnchorMax({1, 1});
  content->SetPivot({0, 1});
  content->SetSizeDelta({0, 500});
  content->SetAnchoredPosition({0, 0});
  scroll->SetContent(content);
  scroll->horizontal = false;
  std::vector<Vector2> changes;
  scroll->onValueChanged().AddListener([&](Vector2 v) { changes.push_back(v); });
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-5f);  // top of the content showing
  scroll->SetVerticalNormalizedPosition(0);
  // The content is 500 high in a view of 100, so 400 can be scrolled. Position 1 is the top and y
  // = (1 - position) * 400, giving 400 for 0 and 300 for 0.25.
  EXPECT_NEAR(content->anchoredPosition().y, 400, 1e-3f);
  scroll->SetVerticalNormalizedPosition(0.25f);
  EXPECT_NEAR(content->anchoredPosition().y, 300, 1e-3f);
  EXPECT_EQ(changes.size(), 2u);
  scroll->movementType = rt::ScrollRect::MovementType::Clamped;
  rt::PointerEventData e;
  // Starting from y = 300, this goes far beyond the end, and clamped movement has to stop exactly
  // at 400.
  e.scrollDelta = {0, -1000};  // wheel far down
  scroll->OnScroll(e);
  EXPECT_NEAR(content->anchoredPosition().y, 400, 1e-3f);
}

TEST_F(WidgetsTest, TextPreferredWidthComesFromTheFontTable) {
  // Advances are given for the base size 10, so at font size 20 an 'a' is 12 wide and a 'b' 8.
  auto* font = rt::Object::New<rt::Font>("Test", 10);
  font->SetAdvance('a', 6);
  font->SetAdvance('b', 4);
  auto* text = uitest::MakeRect("text", nullptr, {20, 50})->gameObject()->AddComponent<rt::Text>();
  text->SetFont(font);
  text->SetFontSize(20);
  text->SetText("ab\nbbb");
  EXPECT_FLOAT_EQ(text->preferredWidth(), 24);  // widest line "bbb": 3 x 4 at twice the base size
  text->SetHorizontalOverflow(rt::HorizontalWrapMode::Overflow);
  EXPECT_FLOAT_EQ(text->preferredHeight(), rt::TextMetrics::PreferredHeight(font, 20, 2));
  // "ab" is 12 + 8 = 20 and just fits, so a line as wide as the rect must not wrap. "bbb" is 24
  // and breaks after two letters.
  text->SetHorizontalOverflow(rt::HorizontalWrapMode::Wrap);  // 20 wide: "ab", "bb", "b"
  EXPECT_FLOAT_EQ(text->preferredHeight(), rt::TextMetrics::PreferredHeight(font, 20, 3));
}

TEST_F(WidgetsTest, ScalerMatchesTheReferenceResolution) {
  struct Case {
    int w, h;
    rt::CanvasScaler::ScreenMatchMode mode;
    float match, expected;
  };
  // For 2272 x 320 the width ratio is 2 and the height ratio 0.5. A match of 0 takes the width
  // ratio, 1 the height ratio, and 0.5 their geometric mean, 1; a plain average would give 1.25.
  // Expand takes the smaller ratio and Shrink the larger.
  const Case cases[] = {
      {1136, 640, rt::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0, 1},
      {2272, 640, rt::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0, 2},
      {2272, 640, rt::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 1, 1},
      {2272, 320, rt::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1},
      {2272, 320, rt::CanvasScaler::ScreenMatchMode::Expand, 0, 0.5f},
      {2272, 320, rt::CanvasScaler::ScreenMatchMode::Shrink, 0, 2},
  };
  auto* go = rt::GameObject::Create("canvas");
  auto* canvas = go->AddComponent<rt::Canvas>();
  auto* scaler = go->AddComponent<rt::CanvasScaler>();
  scaler->uiScaleMode = rt::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1136, 640};
  for (const Case& c : cases) {
    rt::Screen::SetResolution(c.w, c.h);
    scaler->screenMatchMode = c.mode;
    scaler->matchWidthOrHeight = c.match;
    Frames(1);
    EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-5f);
    auto* r = canvas->GetComponent<rt::RectTransform>();
    // The rect is in canvas units, so its width times the scale gives the screen pixels back: 1136
    // * 2 = 2272. The position stays in pixels, at the middle of the screen.
    EXPECT_NEAR(r->rect().width * c.expected, float(c.w), 1e-2f);
    EXPECT_NEAR(r->transform()->position().x, c.w / 2.0f, 1e-3f);
  }
}

}  // namespace
