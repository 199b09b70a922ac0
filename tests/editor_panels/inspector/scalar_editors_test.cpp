// Single-value rows: integer, float and text fields typed keystroke by keystroke, toggles, the
// colour swatch and the number character filter.
#include <gmock/gmock.h>

#include "editor_panels/inspector/scalar_editors.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/runtime/ui/ui_fixture.h"

namespace scalartest {
// Builds inspector rows over the fields of one scripted component, feeds them text, clicks, drags
// and drops, and compares the stored field with what the widget shows. The fields are registered
// by name, so a row finds its member through a string and writes into the live object. Each test
// gets a new component from SetUp, and the row helpers count finished edits in one shared counter.
// Text rows store a value while it is being typed, and the end of the edit puts the stored value
// back on screen.
enum class Pick { Zero = 0, Five = 5, Two = 2, Negative = -1 };
class Values : public rt::ScriptBehaviour {
 public:
  int count = 0;
  float speed = 0;
  // Starts non-empty, so clearing the field is a real change; with an empty start the clearing
  // test would pass without a write.
  std::string title = "ab";
  bool on = false;
  rt::Color tint{0.2f, 0.4f, 0.6f, 0.5f};
  Pick pick = Pick::Zero;
  // The second vector is the full size, so the extents are half of it: a size of 2 gives an extent
  // of 1, which the box test expects.
  rt::Bounds box{rt::Vector3(1, 2, 3), rt::Vector3(2, 2, 2)};
  rt::Ref<rt::Transform> anchor;
};
}  // namespace scalartest

// The names are registered in the order 0, 5, 2, -1, which is not sorted, so a sorted dropdown
// cannot come from registration order alone.
RT_TYPE(scalartest::Pick) { RT_ENUM_VALUES(t, scalartest::Pick, Zero, Five, Two, Negative); }
// These strings are the keys the tests pass to FindMember; renaming one here means renaming it
// there too.
RT_TYPE(scalartest::Values, rt::ScriptBehaviour) {
  using T = scalartest::Values;
  t.Field("count", &T::count);
  t.Field("speed", &T::speed);
  t.Field("title", &T::title);
  t.Field("on", &T::on);
  t.Field("tint", &T::tint);
  t.Field("pick", &T::pick);
  t.Field("box", &T::box);
  t.Field("anchor", &T::anchor);
}

namespace {

class ScalarRows : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    values = rt::GameObject::Create("values")->AddComponent<scalartest::Values>();
  }
  // Built inactive, widgets set, then woken, as a template copy is.
  template <class E, class Setup>
  E* Row(const char* member, Setup setup) {
    auto* go = rt::GameObject::Create("row");
    go->SetActive(false);
    auto* row = go->AddComponent<E>();
    setup(*row);
    go->SetActive(true);
    // The two empty callbacks are the changing and changed ones, which the box test fills in; here
    // only the end of an edit is counted.
    row->Init(InspectorTarget::Of(values), rt::TypeOf<scalartest::Values>()->FindMember(member), std::nullopt, {}, {},
              [this] { ++ended; });
    return row;
  }
  template <class E>
  E* TextRow(const char* member) {
    // Fits an editor whose m_input holds an input field. The field lives on an object of its own,
    // not below the row.
    return Row<E>(member, [](E& r) { r.m_input = rt::GameObject::Create("field")->AddComponent<rt::InputField>(); });
  }
  scalartest::Values* values = nullptr;
  int ended = 0;
};

