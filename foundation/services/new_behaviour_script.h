#pragma once
// Sample components of the thread-job waits: each runs one routine at start.
#include <memory>

#include "foundation/services/thread_job_wait.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

// Waits on a job thread that computes 24,000,000 distances, between two marker lines.
class NewBehaviourScript1 : public rt::ScriptBehaviour {
 public:
  void Start() override { StartRoutine(Run()); }
  // Made once and kept for later runs.
  static inline Engine::Base::Async::VoidFuncVoid job;
  static inline float lastDistance = 0;

 private:
  rt::Routine Run();
};

// Waits while a counter stays at most 50: the 51st poll lets the routine go on.
class NewBehaviourScript2 : public rt::ScriptBehaviour {
 public:
  void Start() override { StartRoutine(Run()); }
  int counter = 0;

 private:
  rt::Routine Run();
};
