/*
 * Delivers numbered and string events to listener objects, and drives the timers, the per-frame
 * objects and a background worker. EventSystem::Update is the frame's entry: it calls the global
 * dispatcher's OnFrame, which runs at most one posted function and then ticks the time-based
 * timers, and after that it calls the registered objects. AsyncQueue runs jobs on its own thread
 * and by default hands each result back as a function posted to that dispatcher. The listener and
 * timer lists carry no lock, so they belong to the thread that runs the frame.
 */
#include "foundation/core/event_dispatcher.h"

#include <algorithm>

#include "foundation/util/utils.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"

namespace {
std::mutex g_insMutex;
std::shared_ptr<EventDispatcher> g_ins;

RT_STATIC_RESET(EventDispatcher, {
  std::lock_guard<std::mutex> lock(g_insMutex);
  g_ins.reset();
});

// Erases one match only, so a target added twice needs two removals.
void RemoveFirst(EventDispatcher::Listeners& list, const QXObject* target) {
  auto it = std::find_if(list.begin(), list.end(), [target](const auto& o) { return o.get() == target; });
  if (it != list.end()) list.erase(it);
}
}  // namespace

EventDispatcher::EventDispatcher() {
  objs_event.resize(Events::MAX_EVENT_LENGTH);
  objs_for_once_event.resize(Events::MAX_EVENT_LENGTH);
}

std::shared_ptr<EventDispatcher> EventDispatcher::ins() {
  std::lock_guard<std::mutex> lock(g_insMutex);
  // Made under the lock, so two threads asking at once get the same instance.
  if (!g_ins) g_ins = std::make_shared<EventDispatcher>();
  return g_ins;
}

void EventDispatcher::DestroyInstance() {
  std::shared_ptr<EventDispatcher> old;
  {
    std::lock_guard<std::mutex> lock(g_insMutex);
    // Only the move happens under the lock. g_insMutex is not recursive, so an ins() call from
    // inside Dispose or Clear would deadlock if they ran in this block.
    old = std::move(g_ins);
  }
  if (!old) return;
  old->Dispose();
  old->Clear();
}

std::shared_ptr<EventDispatcher> EventDispatcher::Create(const std::string& name) {
  auto d = std::make_shared<EventDispatcher>();
  d->_name = name;
  return d;
}

// The bound is the array's present size: 0 to 999 pass at first, nothing after Clear. Both slot
// arrays are sized and emptied together, so one check serves both.
bool EventDispatcher::InRange(int type, const char* what) const {
  if (type >= 0 && type < int(objs_event.size())) return true;
  // Also after Clear, whose slot arrays are gone.
  rt::Debug::LogError(
      fmt::format("EventDispatcher.{}: event {} is outside 0-{}", what, type, Events::MAX_EVENT_LENGTH - 1));
  return false;
}

// Has no duplicate check: a target added twice is called twice per post.
void EventDispatcher::AddEventListener(std::shared_ptr<QXObject> target, int type) {
  if (!InRange(type, "AddEventListener")) return;
  auto& slot = objs_event[size_t(type)];
  if (!slot) slot = std::make_unique<Listeners>();
  slot->push_back(std::move(target));
}

void EventDispatcher::AddEventListener(std::shared_ptr<QXObject> target, const std::string& type) {
  objs[type].push_back(std::move(target));
}

void EventDispatcher::AddEventListenerOnce(std::shared_ptr<QXObject> target, int type) {
  if (!InRange(type, "AddEventListenerOnce")) return;
  auto& slot = objs_for_once_event[size_t(type)];
  if (!slot) slot = std::make_unique<Listeners>();
  slot->push_back(std::move(target));
}

void EventDispatcher::AddEventListenerOnce(std::shared_ptr<QXObject> target, const std::string& type) {
  objs_for_once[type].push_back(std::move(target));
}

// Looks only in the lasting lists, not in those filled by AddEventListenerOnce.
void EventDispatcher::RemoveEventListener(const QXObject* target, int type) {
  if (!InRange(type, "RemoveEventListener")) return;
  if (auto& slot = objs_event[size_t(type)]) RemoveFirst(*slot, target);
}

void EventDispatcher::RemoveEventListener(const QXObject* target, const std::string& type) {
  auto it = objs.find(type);
  if (it != objs.end()) RemoveFirst(it->second, target);
}

void EventDispatcher::PostEvent(int type, std::shared_ptr<void> userdata) {
  if (!InRange(type, "PostEvent")) return;
  if (!objs_event[size_t(type)]) return;
  // A copy: a listener that changes this list must not invalidate the walk.
  Listeners listeners = *objs_event[size_t(type)];
  for (const auto& l : listeners)
    if (l) l->OnEvent(type, userdata);
}

