/*
 * Runs a job on its own thread and turns its end, normal or by exception, into flags that a
 * waiting routine can poll.
 */
#include "foundation/services/thread_job_wait.h"

#include <exception>
#include <string>

#include "runtime/engine/log.h"

namespace Engine::Base::Async {

WaitForThreadJob::WaitForThreadJob(VoidFuncVoid job) {
  thread = std::thread([this, job = std::move(job)] {
    try {
      if (job) job();
    } catch (const std::exception& e) {
      failed_.store(true, std::memory_order_release);
      rt::Debug::LogError(std::string("WaitForThreadJob: job failed: ") + e.what());
    } catch (...) {
      failed_.store(true, std::memory_order_release);
      rt::Debug::LogError("WaitForThreadJob: job failed");
    }
    std::lock_guard<std::mutex> lock(locker);
    // Set last, so whoever sees isDone also sees the final failed_.
    isDone.store(true, std::memory_order_release);
  });
}

void WaitForThreadJob::Join() {
  // Callers may overlap: the second waits here, then finds the thread no longer joinable.
  std::lock_guard<std::mutex> lock(joinMutex_);
  if (thread.joinable()) thread.join();
}

WaitForThreadJob::~WaitForThreadJob() {
  // A thread cannot be aborted: ask the job to stop and wait for it.
  stop_.store(true, std::memory_order_release);
  Join();
}

}  // namespace Engine::Base::Async