// Text that does not read leaves the last stored value alone. In the float case "-" keeps 0, "-2"
// stores -2, "-2." still reads as -2 and "-2.5" stores -2.5.
TEST_F(ScalarRows, TextFieldsStoreEachKeystrokeThatReads) {
  struct Step {
    const char* typed;  // appended
    const char* stored;
  };
  // The closures hide the editor type and the field type, so one loop can compare integers, floats
  // and strings as text.
  struct Case {
    const char* name;
    std::function<PropertyEditor*()> make;
    std::function<std::string()> read;
    std::vector<Step> steps;
    const char* shownAtEnd;
  };
  auto* s = this;
  const Case cases[] = {
      {"int",
       [s] { return s->TextRow<IntEditor>("count"); },
       [s] { return std::to_string(s->values->count); },
       {{"", "0"}, {"1", "1"}, {"2", "12"}, {"a", "12"}},
       "12"},
      {"float",
       [s] { return s->TextRow<FloatEditor>("speed"); },
       [s] { return inspector_numbers::FloatText(s->values->speed); },
       {{"", "0"}, {"-", "0"}, {"2", "-2"}, {".", "-2"}, {"5", "-2.5"}},
       "-2.5"},
      {"string",
       [s] { return s->TextRow<StringEditor>("title"); },
       [s] { return s->values->title; },
       {{"", ""}, {"c", "c"}, {"d", "cd"}},
       "cd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture lives through all the cases, so the count is reset to let each case expect
    // exactly one finished edit.
    ended = 0;
    PropertyEditor* row = c.make();
    rt::InputField* input = nullptr;
    // The input field is reached through the concrete type. One of the three casts matches for
    // each case; if none did, the assertion below would stop the test before a null field is used.
    if (auto* r = dynamic_cast<IntEditor*>(row)) input = r->m_input.get();
    if (auto* r = dynamic_cast<FloatEditor*>(row)) input = r->m_input.get();
    if (auto* r = dynamic_cast<StringEditor*>(row)) input = r->m_input.get();
    ASSERT_NE(input, nullptr);
    // The first step appends nothing, so it checks what clearing alone stored: the numbers keep 0
    // because empty text does not read, while the string becomes empty.
    input->SetText("");
    for (const Step& st : c.steps) {
      input->SetText(input->text() + st.typed);
      EXPECT_EQ(c.read(), st.stored) << input->text();
    }
    // Setting text does not finish an edit, so the end event is raised by hand. All the keystrokes
    // before it count as one edit, and the integer typed as "12a" ends up showing 12.
    input->onEndEdit().Invoke(input->text());
    EXPECT_EQ(input->text(), c.shownAtEnd);
    EXPECT_EQ(ended, 1);
  }
}

// Empty text is a value for a string, unlike for the number rows, where it is refused and the old
// value stays.
TEST_F(ScalarRows, ClearingAStringFieldStoresTheEmptyString) {
  auto* row = TextRow<StringEditor>("title");
  row->m_input->SetText("");
  EXPECT_EQ(values->title, "");
}

TEST_F(ScalarRows, AnIntFieldWithoutItsFieldLogsAndStaysInert) {
  std::vector<std::string> lines;
  const int token = rt::LogEvents::AddThreaded([&](const std::string& m, const std::string&, rt::LogType t) {
    if (t == rt::LogType::Log) lines.push_back(m);
  });
  // The setup assigns nothing, so waking and Init both run with a null m_input and must get
  // through without it.
  Row<IntEditor>("count", [](IntEditor&) {});
  // The listener holds a reference to the local vector, so it has to go before the vector does.
  rt::LogEvents::Remove(token);
  EXPECT_THAT(lines, ::testing::Contains("Error!!!!!!!!!!!!!!!!!!!!!!!!!"));
}

TEST_F(ScalarRows, EachToggleClickIsOneFinishedEdit) {
  auto* row =
      Row<BoolEditor>("on", [](BoolEditor& r) { r.m_input = rt::GameObject::Create("t")->AddComponent<rt::Toggle>(); });
  // The field starts false, so each of the three values is a real flip. No end event is raised by
  // hand: the change itself finishes the edit.
  for (bool on : {true, false, true}) {
    row->m_input->SetIsOn(on);
    EXPECT_EQ(values->on, on);
  }
  EXPECT_EQ(ended, 3);
}

// A stored alpha of 0.5 gives a swatch with alpha 1 and a bar scaled to 0.5 in x. Showing the
// colour must not write the opaque alpha back into the field.
TEST_F(ScalarRows, ColoursShowAnOpaqueSwatchAndTheAlphaAsABarWidth) {
  auto* row = Row<ColorEditor>("tint", [](ColorEditor& r) {
    r.MainColor = uitest::MakeRect("swatch", nullptr)->gameObject()->AddComponent<rt::Image>();
    r.Alpha = uitest::MakeRect("alpha", nullptr);
  });
  const rt::Color shown = row->MainColor->color();
  EXPECT_EQ(shown.r, 0.2f);
  EXPECT_EQ(shown.a, 1.0f);
  EXPECT_EQ(row->Alpha->transform()->localScale().x, 0.5f);
  EXPECT_EQ(values->tint.a, 0.5f);
}

TEST_F(ScalarRows, TheNumberFilterLetsOnlyNumberCharactersIn) {
  struct Case {
    char32_t c;
    bool accepted;
  };
  // 0x663 is the Arabic-Indic digit three and passes as a digit, while 0x2212, the Unicode minus
  // sign, is refused although the ASCII one passes.
  for (const Case& c : {Case{'1', true}, Case{'e', true}, Case{'E', true}, Case{'-', true}, Case{'+', true},
                        Case{',', true}, Case{'.', true}, Case{'3', true}, Case{0x663, true}, Case{'x', false},
                        Case{' ', false}, Case{'a', false}, Case{0x2212, false}}) {
    // A refused character comes back as 0. The message prints the code point as a number, since
    // some of these characters are hard to tell apart in a log.
    EXPECT_EQ(FloatValidator::OnValidateInput("", 0, c.c), c.accepted ? c.c : 0) << uint32_t(c.c);
  }
}

TEST_F(ScalarRows, RangesTakeOnlyNumbersWithinBothEnds) {
  auto* row = Row<RangeEditor>("speed", [](RangeEditor& r) {
    r.m_input = rt::GameObject::Create("field")->AddComponent<rt::InputField>();
    r.m_slider = rt::GameObject::Create("slider")->AddComponent<SliderOverride>();
  });
  row->m_input->SetText("");
  struct Step {
    char key;
    float stored;
  };
  // "1" and "1." both read as 1. "1.5" leaves the stored value at 1, and the end of the edit then
  // replaces the typed text with "1".
  for (const Step& st : {Step{'1', 1}, Step{'.', 1}, Step{'5', 1}}) {
    row->m_input->SetText(row->m_input->text() + st.key);
    EXPECT_EQ(values->speed, st.stored) << row->m_input->text();
  }
  EXPECT_EQ(row->m_slider->value(), 1);
  row->m_input->onEndEdit().Invoke(row->m_input->text());
  EXPECT_EQ(row->m_input->text(), "1");
  EXPECT_EQ(ended, 1);

  // The slider writes through the text field; its end of drag ends the edit once.
  rt::PointerEventData e;
  row->m_slider->SetValue(0.25f);
  EXPECT_EQ(values->speed, 0.25f);
  EXPECT_EQ(row->m_input->text(), "0.25");
  row->m_slider->OnPointerUp(e);  // no drag step: no end of edit
  EXPECT_EQ(ended, 1);
  row->m_slider->OnDrag(e);
  row->m_slider->OnPointerUp(e);
  EXPECT_EQ(ended, 2);
}

// The order is by value taken as unsigned: 0, 2, 5, and then -1, which wraps to the largest value
// and so comes last.
TEST_F(ScalarRows, EnumerationsListNamesByUnsignedValue) {
  auto* row = Row<EnumEditor>(
      "pick", [](EnumEditor& r) { r.m_input = rt::GameObject::Create("d")->AddComponent<rt::Dropdown>(); });
  std::vector<std::string> names;
  for (const auto& o : row->m_input->options()) names.push_back(o.text);
  EXPECT_THAT(names, ::testing::ElementsAre("Zero", "Two", "Five", "Negative"));
  // The dropdown holds a list index, not the enumerator's value: index 1 is Two, whose value is 2.
  row->m_input->SetValue(1);
  EXPECT_EQ(values->pick, scalartest::Pick::Two);
  EXPECT_EQ(ended, 1);
  values->pick = scalartest::Pick::Negative;
  // The field was changed behind the row, so the dropdown needs running frames to pick it up.
  // Negative is the fourth name, hence index 3.
  Frames(20);
  EXPECT_EQ(row->m_input->value(), 3);
}

TEST_F(ScalarRows, ABoxRowWritesTheWholeBoxFromOneComponent) {
  // Makes a vector row without calling Init on it; the box row's Init has to bind it, as the
  // centre's text shows afterwards.
  auto make3 = [] {
    auto* go = rt::GameObject::Create("v3");
    go->SetActive(false);
    auto* v = go->AddComponent<Vector3Editor>();
    v->m_xInput = rt::GameObject::Create("x")->AddComponent<rt::InputField>();
    v->m_yInput = rt::GameObject::Create("y")->AddComponent<rt::InputField>();
    v->m_zInput = rt::GameObject::Create("z")->AddComponent<rt::InputField>();
    go->SetActive(true);
    return v;
  };
  int changing = 0, changed = 0;
  auto* go = rt::GameObject::Create("bounds");
  auto* row = go->AddComponent<BoundsEditor>();
  row->m_center = make3();
  row->m_extents = make3();
  row->Init(
      InspectorTarget::Of(values), rt::TypeOf<scalartest::Values>()->FindMember("box"), std::nullopt,
      [&] { ++changing; }, [&] { ++changed; }, [this] { ++ended; });
  EXPECT_EQ(row->m_center->m_yInput->text(), "2");
  row->m_center->m_yInput->SetText("7");
  EXPECT_EQ(values->box.center.y, 7);
  // Only the centre's y was typed, but the whole box is written back, so the extents must come
  // through unchanged.
  EXPECT_EQ(values->box.extents.x, 1);
  // One change in a nested field reaches the outer callbacks once, not once per component or per
  // nested row.
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 1);
  row->m_center->m_yInput->onEndEdit().Invoke("7");
  EXPECT_EQ(ended, 1);
}

