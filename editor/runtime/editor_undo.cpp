/*
 * Keeps changes as steps of records and replays them for undo and redo. Records made between
 * BeginRecord and EndRecord form one step; a record made outside such a pair is a step of its own.
 * Undo and Redo walk through the steps until one reports an effect, while evicted or purged steps
 * run their purge callbacks, which can destroy a hidden object. The history is one shared static
 * state, and recording does nothing while it is disabled.
 */
#include "editor/runtime/editor_undo.h"

#include <stdexcept>

#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/map_object_root.h"
#include "editor/runtime/editor_selection.h"
#include "editor/runtime/expose_to_editor.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"

RT_STATIC_RESET(EditorUndo, {
  EditorUndo::Reset();
  EditorUndo::BeforeUndo.Clear();
  EditorUndo::UndoCompleted.Clear();
  EditorUndo::BeforeRedo.Clear();
  EditorUndo::RedoCompleted.Clear();
  EditorUndo::StateChanged.Clear();
});

Record::Record(rt::Ref<rt::Object> target, std::shared_ptr<void> state, ApplyCallback apply, PurgeCallback purge)
    : m_state(std::move(state)),
      m_target(target),
      m_applyCallback(std::move(apply)),
      m_purgeCallback(std::move(purge)) {
  if (!m_applyCallback) throw std::invalid_argument("callback");
  // An empty purge callback is replaced by one that does nothing, so Purge can call it unchecked.
  if (!m_purgeCallback) m_purgeCallback = [](Record&) {};
}

EditorUndo::History& EditorUndo::state() {
  static History h;
  return h;
}

void EditorUndo::Reset() {
  History& h = state();
  h.enabled = true;
  h.group.reset();
  // The steps are dropped without their purge callbacks, so this destroys no hidden objects.
  h.stack = UndoStack<Step>(Limit);
  h.stored.clear();
}

void EditorUndo::PushStep(Step step) {
  // Push hands back the step it had to drop, or null. That step can no longer be undone, so its
  // records are purged here.
  if (Step evicted = state().stack.Push(std::move(step)))
    for (Record& r : *evicted) r.Purge();
  StateChanged.Invoke();
}

void EditorUndo::BeginRecord() {
  if (!Enabled()) return;
  // Groups do not nest: a second call before EndRecord discards the records gathered so far.
  state().group = std::make_unique<std::vector<Record>>();
}

void EditorUndo::EndRecord() {
  if (!Enabled()) return;
  History& h = state();
  // A group without records still becomes a step; Undo and Redo pass over it because it changes
  // nothing.
  if (h.group) {
    auto step = std::make_shared<std::vector<Record>>(std::move(*h.group));
    h.group.reset();
    PushStep(std::move(step));
  }
  h.group.reset();
}

void EditorUndo::RecordObject(rt::Ref<rt::Object> target, std::shared_ptr<void> st, Record::ApplyCallback apply,
                              Record::PurgeCallback purge) {
  if (!Enabled()) return;
  Record record(target, std::move(st), std::move(apply), std::move(purge));
  History& h = state();
  if (h.group) {
    h.group->push_back(std::move(record));
    return;
  }
  PushStep(std::make_shared<std::vector<Record>>(1, std::move(record)));
}

namespace {
// The cast is unchecked, so this is only for records made by RecordActivateDeactivate.
bool StateValue(const Record& r) { return static_cast<const EditorUndo::BoolState*>(r.State().get())->value; }
}  // namespace

bool EditorUndo::ApplyActivation(Record& r) {
  auto* g = dynamic_cast<rt::GameObject*>(r.Target().get());
  if (!g) return false;
  const bool value = StateValue(r);
  // A record holds the state to set, not a difference, and false tells Undo to go on. After an
  // erasure recorded as active, inactive, Undo meets "inactive" (already so, false) and then
  // "active" (restored, stop). Redo passes "active" and stops at "inactive".
  if (g->activeSelf() == value) return false;
  if (auto* exposed = g->GetComponent<ExposeToEditor>()) {
    // The mark also switches the object itself on or off, so this path needs no SetActive.
    exposed->SetMarkAsDestroyed(!value);
    return true;
  }
  MapObjectRoot* root = MapObjectRoot::ins();
  if (value) {
    // A restore obeys the object limits; refused, the step still counts as applied.
    if (MapEditorInputMgr::ins()->IsExceedMaxObjectCount(g)) return true;
    g->SetActive(true);
    if (root) root->AddCheckDecrate(g);
    return true;
  }
  g->SetActive(false);
  if (root) root->DeleteCheckDecrate(g);
  return true;
}

