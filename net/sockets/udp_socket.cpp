/*
 * Carries battle messages over a datagram socket, one frame to a datagram. Once Connect has opened
 * the socket, the base starts both loops: SendLoop frames queued messages and sends them, RecvLoop
 * decodes datagrams and passes the messages to Received. Each loop copies the descriptor once at
 * its start, so that descriptor must stay open until the loop ends.
 */
#include "net/sockets/udp_socket.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "net/battle/msg_stream.h"
#include "net/sockets/socket_endpoint.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"

UdpSocket::UdpSocket()
    : ThreadedSocket({"[NetWork]:UdpSocket Thread Open", "[NetWork]:UdpSocket Thread Terminal",
                      "[NetWork]:UdpSocket Send Thread Close", "[NetWork]:UdpSocket Recv Thread Close"},
                     1400) {}

// Called here as well as in the base, because the threads use this class's loops and members and
// must end before those are gone.
UdpSocket::~UdpSocket() { Terminal(); }

bool UdpSocket::Connect(const std::string& ip, int port) {
  if (port == 0 || ip.empty()) return false;
  rt::Debug::Log("connect battle udp-server " + ip + ":" + std::to_string(port));
  CloseDescriptor();
  const int fd = socket_endpoint::ConnectDatagram(ip, port, 16384, 32768);
  _inner_socket = fd;
  isConnected = fd >= 0;
  return fd >= 0;
}

void UdpSocket::SendLoop() {
  const int fd = _inner_socket;
  RunSendLoop([&](const MsgStream& msg) {
    rt::Time::clock().SleepFor(0.001);
    bool sent = false;
    // The largest accepted message, 1299 bytes, makes a frame of 1303, within the 1400-byte send
    // buffer.
    if (msg.length() < MAX_VALID_BUFFER_LEN) {
      const size_t total = Frame(msg);
      sent = ::send(fd, _buffer_send.data(), total, MSG_NOSIGNAL) == ssize_t(total);
    }
    if (!sent) rt::Debug::LogError("TcpSocket error send buffer overfollow 0x1  ");
    return sent;
  });
}

void UdpSocket::RecvLoop() {
  const int fd = _inner_socket;
  std::vector<uint8_t> datagram(65536);
  while (_thread_running && isConnected) {
    // Bounded waits, so that Terminal is seen without a datagram arriving.
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 20);
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    // A failed poll skips recv, so errno below is still the one poll set.
    const ssize_t r = ready < 0 ? -1 : ::recv(fd, datagram.data(), datagram.size(), 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      rt::Debug::Log(socket_endpoint::ErrorText("UdpSocket:", errno));
      break;
    }
    std::shared_ptr<MsgStream> msg = DecodeDatagram(datagram.data(), size_t(r));
    if (!msg) continue;
    _IsConnected = true;
    Received(std::move(msg));
  }
  EndRecv();
}

std::shared_ptr<MsgStream> UdpSocket::DecodeDatagram(uint8_t* data, size_t size) {
  if (size < 5) return nullptr;
  // The smallest accepted datagram, 5 bytes, gives a message of 1 byte.
  const int n = int(size - 4);
  XOREncrypt::Decrypt(data + 4, n, 0);
  return MsgStream::Parse(data + 4, n);
}
