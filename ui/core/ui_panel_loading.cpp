/*
 * Works through two independent task queues, one step of each per Update. Foreground tasks in
 * _tasks drive the loading panel with its bar and caption; background tasks in _async_task run
 * without showing it. Both follow one protocol: a callback returning true is unfinished and is
 * kept as the current task to be polled, while false ends it and frees the slot. The Add methods
 * wrap plain callbacks and async operations into that form. `hasShow` records that the queue
 * opened the panel, and `manual` that a caller took control of it.
 */
#include "ui/core/ui_panel_loading.h"

#include <array>
#include <utility>

#include "app/scene/scene_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/composite_format.h"

void UIPanelLoading::Awake() {
  UILuaPanel::Awake();
  // Without a script host the base makes no object and skips the creation step: hide anyway.
  if (hasShow) OnAwake();
}

void UIPanelLoading::OnAwake() {
  ShowPanel(false);
  hasShow = false;
}

void UIPanelLoading::ShowPanel(bool on) {
  if (rt::GameObject* go = panel.get()) go->SetActive(on);
}

void UIPanelLoading::PushLoading(BoolFuncVoid cb, const std::string& brief, const std::string& format) {
  _tasks.push_back({std::move(cb), brief, format});
  // The total covers only the tasks waiting after this push, not those already run: with 2 of 4
  // done, one more makes it 3 and progress counts from there.
  num_will_load = int32_t(_tasks.size());
}

void UIPanelLoading::AddLoadingTask(VoidFuncVoid cb, const std::string& brief, const std::string& format) {
  if (!cb) return;
  // The wrapper returns false, so a plain callback is finished after one call.
  PushLoading(
      [cb = std::move(cb)] {
        cb();
        return false;
      },
      brief, format);
}

void UIPanelLoading::AddLoadingTaskAsync(BoolFuncVoid cb, const std::string& brief, const std::string& format) {
  if (cb) PushLoading(std::move(cb), brief, format);
}

void UIPanelLoading::AddLoadingTaskAsyncOperation(std::shared_ptr<rt::AsyncOperation> task, const std::string& brief,
                                                  const std::string& format) {
  if (task) PushLoading([task] { return !task->isDone(); }, brief, format);
}

void UIPanelLoading::AddLuaAsyncTask(VoidFuncVoid cb) { AddAsyncTask(std::move(cb)); }

void UIPanelLoading::AddAsyncTask(VoidFuncVoid cb) {
  if (cb)
    _async_task.push_back([cb = std::move(cb)] {
      cb();
      return false;
    });
}

void UIPanelLoading::AddAsyncTaskBool(BoolFuncVoid cb) {
  if (cb) _async_task.push_back(std::move(cb));
}

void UIPanelLoading::AddAsyncLoadTaskCoroutine(std::function<rt::Routine()> task) {
  if (!task) return;
  // The task only starts the routine and does not wait for it, so the next background task may run
  // while the routine is still going.
  _async_task.push_back([self = rt::Ref<UIPanelLoading>(this), task = std::move(task)] {
    if (UIPanelLoading* p = self.get()) p->StartRoutine(task());
    return false;
  });
}

void UIPanelLoading::AddAsyncLoadTaskAsyncOperation(std::shared_ptr<rt::AsyncOperation> taskk) {
  if (!taskk) return;
  // Finishes only when the operation is done and the task has been called more than 50 times. As
  // UpdateBackground calls it twice in its first frame, that takes at least 50 frames even for an
  // operation already done.
  _async_task.push_back([taskk, calls = 0]() mutable {
    ++calls;
    return !(taskk->isDone() && calls > 50);
  });
}

// Drops waiting tasks only; the current one is still polled to its end.
void UIPanelLoading::ClearAllTask() { _tasks.clear(); }
void UIPanelLoading::ClearAllAsyncTask() { _async_task.clear(); }

void UIPanelLoading::SetVisible(bool visible) {
  if (visible) {
    // While this is set, UpdateLoading neither opens nor hides the panel, though tasks still run
    // and move the bar.
    manual = true;
    ShowPanel(true);
  } else {
    ShowPanel(false);
    manual = false;
  }
}

void UIPanelLoading::SetInfo(float progress, const std::string& str) {
  if (rt::Image* img = img_process.get()) img->SetFillAmount(progress);
  if (rt::Text* txt = txt_info.get()) txt->SetText(str);
}

void UIPanelLoading::LoadLevelAsync(const std::string& name) { StartRoutine(LoadLevelRoutine(name)); }

