#pragma once
// The older event and timing layer: a dispatcher of numbered and string events to base objects,
// functions posted from other threads (run one per frame), a timer queue, the scene component
// that drives them, and a one-worker job queue.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "foundation/containers/counter.h"
#include "foundation/core/callbacks.h"
#include "foundation/core/qx_object.h"
#include "foundation/core/singleton.h"
#include "foundation/core/thread_safe_queue.h"
#include "runtime/engine/component.h"

// Event numbers (0 to 999).
struct Events {
  static constexpr int MAX_EVENT_LENGTH = 1000;
  static constexpr int ID_EXIT = 17;
};

class EventDispatcher : public QXObject {
 public:
  using Listeners = std::vector<std::shared_ptr<QXObject>>;

  std::unordered_map<std::string, Listeners> objs;
  std::unordered_map<std::string, Listeners> objs_for_once;
  // Slots by event number; a null slot has no list.
  std::vector<std::unique_ptr<Listeners>> objs_event;
  std::vector<std::unique_ptr<Listeners>> objs_for_once_event;

  EventDispatcher();

  // The global dispatcher, made on first use. Any thread may ask for it (AsyncQueue posts from its worker).
  static std::shared_ptr<EventDispatcher> ins();
  static std::shared_ptr<EventDispatcher> GetInstance() { return ins(); }
  static void DestroyInstance();
  static std::shared_ptr<EventDispatcher> Create(const std::string& name);
  const std::string& name() const { return _name; }

  void AddEventListener(std::shared_ptr<QXObject> target, int type);
  void AddEventListener(std::shared_ptr<QXObject> target, const std::string& type);
  void AddEventListenerOnce(std::shared_ptr<QXObject> target, int type);
  void AddEventListenerOnce(std::shared_ptr<QXObject> target, const std::string& type);
  void RemoveEventListener(const QXObject* target, int type);
  void RemoveEventListener(const QXObject* target, const std::string& type);
  // Numbers outside 0 to 999 are refused with an error line.
  void PostEvent(int type, std::shared_ptr<void> userdata = nullptr);
  void PostEvent(const std::string& type, std::shared_ptr<void> userdata = nullptr);
  void PostEventOnce(int type, std::shared_ptr<void> userdata = nullptr);
  void PostEventOnce(const std::string& type, std::shared_ptr<void> userdata = nullptr);
  // Any thread.
  void AddFuncToMainThread(VoidFuncVoid func);
  void Clear();
  int pendingFuncs() const { return _queue_funcs.Count(); }

  // One posted function, then the timer queue's tick.
  void OnFrame() override;
  void OnDispose() override;

 private:
  bool InRange(int type, const char* what) const;
  ThreadSafeQueue<VoidFuncVoid> _queue_funcs;
  std::string _name = "Global";
};

class TimerBase : public QXObject {
 public:
  VoidFuncVoid cb;
  int repeat_times = 1;  // negative: no end
  int repeat_times_current = 0;
  virtual void Tick() {}

 protected:
  // After a call: counts it and marks the timer invalid once its calls are made.
  void Called();
};

// Counts logic frames.
class TimerMS : public TimerBase {
 public:
  std::shared_ptr<Counter> tick = Counter::Create(40);
  int delay = 0;
  bool Init() override {
    tick->SetMax(delay);
    return true;
  }
  void Tick() override;
};

// Gathers scaled frame time.
class Timer : public TimerBase {
 public:
  float current = 0;
  float delay = 0;
  bool Init() override { return true; }
  void Tick() override;
};

class TimerQueue : public Singleton<TimerQueue> {
 public:
  std::vector<std::shared_ptr<TimerBase>> list_ms;
  std::vector<std::shared_ptr<TimerBase>> list;

  void AddTimer(float time_delay, VoidFuncVoid cb, int repeat_times);
  // Delay in logic frames of 0.025 s, truncated.
  void AddTimerMS(float time_delay, VoidFuncVoid cb, int repeat_times);
  void AddTimerMSI(int fps_delay, VoidFuncVoid cb, int repeat_times);
  void Tick() { TickList(list); }
  void TickMS() { TickList(list_ms); }
  void Clear() {
    list_ms.clear();
    list.clear();
  }

 private:
  static void TickList(std::vector<std::shared_ptr<TimerBase>>& timers);
};

// Drives the global dispatcher and ticks registered base objects each frame.
class EventSystem : public rt::ScriptBehaviour {
 public:
  std::vector<std::shared_ptr<QXObject>> list_update;
  static EventSystem* ins() { return ins_.get(); }

  void AddEvent_Update(std::shared_ptr<QXObject> obj);
  void RemoveEvent_Update(const QXObject* obj);
  bool IsExist(const QXObject* obj) const;
  void Clear() { list_update.clear(); }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Makes the RPC client (on first use) at start; the RPC layer above this folder installs it.
  static inline void (*rpcClientMaker)() = nullptr;

 private:
  static inline rt::Ref<EventSystem> ins_;
};

struct AsyncQueueInfo {
  ObjectFuncVoid task;
  VoidFuncObject func_cb;
  bool InMainThread = true;
  bool failed = false;  // the task threw; its callback is not called
};

// Runs jobs on one worker thread; results go back to the game thread through the dispatcher.
class AsyncQueue : public Singleton<AsyncQueue> {
 public:
  AsyncQueue();
  ~AsyncQueue();
  AsyncQueue(const AsyncQueue&) = delete;
  AsyncQueue& operator=(const AsyncQueue&) = delete;

  // A queue with its own worker, outside the singleton.
  static std::shared_ptr<AsyncQueue> Create() { return std::make_shared<AsyncQueue>(); }
  // Any thread.
  void Enqueue(ObjectFuncVoid task, VoidFuncObject func_cb, bool InMainThread = true);
  int Count() const { return _queue.Count(); }
  // Stops the worker (the job in progress finishes first: a thread cannot be aborted) and joins it.
  void Dispose();

 private:
  void Run();
  ThreadSafeQueue<std::shared_ptr<AsyncQueueInfo>> _queue;
  std::thread thread;
  std::mutex wake_mutex;
  std::condition_variable_any wake;
  std::atomic<bool> stop{false};
  bool disposed = false;
};
