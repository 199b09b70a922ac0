// Lists, arrays and records edited by nesting: the size field, element and member rows that write
// the whole value back, expanding, the poll that rebuilds on an outside change, nested rows of
// their own types and the hover-expand while dragging.
#include <gmock/gmock.h>

#include "editor_panels/inspector/scalar_editors.h"
#include "tests/editor_panels/inspector/inspector_fixture.h"

namespace listtest {
// Its two members differ in type, so a write to x can show that y keeps its 2.5.
struct Point {
  int x = 0;
  float y = 0;
};
// Held through shared_ptr, so an element of the list can be null, which the size and absent-record
// tests rely on.
class Node {
 public:
  int id = 0;
};
// Puts an array inside a record, beside a plain member that must survive a write to the array.
struct Bag {
  rt::Array<int> items;
  int count = 0;
};
// The expected strings in the tests are worked out from these initial values, so changing an
// initialiser breaks the tables that start from it.
class Holder : public rt::ScriptBehaviour {
 public:
  std::vector<int> ints{1, 2, 3};
  std::vector<std::string> texts{"a", "b", "c"};
  std::vector<std::shared_ptr<Node>> nodes{std::make_shared<Node>(), std::make_shared<Node>(),
                                           std::make_shared<Node>()};
  rt::Array<std::string> arr{"a", "b", "c"};
  rt::Array<int> none;
  // Seven and eight elements sit on either side of the limit below which a list row opens
  // expanded.
  std::vector<int> seven = std::vector<int>(7, 1);
  std::vector<int> eight = std::vector<int>(8, 1);
  std::vector<std::vector<int>> nested{{1, 2}, {3}};
  Point pt{1, 2.5f};
  Bag bag{{4, 5}, 1};
};
}  // namespace listtest

RT_TYPE(listtest::Point) {
  t.Field("x", &listtest::Point::x);
  t.Field("y", &listtest::Point::y);
}
RT_TYPE(listtest::Node) { t.Field("id", &listtest::Node::id); }
RT_TYPE(listtest::Bag) {
  t.Field("items", &listtest::Bag::items);
  t.Field("count", &listtest::Bag::count);
}
// The tests ask for rows by the names given here, so a renamed entry must be renamed in the calls
// to List and Row too.
RT_TYPE(listtest::Holder, rt::ScriptBehaviour) {
  using H = listtest::Holder;
  t.Field("ints", &H::ints);
  t.Field("texts", &H::texts);
  t.Field("nodes", &H::nodes);
  t.Field("arr", &H::arr);
  t.Field("none", &H::none);
  t.Field("seven", &H::seven);
  t.Field("eight", &H::eight);
  t.Field("nested", &H::nested);
  t.Field("pt", &H::pt);
  t.Field("bag", &H::bag);
}

namespace {

using inspectortest::InspectorTest;

// Joins with commas, adding one only when the text so far is not empty. Trailing empty strings
// therefore show, as {"a","b","c","",""} gives "a,b,c,,", but leading ones vanish, and an empty
// list looks the same as a list of one empty string.
template <class C>
std::string Join(const C& items) {
  std::string out;
  for (const auto& x : items) {
    if (!out.empty()) out += ",";
    // Must be decided at compile time, because std::to_string has no overload for std::string and
    // the other branch would not compile.
    if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>)
      out += x;
    else
      out += std::to_string(x);
  }
  return out;
}

// The rows built by List report ended edits into the shared counter, so a test that checks several
// cases has to set it back to 0 before each one.
class ListRows : public InspectorTest {
 protected:
  void SetUp() override {
    InspectorTest::SetUp();
    holder = rt::GameObject::Create("holder")->AddComponent<listtest::Holder>();
  }
  // Binds the row to the holder of this moment. A test that replaces holder has to call this
  // again, or it keeps editing the old object.
  IListEditor* List(const char* member) {
    return Row<IListEditor>(holder, member, [this] { ++ended; });
  }
  // Runs frames until `seconds` of game time have passed.
  void Wait(float seconds) { Frames(int(seconds / 0.05f + 0.5f), 0.05); }
  listtest::Holder* holder = nullptr;
  int ended = 0;
};

