/*
 * Keeps reset callbacks in a mutex-guarded list and runs a snapshot of it by order. List and mutex
 * are function-local statics, so registration from static initialisers finds them constructed.
 */
#include "runtime/engine/statics.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace rt {
namespace {
struct Entry {
  std::string name;
  std::function<void()> reset;
  int order;
  int seq;
};
std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}
}  // namespace

void Statics::Register(std::string name, std::function<void()> reset, int order) {
  std::lock_guard<std::mutex> lock(Mutex());
  auto& e = Entries();
  e.push_back({std::move(name), std::move(reset), order, static_cast<int>(e.size())});
}

void Statics::ResetAll() {
  // Copied so the resets run without the lock: one may itself call Register, whose entry waits for
  // the next ResetAll.
  std::vector<Entry> copy;
  {
    std::lock_guard<std::mutex> lock(Mutex());
    copy = Entries();
  }
  std::stable_sort(copy.begin(), copy.end(), [](const Entry& a, const Entry& b) { return a.order > b.order; });
  for (auto& e : copy) e.reset();
}

int Statics::count() {
  std::lock_guard<std::mutex> lock(Mutex());
  return static_cast<int>(Entries().size());
}

}  // namespace rt