// Takes the name by value because the coroutine can outlive the caller's string.
rt::Routine UIPanelLoading::LoadLevelRoutine(std::string name) {
  isLoading = true;
  // Without an operation there is nothing to wait for, and isLoading drops again at once.
  if (std::shared_ptr<rt::AsyncOperation> op = SceneMgr::LoadLevelAsync(name)) co_await op;
  isLoading = false;
}

void UIPanelLoading::Update() {
  UpdateLoading();
  UpdateBackground();
}

void UIPanelLoading::UpdateLoading() {
  if (!_tasks.empty() && !_current_task) {
    rt::Image* img = img_process.get();
    const int n = num_will_load, done = n - int(_tasks.size());
    float fill = img ? img->fillAmount() : 0;
    // Progress counts the tasks already taken before this one: with 4 in the batch and 3 still
    // queued, 1 / 4 fills the bar to 0.25 and the caption gets 25.
    if (done != 0 && n != 0) {
      fill = float(done) / float(n);
    } else if (n == 0) {
      fill = 0;
    } else if (fill > 0.2f) {
      fill = 1;  // a new batch while the bar still shows the last one
    }
    if (img) img->SetFillAmount(fill);
    // Removed before its callback runs, so the callback can push further tasks or clear the queue.
    LoadingTask task = std::move(_tasks.front());
    _tasks.pop_front();
    if (rt::Text* txt = txt_info.get()) {
      // The percentage is argument 0, cut to a whole number (1 of 3 gives 33), and the brief is
      // argument 1.
      const std::array<std::string, 2> args = {std::to_string(int(fill * 100)), task.brief};
      // The format comes from the caller; a malformed one is logged and shown as it stands, so the
      // task below still runs.
      try {
        txt->SetText(rt::FormatComposite(task.format, args));
      } catch (const rt::FormatError& e) {
        rt::Debug::LogError(std::string("UIPanelLoading caption format error: ") + e.what());
        txt->SetText(task.format);
      }
    }
    if (!hasShow && !manual) {
      // Opened before the callback, so the panel is already active when the task starts.
      hasShow = true;
      ShowPanel(true);
    }
    if (task.cb()) _current_task = std::move(task.cb);
  } else if (_current_task) {
    // Ending a polled task uses up this frame; the next task starts, or the panel hides, in the
    // following one.
    if (!_current_task()) _current_task = nullptr;
  } else if (hasShow && !manual) {
    // Clears the finished batch's total, so the next push starts a fresh count.
    num_will_load = 0;
    hasShow = false;
    ShowPanel(false);
  }
}

void UIPanelLoading::UpdateBackground() {
  if (!_async_task.empty() && !_current_async_task) {
    BoolFuncVoid task;
    // Skips empty callbacks, so they do not cost a frame each.
    while (!task && !_async_task.empty()) {
      task = std::move(_async_task.front());
      _async_task.pop_front();
    }
    if (task && task()) {
      // An unfinished task is polled again in the same frame it starts, then once per frame.
      _current_async_task = std::move(task);
      if (!_current_async_task()) _current_async_task = nullptr;
    }
  } else if (_current_async_task) {
    if (!_current_async_task()) _current_async_task = nullptr;
  }
}

RT_TYPE(UIPanelLoading, UILuaPanel) {
  using P = UIPanelLoading;
  const rt::Variant empty{std::string()};
  t.Field("img_process", &P::img_process);
  t.Field("txt_info", &P::txt_info);
  t.Field("panel", &P::panel);
  t.Field("loading_pos_0", &P::loading_pos_0);
  t.Field("loading_pos_1", &P::loading_pos_1);
  t.Method("AddLoadingTask", &P::AddLoadingTask).Defaults({empty, empty});
  t.Method("AddLoadingTaskAsync", &P::AddLoadingTaskAsync).Defaults({empty, empty});
  t.Method("AddLoadingTaskAsyncOperation", &P::AddLoadingTaskAsyncOperation).Defaults({empty, empty});
  t.Method("AddLuaAsyncTask", &P::AddLuaAsyncTask);
  // Only what is listed here is reachable through the type registry; the coroutine variant is for
  // C++ callers.
  t.Method("AddAsyncTask", &P::AddAsyncTask);
  t.Method("AddAsyncTaskBool", &P::AddAsyncTaskBool);
  t.Method("AddAsyncLoadTaskAsyncOperation", &P::AddAsyncLoadTaskAsyncOperation);
  t.Method("ClearAllTask", &P::ClearAllTask);
  t.Method("ClearAllAsyncTask", &P::ClearAllAsyncTask);
  t.Method("SetVisible", &P::SetVisible);
  t.Method("SetInfo", &P::SetInfo);
  t.Method("LoadLevelAsync", &P::LoadLevelAsync);
}
