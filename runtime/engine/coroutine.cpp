/*
 * Schedules routines as tasks in one shared list. Start runs a routine up to its first wait, where
 * the awaited object calls Suspend to record the resume point and the condition in the task.
 * Resume, called with a kind of wait, then steps each task of that kind whose condition is met.
 * Stopping only marks a task as cancelled; Compact takes marked tasks out of the list once no pass
 * is under way.
 */
#include "runtime/engine/coroutine.h"

#include <algorithm>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/recycled_blocks.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"

namespace rt {

class RoutineTask {
 public:
  uint64_t id = 0;
  ObjectId owner;
  std::string name;
  Routine root;
  std::coroutine_handle<> resumePoint;
  WaitCondition wait;
  int registeredFrame = 0;
  // Pass count of the wait's kind at suspension. A wait made during fixed pass 5 stores 5, so it
  // stays asleep in that pass and wakes in pass 6.
  uint64_t registeredPass = 0;
  bool waiting = false;
  bool running = false;
  bool cancelled = false;
};

namespace {
struct State {
  std::vector<std::unique_ptr<RoutineTask>> tasks;
  // Tasks of ended routines, kept for the next start.
  std::vector<std::unique_ptr<RoutineTask>> spare;
  uint64_t nextId = 0;
  // Indexed by WaitKind. The Frame entry stays 0, because frame waits compare frame numbers
  // instead.
  uint64_t passes[4] = {};
  int depth = 0;  // nested resume passes (a routine starting routines)
};
State& S() {
  static State s;
  return s;
}

RoutineTask* FindTask(uint64_t id) {
  for (auto& t : S().tasks)
    if (t->id == id) return t.get();
  return nullptr;
}

// Runs the task until it suspends or ends; returns false when it is over.
bool Step(RoutineTask* t, std::coroutine_handle<> h) {
  t->waiting = false;
  t->running = true;
  h.resume();
  t->running = false;
  // Only the outermost routine's end finishes the task; a nested one hands control back to its
  // awaiting routine through the continuation.
  if (t->root.done()) {
    auto h0 = t->root.handle();
    if (h0 && h0.promise().exception) {
      try {
        std::rethrow_exception(h0.promise().exception);
      } catch (const std::exception& e) {
        Debug::LogException(e);
      } catch (...) {
        Debug::LogException("unknown exception in routine");
      }
    }
    return false;
  }
  // The routine may have been stopped, even by itself, while it ran.
  return !t->cancelled;
}

bool WaitOver(const RoutineTask* t, WaitKind kind) {
  const WaitCondition& w = t->wait;
  if (!t->waiting || t->cancelled || w.kind != kind) return false;
  if (kind == WaitKind::Frame) {
    // A wait never ends in the frame that made it, even with a deadline of zero seconds or a
    // condition that is already true.
    if (t->registeredFrame >= Time::frameCount()) return false;
    if (w.scaledDeadline >= 0 && Time::timeTicks() < w.scaledDeadline) return false;
    if (w.unscaledDeadline >= 0 && Time::unscaledTicks() < w.unscaledDeadline) return false;
    if (w.until && !w.until()) return false;
    if (w.operation && !w.operation->isDone()) return false;
    return true;
  }
  return t->registeredPass < S().passes[int(kind)];
}

void Compact() {
  // Resume walks the list by index and Step holds a raw task pointer, so nothing may be moved or
  // recycled until the outermost pass is over.
  if (S().depth > 0) return;
  auto& v = S().tasks;
  auto kept = v.begin();
  for (auto& t : v) {
    if (t->cancelled && !t->running) {
      *t = RoutineTask();  // the frame and the wait's state go now, as when the task itself went
      S().spare.push_back(std::move(t));
    } else {
      *kept++ = std::move(t);
    }
  }
  v.erase(kept, v.end());
}

std::unique_ptr<RoutineTask> NewTask() {
  if (S().spare.empty()) return std::make_unique<RoutineTask>();
  std::unique_ptr<RoutineTask> t = std::move(S().spare.back());
  S().spare.pop_back();
  return t;
}

// Frames up to 2 KiB are reused.
thread_local detail::RecycledBlocks<64, 32> t_frames;

RT_STATIC_RESET(Routines, { Routines::Clear(); });
}  // namespace

namespace detail {
void* NewFrame(std::size_t size) { return t_frames.Take(size); }

void DeleteFrame(void* frame, std::size_t size) noexcept { t_frames.Give(frame, size); }

uint64_t ReusedFrames() { return t_frames.reused; }

void Suspend(RoutineTask* task, std::coroutine_handle<> h, WaitCondition condition) {
  if (!task) {
    Debug::LogError("A routine waited outside StartRoutine; it will not resume");
    return;
  }
  // This is the handle of the innermost waiting routine, not of the root, so a nested routine
  // continues exactly where it stopped.
  task->resumePoint = h;
  task->wait = std::move(condition);
  task->waiting = true;
  task->registeredFrame = Time::frameCount();
  task->registeredPass = S().passes[int(task->wait.kind)];
}
}  // namespace detail

WaitCondition WaitForSeconds::Condition() const {
  WaitCondition s;
  s.scaledDeadline = Time::timeTicks() + SecondsToTicks(seconds);
  return s;
}
WaitCondition WaitForSecondsRealtime::Condition() const {
  WaitCondition s;
  s.unscaledDeadline = Time::unscaledTicks() + SecondsToTicks(seconds);
  return s;
}
bool WaitForOperation::await_ready() const { return !op || op->isDone(); }

bool Coroutine::running() const {
  RoutineTask* t = FindTask(id_);
  return t && !t->cancelled;
}

Coroutine Routines::Start(ScriptBehaviour* owner, std::string name, Routine routine) {
  if (!owner || !owner->IsAlive() || !owner->gameObject()->activeInHierarchy()) {
    Debug::LogError(fmt::format("Coroutine couldn't be started because the game object '{}' is inactive!",
                                owner ? owner->name() : std::string("null")));
    return {};
  }
  if (routine.done()) return {};
  auto task = NewTask();
  RoutineTask* t = task.get();
  t->id = ++S().nextId;
  t->owner = owner->id();
  t->name = std::move(name);
  t->root = std::move(routine);
  // Must be set before the first step: waits find their task through the promise, and nested
  // routines copy the pointer from their parent.
  t->root.handle().promise().task = t;
  // The list may reallocate while the routine starts others, but t stays valid because the task
  // itself is on the heap.
  S().tasks.push_back(std::move(task));
  // Copied now, since Compact may reset the task before the handle is built.
  uint64_t id = t->id;
  ++S().depth;
  bool alive = Step(t, t->root.handle());
  --S().depth;
  if (!alive) {
    t->cancelled = true;
    Compact();
    // A routine that ended without waiting still gives a non-null handle, whose running() is
    // false.
    return Coroutine(id);
  }
  return Coroutine(id);
}

void Routines::Stop(uint64_t id) {
  if (RoutineTask* t = FindTask(id)) t->cancelled = true;
  Compact();
}

void Routines::StopNamed(const ScriptBehaviour* owner, std::string_view name) {
  if (!owner) return;
  for (auto& t : S().tasks)
    if (t->owner == owner->id() && t->name == name) t->cancelled = true;
  Compact();
}

void Routines::StopAll(const ScriptBehaviour* owner) {
  if (!owner) return;
  for (auto& t : S().tasks)
    if (t->owner == owner->id()) t->cancelled = true;
  Compact();
}

void Routines::Resume(WaitKind kind) {
  auto& st = S();
  if (kind != WaitKind::Frame) ++st.passes[int(kind)];
  ++st.depth;
  // Tasks started during the pass are appended and wait for the next pass.
  size_t n = st.tasks.size();
  for (size_t i = 0; i < n && i < st.tasks.size(); ++i) {
    RoutineTask* t = st.tasks[i].get();
    // Cancelling here is enough to skip the task, as WaitOver refuses cancelled ones.
    if (!ObjectDB::Resolve(t->owner)) t->cancelled = true;
    if (!WaitOver(t, kind)) continue;
    if (!Step(t, t->resumePoint)) t->cancelled = true;
  }
  --st.depth;
  Compact();
}

size_t Routines::count() {
  size_t n = 0;
  for (auto& t : S().tasks) n += t->cancelled ? 0 : 1;
  return n;
}

void Routines::Clear() {
  // Frames are destroyed with their tasks; a task cannot be running during a reset.
  S().tasks.clear();
  // nextId is left alone, so a handle from before the reset cannot match a later routine.
  S().spare.clear();
  for (auto& p : S().passes) p = 0;
  S().depth = 0;
}

}  // namespace rt
