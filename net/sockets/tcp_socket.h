#pragma once
// The older battle transport over TCP: each message a little-endian int32 length and the
// scrambled message bytes (at most 3999). Nothing in the game creates it; it serves one
// connection and is dropped after Terminal.
#include "net/sockets/threaded_socket.h"

class TcpSocket : public ThreadedSocket {
 public:
  static constexpr int MAX_VALID_BUFFER_LEN = 4000;

  TcpSocket();
  ~TcpSocket() override;
  // Blocking connect (no-delay, 16 KiB buffers); false and a log line on any failure.
  bool Connect(const std::string& ip, int port) override;

 private:
  void SendLoop() override;
  void RecvLoop() override;
};
