/*
 * Passes battle traffic to the static session held by ETGateBridge and keeps the host flag on the
 * current instance. Awake publishes that instance, Update drives the heartbeat, and OnDestroy
 * closes the session. Outgoing messages end in one Send overload, while received ones wait in the
 * bridge's queue until PickOneMsg takes them.
 */
#include "net/battle/battle_server.h"

#include "foundation/config/static_data.h"
#include "net/battle/et_gate_bridge.h"
#include "net/battle/msg_stream.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

struct BattleServerReset {
  static void Run() {
    BattleServer::ins_.reset();
    BattleServer::HostChangeEvent.Clear();
    BattleServer::battlemode = BattleServer::BattleGameMode::Normal;
    BattleServer::DoNotShowNetError = false;
    BattleServer::pingMsgNum = 0;
  }
};
RT_STATIC_RESET(BattleServer, { BattleServerReset::Run(); });

RT_TYPE(BattleServer, rt::ScriptBehaviour) { t.Field("TestBattleServer", &BattleServer::TestBattleServer); }

bool BattleServer::IsNetwork() { return ETGateBridge::IsBattleserverConnected(); }

bool BattleServer::IsHost() {
  BattleServer* server = ins();
  // Once networked, only an instance with the flag set makes this client host; offline the flag
  // does not matter.
  return (server && server->ishost) || !IsNetwork();
}

void BattleServer::IsHost(bool value) {
  if (BattleServer* server = ins()) server->ishost = value;
  HostChangeEvent.Invoke();
}

void BattleServer::Send(const std::shared_ptr<MsgStream>& msg) { ETGateBridge::SendPlumeMsg(msg); }

void BattleServer::Send(const std::shared_ptr<MsgStream>& msg, NetTransferrType /*type*/) { Send(msg); }

void BattleServer::Broadcast(const std::shared_ptr<MsgStream>& msg) {
  if (msg) Send(msg);
}

void BattleServer::Send(CustomMsgObject* obj) {
  if (obj) Send(MsgStream::Create(*obj));
}

void BattleServer::Broadcast(CustomMsgObject* obj) { Send(obj); }

std::shared_ptr<MsgStream> BattleServer::PickOneMsg() { return ETGateBridge::PickOneMsg(); }

void BattleServer::Connect(const std::string& /*ip*/, int /*port*/, int64_t /*room_id*/, const std::string& /*token*/) {
  ETGateBridge::ConnectToBattleServer();
}

void BattleServer::DisConnected(bool /*ignore_ui*/) { ETGateBridge::DisConnectToBattleServer(); }

void BattleServer::TryDisconnected(bool ignore_any_error) {
  BattleServer* server = ins();
  if (!IsNetwork() || !server) return;
  server->IgnoreAnyError = ignore_any_error;
  server->DisConnected(false);
}

void BattleServer::Awake() { ins_ = this; }

void BattleServer::Start() {
  DoNotShowNetError = false;
  if (TestBattleServer) {
    // Empty arguments suffice because Connect ignores them and the bridge uses its stored
    // BattleAdress.
    Connect("", 0, 0, "");
    IsHost(true);
  }
}

void BattleServer::Update() {
  // Called every frame, but the bridge sends only when more than one second has passed since the
  // last beat.
  ETGateBridge::BattleServerHeartBeat();
  ShowPing2 = Ping2();
}

void BattleServer::OnDestroy() {
  // A later instance's Awake may have replaced this one, so its reference must not be cleared
  // here.
  if (ins_.get() == this) ins_.reset();
  DisConnected(false);
  StaticData::RemoveAllPlayerSkinInfo();
}
