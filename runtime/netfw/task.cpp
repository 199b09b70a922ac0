/*
 * Logs errors of tasks nobody awaited and makes void tasks that are already complete.
 */
#include "runtime/netfw/task.h"

#include "runtime/engine/log.h"

namespace rt::net {

namespace detail {
void LogUnobservedTaskError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Debug::LogError(std::string("netfw: a task failed and nobody awaited it: ") + e.what());
  } catch (...) {
    Debug::LogError("netfw: a task failed with a non-standard exception and nobody awaited it");
  }
}
}  // namespace detail

Task<void> CompletedTask() {
  TaskSource<void> s;
  // Completed before the source goes, so its destructor does not abandon the task.
  s.SetResult();
  return s.GetTask();
}

}  // namespace rt::net
