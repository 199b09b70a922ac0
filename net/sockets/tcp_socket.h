#pragma once
// The older battle transport over TCP: each message a little-endian int32 length and the
// scrambled message bytes (at most 3999). Nothing in the game creates it; it serves one
// connection and is dropped after Terminal.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "net/sockets/threaded_socket.h"

class TcpSocket : public ThreadedSocket {
 public:
  static constexpr int MAX_VALID_BUFFER_LEN = 4000;

  TcpSocket();
  ~TcpSocket() override;
  // Blocking connect (no-delay, 16 KiB buffers); false and a log line on any failure.
  bool Connect(const std::string& ip, int port) override;

  // Reads exactly n bytes into the buffer, or gives what the last read returned (0: closed,
  // < 0: failed, errno set).
  using ReadExactly = std::function<ssize_t(uint8_t* out, size_t n)>;
  // The next received message: frames of length 0 are passed over; null (after its log line)
  // when the connection is to end: closed, failed, or a frame the transport refuses (a length
  // below 0 or of MAX_VALID_BUFFER_LEN and more, or a body that does not start a message).
  // `body` is the receive buffer, MAX_VALID_BUFFER_LEN bytes.
  static std::shared_ptr<MsgStream> ReadFrame(const ReadExactly& read, std::vector<uint8_t>& body);

 private:
  void SendLoop() override;
  void RecvLoop() override;
};
