#include "net/sockets/udp_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/battle/msg_stream.h"
#include "net/sockets/socket_endpoint.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"

UdpSocket::~UdpSocket() { Terminal(); }

bool UdpSocket::Startup(const std::string& ip, int port) {
  _IsConnected = false;
  _sendQueue.Clear();
  _recvQueue.Clear();
  if (!Connect(ip, port)) return false;
  _thread_running = true;
  isThreadInit = true;
  t_send = std::thread([this] { SendLoop(); });
  t_recv = std::thread([this] { RecvLoop(); });
  rt::Debug::Log("[NetWork]:UdpSocket Thread Open");
  return true;
}

bool UdpSocket::Connect(const std::string& ip, int port) {
  if (port == 0 || ip.empty()) return false;
  rt::Debug::Log("connect battle udp-server " + ip + ":" + std::to_string(port));
  if (const int old = _inner_socket.exchange(-1); old >= 0) ::close(old);
  const int fd = socket_endpoint::ConnectDatagram(ip, port, 16384, 32768);
  if (fd < 0) {
    isConnected = false;
    return false;
  }
  _inner_socket = fd;
  isConnected = true;
  return true;
}

void UdpSocket::AddSendMsg(std::shared_ptr<MsgStream> msg) {
  if (!msg) return;
  if (_thread_running && isConnected)
    _sendQueue.Enqueue(std::move(msg));
  else
    msg->Dispose();
}

std::shared_ptr<MsgStream> UdpSocket::PickOneMsg() { return _recvQueue.Dequeue(); }

void UdpSocket::SendLoop() {
  const int fd = _inner_socket;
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
      rt::Time::clock().SleepFor(0.001);
      const int n = msg->length();
      bool sent = false;
      if (n < MAX_VALID_BUFFER_LEN) {
        const uint32_t len = uint32_t(n);
        for (int i = 0; i < 4; ++i) _buffer_send[size_t(i)] = uint8_t(len >> (8 * i));
        if (n > 0) std::memcpy(_buffer_send.data() + 4, msg->data(), size_t(n));
        XOREncrypt::Encrypt(_buffer_send.data() + 4, n, 0);
        sent = ::send(fd, _buffer_send.data(), size_t(n) + 4, MSG_NOSIGNAL) == ssize_t(n) + 4;
      }
      msg->Dispose();
      if (!sent) {
        rt::Debug::LogError("TcpSocket error send buffer overfollow 0x1  ");
        isConnected = false;
        stop = true;
        break;
      }
    }
    if (stop) break;
  }
  while (auto left = _sendQueue.Dequeue()) left->Dispose();
  rt::Debug::Log("[NetWork]:UdpSocket Send Thread Close");
}

void UdpSocket::RecvLoop() {
  const int fd = _inner_socket;
  std::vector<uint8_t> datagram(65536);
  while (_thread_running && isConnected) {
    // Bounded waits, so that Terminal is seen without a datagram arriving.
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 20);
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    const ssize_t r = ready < 0 ? -1 : ::recv(fd, datagram.data(), datagram.size(), 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      rt::Debug::Log(socket_endpoint::ErrorText("UdpSocket:", errno));
      break;
    }
    if (r < 5) continue;
    const int n = int(r) - 4;
    XOREncrypt::Decrypt(datagram.data() + 4, n, 0);
    std::shared_ptr<MsgStream> msg = MsgStream::Parse(datagram.data() + 4, n);
    _IsConnected = true;
    if (msg->IsCustomCmd && msg->CustomType() == CustomMsgType::ping) {
      OnPingAnswer();
      msg->Dispose();
    } else {
      _recvQueue.Enqueue(std::move(msg));
    }
  }
  isConnected = false;
  while (auto left = _recvQueue.Dequeue()) left->Dispose();
  rt::Debug::Log("[NetWork]:UdpSocket Recv Thread Close");
}

void UdpSocket::Terminal() {
  if (hasTerminal) return;
  hasTerminal = true;
  if (isThreadInit) {
    _thread_running = false;
    rt::Debug::Log("[NetWork]:UdpSocket Thread Terminal");
  }
  if (t_send.joinable()) t_send.join();
  if (t_recv.joinable()) t_recv.join();
  if (const int fd = _inner_socket.exchange(-1); fd >= 0) ::close(fd);
  isConnected = false;
}
