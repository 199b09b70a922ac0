#pragma once
// The gateway supervisor: keeps the client connected to the account servers outside battles and
// drives the request client's time-outs once per second of real time. Its check passes start
// with the patcher's version check; this program has no patcher yet, so CheckStatus stops at that
// condition and the server-list routine is not built.
#include <cstdint>
#include <string>

#include "runtime/engine/component.h"

class GatewayServer : public rt::ScriptBehaviour {
 public:
  static constexpr int32_t MAX_AUTO_RETRY_TIMES = 2;
  bool Disable = false;
  static GatewayServer* ins() { return ins_.get(); }

  float time_rpc = 0;
  float realTimeTick = 0;
  bool HasEverConnectServerOK = false;
  bool _version_check_faild = true;
  int32_t RetryTimes = 0;
  int32_t _cache_use_times = 0;
  int32_t total_faild_times = 0;

  void CheckStatus();
  void ResetTryTimes() { RetryTimes = 0; }
  void OnServerConnected();
  void OnServerConnectFaild();
  void OnServerDisconnected();

  void Awake() override;
  void Start() override;
  // The time-out tick on real time (so also while game time is frozen).
  void Update() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<GatewayServer> ins_;
  friend struct GatewayServerReset;
};
