/*
 * Opens blocking TCP and UDP sockets to a numeric server address. Both connect functions go
 * through Open, which has Address build the endpoint, connects, sets the buffer sizes, and turns a
 * failure into a log line and -1. The caller owns the returned descriptor and must close it.
 */
#include "net/sockets/socket_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "foundation/util/utils.h"
#include "runtime/engine/log.h"

namespace socket_endpoint {

namespace {

// The mapped address of `ip` (which must be an address text) and `port`.
socklen_t Address(const std::string& ip, int port, sockaddr_storage& out) {
  std::string text;
  int family = 0;
  Utils::IPV4ToIPV6(ip, text, family);
  if (port <= 0 || port > 65535) throw std::invalid_argument("The port is out of range.");
  out = {};
  // 23 is the address parser's number for IPv6, not the platform's AF_INET6.
  if (family == 23) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&out);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(uint16_t(port));
    inet_pton(AF_INET6, text.c_str(), &a->sin6_addr);
    return sizeof(sockaddr_in6);
  }
  auto* a = reinterpret_cast<sockaddr_in*>(&out);
  a->sin_family = AF_INET;
  a->sin_port = htons(uint16_t(port));
  inet_pton(AF_INET, text.c_str(), &a->sin_addr);
  return sizeof(sockaddr_in);
}

int Open(const std::string& ip, int port, int type, int sendBuffer, int receiveBuffer, const char* prefix) {
  // Declared outside the try so that the handler can close a socket that was opened before the
  // failure.
  int fd = -1;
  try {
    sockaddr_storage addr;
    const socklen_t len = Address(ip, port, addr);
    // SOCK_CLOEXEC keeps the descriptor from passing to a program started with exec.
    fd = ::socket(addr.ss_family, type | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error(ErrorText(prefix, errno));
    if (type == SOCK_STREAM) {
      int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    // For a datagram socket this only fixes the peer and sends nothing, so success does not show
    // that the server is there.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) throw std::runtime_error(ErrorText(prefix, errno));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    return fd;
  } catch (const std::exception& e) {
    if (fd >= 0) ::close(fd);
    rt::Debug::Log(e.what());
    return -1;
  }
}

}  // namespace

int ConnectStream(const std::string& ip, int port, int buffer) {
  return Open(ip, port, SOCK_STREAM, buffer, buffer, "TcpSocket:");
}

int ConnectDatagram(const std::string& ip, int port, int sendBuffer, int receiveBuffer) {
  return Open(ip, port, SOCK_DGRAM, sendBuffer, receiveBuffer, "UdpSocket:");
}

std::string ErrorText(const char* prefix, int error) {
  // The name is null for an unknown number, hence the test below. On Linux, 111 with the prefix
  // "TcpSocket:" gives "TcpSocket:Connection refused   111  111  ECONNREFUSED".
  const char* name = strerrorname_np(error);
  return std::string(prefix) + std::strerror(error) + "   " + std::to_string(error) + "  " + std::to_string(error) +
         "  " + (name ? name : "");
}

}  // namespace socket_endpoint