void EventDispatcher::PostEvent(const std::string& type, std::shared_ptr<void> userdata) {
  // By index: listeners appended during the post are called in it.
  for (size_t i = 0;; ++i) {
    // Looked up again on each pass, since a listener may add or clear events and so move or free
    // the list. The local pointer keeps the listener alive during its own call.
    auto it = objs.find(type);
    if (it == objs.end() || i >= it->second.size()) break;
    std::shared_ptr<QXObject> l = it->second[i];
    if (l) l->OnEvent(type, userdata);
  }
}

void EventDispatcher::PostEventOnce(int type, std::shared_ptr<void> userdata) {
  if (!InRange(type, "PostEventOnce")) return;
  // Moving the list out leaves the slot null before the first call, so a listener that registers
  // again from OnEvent lands in a new list and waits for the next post.
  std::unique_ptr<Listeners> once = std::move(objs_for_once_event[size_t(type)]);
  if (!once) return;
  for (const auto& l : *once)
    if (l) l->OnEvent(type, userdata);
}

void EventDispatcher::PostEventOnce(const std::string& type, std::shared_ptr<void> userdata) {
  auto it = objs_for_once.find(type);
  if (it == objs_for_once.end()) return;
  Listeners once = std::move(it->second);
  // Erased before the calls, because a listener that changes the map could make the iterator
  // invalid.
  objs_for_once.erase(it);
  for (const auto& l : once)
    if (l) l->OnEvent(type, userdata);
}

void EventDispatcher::AddFuncToMainThread(VoidFuncVoid func) { _queue_funcs.Enqueue(std::move(func)); }

void EventDispatcher::Clear() {
  objs.clear();
  objs_for_once.clear();
  objs_event.clear();
  objs_for_once_event.clear();
}

// Ten functions posted together need ten frames. Only the time-based timers tick here; the
// frame-counted ones move on TimerQueue::TickMS.
void EventDispatcher::OnFrame() {
  if (VoidFuncVoid f = _queue_funcs.Dequeue()) {
    try {
      f();
    } catch (...) {
      // A queued call that fails must not stop this frame's dispatch and timers.
    }
  }
  TimerQueue::ins()->Tick();
}

void EventDispatcher::OnDispose() {
  QXObject::OnDispose();
  TimerQueue::DestroyInstance();
}

void TimerBase::Called() {
  ++repeat_times_current;
  // With repeat_times 3, the third call makes the count 3 and the timer invalid, and TickList
  // drops it at the end of that pass.
  if (repeat_times >= 0 && repeat_times_current >= repeat_times) SetInValid();
}

void TimerMS::Tick() {
  // A true result from the counter means no call on this tick.
  if (tick->Tick()) return;
  if (cb) cb();
  tick->Reset();
  Called();
}

// Time is tested before it is added, so the call comes one tick after the delay is reached: with
// delay 1 and frames of 0.25, four ticks gather 1.0 and the fifth calls. The reset to 0 drops any
// excess.
void Timer::Tick() {
  if (current < delay) {
    current += rt::Time::deltaTime();
    return;
  }
  if (cb) cb();
  current = 0;
  Called();
}

void TimerQueue::AddTimer(float time_delay, VoidFuncVoid cb, int repeat_times) {
  if (repeat_times == 0) return;
  auto t = std::make_shared<Timer>();
  t->delay = time_delay;
  t->cb = std::move(cb);
  t->repeat_times = repeat_times;
  t->Init();
  list.push_back(std::move(t));
}

void TimerQueue::AddTimerMS(float time_delay, VoidFuncVoid cb, int repeat_times) {
  if (repeat_times == 0) return;
  // With a logic frame of 0.025 s, a delay of 0.06 gives 2.4 and is cut to 2 frames.
  AddTimerMSI(int(time_delay / Util::deltaTime), std::move(cb), repeat_times);
}

void TimerQueue::AddTimerMSI(int fps_delay, VoidFuncVoid cb, int repeat_times) {
  if (repeat_times == 0) return;
  auto t = std::make_shared<TimerMS>();
  t->delay = fps_delay;
  t->cb = std::move(cb);
  t->repeat_times = repeat_times;
  // Init copies delay into the counter's maximum, so it has to follow the assignment.
  t->Init();
  list_ms.push_back(std::move(t));
}

void TimerQueue::TickList(std::vector<std::shared_ptr<TimerBase>>& timers) {
  // Only the timers there when the pass began tick; invalid ones leave at its end.
  const auto snapshot = timers;
  // The copy keeps the loop valid and its timers alive when a callback adds timers or clears the
  // queue.
  for (const auto& t : snapshot) t->Tick();
  timers.erase(std::remove_if(timers.begin(), timers.end(), [](const auto& t) { return t->IsInValid(); }),
               timers.end());
}

