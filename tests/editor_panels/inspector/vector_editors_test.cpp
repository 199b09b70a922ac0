// Number rows: the number text rules, typing into vector components keystroke by keystroke, the
// end of an edit, drag handles, read-only components and the quaternion kept as typed.
#include <gmock/gmock.h>

#include <cmath>

#include "editor_panels/inspector/vector_editors.h"
#include "runtime/engine/game_object.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace vectest {
// Pins down how numbers turn into text and back, then drives vector and quaternion rows that write
// into a registered component. The parsing tests run without the engine, while the row tests share
// a fixture that makes a new component per test, attaches input fields and counts finished edits.
// Typed text that parses is stored at once; text that does not stays visible until the edit ends,
// when the stored value replaces it. A drag handle moves the number of the input field it is
// given.
class Holder : public rt::ScriptBehaviour {
 public:
  rt::Vector3 position;
  rt::Vector2 size;
  // Starts as the identity, so setting w to 0 is a visible change.
  rt::Quaternion turn{0, 0, 0, 1};
  Serializable::Vector3 spot;
};
}  // namespace vectest

RT_TYPE(vectest::Holder, rt::ScriptBehaviour) {
  using T = vectest::Holder;
  t.Field("position", &T::position);
  t.Field("size", &T::size);
  t.Field("turn", &T::turn);
  t.Field("spot", &T::spot);
}

namespace {

using inspector_numbers::FloatText;
using inspector_numbers::ParseFloat;
using inspector_numbers::ParseInt;

TEST(InspectorNumbers, FloatTextIsReadInOneCulture) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  // Commas are skipped between the first digit and the point, wherever they stand, so "1,5." reads
  // as 15, but a leading comma or one after the point is refused. "1e39" is too large for a float
  // and still reads, as infinity.
  const Case cases[] = {
      {"1.5", true, 1.5f},   {" -2.25 ", true, -2.25f}, {"1,000.5", true, 1000.5f},
      {"1e3", true, 1000.f}, {"+4E-1", true, 0.4f},     {".5", true, 0.5f},
      {"5.", true, 5.f},     {"1e39", true, INFINITY},  {"-", false, 0},
      {"", false, 0},        {"e5", false, 0},          {"1e", false, 0},
      {"12a", false, 0},     {"1,5.", true, 15.f},      {",5", false, 0},
      {"1.2.3", false, 0},   {"1.5,0", false, 0},       {"0x10", false, 0},
      {"- 1", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The marker value shows that a failed parse leaves the output untouched instead of zeroing
    // it.
    float v = -99;
    EXPECT_EQ(ParseFloat(c.text, v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : -99);
  }
  float nan = 0;
  // NaN is unequal to itself, so it cannot go through the table's comparison and is checked apart.
  EXPECT_TRUE(ParseFloat(FloatText(NAN), nan));
  EXPECT_TRUE(std::isnan(nan));
}

TEST(InspectorNumbers, FloatsShowWithSevenSignificantDigits) {
  struct Case {
    float value;
    const char* text;
  };
  // Small numbers switch to an exponent between 0.0001, which stays plain, and 0.00001, which
  // becomes 1E-05. A large one does so once its digits no longer fit: nine digits round to
  // 1.234568E+08.
  for (const Case& c :
       {Case{1.5f, "1.5"}, Case{0.1f, "0.1"}, Case{1.0f / 3, "0.3333333"}, Case{123456789.f, "1.234568E+08"},
        Case{0.00001f, "1E-05"}, Case{-0.0001f, "-0.0001"}, Case{INFINITY, "Infinity"}}) {
    EXPECT_EQ(FloatText(c.value), c.text);
  }
}

// It is the text that must survive, not the value: 123456789 shows as 1.234568E+08, which reads
// back as 123456800 and shows the same again.
TEST(InspectorNumbers, AShownNumberReadsBackAsOneShowingTheSame) {
  // Just below 1E+28 floats are sparser than 7-digit decimals.
  for (float v : {1.0000000052e28f, 9.9999995e27f, 1.0f / 3, 123456789.f, 3.4028235e38f, 1e-45f, -0.0f}) {
    const std::string shown = FloatText(v);
    float back = 0;
    ASSERT_TRUE(ParseFloat(shown, back)) << shown;
    EXPECT_EQ(FloatText(back), shown) << v;
  }
}

TEST(InspectorNumbers, IntsAllowSignsGroupsAndRefuseOverflow) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  // The largest 32-bit value reads and the next one is refused. Floats differ here, since they
  // overflow to infinity and still succeed.
  for (const Case& c :
       {Case{"12", true, 12}, Case{" -3 ", true, -3}, Case{"1,024", true, 1024}, Case{"2147483647", true, INT32_MAX},
        Case{"2147483648", false, 0}, Case{"1.5", false, 0}, Case{"-", false, 0}, Case{"12a", false, 0}}) {
    SCOPED_TRACE(c.text);
    int32_t v = -99;
    EXPECT_EQ(ParseInt(c.text, v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : -99);
  }
}

class VectorRows : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    holder = rt::GameObject::Create("holder")->AddComponent<vectest::Holder>();
  }
  rt::InputField* Field(const char* name) { return rt::GameObject::Create(name)->AddComponent<rt::InputField>(); }
  // Rows are built inactive, their widgets set, then woken, as a template copy is.
  template <class E>
  E* Row(const char* member, int fields) {
    auto* go = rt::GameObject::Create("row");
    go->SetActive(false);
    auto* row = go->AddComponent<E>();
    // Slots for z and w are filled in only when the editor type has those members. The number of
    // fields must therefore not exceed the type's components, or the loop below would write
    // through a null pointer.
    rt::Ref<rt::InputField>* inputs[] = {&row->m_xInput, &row->m_yInput, nullptr, nullptr};
    if constexpr (requires { row->m_zInput; }) inputs[2] = &row->m_zInput;
    if constexpr (requires { row->m_wInput; }) inputs[3] = &row->m_wInput;
    for (int i = 0; i < fields; ++i) *inputs[i] = Field("field");
    go->SetActive(true);
    row->Init(InspectorTarget::Of(holder), rt::TypeOf<vectest::Holder>()->FindMember(member), std::nullopt, {}, {},
              [this] { ++ended; });
    return row;
  }
  // Appends one byte at a time, so the row sees each intermediate text, as with real typing. Only
  // single-byte characters can be passed.
  void Type(rt::InputField* f, const std::string& text) {
    for (char c : text) f->Append(std::string(1, c));
  }
  vectest::Holder* holder = nullptr;
  int ended = 0;
};

