/*
 * Runs one TCP connection that carries framed, keyed RPC packages both ways. Connect opens it and
 * _AsyncConnect starts the read loop, in which _CheckReceive and _AsyncReceive take turns and post
 * decoded packages to RpcClient on the main thread. Outgoing items wait in _sendQueue; _CheckSend
 * writes one and _AsyncSend goes on to the next. _locker guards the connection, status and send
 * key, queue_lock_ the queue and sending_. Where both are held, _locker is taken first; the
 * reverse order could deadlock.
 */
#include "net/rpc/rpc_tcp_socket.h"

#include "foundation/config/dev_config.h"
#include "foundation/core/main_thread.h"
#include "foundation/util/utils.h"
#include "net/rpc/rpc_client.h"
#include "net/rpc/rpc_respone.h"
#include "rpc.pb.h"
#include "runtime/engine/log.h"
#include "runtime/netfw/async_socket.h"
#include "runtime/netfw/framework.h"

struct RpcTcpSocket::Conn {
  std::shared_ptr<rt::net::AsyncSocket> socket;
  // Each connection reassembles into its own buffer: a late completion of a replaced connection
  // never writes where the new one reads.
  RpcFrameReader reader;
};

namespace {

// The instance is looked up when the task runs, since the client may be gone by then.
void PostStatus(RpcTcpSocket::Status status) {
  MainThread::Post([status] {
    if (RpcClient::HasInstance()) RpcClient::ins()->OnTcpStatusChange(status);
  });
}

}  // namespace

std::string RpcTcpSocket::DEFAULT_ABCC() { return DevConfig::RpcTcpSocketKey; }

// Both keys start equal, but only EN_ABCC changes later; received frames are read with DE_ABCC
// throughout.
RpcTcpSocket::RpcTcpSocket() : EN_ABCC(DEFAULT_ABCC()), DE_ABCC(DEFAULT_ABCC()) {}

RpcTcpSocket::~RpcTcpSocket() {
  std::lock_guard lock(_locker);
  if (_socket) _socket->socket->Close();
}

bool RpcTcpSocket::IsConnected() const {
  std::lock_guard lock(_locker);
  return _socket && _socket->socket->IsConnected();
}

RpcTcpSocket::Status RpcTcpSocket::status() const {
  std::lock_guard lock(_locker);
  return s;
}

std::string RpcTcpSocket::sendKey() const {
  std::lock_guard lock(_locker);
  return EN_ABCC;
}

void RpcTcpSocket::OnStatusChange(Status status) {
  std::lock_guard lock(_locker);
  SetStatusLocked(status);
}

// The caller holds _locker, which is not recursive, so the Locked methods must not take it again.
void RpcTcpSocket::SetStatusLocked(Status status) {
  s = status;
  if (reports_status_) PostStatus(status);
}

void RpcTcpSocket::Connect(const std::string& ip, int port) {
  if (IsConnected()) return;
  std::shared_ptr<Conn> conn;
  {
    std::lock_guard lock(_locker);
    if (s == Status::Connecting && _socket) return;
    if (_socket) _socket->socket->Close();
    _socket.reset();
    // A key set by SetTruseMeString belongs to one connection, so a new one starts from the
    // default.
    EN_ABCC = DEFAULT_ABCC();
    try {
      std::string address;
      int family = 0;
      Utils::IPV4ToIPV6(ip, address, family);
      rt::net::Framework* fw = rt::net::Framework::Current();
      if (!fw) throw std::runtime_error("no session framework");
      if (port <= 0 || port > 65535) throw std::invalid_argument("bad port");
      conn = std::make_shared<Conn>();
      conn->socket = rt::net::AsyncSocket::Create(fw->network());
      conn->socket->SetNoDelay(DevConfig::RpcTcpSocketNoDelay);
      // Stored before the connect starts, because _AsyncConnect takes any connection other than
      // _socket for a replaced one.
      _socket = conn;
      SetStatusLocked(Status::Connecting);
      conn->socket->Connect(address, uint16_t(port), [self = shared_from_this(), conn](const std::error_code& e) {
        self->_AsyncConnect(conn, e);
      });
    } catch (const std::exception& e) {
      rt::Debug::LogWarning(e.what());
      _socket.reset();
      SetStatusLocked(Status::Disconnected);
    }
  }
}