TEST_F(ScalarRows, ObjectRowsShowTheirReferenceAndTakeDroppedObjectsOfTheirType) {
  auto* row = Row<ObjectEditor>("anchor", [](ObjectEditor& r) {
    r.Input = rt::GameObject::Create("in")->AddComponent<rt::InputField>();
    r.DragHighlight = rt::GameObject::Create("highlight");
    r.DragHighlight->SetActive(false);
  });
  EXPECT_EQ(row->Input->text(), "None (Transform)");
  auto* dragged = rt::GameObject::Create("Pole");
  rt::PointerEventData e;
  struct Case {
    rt::Object* item;
    bool over;
    bool stored;
  };
  // The accepted case has to come last: once the anchor is set it stays set, and the earlier cases
  // expect it to be null. The second case hovers over the row but carries the wrong type.
  for (const Case& c :
       {Case{dragged, false, false}, Case{values, true, false}, Case{dragged->transform(), true, true}}) {
    // Clears the hover left by the case before. The drag and drop events are raised globally, so
    // hovering is what ties them to this row.
    row->OnPointerExit(e);
    if (c.over) row->OnPointerEnter(e);
    DragDrop::RaiseBeginDrag({rt::Ref<rt::Object>(c.item)});
    EXPECT_EQ(row->DragHighlight->activeSelf(), c.stored);
    DragDrop::RaiseDrop();
    EXPECT_EQ(values->anchor.get() != nullptr, c.stored);
  }
  EXPECT_EQ(row->Input->text(), "Pole (Transform)");
  EXPECT_FALSE(row->DragHighlight->activeSelf());
  // The two refused drops finish no edit; only the stored one counts.
  EXPECT_EQ(ended, 1);
}

}  // namespace