TEST_F(VectorRows, EachKeystrokeThatParsesIsWrittenAtOnce) {
  auto* row = Row<Vector3Editor>("position", 3);
  struct Step {
    char key;
    float x;
  };
  // The field already shows the stored 0, and typing appends to it, so it is emptied first. Empty
  // text does not parse and writes nothing.
  row->m_xInput->SetText("");
  for (const Step& s : {Step{'1', 1}, Step{'.', 1}, Step{'5', 1.5f}}) {
    Type(row->m_xInput.get(), std::string(1, s.key));
    EXPECT_EQ(holder->position.x, s.x) << row->m_xInput->text();
  }
  EXPECT_EQ(holder->position.y, 0);

  // A lone minus does not parse, so y stays 0 until the 2 makes it "-2".
  row->m_yInput->SetText("-");
  EXPECT_EQ(holder->position.y, 0);
  Type(row->m_yInput.get(), "2");
  EXPECT_EQ(holder->position.y, -2);
  // The text is refused as a whole: its leading 12 is not stored. The field keeps showing it until
  // the end of the edit brings back "0".
  row->m_zInput->SetText("12a");
  EXPECT_EQ(holder->position.z, 0);
  EXPECT_EQ(row->m_zInput->text(), "12a");
  row->m_zInput->onEndEdit().Invoke(row->m_zInput->text());
  EXPECT_EQ(row->m_zInput->text(), "0");
  // All three fields were changed, but only z had its end event raised, so one edit is counted.
  EXPECT_EQ(ended, 1);
}

TEST_F(VectorRows, EndOfEditShowsTheStoredValueAndRaisesOnce) {
  auto* row = Row<Vector3Editor>("position", 3);
  // Leaving without typing: no edit began, nothing raised.
  row->m_xInput->onEndEdit().Invoke(row->m_xInput->text());
  EXPECT_EQ(ended, 0);
  // "1.50" is stored as 1.5 while typing; the end of the edit only rewrites the text in its
  // shortest form.
  row->m_xInput->SetText("1.50");
  row->m_xInput->onEndEdit().Invoke(row->m_xInput->text());
  EXPECT_EQ(row->m_xInput->text(), "1.5");
  EXPECT_EQ(holder->position.x, 1.5f);
  EXPECT_EQ(ended, 1);
  // A value with more digits than shown is stored as shown after the edit ends.
  row->m_xInput->SetText("0.123456789");
  row->m_xInput->onEndEdit().Invoke(row->m_xInput->text());
  EXPECT_EQ(row->m_xInput->text(), "0.1234568");
  EXPECT_EQ(holder->position.x, 0.1234568f);
}

