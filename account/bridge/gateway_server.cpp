#include "account/bridge/gateway_server.h"

#include "foundation/core/events.h"
#include "net/rpc/rpc_client.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"

struct GatewayServerReset {
  static void Run() { GatewayServer::ins_ = {}; }
};
RT_STATIC_RESET(GatewayServer, { GatewayServerReset::Run(); });

void GatewayServer::Awake() { ins_ = this; }

void GatewayServer::Start() { realTimeTick = rt::Time::realtimeSinceStartup(); }

void GatewayServer::Update() {
  const float now = rt::Time::realtimeSinceStartup();
  time_rpc = now - realTimeTick;
  if (time_rpc > 1.0f) {
    RpcClient::ins()->UpdateTimeOut(time_rpc);
    time_rpc = 0;
    realTimeTick = now;
  }
}

void GatewayServer::OnDestroy() {
  if (ins_.get() == this) ins_ = {};
}

void GatewayServer::CheckStatus() {
  if (Disable || RpcClient::ins()->IsConnected()) return;
  // A pass begins with the patcher's version check, and there is no patcher in this program.
}

void GatewayServer::OnServerConnected() {
  total_faild_times = 0;
  RetryTimes = 0;
  HasEverConnectServerOK = true;
  Base::Events::ins()->FireLua("ui", "hide_wait");
}

void GatewayServer::OnServerConnectFaild() {
  Base::Events::ins()->FireLua("ui", "hide_wait");
  if (!Disable) CheckStatus();
}

void GatewayServer::OnServerDisconnected() { CheckStatus(); }

RT_TYPE(GatewayServer, rt::ScriptBehaviour) {
  t.Field("Disable", &GatewayServer::Disable);
  t.Method("CheckStatus", &GatewayServer::CheckStatus);
  t.Method("ResetTryTimes", &GatewayServer::ResetTryTimes);
}
