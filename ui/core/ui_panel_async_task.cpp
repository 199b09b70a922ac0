/*
 * Runs queued callbacks one per Update, so a panel's work is spread over frames. `host` marks the
 * span between Awake and OnDestroy; outside it AddTask drops its callback and HasAnyTask answers
 * false.
 */
#include "ui/core/ui_panel_async_task.h"

#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"

void UIPanelAsyncTask::Awake() { host = this; }

void UIPanelAsyncTask::OnDestroy() {
  host.reset();
  _queue.clear();
}

void UIPanelAsyncTask::AddTask(VoidFuncVoid cb, bool auto_stop) {
  if (!host || !cb) return;
  _queue.push_back({auto_stop, std::move(cb)});
}

void UIPanelAsyncTask::Clear() {
  if (host) _queue.clear();
}

void UIPanelAsyncTask::SetAutoDestroy(float limit) {
  _auto_destroy = true;
  LIMIT = limit;
}

bool UIPanelAsyncTask::HasAnyTask() const { return host && !_queue.empty(); }

void UIPanelAsyncTask::Update() {
  if (!_queue.empty()) {
    _time_since_idle = 0;
    // Taken out of the queue before it runs, so the callback may add tasks or clear the queue
    // without disturbing itself.
    Task task = std::move(_queue.front());
    _queue.pop_front();
    if (task.auto_stop && !host) return;
    task.cb();
    return;
  }
  if (!_auto_destroy) return;
  _time_since_idle += rt::Time::deltaTime();
  // Idle time restarts with each task and must exceed LIMIT; only this component is destroyed, not
  // its object.
  if (_time_since_idle > LIMIT) rt::Object::Destroy(this);
}

RT_TYPE(UIPanelAsyncTask, rt::ScriptBehaviour) {
  t.Field("LIMIT", &UIPanelAsyncTask::LIMIT);
  t.Method("Clear", &UIPanelAsyncTask::Clear);
  t.Method("SetAutoDestroy", &UIPanelAsyncTask::SetAutoDestroy);
  t.Method("HasAnyTask", &UIPanelAsyncTask::HasAnyTask);
}
