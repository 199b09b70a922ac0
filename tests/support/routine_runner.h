#pragma once
// A behaviour that runs one routine of another object to its end and says when it got there, for
// tests of routines that are no one component's own.
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

namespace testsupport {

class RoutineRunner : public rt::ScriptBehaviour {
 public:
  // Runs `r` on this behaviour; `done` is false until it ended.
  void RunToEnd(rt::Routine r) {
    done = false;
    StartRoutine(Run(std::move(r)));
  }
  bool done = false;

 private:
  rt::Routine Run(rt::Routine r) {
    co_await r;
    done = true;
  }
};

}  // namespace testsupport
