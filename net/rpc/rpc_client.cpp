/*
 * Matches account requests with their answers and follows the state of the connection. A
 * protocol-buffer request waits in _request under its id until exactly one of three paths takes it
 * out: Deliver with an answer, FailRequest, or the sweep in UpdateTimeOut. JSON requests bypass
 * that table and go straight to ETGateBridge. OnTcpStatusChange keeps _Status, which together with
 * the gate session decides whether the periodic script tick fires. Requests coming from the server
 * are split by the first letter of their service name.
 */
#include "net/rpc/rpc_client.h"

#include <fmt/format.h>

#include <charconv>

#include "account/bridge/gateway_server.h"
#include "foundation/config/dev_config.h"
#include "foundation/core/event_dispatcher.h"
#include "foundation/util/utils.h"
#include "net/battle/et_gate_bridge.h"
#include "net/rpc/rpc_service.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/math/random.h"
#include "ui/lua/lua_mgr.h"

namespace {

// The event system makes the client at its start.
[[maybe_unused]] const bool kMakerInstalled = (
    EventSystem::rpcClientMaker = [] { RpcClient::ins(); }, true);

void FireNet(const std::string& name, const std::vector<rt::Variant>& values = {}) {
  if (LuaMgr* lua = LuaMgr::ins()) lua->CallGlobalEvent("Net", name, values);
}

}  // namespace

// This one time-out answer is shared by the sweep and FailRequest, so a callback that changed it
// would change it for later requests too.
RpcClient::RpcClient() : socket(std::make_shared<RpcTcpSocket>()), _resp_time_out(std::make_shared<RpcRespone>()) {
  _resp_time_out->timeout = true;
  _resp_time_out->ok = false;
}

void RpcClient::Connect(const std::string& ip) { ETGateBridge::Connect(ip); }

bool RpcClient::IsConnected() const { return ETGateBridge::IsGateConnected(); }

void RpcClient::Disconnect(bool force) {
  const int frame = rt::Time::frameCount();
  // With a last close at frame 100, an unforced call at frame 120 is ignored and one at 121 goes
  // through. A forced close also restarts this count.
  if (!force && frame - nframe_dis <= 20) return;
  socket->Terminal();
  nframe_dis = frame;
}

void RpcClient::OpenSocketBesideGate() {
  const std::string& address = DevConfig::RpcServerAddress;
  // Splits at the last colon, so the host part may itself contain colons. A colon at position 0
  // means there is no host, and nothing is opened.
  const size_t colon = address.rfind(':');
  if (address.empty() || colon == std::string::npos || colon == 0) return;
  int port = 0;
  const char* first = address.data() + colon + 1;
  const char* last = address.data() + address.size();
  auto [end, ec] = std::from_chars(first, last, port);
  // The whole remainder must be digits: "80x" parses as 80 but stops before the end, so it is
  // refused.
  if (ec != std::errc() || end != last) {
    rt::Debug::LogWarning("rpc: \"" + address + "\" names no port");
    return;
  }
  // Has to come before Connect, so that no status of the new connection is reported as the account
  // connection's.
  socket->SetReportsStatus(false);
  socket->Connect(address.substr(0, colon), port);
}

void RpcClient::CloseSocketBesideGate() { socket->Terminal(); }

void RpcClient::SendRequest(const std::string& service, const std::string& method, const std::string& json,
                            RpcCallback cb) {
  ETGateBridge::SendRequest(service, method, json, std::move(cb));
}

void RpcClient::SendRequestBytes(const std::string& service, const std::string& method, const std::string& typeName,
                                 std::vector<uint8_t> pb, RpcCallback cb) {
  rt::Debug::LogError(service + "--" + method + "--" + typeName);
  // The gate session decides here, not the RPC socket. The callback then runs before this call
  // returns, so callers must be ready for an immediate answer.
  if (!IsConnected()) {
    auto resp = std::make_shared<RpcRespone>();
    resp->timeout = true;
    resp->ok = false;
    if (cb) cb(resp);
    return;
  }
  auto wrapper = std::make_shared<ClientRpcWrapper>(service, method, std::move(pb), std::move(cb));
  // Stored before sending, so that a FailRequest raised during the send already finds the id.
  _request[wrapper->id] = wrapper;
  socket->SendRequest(wrapper);
}

void RpcClient::SendResponse(uint32_t id, std::vector<uint8_t> content) {
  if (!IsConnected()) return;
  socket->SendResponse(std::make_shared<ClientRpcWrapper>(id, std::move(content)));
}

void RpcClient::UpdateTimeOut(float delta) {
  _delay_timeout_call.clear();
  for (auto& [id, w] : _request) {
    w->time -= delta;
    // Expired requests are only collected here, because erasing from the map or running a callback
    // that sends a new request would disturb the loop over it.
    if (w->time <= 0) _delay_timeout_call.push_back(w);
  }
  for (auto& w : _delay_timeout_call) {
    w->InVoke(_resp_time_out);
    _request.erase(w->id);
  }
  _delay_timeout_call.clear();
  tick += delta;
  // The tick grows while disconnected too, but fires only when both the live gate session and the
  // last reported status say connected.
  if (IsConnected() && _Status == RpcTcpSocket::Status::Connected && tick > float(DevConfig::TimeTickForRPC)) {
    tick = 0;
    FireNet("RPC_CLIENT_TICK");
  }
}

