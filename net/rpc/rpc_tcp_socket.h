#pragma once
// The request client's own channel to the account servers: numbered requests and responses in
// both directions over one TCP connection, each an rpc.RpcPackage in the frame of rpc_frame.h.
// Operations start on the game thread; connect, send and receive complete on the network's I/O
// thread, and whatever reaches the request client is posted to the game thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "net/rpc/rpc_frame.h"

class ClientRpcWrapper;
class RpcRespone;
namespace rpc {
class RpcPackage;
}
namespace rt::net {
class AsyncSocket;
}

class RpcTcpSocket : public std::enable_shared_from_this<RpcTcpSocket> {
 public:
  // The account connection's state as the request client and the scripts see it.
  enum class Status : int { Connecting = 1, Connected = 2, ConnectFaild = 3, Disconnected = 4 };
  static constexpr int MAX_RPC_PACKAGE_LEN = RpcFrame::MAX_RPC_PACKAGE_LEN;
  // The key agreed with the server (a setting: DevConfig::RpcTcpSocketKey).
  static std::string DEFAULT_ABCC();

  RpcTcpSocket();
  ~RpcTcpSocket();
  RpcTcpSocket(const RpcTcpSocket&) = delete;
  RpcTcpSocket& operator=(const RpcTcpSocket&) = delete;

  // Needs an installed session framework (its I/O thread); without one, or for a text that is no
  // address, Disconnected is reported.
  void Connect(const std::string& ip, int port);
  bool IsConnected() const;
  // After a failed key derivation a request is answered at once with a time-out answer.
  void SendRequest(std::shared_ptr<ClientRpcWrapper> request);
  void SendResponse(std::shared_ptr<ClientRpcWrapper> response);
  void Terminal();
  // The send key from the scripts' text: 16 bytes or more, each of the first 15 added to the next.
  void SetTruseMeString(const std::string& str);
  void OnStatusChange(Status status);

  // What one received package hands on: an answer (its id and decoded body), a request of the
  // server (its id, service, method and body as sent), or nothing (the connection ends).
  struct Incoming {
    enum class Kind { Response, Request, Bad } kind = Kind::Bad;
    uint32_t id = 0;
    std::shared_ptr<RpcRespone> response;
    std::string service, method;
    std::vector<uint8_t> content;
  };
  static Incoming Interpret(const rpc::RpcPackage& pkg);

  // Off: status changes stay with the socket (status()) and do not reach the request client. The
  // socket opened beside the gate session runs so: the gate's status is the account connection's.
  void SetReportsStatus(bool on) { reports_status_ = on; }

  bool fatal_error() const { return fatal_error_.load(); }
  Status status() const;
  std::string sendKey() const;

 private:
  struct Conn;
  void SetStatusLocked(Status status);
  void _CheckSend();
  void _AsyncConnect(const std::shared_ptr<Conn>& conn, std::error_code error);
  void _AsyncSend(const std::shared_ptr<Conn>& conn, std::error_code error);
  void _CheckReceive(const std::shared_ptr<Conn>& conn);
  void _AsyncReceive(const std::shared_ptr<Conn>& conn, std::error_code error, size_t n);
  void _Disconnect();
  void DisconnectLocked();

  mutable std::mutex _locker;
  std::shared_ptr<Conn> _socket;
  Status s = Status::Disconnected;
  std::string EN_ABCC;
  const std::string DE_ABCC;
  std::atomic<bool> fatal_error_{false};
  std::atomic<bool> reports_status_{true};

  std::mutex queue_lock_;
  std::deque<std::shared_ptr<ClientRpcWrapper>> _sendQueue;
  // One frame in flight at a time, so frames never interleave on the wire.
  bool sending_ = false;
};