void EventSystem::AddEvent_Update(std::shared_ptr<QXObject> obj) {
  if (IsExist(obj.get())) {
    rt::Debug::LogWarning("EventSystem has been in list");
    return;
  }
  list_update.push_back(std::move(obj));
}

void EventSystem::RemoveEvent_Update(const QXObject* obj) {
  auto it = std::find_if(list_update.begin(), list_update.end(), [obj](const auto& o) { return o.get() == obj; });
  if (it == list_update.end()) {
    rt::Debug::LogWarning("EventSystem remove not found");
    return;
  }
  list_update.erase(it);
}

bool EventSystem::IsExist(const QXObject* obj) const {
  return std::any_of(list_update.begin(), list_update.end(), [obj](const auto& o) { return o.get() == obj; });
}

void EventSystem::Awake() { ins_ = this; }

void EventSystem::Start() {
  if (rpcClientMaker) rpcClientMaker();
}

void EventSystem::Update() {
  EventDispatcher::ins()->OnFrame();
  // Indexing with a fresh size test lets OnFrame change the list; objects added during the pass
  // run in the same frame.
  for (size_t i = 0; i < list_update.size(); ++i) {
    std::shared_ptr<QXObject> o = list_update[i];
    if (o) o->OnFrame();
  }
}

void EventSystem::OnDestroy() {
  EventDispatcher::ins()->PostEvent(Events::ID_EXIT, nullptr);
  // Leaves the reference alone if another EventSystem has since taken it in Awake.
  if (ins_.get() == this) ins_.reset();
  list_update.clear();
}

AsyncQueue::AsyncQueue() {
  // Started in the body, when all members exist. From the initializer list, the worker could reach
  // wake_mutex or stop before they are constructed.
  thread = std::thread([this] { Run(); });
  rt::Debug::Log("[AsyncQueue]:AsyncQueue Thread Start");
}

// Destroying a std::thread that is still joinable ends the program, so the worker is dealt with
// first.
AsyncQueue::~AsyncQueue() { Dispose(); }

void AsyncQueue::Enqueue(ObjectFuncVoid task, VoidFuncObject func_cb, bool InMainThread) {
  auto info = std::make_shared<AsyncQueueInfo>();
  info->task = std::move(task);
  info->func_cb = std::move(func_cb);
  info->InMainThread = InMainThread;
  _queue.Enqueue(std::move(info));
  // Taking the lock orders this wake-up after the worker's last look at the queue.
  { std::lock_guard<std::mutex> lock(wake_mutex); }
  wake.notify_one();
}

void AsyncQueue::Run() {
  // Tested before each job, so jobs still queued at Dispose are left unrun.
  while (!stop.load()) {
    std::shared_ptr<AsyncQueueInfo> job = _queue.Dequeue();
    if (!job) {
      std::unique_lock<std::mutex> lock(wake_mutex);
      // Through the engine clock, woken early by Enqueue and Dispose.
      rt::Time::clock().WaitFor(lock, wake, 0.001, [this] { return stop.load() || !_queue.Empty(); });
      continue;
    }
    std::shared_ptr<void> result;
    try {
      // A job without a task still gets its callback, with a null result.
      if (job->task) result = job->task();
    } catch (const std::exception& e) {
      job->failed = true;
      rt::Debug::LogError(std::string("[AsyncQueue]:job failed: ") + e.what());
    } catch (...) {
      job->failed = true;
      rt::Debug::LogError("[AsyncQueue]:job failed");
    }
    if (job->failed || !job->func_cb) continue;
    if (job->InMainThread) {
      // The lambda holds its own copies, as the worker lets go of the job when the loop moves on.
      EventDispatcher::ins()->AddFuncToMainThread([cb = job->func_cb, result] { cb(result); });
    } else {
      // An exception that left the thread function would end the program.
      try {
        job->func_cb(result);
      } catch (...) {
        rt::Debug::LogError("[AsyncQueue]:callback failed");
      }
    }
  }
}

void AsyncQueue::Dispose() {
  if (disposed) return;
  disposed = true;
  {
    std::lock_guard<std::mutex> lock(wake_mutex);
    // Set under the lock, so the change cannot fall between the worker's test of stop and its
    // sleep.
    stop.store(true);
  }
  wake.notify_all();
  if (thread.joinable()) {
    // A thread cannot join itself, so a Dispose called from a job detaches instead.
    if (thread.get_id() == std::this_thread::get_id())
      thread.detach();
    else
      thread.join();
  }
  rt::Debug::Log("[AsyncQueue]:AsyncQueue Thread End");
}