// Shrinking cuts from the end, but growing depends on the container. A vector is padded with
// default elements, while an array repeats its last one, so {"a","b","c"} set to 5 becomes
// a,b,c,c,c. An empty array has nothing to repeat and gets zeros.
TEST_F(ListRows, TheSizeFieldResizesListsAndArrays) {
  struct Case {
    const char* member;
    const char* size;
    // Turns the member into text, so that one table can hold cases with different element types.
    std::function<std::string(listtest::Holder&)> read;
    const char* expected;
  };
  const auto ints = [](listtest::Holder& h) { return Join(h.ints); };
  const auto texts = [](listtest::Holder& h) { return Join(h.texts); };
  const auto arr = [](listtest::Holder& h) { return Join(h.arr); };
  const Case cases[] = {
      {"ints", "5", ints, "1,2,3,0,0"},
      {"ints", "1", ints, "1"},
      {"ints", "0", ints, ""},
      {"texts", "5", texts, "a,b,c,,"},
      {"arr", "5", arr, "a,b,c,c,c"},
      {"arr", "1", arr, "a"},
      {"arr", "0", arr, ""},
      {"none", "2", [](listtest::Holder& h) { return Join(h.none); }, "0,0"},
      {"nodes", "5",
       [](listtest::Holder& h) {
         // One mark per element, "o" for an object and "-" for null. Growing from 3 to 5 gives
         // "ooo--", so the new places stay null and no Node is made for them.
         std::string s;
         for (const auto& n : h.nodes) s += n ? "o" : "-";
         return s;
       },
       "ooo--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " to " + c.size);
    // A fresh holder keeps a case from starting with the list that the case before it resized.
    holder = rt::GameObject::Create("holder")->AddComponent<listtest::Holder>();
    ended = 0;
    IListEditor* row = List(c.member);
    ASSERT_NE(row, nullptr);
    Type(row->SizeInput.get(), c.size);
    EXPECT_EQ(c.read(*holder), c.expected);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(row->SizeInput->text(), c.size);
    // Expanded (fewer than 8 elements): one element row per element, labelled by index.
    const auto rows = Children(row->Panel.get());
    ASSERT_EQ(rows.size(), size_t(std::stoi(c.size)));
    // Size 0 leaves no row to look at, and size() - 1 would wrap around on an unsigned zero.
    if (!rows.empty()) {
      EXPECT_EQ(rows.back()->Label->text(), "Element " + std::to_string(rows.size() - 1));
    }
  }
}

// Reading only a leading number is not enough here: std::stoi would take "2.5" as 2 and "1e3" as
// 1, yet both must be refused whole.
TEST_F(ListRows, ARejectedSizeTextRestoresTheCountAndChangesNothing) {
  for (const char* text : {"-1", "abc", "", "2.5", "1e3"}) {
    SCOPED_TRACE(text);
    // The round before ended with {4, 5}, so the list is put back to three elements before the new
    // row reads it.
    holder->ints = {1, 2, 3};
    ended = 0;
    IListEditor* row = List("ints");
    row->SizeInput->SetText(text);  // typing opens an edit
    row->SizeInput->onEndEdit().Invoke(text);
    EXPECT_EQ(row->SizeInput->text(), "3");
    EXPECT_EQ(Join(holder->ints), "1,2,3");
    EXPECT_EQ(ended, 0);
    // The edit is closed, so the poll sees an outside change again.
    EXPECT_FALSE(row->IsEditing());
    // The wait runs int(0.3 / 0.05 + 0.5) = 6 frames. Two elements differ from the restored count
    // of 3, so the "2" can only come from the poll.
    holder->ints = {4, 5};
    Wait(0.3f);
    EXPECT_EQ(row->SizeInput->text(), "2");
  }
}

TEST_F(ListRows, StartExpandedOpensListsOfFewerThanEight) {
  struct Case {
    const char* member;
    bool expanded;
    size_t rows;
  };
  for (const Case& c : {Case{"seven", true, 7}, Case{"eight", false, 0}}) {
    SCOPED_TRACE(c.member);
    IListEditor* row = List(c.member);
    EXPECT_EQ(row->Expander->isOn(), c.expanded);
    // The size field is shown and hidden together with the element rows.
    EXPECT_EQ(row->SizeEditor->activeSelf(), c.expanded);
    EXPECT_EQ(Children(row->Panel.get()).size(), c.rows);
  }
}

// The text goes from the int row into its element, and the list row then writes the whole list
// back to the holder and reports the end of the edit.
TEST_F(ListRows, AnElementEditWritesTheListBackAndEndsOneEdit) {
  IListEditor* row = List("ints");
  auto rows = Children(row->Panel.get());
  ASSERT_EQ(rows.size(), 3u);
  auto* element = dynamic_cast<IntEditor*>(rows[2]);
  ASSERT_NE(element, nullptr);
  element->m_input->SetText("9");
  EXPECT_EQ(Join(holder->ints), "1,2,9");
  EXPECT_EQ(ended, 1);
  // The write has already ended the list's edit, so closing the input afterwards must not report a
  // second one.
  element->m_input->onEndEdit().Invoke("9");
  EXPECT_EQ(ended, 1);
  // The rows stay: the poll does not take the write for an outside change.
  Wait(0.6f);
  EXPECT_EQ(Children(row->Panel.get())[2], element);
}

// The first change keeps the length at 3, so the poll has to compare the elements and not just
// their number.
TEST_F(ListRows, AnOutsideChangeRebuildsTheRowsAtThePollOnlyWhileExpanded) {
  IListEditor* row = List("ints");
  // Kept only for its address; the rebuild replaces this row, so it must not be used afterwards.
  PropertyEditor* before = Children(row->Panel.get())[1];
  holder->ints = {1, 7, 3};
  Wait(0.3f);
  auto rows = Children(row->Panel.get());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(rows[1], before);
  EXPECT_EQ(dynamic_cast<IntEditor*>(rows[1])->m_input->text(), "7");

  row->Expander->SetIsOn(false);
  EXPECT_TRUE(Children(row->Panel.get()).empty());
  holder->ints = {1, 2, 3, 4};
  Wait(0.6f);
  EXPECT_TRUE(Children(row->Panel.get()).empty());
  EXPECT_EQ(row->SizeInput->text(), "3");  // collapsed rows are not polled
  // Expanding reads the list anew, which brings in the four elements that were missed while
  // collapsed.
  row->Expander->SetIsOn(true);
  EXPECT_EQ(Children(row->Panel.get()).size(), 4u);
}

// A member row changes one value, but the record is written as a whole, so y must be carried over
// from the holder and not reset to 0.
TEST_F(ListRows, RecordMembersAreWrittenBackWhole) {
  auto* row = Row<CustomTypeEditor>(holder, "pt", [this] { ++ended; });
  auto rows = Children(row->Panel.get());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->Label->text(), "x");
  EXPECT_EQ(rows[1]->Label->text(), "y");
  dynamic_cast<IntEditor*>(rows[0])->m_input->SetText("5");
  EXPECT_EQ(holder->pt.x, 5);
  EXPECT_EQ(holder->pt.y, 2.5f);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(dynamic_cast<FloatEditor*>(rows[1])->m_input->text(), "2.5");
}

