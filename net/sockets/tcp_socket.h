#pragma once
// The older battle transport over TCP: one send thread and one receive thread, each message a
// little-endian int32 length and the scrambled message bytes (at most 3999). Nothing in the game
// creates it; it serves one connection and is dropped after Terminal.
#include <atomic>
#include <thread>
#include <vector>

#include "foundation/core/thread_safe_queue.h"
#include "net/sockets/socket_client.h"

class TcpSocket : public SocketClient {
 public:
  static constexpr int MAX_VALID_BUFFER_LEN = 4000;

  TcpSocket() = default;
  ~TcpSocket() override;

  bool Startup(const std::string& ip, int port) override;
  // Blocking connect (no-delay, 16 KiB buffers); false and a log line on any failure.
  bool Connect(const std::string& ip, int port);
  // The socket owns every message handed to it: queued while connected, dropped otherwise.
  void AddSendMsg(std::shared_ptr<MsgStream> msg) override;
  std::shared_ptr<MsgStream> PickOneMsg() override;
  // Once: stops the threads, waits for them and closes the socket.
  void Terminal() override;

 private:
  void SendLoop();
  void RecvLoop();
  void CloseSocket();

  std::atomic<int> _inner_socket{-1};
  ThreadSafeQueue<std::shared_ptr<MsgStream>> _sendQueue, _recvQueue;
  std::atomic<bool> _thread_running{true};
  std::thread t_send, t_recv;
  bool isThreadInit = false;
  bool hasTerminal = false;
  // Per socket, so two sockets never share a frame buffer.
  std::vector<uint8_t> _buffer_send = std::vector<uint8_t>(4096);
};
