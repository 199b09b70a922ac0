#pragma once
// The editor's undo and redo history: steps of records in a ring of 1024. The game records one
// kind of change, an erasure, as two activation steps (active, then inactive), so that one undo
// brings the object back and one redo erases it again; an erasure that falls out of the ring
// destroys its object for good.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/runtime/undo_stack.h"
#include "foundation/core/static_event.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class Record {
 public:
  using ApplyCallback = std::function<bool(Record&)>;
  using PurgeCallback = std::function<void(Record&)>;

  Record(rt::Ref<rt::Object> target, std::shared_ptr<void> state, ApplyCallback apply, PurgeCallback purge);

  const rt::Ref<rt::Object>& Target() const { return m_target; }
  const std::shared_ptr<void>& State() const { return m_state; }
  bool Apply() { return m_applyCallback(*this); }
  void Purge() { m_purgeCallback(*this); }

 private:
  std::shared_ptr<void> m_state;
  rt::Ref<rt::Object> m_target;
  ApplyCallback m_applyCallback;
  PurgeCallback m_purgeCallback;
};

using RuntimeUndoEventHandler = StaticEvent<>;

class EditorUndo {
 public:
  // The state of an activation record: whether it makes its target active.
  struct BoolState {
    bool value = false;
  };
  using Step = std::shared_ptr<std::vector<Record>>;

  static constexpr int32_t Limit = 1024;

  static inline RuntimeUndoEventHandler BeforeUndo;
  static inline RuntimeUndoEventHandler UndoCompleted;
  static inline RuntimeUndoEventHandler BeforeRedo;
  static inline RuntimeUndoEventHandler RedoCompleted;
  static inline RuntimeUndoEventHandler StateChanged;

  static bool Enabled() { return state().enabled; }
  static void SetEnabled(bool v) { state().enabled = v; }
  static bool CanUndo() { return state().stack.CanPop(); }
  static bool CanRedo() { return state().stack.CanRestore(); }
  static bool IsRecording() { return state().group != nullptr; }

  static void BeginRecord();
  static void EndRecord();
  static void RecordObject(rt::Ref<rt::Object> target, std::shared_ptr<void> state, Record::ApplyCallback apply,
                           Record::PurgeCallback purge = {});
  static void RecordActivateDeactivate(rt::GameObject* g, BoolState value);
  static void BeginRegisterCreateObject(rt::GameObject* g);
  static void RegisterCreatedObject(rt::GameObject* g);
  static void BeginDestroyObject(rt::GameObject* g);
  static void DestroyObject(rt::GameObject* g);

  static void Undo();
  static void Redo();
  static void Purge();
  static void Store();
  static void Restore();
  static int32_t GetStackCount() { return state().stack.Count(); }
  static void Reset();

  // The current history (tests read its ring).
  static const UndoStack<Step>& Stack() { return state().stack; }

 private:
  struct History {
    bool enabled = true;
    std::unique_ptr<std::vector<Record>> group;
    UndoStack<Step> stack{Limit};
    std::vector<UndoStack<Step>> stored;
  };
  static History& state();
  static void PushStep(Step step);
  static bool ApplyActivation(Record& r);
  static void PurgeActivation(Record& r);
};

// The erasure of a placed object, recorded so that one undo brings it back.
class EditorRuntime {
 public:
  static void Delete(rt::GameObject* selectionObj);
};