void RpcTcpSocket::_AsyncConnect(const std::shared_ptr<Conn>& conn, std::error_code error) {
  {
    std::lock_guard lock(_locker);
    // This connection is no longer the current one, so its late result must not alter the status,
    // key or queue.
    if (conn != _socket) {
      conn->socket->Close();
      return;
    }
    if (error) {
      SetStatusLocked(Status::ConnectFaild);
      return;
    }
    EN_ABCC = DEFAULT_ABCC();
    conn->socket->SetNoDelay(DevConfig::RpcTcpSocketNoDelay);
    conn->socket->SetBufferSizes(131072, 131072);
    {
      // Items queued before this point are discarded, and sending_ is cleared so that the new
      // connection can send its first frame.
      std::lock_guard q(queue_lock_);
      _sendQueue.clear();
      sending_ = false;
    }
    conn->reader.Reset();
    SetStatusLocked(Status::Connected);
  }
  _CheckReceive(conn);
}

void RpcTcpSocket::SendRequest(std::shared_ptr<ClientRpcWrapper> request) {
  // fatal_error_ is never cleared, so a socket object that has it set refuses requests for good.
  // The callback runs on the calling thread, before SendRequest returns.
  if (fatal_error_) {
    auto resp = std::make_shared<RpcRespone>();
    resp->timeout = true;
    resp->ok = false;
    request->InVoke(resp);
    return;
  }
  {
    std::lock_guard q(queue_lock_);
    _sendQueue.push_back(std::move(request));
  }
  _CheckSend();
}

void RpcTcpSocket::SendResponse(std::shared_ptr<ClientRpcWrapper> response) {
  {
    std::lock_guard q(queue_lock_);
    _sendQueue.push_back(std::move(response));
  }
  _CheckSend();
}

void RpcTcpSocket::_CheckSend() {
  std::shared_ptr<Conn> conn;
  std::string key;
  {
    // The connection and key are copied under _locker, which is released before queue_lock_ is
    // taken, so the two are never held in reverse order.
    std::lock_guard lock(_locker);
    conn = _socket;
    key = EN_ABCC;
  }
  if (!conn || !conn->socket->IsConnected()) {
    {
      // Without a live connection the queue is emptied, not kept for a later one. The inner scope
      // frees queue_lock_ before _Disconnect, which may take it again.
      std::lock_guard q(queue_lock_);
      _sendQueue.clear();
      sending_ = false;
    }
    _Disconnect();
    return;
  }
  std::lock_guard q(queue_lock_);
  // Goes round again only past items that could not be sent: starting a Send sets sending_ and
  // ends the loop until _AsyncSend clears it.
  while (!sending_ && !_sendQueue.empty()) {
    std::shared_ptr<ClientRpcWrapper> item = std::move(_sendQueue.front());
    _sendQueue.pop_front();
    rpc::RpcPackage pkg;
    if (item->type == ClientRpcWrapper::Type::Request) {
      auto* req = pkg.mutable_request();
      req->set_method(item->method);
      req->set_service(item->service);
      req->set_id(item->id);
      rpc::Protocol content;
      // Type 2 marks bytes and type 1 text; a request with neither is sent without content.
      if (item->_pb) {
        content.set_type(2);
        content.set_pb(std::string(item->_pb->begin(), item->_pb->end()));
        req->set_content(content.SerializeAsString());
      } else if (item->_json) {
        content.set_type(1);
        content.set_json(*item->_json);
        req->set_content(content.SerializeAsString());
      }
    } else if (item->type == ClientRpcWrapper::Type::Response) {
      auto* resp = pkg.mutable_response();
      resp->set_id(item->id);
      if (item->_pb) resp->set_content(std::string(item->_pb->begin(), item->_pb->end()));
    } else {
      rt::Debug::LogError("unsuport type " + std::to_string(int(item->type)));
      continue;
    }
    const std::string encoded = pkg.SerializeAsString();
    std::optional<std::vector<uint8_t>> frame;
    if (encoded.size() < size_t(MAX_RPC_PACKAGE_LEN))
      frame = RpcFrame::Encode(std::vector<uint8_t>(encoded.begin(), encoded.end()), key,
                               DevConfig::RpcTcpSocketCompressBufferLen);
    if (!frame) {
      // Too long to send: a request hears its failure now rather than at its time-out.
      if (item->type == ClientRpcWrapper::Type::Request) {
        const uint32_t id = item->id;
        // Only the id is captured, and the failure is posted, so that no client code runs while
        // queue_lock_ is held.
        MainThread::Post([id] {
          if (RpcClient::HasInstance()) RpcClient::ins()->FailRequest(id);
        });
      }
      continue;
    }
    sending_ = true;
    auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(*frame));
    conn->socket->Send(
        bytes, [self = shared_from_this(), conn](const std::error_code& e, size_t) { self->_AsyncSend(conn, e); });
  }
}

