#pragma once
// Iterator tasks the service container steps once per frame or on its worker thread, chained
// through parent and child links.
#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/services/kestrel_base.h"
#include "runtime/engine/object.h"

namespace Kestrel::Framework {

class ServiceCenter;

// Actions handed to the game thread from any thread; the container drains it once per frame.
class GameThreadActions {
 public:
  // Throws std::invalid_argument("Action") for an absent action.
  void Push(std::function<void()> action);
  // Moves every waiting action into `out` (after the ones already there), in order.
  void TakeAll(std::vector<std::function<void()>>& out);
  bool Empty() const { return isActionQueueEmpty.load(std::memory_order_acquire); }

 private:
  std::mutex lock_;
  std::vector<std::function<void()>> actionQueue;
  std::atomic<bool> isActionQueueEmpty{true};
};

class AsyncTask : public C0, public std::enable_shared_from_this<AsyncTask> {
 public:
  // Steps one task; its current item is always empty and reset does nothing.
  class Executer {
   public:
    explicit Executer(std::shared_ptr<AsyncTask> t) : task(std::move(t)) {}
    // Progress, then true while the task is not done; a done task is completed and ends the walk.
    bool MoveNext();
    std::nullptr_t Current() const { return nullptr; }
    void Reset() {}
    std::shared_ptr<AsyncTask> task;
  };

  virtual bool IsDone() { return true; }

  std::shared_ptr<Executer> GetExecuter();
  bool CanRunOnThread() const { return canRunOnThread; }

  // Where the chain goes after this task's handler answered `result` (see the container's notes).
  std::shared_ptr<AsyncTask> _NextTask(const std::any& result);
  // From `task` up through the parents: null when one on the way is executing, else the topmost.
  static std::shared_ptr<AsyncTask> _SearchValidTaskFrom(std::shared_ptr<AsyncTask> task);
  void _StartTask(const std::shared_ptr<AsyncTask>& task);
  void _CompleteTask();
  void _ProgressTask();

  std::any Result;
  rt::Ref<ServiceCenter> center;
  bool canRunOnThread = false;
  bool isExecuting = false;
  std::function<std::any(AsyncTask&)> handler;
  std::function<void(AsyncTask&)> progress;
  // The parent is held weakly: a chain is owned from its head downward.
  std::weak_ptr<AsyncTask> parent;
  std::shared_ptr<AsyncTask> child;

 private:
  friend class ServiceCenter;
  // Held weakly: the executer holds its task, and whoever steps it holds the executer.
  std::weak_ptr<Executer> executer;
  // The container's queue, usable from the worker thread (engine handles are not).
  std::weak_ptr<GameThreadActions> queue_;
};

}  // namespace Kestrel::Framework
