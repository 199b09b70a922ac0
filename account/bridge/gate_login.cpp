// The gateway bridge's account half: the realm and gate logins, the verify request, the gate
// session's sends, calls and end, and the focus rule of networked battles.
#include <charconv>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "account.pb.h"
#include "account/bridge/heart_beat_component.h"
#include "account/bridge/player_data.h"
#include "net/battle/battle_server.h"
#include "net/battle/et_gate_bridge.h"
#include "net/rpc/rpc_client.h"
#include "net/rpc/rpc_respone.h"
#include "proto/opcode_table.h"
#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"

namespace {

using Status = RpcTcpSocket::Status;

// Maps a message to its opcode by its type name. Opcode 0 means the table has no entry, and
// throwing then keeps such a message from being sent.
uint16_t OpcodeOf(const google::protobuf::Message& m) {
  const uint16_t opcode = OuterOpcode::Of(m.GetDescriptor()->name());
  if (opcode == 0) throw std::invalid_argument("no opcode for " + m.GetTypeName());
  return opcode;
}

// Gives null both when no session factory is set and when the factory throws, so Login has one
// case to test.
std::shared_ptr<ETGateBridge::Session> OpenSession(const std::string& address) {
  try {
    return ETGateBridge::CreateSession ? ETGateBridge::CreateSession(address) : nullptr;
  } catch (const std::exception& e) {
    rt::Debug::LogWarning(std::string("gateway bridge: ") + e.what());
    return nullptr;
  }
}

// The whole text as a decimal int64, or nothing.
bool ParseAccountId(const std::string& text, int64_t& out) {
  const char* end = text.data() + text.size();
  // from_chars stops at the first character that is no digit, so p == end is what refuses "12a".
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && !text.empty();
}

}  // namespace

// Starts as a failure and with its protocol record allocated, so a handler can call set_json
// straight away and has to set ok itself on success.
std::shared_ptr<RpcRespone> ETGateBridge::NewAnswer() {
  auto resp = std::make_shared<RpcRespone>();
  resp->protocol = std::make_shared<rpc::Protocol>();
  resp->ok = false;
  resp->timeout = false;
  return resp;
}

bool ETGateBridge::IsGateConnected() { return GateSession && !GateSession->IsDisposed(); }

void ETGateBridge::Connect(const std::string& ip) {
  RpcClient::ins()->OnTcpStatusChange(Status::Connecting);
  // The member is emptied before Dispose, so whatever the disposal triggers finds no realm session
  // held.
  if (auto old = std::move(RealmSession)) {
    RealmSession.reset();
    old->Dispose();
  }
  auto failed = [] { RpcClient::ins()->OnTcpStatusChange(Status::ConnectFaild); };
  try {
    const std::string& device = rt::SystemInfo::deviceUniqueIdentifier();
    auto session = CreateSession ? CreateSession(ip) : nullptr;
    if (!session) throw std::runtime_error("no realm session to " + ip);
    RealmSession = session;
    account::C2R_Login login;
    login.set_account(device);
    session->Call(OpcodeOf(login), login, [failed](const google::protobuf::Message* answer) {
      const auto* r = dynamic_cast<const account::R2C_Login*>(answer);
      if (!r) return failed();
      // Address and key are stored before Connected is reported, because a listener may call Login
      // at once and Login reads both. Connected here means that the realm has answered; the gate
      // session is opened later, in Login.
      GateAddress = r->address();
      GateKey = r->key();
      RpcClient::ins()->OnTcpStatusChange(Status::Connected);
    });
  } catch (const std::exception& e) {
    rt::Debug::LogWarning(e.what());
    failed();
  }
}

