// Inspector rows: set-up, the lock during set-up and reloads, edits and their end, the poll on the
// scaled clock, destroyed targets, labels, indentation and the drag-and-drop state.
#include <gmock/gmock.h>

#include "editor/runtime/editor_undo.h"
#include "editor_panels/inspector/property_editor.h"
#include "runtime/engine/game_object.h"
#include "runtime/ui/canvas.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace rowtest {

// Offers a plain field and a property over private storage, so that a row is tested both on direct
// access and through a getter and setter.
class RowTarget : public rt::ScriptBehaviour {
 public:
  int count = 3;
  float speed = 1.5f;
  int Level() const { return level_; }
  void SetLevel(int v) { level_ = v; }

 private:
  int level_ = 2;
};

// An int row that records what it was shown and can write back from inside SetInputField, as a
// control's change callback would.
class IntRow : public TypedPropertyEditor<int> {
 public:
  std::vector<int> shown;
  bool echo = false;
  void Write(int v) { SetValue(v); }

 protected:
  // Records the value before echoing it. The echo adds 100, so one that got past the lock would be
  // plain to see: a count of 3 would turn into 103.
  void SetInputField(const int& value) override {
    shown.push_back(value);
    if (echo) SetValue(value + 100);
  }
};

// Reads and writes one slot of a vector it does not own. The vector must outlive the accessor and
// index must be within it, because operator[] checks nothing.
class Element : public ListElementAccessor {
 public:
  std::vector<int>* items = nullptr;
  size_t index = 0;
  std::string Name() const override { return "Element " + std::to_string(index); }
  const rt::TypeInfo* ElementType() const override { return rt::TypeOf<int>(); }
  rt::Variant Get() const override { return rt::Variant(int32_t((*items)[index])); }
  // Writing to the slot cannot be refused, so the error text is left alone and the result is true
  // in every case.
  bool Set(const rt::Variant& v, std::string*) override {
    (*items)[index] = int(v.AsInt64());
    return true;
  }
};

}  // namespace rowtest

// Level is registered with its getter and setter, so the registry knows the property by that name
// and not the private field behind it.
RT_TYPE(rowtest::RowTarget, rt::ScriptBehaviour) {
  using T = rowtest::RowTarget;
  t.Field("count", &T::count);
  t.Field("speed", &T::speed);
  t.Property("Level", &T::Level, &T::SetLevel);
}
RT_TYPE(rowtest::IntRow, PropertyEditor) {}

namespace {

using rowtest::IntRow;
using rowtest::RowTarget;

// One row is set up again and again on the same target. Init does not touch the three counters, so
// a test that loops resets those it checks.
class PropertyRow : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    target = rt::GameObject::Create("target")->AddComponent<RowTarget>();
    row = rt::GameObject::Create("row")->AddComponent<IntRow>();
  }
  // Undo and drag state are static and outlive the objects of a test, so both are cleared here,
  // before the engine is taken down.
  void TearDown() override {
    EditorUndo::Reset();
    DragDrop::Reset();
    EngineTest::TearDown();
  }
  const rt::MemberInfo* Member(const char* name) { return rt::TypeOf<RowTarget>()->FindMember(name); }
  // Gives no label and hooks up the three callbacks in the order before a write, after a write and
  // at the end of an edit.
  void InitCount() {
    row->Init(
        InspectorTarget::Of(target), Member("count"), std::nullopt, [this] { ++changing; }, [this] { ++changed; },
        [this] { ++ended; });
  }
  RowTarget* target = nullptr;
  IntRow* row = nullptr;
  int changing = 0, changed = 0, ended = 0;
};