TEST_F(VectorRows, ALockedComponentTakesNoInput) {
  auto* row = Row<Vector3Editor>("position", 3);
  row->SetIsYInteractable(false);
  EXPECT_TRUE(row->IsXInteractable());
  EXPECT_FALSE(row->IsYInteractable());
  EXPECT_TRUE(row->IsZInteractable());
  Type(row->m_yInput.get(), "5");
  Type(row->m_xInput.get(), "5");
  // Comparing the whole vector also shows that the refused 5 did not land in another component.
  EXPECT_EQ(holder->position, rt::Vector3(5, 0, 0));
}

// Neither step leaves a unit quaternion: first all components are 0, then x is 2. Normalising on
// write would turn that 2 into 1.
TEST_F(VectorRows, QuaternionsAreKeptAsTyped) {
  auto* row = Row<QuaternionEditor>("turn", 4);
  row->m_wInput->SetText("0");
  EXPECT_EQ(holder->turn.w, 0);
  EXPECT_EQ(holder->turn.x, 0);
  row->m_xInput->SetText("2");
  EXPECT_EQ(holder->turn.x, 2);
}

TEST_F(VectorRows, MapVectorsAndTwoVectorsAreEdited) {
  auto* spot = Row<SerializeVector3Editor>("spot", 3);
  spot->m_zInput->SetText("4.25");
  // This field has a vector type of its own, with its own editor. The comparison covers x and y
  // too, which must stay 0.
  EXPECT_EQ(holder->spot, Serializable::Vector3(0, 0, 4.25f));
  auto* size = Row<Vector2Editor>("size", 2);
  size->m_yInput->SetText("-3");
  EXPECT_EQ(holder->size.y, -3);
}

TEST_F(VectorRows, DragHandlesMoveTheNumberByTheirFactorPerPixel) {
  auto* row = Row<Vector2Editor>("size", 2);
  auto* handle = rt::GameObject::Create("handle")->AddComponent<DragField>();
  handle->Field = row->m_xInput;
  // Wired at creation: make a row that carries the handle.
  auto* go = rt::GameObject::Create("row2");
  go->SetActive(false);
  auto* dragged = go->AddComponent<Vector2Editor>();
  dragged->m_xInput = Field("x");
  dragged->m_yInput = Field("y");
  // The row has to cope with an empty entry. The handle sits in the second slot but moves x,
  // because its Field decides which number changes, not its place in the list.
  dragged->m_dragFields = {rt::Ref<DragField>(), handle};
  handle->Field = dragged->m_xInput;
  go->SetActive(true);
  dragged->Init(InspectorTarget::Of(holder), rt::TypeOf<vectest::Holder>()->FindMember("size"), std::nullopt, {}, {},
                [this] { ++ended; });
  (void)row;
  struct Step {
    float dx;
    float x;
  };
  rt::PointerEventData e;
  handle->OnBeginDrag(e);
  // Ten pixels change the number by 1, so the factor is 0.1 per pixel. Each event adds its own
  // delta to the current value: 0, 1, 2, then back to 1.
  for (const Step& s : {Step{10, 1}, Step{10, 2}, Step{-10, 1}}) {
    e.delta = {s.dx, 0};
    handle->OnDrag(e);
    // Compared with a tolerance, because repeated steps of a tenth can pick up rounding errors.
    EXPECT_FLOAT_EQ(holder->size.x, s.x);
  }
  // Released over its own handle: drop, then the end of the drag; one end-edit callback.
  handle->OnDrop(e);
  handle->OnEndDrag(e);
  EXPECT_EQ(ended, 1);
}

TEST_F(VectorRows, AHandleWithoutAFieldWarnsOnceAndChangesNothing) {
  std::vector<std::string> warnings;
  const int token = rt::LogEvents::AddThreaded([&](const std::string& m, const std::string&, rt::LogType t) {
    if (t == rt::LogType::Warning) warnings.push_back(m);
  });
  auto* handle = rt::GameObject::Create("loose handle")->AddComponent<DragField>();
  Frames(2);
  rt::PointerEventData e;
  e.delta = {10, 0};
  handle->OnDrag(e);
  rt::LogEvents::Remove(token);
  // An exact match on the list: two frames and a drag together may give one warning, and it
  // carries the object's name.
  EXPECT_THAT(warnings, ::testing::ElementsAre("Set Field loose handle"));
}

}  // namespace
