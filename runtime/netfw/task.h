#pragma once
// Awaitable tasks as C++20 coroutines.
//
//   rt::net::Task<int> Answer(rt::net::Session& s) {
//     auto reply = co_await s.Call(request);   // resumes on the awaiting thread's context
//     co_return Count(*reply);
//   }
//
// A task runs at once up to its first wait. Awaiting a task that has not finished resumes the
// awaiter on the synchronisation context current when it started waiting (the game thread's in
// the client): inline when the task completes on that context's thread, else posted to it.
// A task is awaited at most once. A task that fails and is never awaited logs its error when the
// last reference to it goes (dropping a Task does not cancel the work).
#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "runtime/netfw/sync_context.h"

namespace rt::net {

// What an abandoned task source completes its task with.
class TaskAbandoned : public std::runtime_error {
 public:
  TaskAbandoned() : std::runtime_error("task abandoned before it completed") {}
};

namespace detail {

void LogUnobservedTaskError(const std::exception_ptr& error);

class TaskStateBase {
 public:
  TaskStateBase() = default;
  TaskStateBase(const TaskStateBase&) = delete;
  TaskStateBase& operator=(const TaskStateBase&) = delete;
  ~TaskStateBase() {
    if (error_ && !observed_) LogUnobservedTaskError(error_);
  }

  bool IsCompleted() const {
    std::lock_guard lock(mutex_);
    return done_;
  }
  bool IsFaulted() const {
    std::lock_guard lock(mutex_);
    return done_ && error_ != nullptr;
  }
  // Registers the awaiter; false when the task completed meanwhile (the awaiter goes on at once).
  bool SetContinuation(std::coroutine_handle<> awaiter) {
    std::lock_guard lock(mutex_);
    if (done_) return false;
    continuation_ = awaiter;
    context_ = SyncContext::Current();
    return true;
  }

 protected:
  // Marks the task done under the lock the caller holds; returns the awaiter to resume.
  std::coroutine_handle<> FinishLocked(SyncContext*& context) {
    done_ = true;
    context = context_;
    return std::exchange(continuation_, {});
  }
  // The awaiter to resume on this thread now, or null (none, or posted to its context).
  static std::coroutine_handle<> Route(std::coroutine_handle<> awaiter, SyncContext* context) {
    if (!awaiter) return {};
    if (!context || context->IsOwnerThread()) return awaiter;
    context->Post([awaiter] { awaiter.resume(); });
    return {};
  }
  void MarkObserved() {
    std::lock_guard lock(mutex_);
    observed_ = true;
  }

 public:
  // Completes once; false when already completed. Returns the awaiter to resume here through `next`.
  bool Complete(std::coroutine_handle<>& next) {
    SyncContext* context = nullptr;
    std::coroutine_handle<> awaiter;
    {
      std::lock_guard lock(mutex_);
      if (done_) return false;
      awaiter = FinishLocked(context);
    }
    next = Route(awaiter, context);
    return true;
  }
  // Stores the error without completing (the coroutine completes at its end).
  void StoreError(std::exception_ptr e) { error_ = std::move(e); }
  bool SetError(std::exception_ptr e) {
    SyncContext* context = nullptr;
    std::coroutine_handle<> awaiter;
    {
      std::lock_guard lock(mutex_);
      if (done_) return false;
      error_ = std::move(e);
      awaiter = FinishLocked(context);
    }
    if (auto h = Route(awaiter, context)) h.resume();
    return true;
  }

 protected:
  mutable std::mutex mutex_;
  bool done_ = false;
  bool observed_ = false;
  std::exception_ptr error_;
  std::coroutine_handle<> continuation_;
  SyncContext* context_ = nullptr;
};

template <class T>
class TaskState final : public TaskStateBase {
 public:
  // Stores the outcome without completing (the coroutine completes at its end).
  void StoreValue(T value) { value_.emplace(std::move(value)); }
  bool SetValue(T value) {
    SyncContext* context = nullptr;
    std::coroutine_handle<> awaiter;
    {
      std::lock_guard lock(mutex_);
      if (done_) return false;
      value_.emplace(std::move(value));
      awaiter = FinishLocked(context);
    }
    if (auto h = Route(awaiter, context)) h.resume();
    return true;
  }
  T Take() {
    MarkObserved();
    if (error_) std::rethrow_exception(error_);
    if (!value_) throw std::logic_error("task result taken twice");
    T v = std::move(*value_);
    value_.reset();
    return v;
  }

