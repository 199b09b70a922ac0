#pragma once
// A guard for tests that open named pipes where files are expected.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// Keeps a test that waits on a named pipe from hanging: unless stopped first, it keeps opening the
// pipes for writing after a grace period, which lets a reader blocked in open() go on; Stop()
// then tells that it had to.
class PipeWatchdog {
 public:
  explicit PipeWatchdog(std::vector<std::filesystem::path> pipes)
      : pipes_(std::move(pipes)), thread_([this] { Watch(); }) {}
  ~PipeWatchdog() { Stop(); }
  bool Stop() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  void Watch() {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, std::chrono::seconds(10), [&] { return done_; })) return;
    fired_ = true;
    while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [&] { return done_; }))
      for (const auto& p : pipes_) {
        const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
      }
  }
  std::vector<std::filesystem::path> pipes_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

}  // namespace testsupport
