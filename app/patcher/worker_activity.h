#pragma once
// The patcher's worker threads at work (file transfers, verification workers). A host whose frames
// run ahead of the wall clock waits for them before each frame, so that its frame clock does not
// run out their time-outs nor count their real time many times over.
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>

namespace Patches {

class WorkerActivity {
 public:
  // Held by a worker while it works; made before its thread starts when the thread's first steps
  // must be waited for too, and moved into it.
  class Busy {
   public:
    Busy();
    ~Busy();
    Busy(Busy&& other) noexcept : held_(other.held_) { other.held_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    Busy& operator=(Busy&&) = delete;
    // Not busy while the worker sleeps on the frame clock until `wakeTicks` (the host's frames
    // must go on for it to wake); once that time has come it counts as busy again, also before
    // its thread is back, and after Resume.
    void Suspend(int64_t wakeTicks);
    void Resume();

   private:
    bool held_ = true;
    bool sleeping_ = false;
  };
  // Waits (real time, at most `timeoutMs`) until no worker is busy (the engine clock tells
  // whether a sleeper's time has come); false when one still was.
  static bool WaitUntilIdle(int timeoutMs);
};

}  // namespace Patches
