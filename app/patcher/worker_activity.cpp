/*
 * Keeps a process-wide tally of working threads, so that a host can wait until none is at work. A
 * Busy object is either counted in gBusy or listed in gSleepers with its wake time, and gMutex
 * guards both.
 */
#include "app/patcher/worker_activity.h"

#include <map>

#include "runtime/engine/clock.h"
#include "runtime/engine/time.h"

namespace Patches {
namespace {
std::mutex gMutex;
std::condition_variable gChanged;
int gBusy = 0;
// Suspended workers and when they wake.
std::map<const WorkerActivity::Busy*, int64_t> gSleepers;
}  // namespace

WorkerActivity::Busy::Busy() {
  std::lock_guard<std::mutex> hold(gMutex);
  ++gBusy;
}

WorkerActivity::Busy::~Busy() {
  // A moved-from object is neither held nor sleeping and gives nothing back.
  if (!held_ && !sleeping_) return;
  {
    std::lock_guard<std::mutex> hold(gMutex);
    if (sleeping_)
      gSleepers.erase(this);
    else
      --gBusy;
  }
  gChanged.notify_all();
}

void WorkerActivity::Busy::Suspend(int64_t wakeTicks) {
  if (!held_) return;
  {
    std::lock_guard<std::mutex> hold(gMutex);
    --gBusy;
    // Keyed by address, so a Busy must not be moved while it sleeps.
    gSleepers[this] = wakeTicks;
    held_ = false;
    sleeping_ = true;
  }
  gChanged.notify_all();
}

void WorkerActivity::Busy::Resume() {
  if (!sleeping_) return;
  std::lock_guard<std::mutex> hold(gMutex);
  gSleepers.erase(this);
  ++gBusy;
  sleeping_ = false;
  held_ = true;
}

bool WorkerActivity::WaitUntilIdle(int timeoutMs) {
  std::unique_lock<std::mutex> lock(gMutex);
  // Re-evaluated on a notification or at the time-out; the clock moving on does not wake it by
  // itself.
  return gChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] {
    if (gBusy > 0) return false;
    const int64_t now = rt::Time::clock().NowTicks();
    for (const auto& [worker, wake] : gSleepers)
      if (wake <= now) return false;
    return true;
  });
}

}  // namespace Patches
