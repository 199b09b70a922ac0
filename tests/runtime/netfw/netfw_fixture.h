#pragma once
// Shared pieces of the session framework tests: the test messages' opcodes, a server framework
// on its own thread, and a log catcher.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netfw_test.pb.h"
#include "runtime/engine/log.h"
#include "runtime/netfw/framework.h"
#include "tests/support/log_capture.h"

namespace netfw_test {

inline constexpr std::chrono::milliseconds kWait{10000};

inline void RegisterMessages(rt::net::OpcodeRegistry& r) {
  r.Register<PingReq>(1001);
  r.Register<PingAck>(1002);
  r.Register<DataReq>(1003);
  r.Register<DataAck>(1004);
  r.Register<Notice>(1005);
  r.Register<Blob>(1006);
}

// A framework on a thread of its own that listens on 127.0.0.1 with a port the system picks.
class ServerThread {
 public:
  using Setup = std::function<void(rt::net::Framework&)>;
  using Accept = std::function<void(rt::net::Framework&, const std::shared_ptr<rt::net::Session>&)>;

  explicit ServerThread(Setup setup, Accept onAccept = {}, rt::net::NetworkOptions options = {}) {
    std::promise<std::string> ready;
    auto address = ready.get_future();
    thread_ = std::thread(
        [this, setup = std::move(setup), onAccept = std::move(onAccept), options, ready = std::move(ready)]() mutable {
          rt::net::Framework fw(nullptr, options);
          RegisterMessages(fw.opcodes());
          if (setup) setup(fw);
          auto listener = fw.network().Listen("127.0.0.1:0", [&fw, onAccept](std::shared_ptr<rt::net::Session> s) {
            if (onAccept) onAccept(fw, s);
          });
          {
            std::lock_guard lock(mutex_);
            fw_ = &fw;
          }
          ready.set_value(listener->address());
          while (!stop_) fw.RunUntil([this] { return stop_.load(); }, std::chrono::milliseconds(200));
          std::lock_guard lock(mutex_);
          fw_ = nullptr;
        });
    address_ = address.get();
  }
  ~ServerThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      if (fw_) fw_->context().Wake();
    }
    thread_.join();
  }
  const std::string& address() const { return address_; }

  // Runs `fn` on the server's thread and waits for it.
  void Run(std::function<void(rt::net::Framework&)> fn) {
    auto done = std::make_shared<std::promise<void>>();
    auto f = done->get_future();
    {
      std::lock_guard lock(mutex_);
      if (!fw_) return;
      rt::net::Framework* fw = fw_;
      fw->context().Post([fw, fn, done] {
        fn(*fw);
        done->set_value();
      });
    }
    f.wait_for(kWait);
  }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  rt::net::Framework* fw_ = nullptr;
  std::string address_;
};

// Collects log lines of every thread.
using LogCatcher = testsupport::LogCapture;

}  // namespace netfw_test
