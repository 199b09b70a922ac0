#pragma once
// The process state a fuzz target starts from: this thread is the game thread (engine objects are
// made on it) and the log does not echo to the console (millions of refused inputs each log a line).
#include "runtime/engine/log.h"
#include "runtime/engine/threads.h"

namespace fuzzsetup {

inline void Once() {
  static const bool ready = [] {
    rt::MarkGameThread();
    rt::Debug::SetConsoleOutput(false);
    return true;
  }();
  (void)ready;
}

// A broken promise of the code under test: stops the run with the input that broke it.
inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace fuzzsetup
