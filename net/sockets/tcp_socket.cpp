#include "net/sockets/tcp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/util/utils.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/sockets/socket_endpoint.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"

namespace {
constexpr char kSendOverflow[] = "TcpSocket error send buffer overfollow 0x1  ";

// Reads exactly n bytes; the last recv result (0: closed, < 0: error) when it falls short.
ssize_t ReadFull(int fd, uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::recv(fd, out + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r;
    got += size_t(r);
  }
  return ssize_t(got);
}
}  // namespace

TcpSocket::~TcpSocket() { Terminal(); }

bool TcpSocket::Startup(const std::string& ip, int port) {
  _sendQueue.Clear();
  _recvQueue.Clear();
  if (!Connect(ip, port)) return false;
  _thread_running = true;
  isThreadInit = true;
  t_send = std::thread([this] { SendLoop(); });
  t_recv = std::thread([this] { RecvLoop(); });
  rt::Debug::Log("[NetWork]:Socket Thread Open");
  return true;
}

bool TcpSocket::Connect(const std::string& ip, int port) {
  if (port == 0 || ip.empty()) return false;
  rt::Debug::Log("connect battle server " + ip + ":" + std::to_string(port));
  CloseSocket();
  const int fd = socket_endpoint::ConnectStream(ip, port, 16384);
  if (fd < 0) {
    isConnected = false;
    return false;
  }
  _inner_socket = fd;
  isConnected = true;
  return true;
}

void TcpSocket::AddSendMsg(std::shared_ptr<MsgStream> msg) {
  if (!msg) return;
  if (_thread_running && isConnected)
    _sendQueue.Enqueue(std::move(msg));
  else
    msg->Dispose();
}

std::shared_ptr<MsgStream> TcpSocket::PickOneMsg() { return _recvQueue.Dequeue(); }

void TcpSocket::SendLoop() {
  const int fd = _inner_socket;
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  while (_thread_running && isConnected) {
    rt::Time::clock().SleepFor(0.001);
    bool stop = false;
    while (!_sendQueue.Empty() && isConnected) {
      if (!_thread_running) {
        isConnected = false;
        stop = true;
        break;
      }
      std::shared_ptr<MsgStream> msg = _sendQueue.Dequeue();
      const int n = msg->length();
      if (n >= MAX_VALID_BUFFER_LEN) {
        rt::Debug::LogError(kSendOverflow);
        isConnected = false;
        msg->Dispose();
        stop = true;
        break;
      }
      const uint32_t len = uint32_t(n);
      for (int i = 0; i < 4; ++i) _buffer_send[size_t(i)] = uint8_t(len >> (8 * i));
      if (n > 0) std::memcpy(_buffer_send.data() + 4, msg->data(), size_t(n));
      XOREncrypt::Encrypt(_buffer_send.data() + 4, n, 0);
      msg->Dispose();
      size_t sent = 0;
      const size_t total = size_t(n) + 4;
      while (sent < total) {
        const ssize_t r = ::send(fd, _buffer_send.data() + sent, total - sent, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        sent += size_t(r);
      }
      if (sent < total) {
        rt::Debug::LogError(kSendOverflow);
        isConnected = false;
        stop = true;
        break;
      }
    }
    if (stop) break;
  }
  while (auto left = _sendQueue.Dequeue()) left->Dispose();
  rt::Debug::Log("[NetWork]:Socket Send Thread Close");
}

void TcpSocket::RecvLoop() {
  const int fd = _inner_socket;
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  uint8_t head[4];
  std::vector<uint8_t> body(MAX_VALID_BUFFER_LEN, 0);
  while (_thread_running && isConnected) {
    const ssize_t h = ReadFull(fd, head, 4);
    if (h == 0) {
      isConnected = false;
      rt::Debug::Log("socket read faild 4 server disconnected");
      break;
    }
    if (h < 0) {
      isConnected = false;
      rt::Debug::Log(socket_endpoint::ErrorText("TcpSocket:", errno));
      rt::Debug::Log("socket read faild 1");
      break;
    }
    const int32_t n = int32_t(uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24);
    if (n >= MAX_VALID_BUFFER_LEN) {
      isConnected = false;
      rt::Debug::LogError("TcpSocket error send buffer overfollow 0x2  ");
      break;
    }
    if (n == 0) continue;
    if (n < 0 || ReadFull(fd, body.data(), size_t(n)) < n) {
      isConnected = false;
      rt::Debug::Log("socket read faild 2");
      break;
    }
    XOREncrypt::Decrypt(body.data(), n, 0);
    if (body[0] != 1) {
      rt::Debug::LogError("****************** unexp bytes headdrer=" + std::to_string(body[0]) + " len=" + std::to_string(n) +
                          " read_len=" + std::to_string(n));
      isConnected = false;
      break;
    }
    std::shared_ptr<MsgStream> msg = MsgStream::Parse(body.data(), n);
    if (msg->IsCustomCmd && msg->CustomType() == CustomMsgType::ping) {
      OnPingAnswer();
      msg->Dispose();
      --BattleServer::pingMsgNum;
    } else {
      _recvQueue.Enqueue(std::move(msg));
    }
  }
  isConnected = false;
  while (auto left = _recvQueue.Dequeue()) left->Dispose();
  rt::Debug::Log("[NetWork]:Socket Recv Thread Close");
}

void TcpSocket::CloseSocket() {
  const int fd = _inner_socket.exchange(-1);
  if (fd >= 0) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
}

void TcpSocket::Terminal() {
  if (hasTerminal) return;
  hasTerminal = true;
  if (isThreadInit) {
    _thread_running = false;
    rt::Debug::Log("[NetWork]:Socket Thread Terminal");
  }
  // Wake the receive thread, let both threads end, then give the descriptor back.
  const int fd = _inner_socket;
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  if (t_send.joinable()) t_send.join();
  if (t_recv.joinable()) t_recv.join();
  CloseSocket();
  isConnected = false;
}
