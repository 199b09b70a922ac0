#pragma once
// A raw TCP socket with asynchronous connect, send and receive, for channels that frame their
// own bytes. Operations may be started from any thread; they run on the network's I/O thread,
// and so do their completions.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace asio {
class io_context;
}

#include "runtime/netfw/network.h"

namespace rt::net {

class AsyncSocket final : public IoResource, public std::enable_shared_from_this<AsyncSocket> {
 public:
  using Completion = std::function<void(const std::error_code& error, size_t bytes)>;

  static std::shared_ptr<AsyncSocket> Create(Network& network);
  ~AsyncSocket();

  // `ip` is an IPv4 or IPv6 address text (no name lookup). A text that is not one completes with
  // an invalid-argument error.
  void Connect(const std::string& ip, uint16_t port, std::function<void(const std::error_code&)> done);
  // Sends all of `bytes`.
  void Send(std::shared_ptr<const std::vector<uint8_t>> bytes, Completion done);
  // Receives at most `max` bytes into `buffer`, which must stay valid until `done` runs. 0 bytes
  // with an error: the peer closed (eof) or the read failed.
  void Receive(uint8_t* buffer, size_t max, Completion done);
  void SetNoDelay(bool on);
  void SetBufferSizes(int sendBytes, int receiveBytes);
  bool IsConnected() const { return connected_.load(std::memory_order_acquire); }
  // Closes; pending operations complete with operation_aborted.
  void Close();
  void AbortOnIoThread() override;

 private:
  struct Impl;
  explicit AsyncSocket(std::shared_ptr<asio::io_context> io);
  std::unique_ptr<Impl> impl_;
  std::atomic<bool> connected_{false};
};

}  // namespace rt::net
