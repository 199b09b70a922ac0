#pragma once
// The older battle transport over UDP: one scrambled message per datagram (a little-endian int32
// length, then at most 1299 message bytes), to and from one server endpoint. Lost datagrams are
// neither detected nor repeated.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "net/sockets/threaded_socket.h"

class UdpSocket : public ThreadedSocket {
 public:
  static constexpr int MAX_VALID_BUFFER_LEN = 1300;

  UdpSocket();
  ~UdpSocket() override;
  bool Connect(const std::string& ip, int port) override;
  void Tick(float deltaTime) {}
  // A datagram has arrived since Startup.
  bool IsServerAnswered() const { return _IsConnected.load(); }
  // The message of one received datagram (its length field is passed over; the datagram's size
  // counts), deciphered in place; null for a datagram of fewer than 5 bytes.
  static std::shared_ptr<MsgStream> DecodeDatagram(uint8_t* data, size_t size);

 private:
  void BeforeStartup() override { _IsConnected = false; }
  void SendLoop() override;
  void RecvLoop() override;

  std::atomic<bool> _IsConnected{false};
};

// Placeholder transports: they behave as the base.
class UdtSocket : public SocketClient {};
class kcpSocket : public SocketClient {};
class UdtImpl {};
