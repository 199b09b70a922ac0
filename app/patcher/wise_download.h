#pragma once
// One file over HTTP on a thread of its own: up to ten retries with a pause, redirects followed
// (at most ten per attempt), the body checked against the announced length. The game thread
// polls the atomics; `errorMsg` and the patcher's `LastErrorStr` are settled before `isDone`.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/patcher/worker_activity.h"

namespace rt {
class Clock;
class HttpResponse;
}  // namespace rt

namespace Patches {

class WiseDownload {
 public:
  std::string url;
  std::string savePath;
  std::atomic<int64_t> downloadByte{0};
  std::atomic<int64_t> totalByte{0};
  std::atomic<bool> isDone{false};
  std::atomic<bool> isStart{false};
  std::atomic<bool> isError{false};
  std::atomic<int32_t> retCode{0};
  // Read it only once `isDone` is set.
  std::string errorMsg;
  std::string md5;
  std::atomic<int32_t> retryTimes{0};
  static constexpr int MAX_RETRY_TIMES = 10;
  static constexpr int kMaxRedirects = 10;

  // Starts the thread at once. The waits and time-outs run on `clock` (null: the engine's).
  WiseDownload(std::string url, std::string savePath, std::string md5, rt::Clock* clock = nullptr);
  ~WiseDownload();
  WiseDownload(const WiseDownload&) = delete;
  WiseDownload& operator=(const WiseDownload&) = delete;

  // Stops the transfer (or the pause) and joins the thread; the object is then done with.
  void Terminal();
  // True while the thread is blocked on the network inside a transfer (lets a test move a
  // manual clock past a read time-out).
  bool NetworkWaiting() const;

 private:
  enum class Next { Done, Retry, Restart };
  void Run();
  Next Attempt(int& redirects);
  Next RetryRule();
  Next Fail(const std::string& text);
  void Finish();
  // Waits on the clock; false when terminated meanwhile.
  bool Pause(double seconds);

  rt::Clock* clock_;
  // Busy from construction to the thread's end, except while it pauses on the clock.
  std::optional<WorkerActivity::Busy> busy_;
  std::atomic<bool> abort_{false};
  std::mutex pauseMutex_;
  std::condition_variable_any pauseCv_;
  mutable std::mutex responseMutex_;
  rt::HttpResponse* response_ = nullptr;
  std::thread thread_;
};

}  // namespace Patches
