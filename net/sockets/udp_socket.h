#pragma once
// The older battle transport over UDP: one scrambled message per datagram (a little-endian int32
// length, then at most 1299 message bytes), to and from one server endpoint. Lost datagrams are
// neither detected nor repeated.
#include <atomic>
#include <thread>
#include <vector>

#include "foundation/core/thread_safe_queue.h"
#include "net/sockets/socket_client.h"

class UdpSocket : public SocketClient {
 public:
  static constexpr int MAX_VALID_BUFFER_LEN = 1300;

  UdpSocket() = default;
  ~UdpSocket() override;

  // Clears _IsConnected, connects and starts the threads.
  bool Startup(const std::string& ip, int port) override;
  bool Connect(const std::string& ip, int port);
  void AddSendMsg(std::shared_ptr<MsgStream> msg) override;
  std::shared_ptr<MsgStream> PickOneMsg() override;
  void Terminal() override;
  void Tick(float deltaTime) {}
  // A datagram has arrived since Startup.
  bool IsServerAnswered() const { return _IsConnected.load(); }

 private:
  void SendLoop();
  void RecvLoop();

  std::atomic<int> _inner_socket{-1};
  ThreadSafeQueue<std::shared_ptr<MsgStream>> _sendQueue, _recvQueue;
  std::atomic<bool> _thread_running{true};
  std::atomic<bool> _IsConnected{false};
  std::thread t_send, t_recv;
  bool isThreadInit = false;
  bool hasTerminal = false;
  std::vector<uint8_t> _buffer_send = std::vector<uint8_t>(1400);
};

// Placeholder transports: they behave as the base.
class UdtSocket : public SocketClient {};
class kcpSocket : public SocketClient {};
class UdtImpl {};