TEST_F(ListRows, NestedValuesGetRowsOfTheirOwnTypes) {
  // A list of lists: each element is a list row with its own int rows.
  IListEditor* outer = List("nested");
  auto lists = Children(outer->Panel.get());
  ASSERT_EQ(lists.size(), 2u);
  // The cast to the concrete class checks the kind of row: a vector gets a ListEditor, an
  // rt::Array an ArrayEditor.
  auto* second = dynamic_cast<ListEditor*>(lists[1]);
  ASSERT_NE(second, nullptr);
  auto ints = Children(second->Panel.get());
  ASSERT_EQ(ints.size(), 1u);
  dynamic_cast<IntEditor*>(ints[0])->m_input->SetText("8");
  EXPECT_EQ(holder->nested, (std::vector<std::vector<int>>{{1, 2}, {8}}));
  // Uses the same inner row after the element edit. The result {8, 0} shows that it resizes the
  // edited list and not the {3} it was built from.
  Type(second->SizeInput.get(), "2");
  EXPECT_EQ(holder->nested, (std::vector<std::vector<int>>{{1, 2}, {8, 0}}));

  // An array inside a record gets an array row.
  auto* bag = Row<CustomTypeEditor>(holder, "bag");
  auto members = Children(bag->Panel.get());
  ASSERT_EQ(members.size(), 2u);
  auto* items = dynamic_cast<ArrayEditor*>(members[0]);
  ASSERT_NE(items, nullptr);
  auto cells = Children(items->Panel.get());
  ASSERT_EQ(cells.size(), 2u);
  dynamic_cast<IntEditor*>(cells[1])->m_input->SetText("9");
  EXPECT_EQ(Join(holder->bag.items), "4,9");
  EXPECT_EQ(holder->bag.count, 1);
}

