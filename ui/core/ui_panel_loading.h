#pragma once
// The loading panel: runs the scripts' loading tasks one after another while it shows the batch's
// progress, and beside them a queue of background tasks without display. A step task returns true
// while it still has work (it runs again the next frame); a one-shot task runs once.
#include <deque>
#include <memory>
#include <string>

#include "foundation/core/callbacks.h"
#include "runtime/engine/coroutine.h"
#include "ui/lua/ui_lua_panel.h"

namespace rt {
class Image;
class Text;
}  // namespace rt

class UIPanelLoading : public UILuaPanel {
 public:
  struct LoadingTask {
    BoolFuncVoid cb;
    std::string brief;
    // {0}: the percent, {1}: the brief.
    std::string format;
  };

  rt::Ref<rt::Image> img_process;
  rt::Ref<rt::Text> txt_info;
  // The visible part.
  rt::Ref<rt::GameObject> panel;
  rt::Ref<rt::Transform> loading_pos_0, loading_pos_1;
  std::deque<LoadingTask> _tasks;
  // Hides the base's panel task queue: these are the background tasks.
  std::deque<BoolFuncVoid> _async_task;
  bool hasShow = true;
  // The queue length after the last addition: the size of the batch.
  int32_t num_will_load = 0;
  // Shown by the scripts: no automatic showing and hiding.
  bool manual = false;
  bool isLoading = false;
  BoolFuncVoid _current_async_task;
  BoolFuncVoid _current_task;

  void AddLoadingTask(VoidFuncVoid cb, const std::string& brief = "", const std::string& format = "");
  void AddLoadingTaskAsync(BoolFuncVoid cb, const std::string& brief = "", const std::string& format = "");
  // Runs until the operation is done.
  void AddLoadingTaskAsyncOperation(std::shared_ptr<rt::AsyncOperation> task, const std::string& brief = "",
                                    const std::string& format = "");
  // A script function, run once.
  void AddLuaAsyncTask(VoidFuncVoid cb);
  void AddAsyncTask(VoidFuncVoid cb);
  void AddAsyncTaskBool(BoolFuncVoid cb);
  // Starts the routine on this panel when its turn comes.
  void AddAsyncLoadTaskCoroutine(std::function<rt::Routine()> task);
  // Runs until the operation is done and it was called more than 50 times.
  void AddAsyncLoadTaskAsyncOperation(std::shared_ptr<rt::AsyncOperation> taskk);
  // A task in progress goes on.
  void ClearAllTask();
  void ClearAllAsyncTask();
  void SetVisible(bool visible);
  void SetInfo(float progress, const std::string& str);
  void LoadLevelAsync(const std::string& name);

  void Awake() override;
  void OnAwake() override;
  void Update() override;

 private:
  void PushLoading(BoolFuncVoid cb, const std::string& brief, const std::string& format);
  void ShowPanel(bool on);
  void UpdateLoading();
  void UpdateBackground();
  rt::Routine LoadLevelRoutine(std::string name);
};
