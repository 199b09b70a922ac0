#pragma once
// Per-component routines as C++20 coroutines.
//
//   rt::Routine Blink() {
//     for (;;) { Toggle(); co_await rt::WaitForSeconds{0.5f}; }
//   }
//   StartRoutine(Blink());
//
// A routine runs at once up to its first wait. Awaiting another Routine runs it nested; its
// exception reaches the awaiting routine. A routine ends with its component and when the
// component's object is deactivated (as in the engine: disabling only the behaviour does not end it).
//
// Name a wait before awaiting it when it owns what it captures (`rt::WaitUntil w([p] {...}); co_await w;`):
// GCC 12 destroys a lambda or braced aggregate temporary of a co_await statement twice.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "runtime/engine/object.h"

namespace rt {

class AsyncOperation;
class ScriptBehaviour;
class RoutineTask;

enum class WaitKind : uint8_t { None, Frame, Fixed, EndOfFrame };

// Where a suspended routine waits; filled by the awaitables.
struct WaitCondition {
  WaitKind kind = WaitKind::Frame;
  int64_t scaledDeadline = -1;    // ticks of scaled time, -1 for none
  int64_t unscaledDeadline = -1;  // ticks of unscaled time
  std::function<bool()> until;    // resume once true
  std::shared_ptr<AsyncOperation> operation;
};

namespace detail {
// Records the wait of the task that owns `h` (or logs an error for a routine outside a task).
void Suspend(RoutineTask* task, std::coroutine_handle<> h, WaitCondition condition);
// Routine frames come from per-thread lists of freed frames by size class, so starting a routine
// in a running game reuses memory instead of allocating (sanitizer builds allocate each frame).
void* NewFrame(std::size_t size);
void DeleteFrame(void* frame, std::size_t size) noexcept;
// Frames handed out from the freed lists so far on this thread.
uint64_t ReusedFrames();
}  // namespace detail

class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    RoutineTask* task = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr exception;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept {
        auto c = h.promise().continuation;
        return c ? c : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }
    static void* operator new(std::size_t size) { return detail::NewFrame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { detail::DeleteFrame(frame, size); }
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  bool done() const { return !h_ || h_.done(); }
  Handle handle() const { return h_; }

  // Nested routine: runs inside the awaiting one's task.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
    h_.promise().task = parent.promise().task;
    h_.promise().continuation = parent;
    return h_;
  }
  void await_resume() {
    if (h_ && h_.promise().exception) std::rethrow_exception(h_.promise().exception);
  }

 private:
  explicit Routine(Handle h) : h_(h) {}
  Handle h_;
};

// Base of the waits: suspends into the owning task with its wait condition.
template <class Derived>
struct WaitAwaiter {
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    detail::Suspend(h.promise().task, h, static_cast<Derived*>(this)->Condition());
  }
  void await_resume() const noexcept {}
};

struct NextFrame : WaitAwaiter<NextFrame> {
  bool await_ready() const noexcept { return false; }
  WaitCondition Condition() const { return {}; }
};
struct WaitForFixedUpdate : WaitAwaiter<WaitForFixedUpdate> {
  bool await_ready() const noexcept { return false; }
  WaitCondition Condition() const {
    WaitCondition s;
    s.kind = WaitKind::Fixed;
    return s;
  }
};
struct WaitForEndOfFrame : WaitAwaiter<WaitForEndOfFrame> {
  bool await_ready() const noexcept { return false; }
  WaitCondition Condition() const {
    WaitCondition s;
    s.kind = WaitKind::EndOfFrame;
    return s;
  }
};
// Scaled time: at time scale 0 it never ends.
struct WaitForSeconds : WaitAwaiter<WaitForSeconds> {
  float seconds = 0;
  explicit WaitForSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  WaitCondition Condition() const;
};
struct WaitForSecondsRealtime : WaitAwaiter<WaitForSecondsRealtime> {
  float seconds = 0;
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  WaitCondition Condition() const;
};
struct WaitUntil : WaitAwaiter<WaitUntil> {
  std::function<bool()> pred;
  explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
  bool await_ready() const { return pred(); }
  WaitCondition Condition() const { return {WaitKind::Frame, -1, -1, pred, nullptr}; }
};
struct WaitWhile : WaitAwaiter<WaitWhile> {
  std::function<bool()> pred;
  explicit WaitWhile(std::function<bool()> p) : pred(std::move(p)) {}
  bool await_ready() const { return !pred(); }
  WaitCondition Condition() const {
    auto p = pred;
    return {WaitKind::Frame, -1, -1, [p] { return !p(); }, nullptr};
  }
};
// Waits for an async operation to be done.
struct WaitForOperation : WaitAwaiter<WaitForOperation> {
  std::shared_ptr<AsyncOperation> op;
  explicit WaitForOperation(std::shared_ptr<AsyncOperation> o) : op(std::move(o)) {}
  bool await_ready() const;
  WaitCondition Condition() const { return {WaitKind::Frame, -1, -1, nullptr, op}; }
};
inline WaitForOperation operator co_await(std::shared_ptr<AsyncOperation> op) {
  return WaitForOperation(std::move(op));
}

// Handle of a started routine (null when starting failed).
class Coroutine {
 public:
  Coroutine() = default;
  explicit Coroutine(uint64_t id) : id_(id) {}
  uint64_t id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  // Whether it is still running.
  bool running() const;

 private:
  uint64_t id_ = 0;
};

// The routine scheduler (engine internal; components use ScriptBehaviour::StartRoutine).
class Routines {
 public:
  static Coroutine Start(ScriptBehaviour* owner, std::string name, Routine routine);
  static void Stop(uint64_t id);
  static void StopNamed(const ScriptBehaviour* owner, std::string_view name);
  static void StopAll(const ScriptBehaviour* owner);
  // Resumes the routines waiting for `kind` whose wait is over.
  static void Resume(WaitKind kind);
  static size_t count();
  static void Clear();
};

}  // namespace rt