void EditorUndo::PurgeActivation(Record& r) {
  auto* g = dynamic_cast<rt::GameObject*>(r.Target().get());
  // Only a record that hides its object may destroy it, and only while the object is still out of
  // view; one restored by undo outlives its erasure step.
  if (!g || StateValue(r)) return;
  auto* exposed = g->GetComponent<ExposeToEditor>();
  const bool outOfView = exposed ? exposed->MarkAsDestroyed() : !g->activeSelf();
  if (outOfView) rt::Object::DestroyImmediate(g);
}

void EditorUndo::RecordActivateDeactivate(rt::GameObject* g, BoolState value) {
  RecordObject(rt::Ref<rt::Object>(g), std::make_shared<BoolState>(value), &ApplyActivation, &PurgeActivation);
}

void EditorUndo::BeginRegisterCreateObject(rt::GameObject* g) {
  if (!Enabled()) return;
  // The state before the creation, where one undo ends: the new object is hidden, not destroyed.
  RecordActivateDeactivate(g, {false});
}

void EditorUndo::RegisterCreatedObject(rt::GameObject* g) {
  if (!Enabled()) return;
  if (auto* exposed = g ? g->GetComponent<ExposeToEditor>() : nullptr)
    exposed->SetMarkAsDestroyed(false);
  else if (g)
    g->SetActive(true);
  RecordActivateDeactivate(g, {true});
}

void EditorUndo::BeginDestroyObject(rt::GameObject* g) {
  if (!Enabled()) return;
  RecordActivateDeactivate(g, {true});
}

void EditorUndo::DestroyObject(rt::GameObject* g) {
  // The hiding happens below, so with the history disabled the object stays in view.
  if (!Enabled()) return;
  if (auto* exposed = g ? g->GetComponent<ExposeToEditor>() : nullptr)
    exposed->SetMarkAsDestroyed(true);
  else if (g)
    g->SetActive(false);
  RecordActivateDeactivate(g, {false});
}

void EditorUndo::Undo() {
  if (!Enabled() || !CanUndo()) return;
  BeforeUndo.Invoke();
  do {
    Step step = state().stack.Pop();
    // Below, Apply stands before the "or", so the remaining records of a step still run once one
    // has changed something.
    bool changed = false;
    if (step)
      for (Record& r : *step) changed = r.Apply() || changed;
    if (changed) break;
  } while (CanUndo());
  // Raised even when no step had an effect.
  UndoCompleted.Invoke();
}

void EditorUndo::Redo() {
  if (!Enabled() || !CanRedo()) return;
  BeforeRedo.Invoke();
  do {
    Step step = state().stack.Restore();
    bool changed = false;
    if (step)
      for (Record& r : *step) changed = r.Apply() || changed;
    if (changed) break;
  } while (CanRedo());
  RedoCompleted.Invoke();
}

void EditorUndo::Purge() {
  if (!Enabled()) return;
  // Copies: a purge may destroy objects whose callbacks reach the history.
  std::vector<Step> steps(state().stack.begin(), state().stack.end());
  for (const Step& step : steps)
    if (step)
      for (Record& r : *step) r.Purge();
  state().stack.Clear();
  StateChanged.Invoke();
}

void EditorUndo::Store() {
  if (!Enabled()) return;
  History& h = state();
  // Stored histories nest: Restore brings back the one stored last.
  h.stored.push_back(std::move(h.stack));
  h.stack = UndoStack<Step>(Limit);
  StateChanged.Invoke();
}

void EditorUndo::Restore() {
  if (!Enabled()) return;
  History& h = state();
  // The current steps go without their purge callbacks, even when no stored history takes their
  // place.
  h.stack.Clear();
  if (h.stored.empty()) return;
  h.stack = std::move(h.stored.back());
  h.stored.pop_back();
  StateChanged.Invoke();
}

void EditorRuntime::Delete(rt::GameObject* selectionObj) {
  if (!selectionObj) return;
  // Two separate steps are needed. Records in one step are applied front to back, so a joint step
  // would set the object active and then inactive again, and undo would leave it hidden.
  EditorUndo::BeginRecord();
  EditorUndo::BeginDestroyObject(selectionObj);
  EditorUndo::EndRecord();
  // Clearing the selection is not a step of its own.
  const bool enabled = EditorUndo::Enabled();
  EditorUndo::SetEnabled(false);
  if (EditorSelection::objects() && !EditorSelection::objects()->empty()) EditorSelection::SetObjects(nullptr);
  // Back to the earlier value, not simply true, since the caller may have disabled the history.
  EditorUndo::SetEnabled(enabled);
  EditorUndo::BeginRecord();
  EditorUndo::DestroyObject(selectionObj);
  EditorUndo::EndRecord();
}