void RpcTcpSocket::_AsyncSend(const std::shared_ptr<Conn>& conn, std::error_code error) {
  {
    std::lock_guard lock(_locker);
    // A late completion of an old connection must not clear sending_, which may now stand for a
    // frame of the new one.
    if (conn != _socket) {
      conn->socket->Close();
      return;
    }
  }
  if (error) {
    rt::Debug::LogWarning(error.message());
    _Disconnect();
    return;
  }
  {
    std::lock_guard q(queue_lock_);
    sending_ = false;
  }
  _CheckSend();
}

void RpcTcpSocket::_CheckReceive(const std::shared_ptr<Conn>& conn) {
  // The read goes straight into the reader's buffer, and the captured conn keeps that buffer alive
  // until the read completes.
  conn->socket->Receive(
      conn->reader.space(), conn->reader.spaceSize(),
      [self = shared_from_this(), conn](const std::error_code& e, size_t n) { self->_AsyncReceive(conn, e, n); });
}

void RpcTcpSocket::_AsyncReceive(const std::shared_ptr<Conn>& conn, std::error_code error, size_t n) {
  std::lock_guard lock(_locker);
  if (conn != _socket) {
    conn->socket->Close();
    return;
  }
  if (error || n < 1) return DisconnectLocked();
  conn->reader.Received(n);
  rpc::RpcPackage pkg;
  // One read may bring several packages or part of one, so packages are taken until the reader
  // needs more, and only then is the next read started.
  for (;;) {
    switch (conn->reader.Next(DE_ABCC, pkg)) {
      case RpcFrameReader::Result::NeedMore:
        _CheckReceive(conn);
        return;
      case RpcFrameReader::Result::Bad:
        return DisconnectLocked();
      case RpcFrameReader::Result::Package:
        break;
    }
    Incoming in = Interpret(pkg);
    switch (in.kind) {
      case Incoming::Kind::Response:
        MainThread::Post([id = in.id, resp = std::move(in.response)] {
          if (RpcClient::HasInstance()) RpcClient::ins()->PushResponse(id, resp);
        });
        break;
      case Incoming::Kind::Request:
        MainThread::Post([in = std::move(in)] {
          if (RpcClient::HasInstance()) RpcClient::ins()->PushRequest(in.id, in.service, in.method, in.content);
        });
        break;
      case Incoming::Kind::Bad:
        return DisconnectLocked();
    }
  }
}

// An answer whose content does not parse leaves kind at its default, Bad, and so does a package
// with neither part; _AsyncReceive then disconnects.
RpcTcpSocket::Incoming RpcTcpSocket::Interpret(const rpc::RpcPackage& pkg) {
  Incoming in;
  if (pkg.has_response()) {
    auto resp = std::make_shared<RpcRespone>();
    resp->protocol = std::make_shared<rpc::Protocol>();
    if (!resp->protocol->ParseFromString(pkg.response().content())) return in;
    resp->timeout = false;
    resp->ok = true;
    in.kind = Incoming::Kind::Response;
    in.id = pkg.response().id();
    in.response = std::move(resp);
  } else if (pkg.has_request()) {
    const rpc::RpcRequest& r = pkg.request();
    in.kind = Incoming::Kind::Request;
    in.id = r.id();
    in.service = r.service();
    in.method = r.method();
    in.content.assign(r.content().begin(), r.content().end());
  }
  return in;
}

void RpcTcpSocket::_Disconnect() {
  std::lock_guard lock(_locker);
  DisconnectLocked();
}

// The caller holds _locker. Disconnected is posted only when there was a connection to drop, so
// repeated calls report it once.
void RpcTcpSocket::DisconnectLocked() {
  // A connect under way is not interrupted.
  if (s == Status::Connecting) return;
  EN_ABCC = DEFAULT_ABCC();
  if (_socket) {
    _socket->socket->Close();
    _socket.reset();
    {
      std::lock_guard q(queue_lock_);
      sending_ = false;
    }
    if (reports_status_) PostStatus(Status::Disconnected);
  }
}

void RpcTcpSocket::Terminal() {
  _Disconnect();
  std::lock_guard q(queue_lock_);
  _sendQueue.clear();
}

void RpcTcpSocket::SetTruseMeString(const std::string& str) {
  std::lock_guard lock(_locker);
  if (str.size() < 16) {
    fatal_error_ = true;
    return;
  }
  std::string key = str;
  // Going upwards, each sum uses a neighbour not yet changed: bytes 1, 2, 3 begin the key with 3,
  // 5. Sums wrap at 256, so 200 + 100 gives 44. The bytes from the 16th on stay as given.
  for (size_t i = 0; i < 15; ++i) key[i] = char(uint8_t(uint8_t(key[i]) + uint8_t(key[i + 1])));
  EN_ABCC = key;
}