void RpcClient::OnTcpStatusChange(RpcTcpSocket::Status status) {
  // Scripts hear of the change before _Status is updated; the GatewayServer calls below come after
  // it.
  FireNet("ON_RPC_SERVER_STATUS_CHANGE", {rt::Variant(int(status))});
  GatewayServer* gw = GatewayServer::ins();
  switch (status) {
    case RpcTcpSocket::Status::Connected: {
      const int half = DevConfig::TimeTickForRPC / 2;
      const int k = half < 1 ? 0 : rt::Random::Range(0, half);
      const float r = rt::Random::Range(-3.0f, -1.0f);
      // Starts the count partway, so clients that connect together do not all tick together.
      // Subtracting the negative r adds 1 to 3 seconds: k = 10 and r = -2 start the tick at 12.
      tick = float(k) - r;
      _Status = status;
      if (gw) gw->OnServerConnected();
      break;
    }
    case RpcTcpSocket::Status::Disconnected:
      if (_Status == RpcTcpSocket::Status::Connected) tick = 0;
      _Status = status;
      if (gw) gw->OnServerDisconnected();
      break;
    case RpcTcpSocket::Status::ConnectFaild:
      _Status = status;
      if (gw) gw->OnServerConnectFaild();
      break;
    case RpcTcpSocket::Status::Connecting:
      _Status = status;
      break;
  }
  if (statusObserver) statusObserver(status);
}

void RpcClient::Deliver(uint32_t id, const std::shared_ptr<RpcRespone>& resp) {
  auto it = _request.find(id);
  if (it == _request.end()) return;  // timed out already, or never asked
  auto wrapper = it->second;
  // Erased before the callback runs, so a second answer with the same id finds nothing; the local
  // wrapper keeps the request alive meanwhile.
  _request.erase(it);
  if (resp->protocol && resp->protocol->timestamp() > 0) Utils::SetCurrentServerTime(resp->protocol->timestamp());
  resp->timesend -= wrapper->ts;
  wrapper->InVoke(resp);
}

void RpcClient::PushResponse(uint32_t id, const std::shared_ptr<RpcRespone>& resp) {
  // The bodies stay out of the log.
  const rpc::Protocol* p = resp ? resp->protocol.get() : nullptr;
  rt::Debug::LogError(fmt::format("{}   json:{}   pb:{}", id, p ? p->json().size() : 0, p ? p->pb().size() : 0));
  if (resp) Deliver(id, resp);
}

void RpcClient::PushResponse(uint32_t id, const std::vector<uint8_t>& content) {
  // Checked first to spare decoding an answer nobody waits for.
  if (!_request.count(id)) return;
  auto resp = std::make_shared<RpcRespone>();
  try {
    resp->protocol = std::make_shared<rpc::Protocol>(Decode<rpc::Protocol>(content));
  } catch (const std::exception& e) {
    rt::Debug::LogException(e);
    // The request stays in _request, so its callback still gets the time-out answer from a later
    // sweep.
    return;
  }
  resp->ok = true;
  resp->timeout = false;
  Deliver(id, resp);
}

void RpcClient::FailRequest(uint32_t id) {
  auto it = _request.find(id);
  if (it == _request.end()) return;
  auto wrapper = it->second;
  _request.erase(it);
  wrapper->InVoke(_resp_time_out);
}

void RpcClient::PushRequest(uint32_t id, const std::string& service, const std::string& method,
                            const std::vector<uint8_t>& content) {
  // Script services are decoded and passed on by payload type, 2 for protocol buffer and 1 for
  // JSON. Any other type reaches no script, though its timestamp still sets the server time.
  if (!service.empty() && service[0] == 'l') {
    rpc::Protocol p;
    try {
      p = Decode<rpc::Protocol>(content);
    } catch (const std::exception&) {
      return;
    }
    rt::Debug::LogError("PushRequest " + method);
    if (p.timestamp() > 0) Utils::SetCurrentServerTime(p.timestamp());
    LuaMgr* lua = LuaMgr::ins();
    if (!lua) return;
    if (p.type() == 2)
      lua->CallRpcRequestPB(int(id), service, method, std::vector<uint8_t>(p.pb().begin(), p.pb().end()));
    else if (p.type() == 1)
      lua->CallRpcRequestJSON(int(id), service, method, p.json());
    return;
  }
  // A host-side service: only classes registered as RPC services are ever made.
  const std::string key = "Services." + service;
  auto it = services.find(key);
  if (it == services.end()) {
    bool known = false;
    auto made = RpcService::CreateByName(key, known);
    if (!known) {
      rt::Debug::LogWarning("UnKnown services:" + key);
      return;
    }
    // Kept by full name, so each service is created once and later requests reuse it. Unknown
    // names are not stored and are looked up again every time.
    it = services.emplace(key, made).first;
  }
  rpc::Protocol p;
  try {
    p = Decode<rpc::Protocol>(content);
  } catch (const std::exception& e) {
    rt::Debug::LogException(e);
    return;
  }
  if (p.type() == 1)
    rt::Debug::LogWarning("[Server Rpc Call]:" + key + "." + method + " params----json");
  else if (p.type() == 2)
    rt::Debug::LogWarning("[Server Rpc Call]:" + key + "." + method + " params----pb");
}

void RpcClient::SetTrustMe(const std::string& str) {
  if (socket->IsConnected()) socket->SetTruseMeString(str);
}

void RpcClient::TryCheckConnection() {
  if (IsConnected()) return;
  if (GatewayServer* gw = GatewayServer::ins()) gw->CheckStatus();
}

// Sets the fields directly, without raising status events. Pending requests, created services and
// the socket are left as they are.
void RpcClient::ResetForHotUpdate() {
  tick = 0;
  nframe_dis = 0;
  _Status = RpcTcpSocket::Status::Disconnected;
}
