#pragma once
// What both older sockets share: one descriptor, the two locked queues, a send thread and a
// receive thread, and the frame both send (a little-endian int32 length, then the scrambled
// message bytes).
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "foundation/core/thread_safe_queue.h"
#include "net/sockets/socket_client.h"

class ThreadedSocket : public SocketClient {
 public:
  ~ThreadedSocket() override;

  // New queues, Connect, then the send thread and the receive thread.
  bool Startup(const std::string& ip, int port) override;
  virtual bool Connect(const std::string& ip, int port) = 0;
  // The socket owns every message handed to it: queued while connected, dropped otherwise.
  void AddSendMsg(std::shared_ptr<MsgStream> msg) override;
  std::shared_ptr<MsgStream> PickOneMsg() override;
  // Once: stops the threads, waits for them and closes the descriptor.
  void Terminal() override;

 protected:
  struct Names {
    const char* open;
    const char* terminal;
    const char* sendClose;
    const char* recvClose;
  };
  ThreadedSocket(Names names, size_t sendBuffer);

  virtual void BeforeStartup() {}
  virtual void SendLoop() = 0;
  virtual void RecvLoop() = 0;
  // The send thread's loop: a 1-ms pause per turn, then every queued message through `sendOne`
  // until it fails (the connection is then lost); what is left is dropped at the end.
  void RunSendLoop(const std::function<bool(const MsgStream&)>& sendOne);
  // Writes the frame of `msg` into the send buffer; its length.
  size_t Frame(const MsgStream& msg);
  // A received message: a ping answer is measured and dropped (true), anything else is queued.
  bool Received(std::shared_ptr<MsgStream> msg);
  // The end of the receive thread.
  void EndRecv();
  // Takes the descriptor and closes it.
  void CloseDescriptor();

  std::atomic<int> _inner_socket{-1};
  std::atomic<bool> _thread_running{true};
  std::vector<uint8_t> _buffer_send;

 private:
  Names names_;
  ThreadSafeQueue<std::shared_ptr<MsgStream>> _sendQueue, _recvQueue;
  std::thread t_send, t_recv;
  bool isThreadInit = false;
  bool hasTerminal = false;
};