// The request text is ignored: the address and key come from the last realm answer. The new
// session is held by the login's callback alone and becomes GateSession once its profile has been
// read, so IsGateConnected stays false meanwhile. Success and failure both end in finish.
void ETGateBridge::Login(const std::string&, RequestCallback cb) {
  std::shared_ptr<Session> previous = GateSession;
  auto resp = ETGateBridge::NewAnswer();
  // Not connected while the login runs.
  GateSession.reset();
  // The callback runs before the old sessions are disposed. With the realm session gone, Verify
  // answers ok false until Connect opens another one.
  auto finish = [cb, resp, previous] {
    if (cb) cb(resp);
    if (auto realm = std::move(RealmSession)) {
      RealmSession.reset();
      realm->Dispose();
    }
    // Its end hook finds another session held (or none) and leaves it alone.
    if (previous) previous->Dispose();
  };
  auto fail = [resp, finish](const std::shared_ptr<Session>& fresh) {
    // A session that failed its login is never installed.
    if (fresh) fresh->Dispose();
    RpcClient::ins()->OnTcpStatusChange(Status::Disconnected);
    resp->ok = false;
    resp->timeout = true;
    resp->protocol->set_json("{\"ret\":3}");
    finish();
  };
  std::shared_ptr<Session> fresh = OpenSession(GateAddress);
  if (!fresh) return fail(nullptr);
  account::C2G_LoginGate login;
  login.set_key(GateKey);
  fresh->Call(OpcodeOf(login), login, [fresh, resp, finish, fail](const google::protobuf::Message* answer) {
    const auto* a = dynamic_cast<const account::G2C_LoginGate*>(answer);
    if (!a) return fail(fresh);
    // Everything that can fail comes before the session is installed.
    int64_t account = 0;
    // The account id is taken from the profile's uuid and must be a full decimal int64; a login
    // without one is treated as failed, although the gate accepted it.
    if (!ParseAccountId(a->info().uuid(), account)) {
      rt::Debug::LogWarning("gate login: the profile's uuid is no account id");
      return fail(fresh);
    }
    std::string json = GetDataPlayerBaseInfo(a->info());
    HeartBeatComponent::Attach(fresh);
    // The hook is attached to the session itself, so a shared_ptr in it would make the session
    // keep itself alive.
    std::weak_ptr<Session> own = fresh;
    SessionListenComponent::Attach(*fresh, [own] {
      // Only the session held ends the connection; one replaced by a newer login does not.
      auto s = own.lock();
      if (s && s == GateSession) OnGateDisconnect();
    });
    // The session may have ended while its components were being attached. The end hook does
    // nothing at that point, as the session is not yet GateSession, so the loss has to be noticed
    // here.
    if (fresh->IsDisposed()) return fail(fresh);
    GateSession = fresh;
    RpcClient::ins()->OpenSocketBesideGate();
    PlayerData::AccountID = account;
    resp->ok = true;
    resp->timeout = false;
    resp->protocol->set_json(std::move(json));
    finish();
  });
}

// A result of 0 or more counts as verified and a negative one does not. Without a realm session
// the same lambda is called with null, fails the cast and answers ok false at once.
void ETGateBridge::Verify(const std::string& json, RequestCallback cb) {
  auto resp = ETGateBridge::NewAnswer();
  auto answer = [resp, cb](const google::protobuf::Message* m) {
    if (const auto* ack = dynamic_cast<const account::R2C_VerifyAck*>(m)) {
      resp->ok = ack->result() >= 0;
      if (resp->ok) resp->protocol->set_json("00000000");
    }
    if (cb) cb(resp);
  };
  if (!RealmSession) return answer(nullptr);
  account::C2R_VerifyReq req;
  req.set_key(json);
  RealmSession->Call(OpcodeOf(req), req, answer);
}

// Without a gate the message is dropped silently. CallToGate differs: it reports the missing gate
// to its caller.
void ETGateBridge::SendMsgToGate(const google::protobuf::Message& message) {
  if (!IsGateConnected()) return;
  GateSession->Send(OpcodeOf(message), message);
}

void ETGateBridge::CallToGate(const google::protobuf::Message& request, CallDone done) {
  if (!IsGateConnected()) {
    // Runs done before CallToGate returns, so callers must be ready for their callback to come
    // while they are still inside the call.
    if (done) done(nullptr);
    return;
  }
  GateSession->Call(OpcodeOf(request), request, std::move(done));
}

void ETGateBridge::OnGateDisconnect() {
  // GateSession is emptied before Dispose, so the end hook from Login compares its session with
  // null and does not enter this method again.
  if (auto held = std::move(GateSession)) {
    GateSession.reset();
    held->Dispose();
  }
  RpcClient::ins()->CloseSocketBesideGate();
  RpcClient::ins()->OnTcpStatusChange(Status::Disconnected);
}

void ETGateBridge::OnApplicationFocusChange(bool focus) {
  if (!BattleServer::HasInstance() || !BattleServer::IsNetwork()) return;
  const float now = rt::Time::realtimeSinceStartup();
  if (!focus) {
    FocusTime = now;
    return;
  }
  // Decided by the last heartbeat, not by the time spent without focus: with a heartbeat at 100 s,
  // coming back at 112 s kicks the player, and coming back at 109 s does not.
  if (now - LastHeartBeatTime > 10.0f) KickSelf();
}