TEST_F(ListRows, AnAbsentRecordShowsDefaultsAndRefusesWritesWithAnError) {
  holder->nodes = {nullptr};
  IListEditor* row = List("nodes");
  auto* record = dynamic_cast<CustomTypeEditor*>(Children(row->Panel.get()).at(0));
  ASSERT_NE(record, nullptr);
  auto* id = dynamic_cast<IntEditor*>(Children(record->Panel.get()).at(0));
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->m_input->text(), "0");
  // Created just before the write, so the single error belongs to that write and not to building
  // the rows.
  ErrorCounter errors;
  id->m_input->SetText("4");
  EXPECT_EQ(errors.errors, 1);
  EXPECT_EQ(holder->nodes.size(), 1u);
  // The refused write must not create a Node to hold the 4.
  EXPECT_EQ(holder->nodes[0], nullptr);
}

// The delay is half a second from entering. The item that stays is checked at 0.4 s, still
// collapsed, and at 0.7 s, expanded. The one that leaves at 0.3 s is checked at 0.6 s, when a
// timer left running would have fired.
TEST_F(ListRows, HoveringADraggedItemExpandsAfterHalfASecond) {
  auto* dragged = rt::GameObject::Create("dragged");
  struct Case {
    const char* name;
    float leaveAfter;  // < 0: stays
    bool expanded;
  };
  for (const Case& c : {Case{"stays", -1, true}, Case{"leaves early", 0.3f, false}}) {
    SCOPED_TRACE(c.name);
    IListEditor* row = List("eight");  // opens collapsed
    ASSERT_FALSE(row->Expander->isOn());
    // The drag has to be under way before the pointer enters, since entering without a dragged
    // item starts no timer.
    DragDrop::RaiseBeginDrag({rt::Ref<rt::Object>(dragged)});
    rt::PointerEventData e;
    row->OnPointerEnter(e);
    if (c.leaveAfter >= 0) {
      Wait(c.leaveAfter);
      row->OnPointerExit(e);
    } else {
      Wait(0.4f);
      EXPECT_FALSE(row->Expander->isOn());
    }
    Wait(0.3f);
    EXPECT_EQ(row->Expander->isOn(), c.expanded);
    EXPECT_EQ(Children(row->Panel.get()).size(), c.expanded ? 8u : 0u);
    // The drag state is shared by all rows, so it is cleared for the next case and for the check
    // without a dragged item.
    DragDrop::Reset();
  }
  // Without a dragged item nothing starts.
  IListEditor* row = List("eight");
  rt::PointerEventData e;
  row->OnPointerEnter(e);
  Wait(1);
  EXPECT_FALSE(row->Expander->isOn());
}

}  // namespace
