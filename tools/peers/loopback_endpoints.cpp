/*
 * Opens sockets on the loopback address and moves raw bytes through them, waiting for input with a
 * limit in seconds. Both constructors bind through BoundSocket and then ask BoundPort which port
 * the system gave. Timed reads go through Readable; loops that wait more than once fix one end
 * time first and pass on what is left of it, so many small pieces can't stretch the limit. A TCP
 * connection has to be accepted before bytes move, with -1 in conn_ meaning none, and a UDP reply
 * needs an earlier datagram to answer.
 */
#include "tools/peers/loopback_endpoints.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace peers {

namespace {

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

uint16_t BoundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) throw std::runtime_error("getsockname");
  return ntohs(a.sin_port);
}

int BoundSocket(int type) {
  int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in a = Loopback(0);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    throw std::runtime_error("bind");
  }
  return fd;
}

// Waits until `fd` is readable; false after `seconds`.
bool Readable(int fd, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // A negative time-out would make poll wait forever, so a deadline already past becomes 0, a
    // check without waiting.
    const int r = ::poll(&p, 1, int(std::max<int64_t>(0, left.count())));
    if (r > 0) return true;
    if (r == 0) return false;
    // A signal only interrupts the wait; the next round polls again for the time still left.
    if (errno != EINTR) return false;
  }
}

}  // namespace

TcpEndpoint::TcpEndpoint() : listen_(BoundSocket(SOCK_STREAM)) {
  if (::listen(listen_, 4) != 0) throw std::runtime_error("listen");
  port_ = BoundPort(listen_);
}

TcpEndpoint::~TcpEndpoint() {
  CloseConnection();
  if (listen_ >= 0) ::close(listen_);
}

bool TcpEndpoint::Accept(double seconds) {
  // The current connection goes even if no new one arrives in time.
  CloseConnection();
  if (!Readable(listen_, seconds)) return false;
  conn_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
  if (conn_ < 0) return false;
  int on = 1;
  ::setsockopt(conn_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return true;
}

// With n = 10 and 4 bytes arriving first, the next recv asks for the other 6 at out + 4. On
// failure, bytes already received are gone from the stream.
bool TcpEndpoint::ReadExact(uint8_t* out, size_t n, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  size_t got = 0;
  while (got < n) {
    const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
    if (conn_ < 0 || left <= 0 || !Readable(conn_, left)) return false;
    const ssize_t r = ::recv(conn_, out + got, n - got, 0);
    if (r <= 0) return false;
    got += size_t(r);
  }
  return true;
}

std::optional<std::vector<uint8_t>> TcpEndpoint::ReadExact(size_t n, double seconds) {
  std::vector<uint8_t> out(n);
  if (!ReadExact(out.data(), n, seconds)) return std::nullopt;
  return out;
}

bool TcpEndpoint::Write(const std::vector<uint8_t>& bytes) {
  size_t sent = 0;
  while (conn_ >= 0 && sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE could end the
    // process. One send may take only part of the bytes, hence the loop.
    const ssize_t r = ::send(conn_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (r <= 0) return false;
    sent += size_t(r);
  }
  return conn_ >= 0;
}

bool TcpEndpoint::PeerClosed(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  uint8_t sink[4096];
  for (;;) {
    const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
    if (conn_ < 0) return true;
    if (left <= 0 || !Readable(conn_, left)) return false;
    const ssize_t r = ::recv(conn_, sink, sizeof sink, 0);
    // An orderly close (0) and an error such as a reset both count as closed.
    if (r <= 0) return true;
  }
}

void TcpEndpoint::CloseConnection() {
  if (conn_ >= 0) ::close(conn_);
  conn_ = -1;
}

UdpEndpoint::UdpEndpoint() : fd_(BoundSocket(SOCK_DGRAM)), port_(BoundPort(fd_)) {}

UdpEndpoint::~UdpEndpoint() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::vector<uint8_t>> UdpEndpoint::Receive(double seconds) {
  if (!Readable(fd_, seconds)) return std::nullopt;
  // Larger than any UDP payload over IPv4, so no datagram is cut short.
  std::vector<uint8_t> buffer(65536);
  sockaddr_storage from{};
  socklen_t len = sizeof from;
  const ssize_t r = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
  if (r < 0) return std::nullopt;
  peer_.assign(reinterpret_cast<uint8_t*>(&from), reinterpret_cast<uint8_t*>(&from) + len);
  // An empty datagram gives an empty vector, which differs from the nullopt of a time-out.
  buffer.resize(size_t(r));
  return buffer;
}

bool UdpEndpoint::Reply(const std::vector<uint8_t>& bytes) {
  if (peer_.empty()) return false;
  const ssize_t r = ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(peer_.data()),
                             socklen_t(peer_.size()));
  return r == ssize_t(bytes.size());
}

}  // namespace peers
