// The undo ring, the history of erasures over real scene objects, and the selection.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "editor/runtime/editor_selection.h"
#include "editor/runtime/editor_undo.h"
#include "editor/runtime/undo_stack.h"
#include "runtime/engine/game_object.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

// Exercises undo in three layers: a fixed-size ring of values, the editor's history of erased
// objects, and the selection that an erasure clears. The ring is run through scripted operations
// with its counters checked after each one. The history is checked on real objects, which stay
// alive but hidden until their step is evicted or purged, and through the events it raises. The
// selection is driven as a chain of steps in which each starts from what the one before left.
TEST(UndoStackTest, SequencesAtCapacityThree) {
  // Each op: 'u' push (the next number), 'o' pop, 'r' restore; then Count, CanPop, CanRestore
  // and the op's result (0: the empty value).
  struct Op {
    char op;
    int count;
    bool canPop, canRestore;
    // For a push this is the value it evicted, for a pop or restore the value it moved over.
    // Pushed numbers start at 1, so 0 can only mean that nothing was evicted.
    int result;
  };
  struct Case {
    const char* name;
    std::vector<Op> ops;
  };
  const Case cases[] = {
      {"push to full, then evict the oldest",
       {{'u', 1, true, false, 0},
        {'u', 2, true, false, 0},
        {'u', 3, true, false, 0},
        {'u', 3, true, false, 1},
        {'u', 3, true, false, 2}}},
      {"pop then restore",
       {{'u', 1, true, false, 0},
        {'u', 2, true, false, 0},
        {'o', 1, true, true, 2},
        {'o', 0, false, true, 1},
        {'r', 1, true, true, 1},
        {'r', 2, true, false, 2}}},
      {"a push drops the redo tail",
       {{'u', 1, true, false, 0},
        {'u', 2, true, false, 0},
        {'o', 1, true, true, 2},
        {'u', 2, true, false, 0},
        {'o', 1, true, true, 3}}},
      {"the ring wraps on pop",
       {{'u', 1, true, false, 0},
        {'u', 2, true, false, 0},
        {'u', 3, true, false, 0},
        {'u', 3, true, false, 1},
        {'o', 2, true, true, 4},
        {'o', 1, true, true, 3},
        {'o', 0, false, true, 2},
        {'r', 1, true, true, 2}}},
      {"a full ring evicts after popping and pushing",
       {{'u', 1, true, false, 0},
        {'u', 2, true, false, 0},
        {'u', 3, true, false, 0},
        {'o', 2, true, true, 3},
        {'u', 3, true, false, 0},
        {'u', 3, true, false, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A capacity of three is small enough for a short script to fill the ring, wrap it and evict
    // from it.
    UndoStack<int> s(3);
    int next = 1;
    for (size_t i = 0; i < c.ops.size(); ++i) {
      const Op& op = c.ops[i];
      SCOPED_TRACE(i);
      // In the redo tail case, 1 and 2 are pushed, 2 is popped and 3 is pushed: the push returns
      // 0, not 2. A dropped redo value is thus not reported, and a caller that must clean it up
      // has to do so before pushing.
      int got = op.op == 'u' ? s.Push(next++) : op.op == 'o' ? s.Pop() : s.Restore();
      EXPECT_EQ(got, op.result);
      EXPECT_EQ(s.Count(), op.count);
      EXPECT_EQ(s.CanPop(), op.canPop);
      EXPECT_EQ(s.CanRestore(), op.canRestore);
    }
  }
  // Turns a throw into its text, so the wording can be compared as well. A call that does not
  // throw yields a text that matches none of the expected ones.
  auto message = [](auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // A capacity of 0 is refused at construction.
  EXPECT_EQ(message([] { UndoStack<int> s(0); }), "size should be greater than 0 (size)");
  UndoStack<int> s(3);
  EXPECT_EQ(message([&] { s.Pop(); }), "Stack is empty");
  EXPECT_EQ(message([&] { s.Peek(); }), "Stack is empty");
  EXPECT_EQ(message([&] { s.Restore(); }), "nothing to restore");
  s.Push(7);
  // The value 7 must be out of reach in both directions after a clear, not just moved into the
  // redo part.
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(message([&] { s.Restore(); }), "nothing to restore") << "a cleared ring restores nothing";
}

class EditorUndoTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const std::pair<RuntimeUndoEventHandler*, const char*> all[] = {{&EditorUndo::BeforeUndo, "BeforeUndo"},
                                                                    {&EditorUndo::UndoCompleted, "UndoCompleted"},
                                                                    {&EditorUndo::BeforeRedo, "BeforeRedo"},
                                                                    {&EditorUndo::RedoCompleted, "RedoCompleted"},
                                                                    {&EditorUndo::StateChanged, "StateChanged"}};
    // One recorder is attached to each event, all writing to the same list, so the order between
    // different events can be checked. The name is copied into each callback because the loop's
    // binding is gone once the loop ends.
    for (auto [e, name] : all) e->Add([this, name = std::string(name)] { events.push_back(name); });
  }
  // Erases the way the editor does and returns the object. The pointer stays usable afterwards
  // because the history only keeps the object hidden, until an eviction or a purge destroys it.
  rt::GameObject* Erase(const std::string& name) {
    rt::GameObject* g = rt::GameObject::Create(name);
    g->SetActive(false);  // the eraser hides it first
    EditorRuntime::Delete(g);
    return g;
  }
  // Hands over the events so far and starts an empty list, so a check sees only what came after
  // the last take.
  std::vector<std::string> TakeEvents() { return std::exchange(events, {}); }
  std::vector<std::string> events;
};

TEST_F(EditorUndoTest, ErasuresUndoAndRedoOneAtATime) {
  rt::GameObject* a = Erase("a");
  // A single erasure takes two entries in the ring, and each raises its own StateChanged. The
  // counts in the tests below are therefore twice the number of erasures.
  EXPECT_EQ(EditorUndo::GetStackCount(), 2);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"StateChanged", "StateChanged"}));
  EditorUndo::Undo();
  EXPECT_TRUE(a->activeSelf());
  // One undo goes back over both entries, from 2 to 0, so the user steps by erasure and not by
  // entry.
  EXPECT_EQ(EditorUndo::GetStackCount(), 0);
  EXPECT_TRUE(EditorUndo::CanRedo());
  // Undo and redo raise their own pair of events and no StateChanged, which belongs to recording.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"BeforeUndo", "UndoCompleted"}));
  EditorUndo::Redo();
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(EditorUndo::GetStackCount(), 2);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"BeforeRedo", "RedoCompleted"}));

  // Three erasures come back in reverse order; a fourth undo does nothing and says nothing.
  rt::GameObject* b = Erase("b");
  rt::GameObject* c = Erase("c");
  TakeEvents();
  std::vector<std::string> back;
  // After each undo, any object that has newly become active is noted once, so the list gives the
  // order of return.
  for (int i = 0; i < 3; ++i) {
    EditorUndo::Undo();
    for (auto* g : {a, b, c})
      if (g->activeSelf() && std::find(back.begin(), back.end(), g->name()) == back.end()) back.push_back(g->name());
  }
  EXPECT_EQ(back, (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_FALSE(EditorUndo::CanUndo());
  TakeEvents();
  EditorUndo::Undo();
  EXPECT_TRUE(TakeEvents().empty());

  // A new erasure after an undo drops the redo tail.
  EditorUndo::Redo();
  // The redo brought back only the erasure of a, so those of b and c were still ahead. Recording d
  // must discard them.
  Erase("d");
  EXPECT_FALSE(EditorUndo::CanRedo());
}

// Fills the history to its limit: 512 erasures of two entries each make 1024. The next one pushes
// out both entries of the first, and since no undo can reach that object any more, it is
// destroyed. The Ref turns false when that happens, which a raw pointer could not show.
TEST_F(EditorUndoTest, TheOldestErasureFallsOutAndIsDestroyed) {
  std::vector<rt::Ref<rt::GameObject>> erased;
  for (int i = 0; i < 512; ++i) erased.emplace_back(Erase("e" + std::to_string(i)));
  EXPECT_TRUE(erased.front()) << "512 erasures fit";
  erased.emplace_back(Erase("e512"));
  EXPECT_FALSE(erased.front()) << "the 513th erasure evicts the first for good";
  EXPECT_TRUE(erased[1]);
  EXPECT_EQ(EditorUndo::GetStackCount(), 1024);
  int undone = 0;
  // Counts the steps until none is left: 1024 entries must come out as 512 undos.
  while (EditorUndo::CanUndo()) {
    EditorUndo::Undo();
    ++undone;
  }
  EXPECT_EQ(undone, 512);
  // Starts at 1 because the first object no longer exists.
  for (size_t i = 1; i < erased.size(); ++i) EXPECT_TRUE(erased[i]->activeSelf()) << i;
}

TEST_F(EditorUndoTest, EdgeCases) {
  // An empty group is a step that undo passes over.
  rt::GameObject* a = Erase("a");
  EditorUndo::BeginRecord();
  EXPECT_TRUE(EditorUndo::IsRecording());
  EditorUndo::EndRecord();
  // The erasure's two entries plus one for the empty group. An undo that stopped at the group
  // would look to the user as if it had done nothing.
  EXPECT_EQ(EditorUndo::GetStackCount(), 3);
  EditorUndo::Undo();
  EXPECT_TRUE(a->activeSelf()) << "past the empty step to the erasure";

  // With the history switched off, nothing hides and nothing is recorded.
  rt::GameObject* b = rt::GameObject::Create("b");
  EditorUndo::SetEnabled(false);
  EditorUndo::DestroyObject(b);
  // With the history off, the call leaves the object alone altogether; it does not fall back to
  // destroying it.
  EXPECT_TRUE(b->activeSelf());
  EditorUndo::SetEnabled(true);
  // The undo above had already brought the count to 0, so any entry left by the disabled call
  // would show here.
  EXPECT_EQ(EditorUndo::GetStackCount(), 0);

  // Restore with nothing stored clears the history without an event.
  Erase("c");
  TakeEvents();
  EditorUndo::Restore();
  EXPECT_FALSE(EditorUndo::CanUndo());
  EXPECT_FALSE(EditorUndo::CanRedo());
  EXPECT_TRUE(TakeEvents().empty());

  // Store and restore nest.
  Erase("d");
  // Storing sets the current history aside and begins an empty one, hence the count of 0 with the
  // erasure of d still held.
  EditorUndo::Store();
  EXPECT_EQ(EditorUndo::GetStackCount(), 0);
  Erase("e");
  EditorUndo::Store();
  // Stored histories come back last in, first out: first the one with e, then the one with d. Each
  // holds a single erasure, so both counts are 2.
  EditorUndo::Restore();
  EXPECT_EQ(EditorUndo::GetStackCount(), 2);
  EditorUndo::Restore();
  EXPECT_EQ(EditorUndo::GetStackCount(), 2);

  // A destroyed target changes nothing and purges nothing; a purge destroys what is still hidden.
  rt::GameObject* gone = Erase("gone");
  // The object is destroyed behind the history's back, leaving an entry whose target is gone. The
  // purge has to get past it and still reach the hidden one after it.
  rt::Object::DestroyImmediate(gone);
  rt::Ref<rt::GameObject> hidden(Erase("hidden"));
  EditorUndo::Purge();
  EXPECT_FALSE(hidden);
  EXPECT_FALSE(EditorUndo::CanUndo());
  try {
    // A record needs its callback, so construction itself must throw. The catch block is there to
    // compare the message, which a check on the exception type alone would not do.
    Record r(nullptr, nullptr, {}, {});
    ADD_FAILURE() << "a record without its callback";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "callback");
  }
}