 private:
  std::optional<T> value_;
};

template <>
class TaskState<void> final : public TaskStateBase {
 public:
  bool SetValue() {
    std::coroutine_handle<> next;
    if (!Complete(next)) return false;
    if (next) next.resume();
    return true;
  }
  void Take() {
    MarkObserved();
    if (error_) std::rethrow_exception(error_);
  }
};

template <class T, class Promise>
struct PromiseReturn {
  void return_value(T value) { static_cast<Promise*>(this)->state->StoreValue(std::move(value)); }
};
template <class Promise>
struct PromiseReturn<void, Promise> {
  void return_void() {}
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
 public:
  using State = detail::TaskState<T>;

  struct promise_type : detail::PromiseReturn<T, promise_type> {
    std::shared_ptr<State> state = std::make_shared<State>();

    Task get_return_object() { return Task(state); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        // The outcome lives in the shared state, so the frame can go before the awaiter resumes.
        std::shared_ptr<State> state = std::move(h.promise().state);
        h.destroy();
        std::coroutine_handle<> next;
        state->Complete(next);
        return next ? next : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->StoreError(std::current_exception()); }
  };

  Task() = default;
  explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}
  Task(Task&&) noexcept = default;
  Task& operator=(Task&&) noexcept = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  bool valid() const { return state_ != nullptr; }
  bool IsCompleted() const { return state_ && state_->IsCompleted(); }
  bool IsFaulted() const { return state_ && state_->IsFaulted(); }

  // The outcome of a completed task (rethrows its error). Throws std::logic_error before that.
  T Result() {
    if (!IsCompleted()) throw std::logic_error("task not completed");
    return state_->Take();
  }
  // Lets the work run on unobserved (its failure is logged).
  void Forget() { state_.reset(); }

  bool await_ready() const noexcept { return !state_ || state_->IsCompleted(); }
  bool await_suspend(std::coroutine_handle<> awaiter) { return state_->SetContinuation(awaiter); }
  T await_resume() {
    if (!state_) throw std::logic_error("awaiting an empty task");
    return state_->Take();
  }

 private:
  std::shared_ptr<State> state_;
};

// A task completed from outside a coroutine (an answer, a timer). Move-only; a source dropped
// before it completed fails its task with TaskAbandoned.
template <class T = void>
class TaskSource {
 public:
  using State = detail::TaskState<T>;
  TaskSource() : state_(std::make_shared<State>()) {}
  TaskSource(TaskSource&&) noexcept = default;
  TaskSource& operator=(TaskSource&& o) noexcept {
    if (this != &o) {
      Abandon();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  ~TaskSource() { Abandon(); }

  Task<T> GetTask() const { return Task<T>(state_); }
  bool IsCompleted() const { return !state_ || state_->IsCompleted(); }

  template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
  bool SetResult(U value) {
    return state_ && state_->SetValue(std::move(value));
  }
  template <class U = T, class = std::enable_if_t<std::is_void_v<U>>>
  bool SetResult() {
    return state_ && state_->SetValue();
  }
  bool SetException(std::exception_ptr error) { return state_ && state_->SetError(std::move(error)); }

 private:
  void Abandon() {
    // Without a task handed out there is nobody to tell.
    if (state_ && state_.use_count() > 1 && !state_->IsCompleted())
      state_->SetError(std::make_exception_ptr(TaskAbandoned()));
  }
  std::shared_ptr<State> state_;
};

// A task already completed with `value` (or, for void, completed).
template <class T>
Task<T> FromResult(T value) {
  TaskSource<T> s;
  s.SetResult(std::move(value));
  return s.GetTask();
}
Task<void> CompletedTask();

}  // namespace rt::net