TEST_F(PropertyRow, InitShowsTheMemberAndWritesNothingWhileLocked) {
  // Set before Init, because the first echo has to happen while Init is showing the value.
  row->echo = true;
  InitCount();
  EXPECT_THAT(row->shown, ::testing::ElementsAre(3));
  EXPECT_EQ(target->count, 3);
  EXPECT_EQ(changing + changed, 0);
  EXPECT_FALSE(row->IsEditing());
  EXPECT_FALSE(row->LockValue());
  EXPECT_EQ(row->MemberInfoType(), rt::TypeOf<int>());
  // The current value stays at the default, so the first poll shows the value once more, and its
  // echo is locked too.
  EXPECT_EQ(row->CurrentValue(), 0);
  // One frame is enough for the first poll, which does not wait for the quarter second.
  Frames(1);
  EXPECT_THAT(row->shown, ::testing::ElementsAre(3, 3));
  EXPECT_EQ(target->count, 3);
}

// A write calls the first callback, stores the value and then calls the second. At the first
// callback the row still reads the old value, 3 for count and 2 for Level.
TEST_F(PropertyRow, WritesGoToFieldsAndPropertiesWithCallbacksAroundThem) {
  struct Case {
    const char* member;
    int value;
  };
  for (const Case& c : {Case{"count", 7}, Case{"Level", -4}}) {
    SCOPED_TRACE(c.member);
    changing = changed = 0;
    std::vector<int> seenAtChanging;
    // Reads the value from inside the callback instead of counting calls, which is what proves the
    // order.
    row->Init(
        InspectorTarget::Of(target), Member(c.member), std::nullopt, [&] { seenAtChanging.push_back(row->GetValue()); },
        [&] { ++changed; }, {});
    const int before = row->GetValue();
    row->Write(c.value);
    EXPECT_THAT(seenAtChanging, ::testing::ElementsAre(before));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(row->GetValue(), c.value);
    EXPECT_EQ(row->CurrentValue(), c.value);
    EXPECT_TRUE(row->IsEditing());
    // Closes the edit, so that the next member starts with a row that is not editing.
    row->EndEdit(true);
  }
  EXPECT_EQ(target->count, 7);
  EXPECT_EQ(target->Level(), -4);
}