// The selected object is not the erased one, yet the selection is dropped. The count stays at the
// erasure's own two entries, so clearing the selection adds none to the history.
TEST_F(EditorUndoTest, ErasingClearsTheSelectionWithoutAStep) {
  rt::GameObject* a = rt::GameObject::Create("a");
  EditorSelection::SetActiveObject(a);
  Erase("b");
  EXPECT_EQ(EditorSelection::objects(), nullptr);
  EXPECT_EQ(EditorUndo::GetStackCount(), 2);
}

// ---- selection ----

class EditorSelectionTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The event passes the selection that was just replaced, not the new one; the new one is read
    // from the class afterwards.
    EditorSelection::SelectionChanged.Add([this](EditorSelection::Objects un) { raised.push_back(Names(un)); });
    a = rt::GameObject::Create("A");
    b = rt::GameObject::Create("B");
    c = rt::GameObject::Create("C");
  }
  // Tells apart three things that look alike: no array gives "none", an empty array "[]", and an
  // entry that is null or destroyed "-".
  static std::string Names(const EditorSelection::Objects& o) {
    if (!o) return "none";
    std::string s = "[";
    for (const auto& r : *o) s += r ? r->name() : "-";
    return s + "]";
  }
  std::vector<std::string> Take() { return std::exchange(raised, {}); }
  std::vector<std::string> raised;
  rt::GameObject *a, *b, *c;
};

