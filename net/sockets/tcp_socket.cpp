/*
 * Carries battle messages over a blocking TCP connection, with one loop for sending and one for
 * receiving. Connect must succeed first, as both loops copy the descriptor when they start.
 * SendLoop frames each message and writes it whole, while RecvLoop has ReadFrame rebuild messages
 * and hands them to Received.
 */
#include "net/sockets/tcp_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/sockets/socket_endpoint.h"
#include "runtime/engine/log.h"

namespace {
constexpr char kSendOverflow[] = "TcpSocket error send buffer overfollow 0x1  ";

// Reads exactly n bytes; the last recv result (0: closed, < 0: error) when it falls short.
ssize_t ReadFull(int fd, uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::recv(fd, out + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    // Bytes already read are not reported here, so after a short read the caller cannot pick up
    // the stream again.
    if (r <= 0) return r;
    got += size_t(r);
  }
  return ssize_t(got);
}

void NoDelay(int fd) {
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}
}  // namespace

TcpSocket::TcpSocket()
    : ThreadedSocket({"[NetWork]:Socket Thread Open", "[NetWork]:Socket Thread Terminal",
                      "[NetWork]:Socket Send Thread Close", "[NetWork]:Socket Recv Thread Close"},
                     4096) {}

TcpSocket::~TcpSocket() { Terminal(); }

bool TcpSocket::Connect(const std::string& ip, int port) {
  if (port == 0 || ip.empty()) return false;
  rt::Debug::Log("connect battle server " + ip + ":" + std::to_string(port));
  CloseDescriptor();
  const int fd = socket_endpoint::ConnectStream(ip, port, 16384);
  _inner_socket = fd;
  isConnected = fd >= 0;
  return fd >= 0;
}

void TcpSocket::SendLoop() {
  const int fd = _inner_socket;
  NoDelay(fd);
  RunSendLoop([&](const MsgStream& msg) {
    if (msg.length() >= MAX_VALID_BUFFER_LEN) {
      rt::Debug::LogError(kSendOverflow);
      return false;
    }
    const size_t total = Frame(msg);
    size_t sent = 0;
    // send may take only part of the frame; the rest must follow before another message, or the
    // receiver loses the frame borders.
    while (sent < total) {
      // With MSG_NOSIGNAL a closed peer gives an error instead of SIGPIPE, which by default ends
      // the process.
      const ssize_t r = ::send(fd, _buffer_send.data() + sent, total - sent, MSG_NOSIGNAL);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      sent += size_t(r);
    }
    if (sent < total) rt::Debug::LogError(kSendOverflow);
    return sent == total;
  });
}

std::shared_ptr<MsgStream> TcpSocket::ReadFrame(const ReadExactly& read, std::vector<uint8_t>& body) {
  uint8_t head[4];
  for (;;) {
    const ssize_t h = read(head, 4);
    if (h == 0) {
      rt::Debug::Log("socket read faild 4 server disconnected");
      return nullptr;
    }
    if (h < 0) {
      rt::Debug::Log(socket_endpoint::ErrorText("TcpSocket:", errno));
      rt::Debug::Log("socket read faild 1");
      return nullptr;
    }
    // The length is little-endian and not scrambled: bytes 5, 1, 0, 0 mean 5 + 256 = 261 body
    // bytes.
    const int32_t n =
        int32_t(uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24);
    // This bound keeps the read inside body, which must hold at least MAX_VALID_BUFFER_LEN bytes.
    if (n >= MAX_VALID_BUFFER_LEN) {
      rt::Debug::LogError("TcpSocket error send buffer overfollow 0x2  ");
      return nullptr;
    }
    if (n == 0) continue;
    // The sign is tested first, so a negative length never reaches the cast to size_t, where it
    // would become huge.
    if (n < 0 || read(body.data(), size_t(n)) < n) {
      rt::Debug::Log("socket read faild 2");
      return nullptr;
    }
    XOREncrypt::Decrypt(body.data(), n, 0);
    if (body[0] != 1) {
      rt::Debug::LogError("****************** unexp bytes headdrer=" + std::to_string(body[0]) +
                          " len=" + std::to_string(n) + " read_len=" + std::to_string(n));
      return nullptr;
    }
    return MsgStream::Parse(body.data(), n);
  }
}

void TcpSocket::RecvLoop() {
  const int fd = _inner_socket;
  NoDelay(fd);
  std::vector<uint8_t> body(MAX_VALID_BUFFER_LEN, 0);
  const ReadExactly read = [fd](uint8_t* out, size_t n) { return ReadFull(fd, out, n); };
  while (_thread_running && isConnected) {
    std::shared_ptr<MsgStream> msg = ReadFrame(read, body);
    // The loop does not look for another frame after a bad one: a null message ends it, and
    // EndRecv follows.
    if (!msg) break;
    if (Received(std::move(msg))) --BattleServer::pingMsgNum;
  }
  EndRecv();
}
