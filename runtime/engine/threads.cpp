/*
 * Keeps one thread id, at first that of the thread running static initialisation, and compares
 * callers with it.
 */
#include "runtime/engine/threads.h"

#include <atomic>
#include <thread>

namespace rt {
namespace {
std::atomic<std::thread::id> g_gameThread{std::this_thread::get_id()};
}
bool IsGameThread() { return std::this_thread::get_id() == g_gameThread.load(std::memory_order_relaxed); }
void MarkGameThread() { g_gameThread.store(std::this_thread::get_id()); }
}  // namespace rt
