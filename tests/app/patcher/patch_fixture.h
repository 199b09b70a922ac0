#pragma once
// Helpers of the patcher tests: digests and file lists as the server publishes them.
#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/engine/clock.h"
#include "tools/peers/http_file_server.h"

namespace patchtest {

inline std::string Md5(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
  std::string out;
  for (unsigned int i = 0; i < len; ++i) out += fmt::format("{:02x}", digest[i]);
  return out;
}

struct Entry {
  std::string file, bytes;
};

inline std::string ListJson(const std::vector<Entry>& entries) {
  std::string rows;
  for (const Entry& e : entries)
    rows += fmt::format(R"({}{{"file":"{}","md5":"{}","size":{}}})", rows.empty() ? "" : ",", e.file, Md5(e.bytes),
                        e.bytes.size());
  return R"({"files":[)" + rows + "]}";
}

// A fault of the local web server, its members set by `set`.
template <class Set>
peers::HttpFault Fault(Set set) {
  peers::HttpFault f;
  set(f);
  return f;
}

// A clock that moves only when told, and can move exactly to the end of the earliest wait, so a
// test drives a worker's pauses without overshooting them.
class StepClock final : public rt::Clock {
 public:
  int64_t NowTicks() const override { return now_.load(); }
  int64_t UtcMicros() const override { return 1'767'225'600'000'000LL + NowTicks() * 1'000'000 / rt::kTicksPerSecond; }
  void SleepFor(double seconds) override {
    std::unique_lock<std::mutex> lock(sleepMutex_);
    WaitFor(lock, sleepCv_, seconds, [] { return false; });
  }
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, double seconds,
               const std::function<bool()>& pred) override {
    const int64_t deadline = NowTicks() + rt::SecondsToTicks(std::max(0.0, seconds));
    {
      std::lock_guard<std::mutex> l(mutex_);
      waits_.push_back({lock.mutex(), &cv, deadline});
    }
    cv.wait(lock, [&] { return pred() || NowTicks() >= deadline; });
    std::lock_guard<std::mutex> l(mutex_);
    const auto it = std::find_if(waits_.begin(), waits_.end(),
                                 [&](const Wait& w) { return w.cv == &cv && w.deadline == deadline; });
    if (it != waits_.end()) waits_.erase(it);
    return pred();
  }
  bool IsManual() const override { return true; }

  int waiters() const {
    std::lock_guard<std::mutex> l(mutex_);
    return int(waits_.size());
  }
  void Advance(double seconds) { AdvanceTicks(rt::SecondsToTicks(seconds)); }
  // To the earliest deadline of the blocked waits; not at all when it has passed or none waits.
  void AdvanceToEarliestDeadline() {
    int64_t earliest = -1;
    {
      std::lock_guard<std::mutex> l(mutex_);
      for (const Wait& w : waits_)
        if (earliest < 0 || w.deadline < earliest) earliest = w.deadline;
    }
    if (earliest > NowTicks()) AdvanceTicks(earliest - NowTicks());
  }

 private:
  struct Wait {
    std::mutex* mutex;
    std::condition_variable_any* cv;
    int64_t deadline;
  };
  void AdvanceTicks(int64_t ticks) {
    now_ += ticks;
    std::vector<Wait> copy;
    {
      std::lock_guard<std::mutex> l(mutex_);
      copy = waits_;
    }
    // Taking each waiter's mutex first closes the window between its check and its wait.
    for (const Wait& w : copy) {
      { std::lock_guard<std::mutex> l(*w.mutex); }
      w.cv->notify_all();
    }
  }
  std::atomic<int64_t> now_{0};
  mutable std::mutex mutex_;
  std::vector<Wait> waits_;
  std::mutex sleepMutex_;
  std::condition_variable_any sleepCv_;
};

}  // namespace patchtest
