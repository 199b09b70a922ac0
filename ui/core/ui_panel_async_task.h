#pragma once
// A panel's queue of deferred tasks: one task per frame; optionally the queue removes itself after
// it has been idle for a while.
#include <deque>

#include "foundation/core/callbacks.h"
#include "runtime/engine/component.h"

class UIPanelAsyncTask : public rt::ScriptBehaviour {
 public:
  struct Task {
    bool auto_stop = true;  // dropped unrun once the queue is destroyed
    VoidFuncVoid cb;
  };

  // Itself while alive; null after destruction.
  rt::Ref<UIPanelAsyncTask> host;
  std::deque<Task> _queue;
  float LIMIT = 1;
  bool _auto_destroy = false;
  float _time_since_idle = 0;

  // Ignored once destroyed and for a null callback.
  void AddTask(VoidFuncVoid cb, bool auto_stop = true);
  void Clear();
  void SetAutoDestroy(float limit);
  bool HasAnyTask() const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
};
