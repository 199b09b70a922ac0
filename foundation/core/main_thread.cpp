/*
 * Post appends tasks under a mutex to one process-wide queue. Each Update moves that queue into
 * task_swap, runs the tasks with the lock released, then takes one per-frame task, and last checks
 * whether a heartbeat is due. Exceptions from tasks stop at Swallow, so one failure does not cost
 * the later tasks their turn.
 */
#include "foundation/core/main_thread.h"

#include <mutex>

#include "foundation/core/script_host.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"

namespace {
struct PostQueue {
  std::mutex mutex;
  std::deque<VoidFuncVoid> tasks;
};
// Never destroyed: threads may still post while the process exits.
PostQueue& Posts() {
  static PostQueue* q = new PostQueue;
  return *q;
}
RT_STATIC_RESET(MainThreadPosts, {
  std::lock_guard<std::mutex> lock(Posts().mutex);
  Posts().tasks.clear();
});

template <class F>
void Swallow(F&& f) {
  // Tasks' exceptions are swallowed without a log; the queue goes on.
  try {
    f();
  } catch (...) {
  }
}
}  // namespace

void MainThread::Post(VoidFuncVoid task) {
  if (!task) return;
  std::lock_guard<std::mutex> lock(Posts().mutex);
  Posts().tasks.push_back(std::move(task));
}

void MainThread::Clear() {
  std::lock_guard<std::mutex> lock(Posts().mutex);
  Posts().tasks.clear();
}

void MainThread::PostPerFrameTask(VoidFuncVoid task) { perFrameTasks.push_back(std::move(task)); }

void MainThread::StartHeartBeat(int seconds) {
  interval = float(seconds);
  time = rt::Time::time();
  enable_heartbeat = true;
}

void MainThread::Awake() { ins_ = this; }

void MainThread::OnDestroy() {
  // A dispatcher destroyed after another has awoken leaves the newer one registered.
  if (ins_.get() == this) ins_.reset();
}

void MainThread::Update() {
  {
    std::lock_guard<std::mutex> lock(Posts().mutex);
    // The swap keeps the lock short. A running task may call Post without deadlock; its new task
    // waits for the next Update.
    if (!Posts().tasks.empty()) task_swap.swap(Posts().tasks);
  }
  while (!task_swap.empty()) {
    VoidFuncVoid task = std::move(task_swap.front());
    task_swap.pop_front();
    Swallow(task);
  }
  if (!perFrameTasks.empty()) {
    VoidFuncVoid task = std::move(perFrameTasks.front());
    perFrameTasks.pop_front();
    if (task) Swallow(task);
  }
  // Beats are measured from the last beat's frame: with interval 5 and time 10, a frame at 15.2
  // beats and the next comes after 20.2.
  if (enable_heartbeat && rt::Time::time() - time > interval) {
    ++heartbeats_;
    if (ScriptHost* host = ScriptHost::Current()) host->CallNONE_BATTLE_HEART_BEAT(interval);
    time = rt::Time::time();
  }
}
