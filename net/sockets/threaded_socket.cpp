/*
 * Runs one connection with a send thread and a receive thread that meet the caller only through
 * two queues. Startup empties the queues, connects and starts the threads; AddSendMsg feeds the
 * sender, and PickOneMsg hands out what Received has queued. A failed send and EndRecv both clear
 * isConnected, which ends the send loop. Terminal stops and joins the threads.
 */
#include "net/sockets/threaded_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "net/battle/msg_stream.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"

ThreadedSocket::ThreadedSocket(Names names, size_t sendBuffer) : _buffer_send(sendBuffer), names_(names) {}

ThreadedSocket::~ThreadedSocket() { Terminal(); }

bool ThreadedSocket::Startup(const std::string& ip, int port) {
  BeforeStartup();
  _sendQueue.Clear();
  _recvQueue.Clear();
  if (!Connect(ip, port)) return false;
  // Set before the threads start, because the send loop tests it on entry and would end at once on
  // false.
  _thread_running = true;
  isThreadInit = true;
  t_send = std::thread([this] { SendLoop(); });
  t_recv = std::thread([this] { RecvLoop(); });
  rt::Debug::Log(names_.open);
  return true;
}

void ThreadedSocket::AddSendMsg(std::shared_ptr<MsgStream> msg) {
  if (!msg) return;
  if (_thread_running && isConnected)
    _sendQueue.Enqueue(std::move(msg));
  else
    msg->Dispose();
}

std::shared_ptr<MsgStream> ThreadedSocket::PickOneMsg() { return _recvQueue.Dequeue(); }

void ThreadedSocket::RunSendLoop(const std::function<bool(const MsgStream&)>& sendOne) {
  bool stop = false;
  while (!stop && _thread_running && isConnected) {
    rt::Time::clock().SleepFor(0.001);
    while (!_sendQueue.Empty() && isConnected) {
      if (!_thread_running) {
        isConnected = false;
        stop = true;
        break;
      }
      std::shared_ptr<MsgStream> msg = _sendQueue.Dequeue();
      const bool sent = sendOne(*msg);
      msg->Dispose();
      if (!sent) {
        isConnected = false;
        stop = true;
        break;
      }
    }
  }
  while (auto left = _sendQueue.Dequeue()) left->Dispose();
  rt::Debug::Log(names_.sendClose);
}

// The caller must have checked that the message length plus 4 fits _buffer_send.
size_t ThreadedSocket::Frame(const MsgStream& msg) {
  const int n = msg.length();
  // Lowest byte first: a length of 300 (0x12C) is written as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) _buffer_send[size_t(i)] = uint8_t(uint32_t(n) >> (8 * i));
  if (n > 0) std::memcpy(_buffer_send.data() + 4, msg.data(), size_t(n));
  XOREncrypt::Encrypt(_buffer_send.data() + 4, n, 0);
  return size_t(n) + 4;
}

bool ThreadedSocket::Received(std::shared_ptr<MsgStream> msg) {
  if (msg->IsCustomCmd && msg->CustomType() == CustomMsgType::ping) {
    OnPingAnswer();
    msg->Dispose();
    return true;
  }
  _recvQueue.Enqueue(std::move(msg));
  return false;
}

void ThreadedSocket::EndRecv() {
  isConnected = false;
  while (auto left = _recvQueue.Dequeue()) left->Dispose();
  rt::Debug::Log(names_.recvClose);
}

void ThreadedSocket::CloseDescriptor() {
  // The exchange leaves -1 behind, so a second call finds nothing to close.
  if (const int fd = _inner_socket.exchange(-1); fd >= 0) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
}

void ThreadedSocket::Terminal() {
  // A derived destructor and the base destructor may both call this; the second call returns here.
  if (hasTerminal) return;
  hasTerminal = true;
  if (isThreadInit) {
    _thread_running = false;
    rt::Debug::Log(names_.terminal);
  }
  // Wake a blocked receive, let both threads end, then give the descriptor back.
  if (const int fd = _inner_socket; fd >= 0) ::shutdown(fd, SHUT_RDWR);
  if (t_send.joinable()) t_send.join();
  if (t_recv.joinable()) t_recv.join();
  // Closed only after the joins, since a loop may still be using its own copy of the descriptor
  // number.
  CloseDescriptor();
  isConnected = false;
}
