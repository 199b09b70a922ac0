#pragma once
// The one door to the account servers. JSON requests go unchanged to the gateway bridge's gate
// session; protocol-buffer requests are numbered, kept with a 10-s time-out and sent over the RPC
// socket. The client also follows the account connection's status, raises the scripts' periodic
// account tick, and routes the server's requests to the scripts (services beginning with "l") or
// to registered host-side services. Game thread only; the socket posts what it receives here.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/core/singleton.h"
#include "foundation/services/byte_converter.h"
#include "net/rpc/rpc_respone.h"
#include "net/rpc/rpc_tcp_socket.h"

class RpcService;

class RpcClient : public Singleton<RpcClient> {
 public:
  RpcClient();

  // Starts the gateway bridge's realm login to `ip`; the outcome arrives as status changes.
  void Connect(const std::string& ip);
  // The gate session exists and is not disposed.
  bool IsConnected() const;
  // Closes the RPC socket; unless forced, not again within 20 frames of the last time.
  void Disconnect(bool force);
  // The gate session came up: the RPC socket opens to the account servers' record port
  // (DevConfig::RpcServerAddress, "host:port"; nothing when it is empty or no address). Its own
  // status changes stay with it: the gate's status is the connection's. Closed when the gate goes.
  void OpenSocketBesideGate();
  void CloseSocketBesideGate();
  // JSON form: handed to the gateway bridge unchanged (no id, no time-out here).
  void SendRequest(const std::string& service, const std::string& method, const std::string& json, RpcCallback cb);
  // Protocol-buffer form over the RPC socket; answered at once with a time-out answer while the
  // gate session is down.
  template <class T>
  void SendRequest(const std::string& service, const std::string& method, const T& pb, RpcCallback cb) {
    SendRequestBytes(service, method, T::descriptor()->full_name(), Encode(pb), std::move(cb));
  }
  // An encoded rpc.Protocol answering the server's request `id`; nothing while not connected.
  void SendResponse(uint32_t id, std::vector<uint8_t> content);
  // The time-out sweep and the account tick (delta in seconds of real time).
  void UpdateTimeOut(float delta);
  void OnTcpStatusChange(RpcTcpSocket::Status status);
  void PushResponse(uint32_t id, const std::shared_ptr<RpcRespone>& resp);
  void PushResponse(uint32_t id, const std::vector<uint8_t>& content);
  void PushRequest(uint32_t id, const std::string& service, const std::string& method,
                   const std::vector<uint8_t>& content);
  // Answers a pending request at once with the shared time-out answer (a request the socket
  // cannot send).
  void FailRequest(uint32_t id);
  void SetTrustMe(const std::string& str);
  void TryCheckConnection();
  void ResetForHotUpdate();

  template <class T>
  static std::vector<uint8_t> Encode(const T& t) {
    return Kestrel::Service::ByteStorage::ByteConverter::ProtoBufToBytes(t);
  }
  template <class T>
  static T Decode(const std::vector<uint8_t>& raw) {
    return Kestrel::Service::ByteStorage::ByteConverter::BytesToProtoBuf<T>(raw, 0, int(raw.size()));
  }

  // ---- state (read by tests and the facade) ----
  std::shared_ptr<RpcTcpSocket> socket;
  std::map<uint32_t, std::shared_ptr<ClientRpcWrapper>> _request;
  int32_t nframe_dis = 0;
  RpcTcpSocket::Status _Status = RpcTcpSocket::Status::Disconnected;
  float tick = 0;
  // Sees every status change after the scripts and the supervisor (the host's trace, tests).
  std::function<void(RpcTcpSocket::Status)> statusObserver;
  const std::shared_ptr<RpcRespone>& timeOutAnswer() const { return _resp_time_out; }

 private:
  void SendRequestBytes(const std::string& service, const std::string& method, const std::string& typeName,
                        std::vector<uint8_t> pb, RpcCallback cb);
  void Deliver(uint32_t id, const std::shared_ptr<RpcRespone>& resp);

  std::vector<std::shared_ptr<ClientRpcWrapper>> _delay_timeout_call;
  std::shared_ptr<RpcRespone> _resp_time_out;
  // Host-side services by full class name; a name that is no service class is kept as none.
  std::unordered_map<std::string, std::shared_ptr<RpcService>> services;
};
