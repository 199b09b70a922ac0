#include "net/battle/et_gate_bridge.h"

#include <algorithm>
#include <limits>

#include "account.pb.h"
#include "battle.pb.h"
#include "net/rpc/rpc_client.h"
#include "proto/opcode_table.h"
#include "runtime/engine/application.h"
#include "net/battle/msg_stream.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"

RT_STATIC_RESET(ETGateBridge, {
  ETGateBridge::CreateSession = nullptr;
  ETGateBridge::BattleServerSession.reset();
  ETGateBridge::BattleAdress.clear();
  ETGateBridge::RealmId = 0;
  ETGateBridge::Host = 0;
  ETGateBridge::PlumeMsgQueue.clear();
  ETGateBridge::IsBattleSessionActivelyDispose = false;
  ETGateBridge::LastHeartBeatTime = 0;
  ETGateBridge::RealmSession.reset();
  ETGateBridge::GateAddress.clear();
  ETGateBridge::GateKey = 0;
  ETGateBridge::GateSession.reset();
  ETGateBridge::RequestHandlers.clear();
});

bool ETGateBridge::IsGateConnected() { return GateSession && !GateSession->IsDisposed(); }

void ETGateBridge::Connect(const std::string& ip) {
  using Status = RpcTcpSocket::Status;
  RpcClient::ins()->OnTcpStatusChange(Status::Connecting);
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
    session->Call(OuterOpcode::Of("C2R_Login"), login, [failed](const google::protobuf::Message* answer) {
      const auto* r = dynamic_cast<const account::R2C_Login*>(answer);
      if (!r) return failed();
      GateAddress = r->address();
      GateKey = r->key();
      RpcClient::ins()->OnTcpStatusChange(Status::Connected);
    });
  } catch (const std::exception& e) {
    rt::Debug::LogWarning(e.what());
    failed();
  }
}

void ETGateBridge::SendRequest(const std::string& service, const std::string& method, const std::string& json,
                               RequestCallback cb) {
  auto it = RequestHandlers.find(method);
  if (it == RequestHandlers.end() || !it->second.handler) return;
  if (!it->second.service.empty() && it->second.service != service) return;
  try {
    it->second.handler(json, std::move(cb));
  } catch (const std::exception& e) {
    // Handlers answer their own failures; nothing escapes to the caller.
    rt::Debug::LogException(e);
  }
}

bool ETGateBridge::IsBattleserverConnected() { return BattleServerSession && !BattleServerSession->IsDisposed(); }

void ETGateBridge::ConnectToBattleServer() {
  IsBattleSessionActivelyDispose = false;
  if (BattleServerSession) {
    BattleServerSession->Dispose();
    BattleServerSession.reset();
  }
  auto session = CreateSession ? CreateSession(BattleAdress) : nullptr;
  if (!session) {
    rt::Debug::LogError("ETGateBridge: cannot open a battle session to \"" + BattleAdress + "\"");
    return;
  }
  BattleServerSession = session;
  PlumeMsgQueue.clear();
  battle::C2MP_EnterMapReq enter;
  enter.set_realmid(RealmId);
  // The answer is not examined; the room's pushes tell what follows.
  session->Call(BattleOpcode::C2MP_EnterMapReq, enter, [](const google::protobuf::Message*) {});
}

void ETGateBridge::DisConnectToBattleServer() {
  IsBattleSessionActivelyDispose = true;
  if (auto session = std::move(BattleServerSession)) {
    BattleServerSession.reset();
    session->Dispose();
  }
  PlumeMsgQueue.clear();
}

void ETGateBridge::SendPlumeMsg(const MsgStream* msg) {
  if (!msg || !IsBattleserverConnected()) return;
  battle::A2A_PlumeMsg wrapped;
  if (msg->length() > 0) wrapped.set_bytes(reinterpret_cast<const char*>(msg->data()), size_t(msg->length()));
  BattleServerSession->Send(BattleOpcode::A2A_PlumeMsg, wrapped);
}

void ETGateBridge::HandlePlumeMsg(const battle::A2A_PlumeMsg& msg) {
  const std::string& bytes = msg.bytes();
  // Outside bytes: a message longer than any reader takes, or without its whole header, is not
  // queued (the queue would otherwise hold whatever a peer sends).
  const size_t header = bytes.size() >= 2 && uint8_t(bytes[1]) == uint8_t(MsgType::CUSTOM_CMD) ? 3 : 2;
  if (bytes.size() > size_t(MMStream::MAX_READ_BYTES) || bytes.size() < header) {
    rt::Debug::LogWarning("battle message of " + std::to_string(bytes.size()) + " bytes refused");
    return;
  }
  PlumeMsgQueue.push_back(MsgStream::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size())));
}

std::shared_ptr<MsgStream> ETGateBridge::PickOneMsg() {
  if (!IsBattleserverConnected() || PlumeMsgQueue.empty()) return nullptr;
  auto msg = std::move(PlumeMsgQueue.front());
  PlumeMsgQueue.pop_front();
  return msg;
}

void ETGateBridge::BattleServerHeartBeat() {
  const float now = rt::Time::realtimeSinceStartup();
  if (now - LastHeartBeatTime <= 1.0f) return;
  LastHeartBeatTime = now;
  HeartBeat();
}

void ETGateBridge::HeartBeat() {
  if (!IsBattleserverConnected()) return;
  // The answer is not examined, and a failed call is not reported.
  BattleServerSession->Call(BattleOpcode::C2MP_HeartBeatReq, battle::C2MP_HeartBeatReq{},
                            [](const google::protobuf::Message*) {});
}