// Walks through selection changes as one chain, so a step cannot be moved or removed without
// changing the results expected after it. A null active object leaves an empty array, while null
// objects leave none at all, except after an already empty selection, where nothing changes and
// nothing is raised.
TEST_F(EditorSelectionTest, ChangesRaiseWithTheUnselectedArray) {
  using S = EditorSelection;
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> raised;  // unselected arrays
    std::string objects;              // afterwards
    std::string active;               // "" for none
  };
  const Step steps[] = {
      {"A active at start", [&] { S::SetActiveObject(a); }, {"none"}, "[A]", "A"},
      {"A again", [&] { S::SetActiveObject(a); }, {}, "[A]", "A"},
      {"B active", [&] { S::SetActiveObject(b); }, {"[A]"}, "[B]", "B"},
      {"none active", [&] { S::SetActiveObject(nullptr); }, {"[B]"}, "[]", ""},
      {"no selection after an empty one", [&] { S::SetObjects(nullptr); }, {}, "[]", ""},
      {"A and B with B active",
       [&] {
         // The active object is given on its own and need not be the first of the array.
         S::Select(b, S::Make({a, b}));
       },
       {"[]"},
       "[AB]",
       "B"},
      {"the same objects in a new array",
       [&] {
         // Arrays are compared by content, so a new one holding the same objects raises nothing.
         S::SetObjects(S::Make({a, b}));
       },
       {},
       "[AB]",
       "B"},
      {"another order",
       [&] {
         // Order counts as a change even with the same members, but B is still among them and
         // stays active.
         S::SetObjects(S::Make({b, a}));
       },
       {"[AB]"},
       "[BA]",
       "B"},
      {"C alone takes the active place", [&] { S::SetObjects(S::Make({c})); }, {"[BA]"}, "[C]", "C"},
      {"A and B, active C gone",
       [&] {
         // C is not in the new array, so the active place passes to its first entry, A.
         S::SetObjects(S::Make({a, b}));
       },
       {"[C]"},
       "[AB]",
       "A"},
      {"A active collapses the two", [&] { S::SetActiveObject(a); }, {"[AB]"}, "[A]", "A"},
      {"no selection", [&] { S::SetObjects(nullptr); }, {"[A]"}, "none", ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    EXPECT_EQ(Take(), s.raised);
    EXPECT_EQ(Names(S::objects()), s.objects);
    // A null active object is turned into an empty name, so steps without one fit the same table.
    EXPECT_EQ(S::activeObject() ? S::activeObject()->name() : "", s.active);
  }
  // Starts from no selection, so the first entry, A, becomes active and supplies the active
  // transform.
  S::SetObjects(S::Make({a, c}));
  EXPECT_TRUE(S::IsSelected(c));
  EXPECT_FALSE(S::IsSelected(b));
  EXPECT_EQ(S::activeTransform(), a->transform());
  EXPECT_EQ(S::gameObjects()->size(), 2u);
}

}  // namespace
