#pragma once
// Raw loopback endpoints for channels that frame their own bytes (the request channel's socket,
// the older battle sockets): one TCP listener that serves one connection at a time, and one UDP
// socket. Both bind 127.0.0.1 on a port the system picks. Every wait is bounded.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace peers {

class TcpEndpoint {
 public:
  TcpEndpoint();
  ~TcpEndpoint();
  TcpEndpoint(const TcpEndpoint&) = delete;
  TcpEndpoint& operator=(const TcpEndpoint&) = delete;

  uint16_t port() const { return port_; }
  // Takes the next connection (closing the current one).
  bool Accept(double seconds);
  // Exactly n bytes, or false (time-out, or the peer closed).
  bool ReadExact(uint8_t* out, size_t n, double seconds);
  std::optional<std::vector<uint8_t>> ReadExact(size_t n, double seconds);
  bool Write(const std::vector<uint8_t>& bytes);
  // True once the peer closed the connection (the bytes it still sent are dropped).
  bool PeerClosed(double seconds);
  void CloseConnection();

 private:
  int listen_ = -1;
  int conn_ = -1;
  uint16_t port_ = 0;
};

class UdpEndpoint {
 public:
  UdpEndpoint();
  ~UdpEndpoint();
  UdpEndpoint(const UdpEndpoint&) = delete;
  UdpEndpoint& operator=(const UdpEndpoint&) = delete;

  uint16_t port() const { return port_; }
  // One datagram, remembering its sender.
  std::optional<std::vector<uint8_t>> Receive(double seconds);
  // To the sender of the last datagram received.
  bool Reply(const std::vector<uint8_t>& bytes);

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::vector<uint8_t> peer_;
};

}  // namespace peers
