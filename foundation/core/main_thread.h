#pragma once
// Hands work from any thread to the game thread: posted tasks run at the next frame, one-per-frame
// tasks one each frame, and an optional script heartbeat.
#include <deque>

#include "foundation/core/callbacks.h"
#include "runtime/engine/component.h"

class MainThread : public rt::ScriptBehaviour {
 public:
  // The live dispatcher (game thread). Other threads post through Post, which never touches it.
  static MainThread* ins() { return ins_.get(); }

  bool enable_heartbeat = false;
  float time = 0;       // scaled seconds of the last beat or start
  float interval = 60;  // seconds

  // Any thread. Posts wait in a queue that outlives the dispatcher, so a network thread posting
  // during teardown never touches a destroyed component.
  static void Post(VoidFuncVoid task);
  void PostPerFrameTask(VoidFuncVoid task);
  void StartHeartBeat(int seconds);
  void StopHeartBeat() { enable_heartbeat = false; }
  void ResumeHeartBeat() { enable_heartbeat = true; }
  // Drops posted tasks that have not run yet.
  static void Clear();
  void ClearPerFrameTask() { perFrameTasks.clear(); }
  int perFrameTaskCount() const { return int(perFrameTasks.size()); }
  // Beats fired so far (the script host, when present, is called with each).
  int heartbeats() const { return heartbeats_; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<MainThread> ins_;
  std::deque<VoidFuncVoid> perFrameTasks;
  std::deque<VoidFuncVoid> task_swap;
  int heartbeats_ = 0;
};