// The end is raised once, by the call that closes an edit with a write in it, and only if that
// call records. With {false, true} the first call closes the edit silently and the second finds
// nothing left to end.
TEST_F(PropertyRow, EndEditRaisesOnlyAfterAWriteAndWhenRecorded) {
  struct Case {
    const char* name;
    bool write;
    std::vector<bool> ends;
    int raised;
  };
  const Case cases[] = {
      {"no write", false, {true}, 0},
      {"write, not recorded", true, {false}, 0},
      {"write, recorded", true, {true}, 1},
      {"write, recorded twice", true, {true, true}, 1},
      {"write, not recorded then recorded", true, {false, true}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ended = 0;
    InitCount();
    // The target keeps the 9 between cases, so from the third case on this writes the value it
    // already holds, and that still counts as a write.
    if (c.write) row->Write(9);
    for (bool record : c.ends) row->EndEdit(record);
    EXPECT_EQ(ended, c.raised);
    EXPECT_FALSE(row->IsEditing());
  }
}

TEST_F(PropertyRow, PollShowsOutsideChangesEveryQuarterSecondOfGameTime) {
  InitCount();
  Frames(1);  // first poll
  // The first poll shows the value even without a change, so it is cleared away before counting.
  row->shown.clear();
  target->count = 11;
  Frames(14);  // ~0.233 s: no poll yet
  EXPECT_TRUE(row->shown.empty());
  // Now 16 frames of a sixtieth have passed, about 0.267 s, which is just beyond the quarter
  // second.
  Frames(2);
  EXPECT_THAT(row->shown, ::testing::ElementsAre(11));
  // Unchanged values refresh nothing.
  Frames(30);
  EXPECT_THAT(row->shown, ::testing::ElementsAre(11));

  // With the scale at 0 no game time passes, so even 120 frames bring no poll.
  rt::Time::SetTimeScale(0);
  target->count = 12;
  Frames(120);
  EXPECT_THAT(row->shown, ::testing::ElementsAre(11));
  rt::Time::SetTimeScale(1);
  Frames(16);
  EXPECT_THAT(row->shown, ::testing::ElementsAre(11, 12));
}

TEST_F(PropertyRow, AnEditHoldsTheControlsUntilItEndsOrAnUndoComes) {
  InitCount();
  Frames(1);
  row->Write(5);
  // Changed behind the row's back and different from the 5 just written, so showing it would mean
  // that the edit did not hold.
  target->count = 40;
  row->shown.clear();
  // About 0.33 s, long enough for a poll to fall due; both it and the explicit Reload must leave
  // the controls alone.
  Frames(20);
  row->Reload();
  EXPECT_TRUE(row->shown.empty());
  // An undo closes the edit without raising its end, although a value was written. The next poll
  // may then show the 40.
  EditorUndo::BeforeUndo.Invoke();
  EXPECT_FALSE(row->IsEditing());
  EXPECT_EQ(ended, 0);
  Frames(16);
  EXPECT_THAT(row->shown, ::testing::ElementsAre(40));
}

TEST_F(PropertyRow, ADestroyedTargetReadsTheDefaultAndIsNotPolled) {
  InitCount();
  Frames(1);
  row->shown.clear();
  // Destroys at once and not at the end of the frame, so the next lines already meet a dead
  // target.
  rt::Object::DestroyImmediate(target->gameObject());
  EXPECT_TRUE(row->Target().IsDestroyed());
  EXPECT_EQ(row->GetValue(), 0);
  Frames(40);
  EXPECT_TRUE(row->shown.empty());
}

TEST_F(PropertyRow, LabelsShowTheGivenTextOrTheMemberName) {
  row->Label = rt::GameObject::Create("label")->AddComponent<rt::Text>();
  struct Case {
    std::optional<std::string> label;
    const char* shown;
  };
  // A missing label and an empty one differ: the first falls back to the member name, the second
  // is a given text and blanks the label.
  for (const Case& c : {Case{std::nullopt, "count"}, Case{std::string(), ""}, Case{std::string("Count"), "Count"}}) {
    // Without the old text, the empty case would pass even if Init never wrote to the label.
    row->Label->SetText("stale");
    row->Init(InspectorTarget::Of(target), Member("count"), c.label);
    EXPECT_EQ(row->Label->text(), c.shown);
  }
}

// An element target needs no member, since the accessor supplies the type, and its name wins over
// the label passed in.
TEST_F(PropertyRow, ElementTargetsShowTheirNameAndEditTheElement) {
  std::vector<int> items{4, 5, 6};
  auto element = std::make_shared<rowtest::Element>();
  element->items = &items;
  element->index = 1;
  row->Label = rt::GameObject::Create("label")->AddComponent<rt::Text>();
  row->Init(InspectorTarget::OfElement(element), nullptr, std::string("ignored"));
  EXPECT_EQ(row->Label->text(), "Element 1");
  EXPECT_THAT(row->shown, ::testing::ElementsAre(5));
  row->Write(50);
  EXPECT_THAT(items, ::testing::ElementsAre(4, 50, 6));
}

// The message is compared as well as the type, hence try and catch in place of EXPECT_THROW.
TEST_F(PropertyRow, BadSetUpIsRefused) {
  try {
    row->Init(InspectorTarget(), Member("count"), std::nullopt);
    FAIL() << "no target accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "target");
  }
  try {
    row->Init(InspectorTarget::Of(target), nullptr, std::nullopt);
    FAIL() << "no member accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "memberInfo should be PropertyInfo or FieldInfo");
  }
  // A lock left on by the throw would make the row ignore later writes.
  EXPECT_FALSE(row->LockValue());
}

// A row adds its own Indent to that of the nearest row above it, and without one it gets 0. So row
// has 0 + 7 = 7, and inner has 7 plus its default of 10, which makes 17.
TEST_F(PropertyRow, NestedRowsAddTheirIndentToTheEnclosingRow) {
  auto* outer = rt::GameObject::Create("outer")->AddComponent<IntRow>();
  auto* panel = rt::GameObject::Create("panel");
  // The panel is not a row, so the search for the enclosing row has to pass over it to reach
  // outer.
  panel->transform()->SetParent(outer->transform(), false);
  row->Indent = 7;
  row->AttachTo(panel->transform());
  auto* inner = rt::GameObject::Create("inner")->AddComponent<IntRow>();
  inner->AttachTo(row->transform());
  auto* loose = rt::GameObject::Create("loose")->AddComponent<IntRow>();
  loose->AttachTo(rt::GameObject::Create("plain")->transform());
  EXPECT_EQ(outer->EffectiveIndent(), 0);
  EXPECT_EQ(row->EffectiveIndent(), 7);
  EXPECT_EQ(inner->EffectiveIndent(), 17);
  EXPECT_EQ(loose->EffectiveIndent(), 0);
}

// A range changes the type an editor is chosen for: the same float member reports Range instead of
// float. A descriptor without a member reports null.
TEST_F(PropertyRow, DescriptorsAskForTheRangeTypeWhenARangeIsSet) {
  const rt::MemberInfo* speed = Member("speed");
  PropertyDescriptor plain("Speed", InspectorTarget::Of(target), speed);
  PropertyDescriptor ranged("Speed", InspectorTarget::Of(target), speed, speed, {}, Range{0, 1});
  EXPECT_EQ(plain.MemberType(), rt::TypeOf<float>());
  // With no component member given, the descriptor falls back to the member itself.
  EXPECT_EQ(plain.ComponentMemberInfo, speed);
  EXPECT_EQ(ranged.MemberType(), rt::TypeOf<Range>());
  EXPECT_EQ(PropertyDescriptor().MemberType(), nullptr);
  // Child descriptors are keyed by their member.
  std::vector<PropertyDescriptor> children{plain,
                                           PropertyDescriptor("Count", InspectorTarget::Of(target), Member("count"))};
  row->Init(InspectorTarget::Of(target), Member("count"), std::nullopt, {}, {}, {}, true, &children);
  ASSERT_TRUE(row->ChildDescriptors().has_value());
  EXPECT_EQ(row->ChildDescriptors()->at(Member("count")).Label, "Count");
  EXPECT_EQ(row->ChildDescriptors()->at(speed).Label, "Speed");
}

// The items are cleared only after the drop listeners have run, so both events see them. DragItem
// gives the first of the two dragged objects.
TEST_F(PropertyRow, DropListenersStillSeeTheDroppedItems) {
  std::vector<rt::Object*> seen;
  const auto begin = DragDrop::BeginDrag.Add([&] { seen.push_back(DragDrop::DragItem()); });
  const auto drop = DragDrop::Drop.Add([&] { seen.push_back(DragDrop::DragItem()); });
  DragDrop::RaiseBeginDrag({rt::Ref<rt::Object>(target), rt::Ref<rt::Object>(row)});
  DragDrop::RaiseDrop();
  EXPECT_THAT(seen, ::testing::ElementsAre(target, target));
  EXPECT_FALSE(DragDrop::DragItems().has_value());
  EXPECT_EQ(DragDrop::DragItem(), nullptr);
  // The events are static and the listeners refer to the local vector, so they must be gone before
  // the test returns.
  DragDrop::BeginDrag.Remove(begin);
  DragDrop::Drop.Remove(drop);
}

// Goes through both states in turn, so each object is seen switched on and off, never both alike.
TEST_F(PropertyRow, ExpanderShowsOneOfItsTwoObjects) {
  auto* expander = rt::GameObject::Create("expander")->AddComponent<Expander>();
  expander->Expanded = rt::GameObject::Create("expanded");
  expander->Collapsed = rt::GameObject::Create("collapsed");
  for (bool on : {true, false}) {
    expander->SetIsExpanded(on);
    EXPECT_EQ(expander->IsExpanded(), on);
    EXPECT_EQ(expander->Expanded->activeSelf(), on);
    EXPECT_EQ(expander->Collapsed->activeSelf(), !on);
  }
}

}  // namespace
