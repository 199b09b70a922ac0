#pragma once
// The gateway supervisor: keeps the client connected to the account servers outside battles.
// Whenever the request client is not connected and a check is asked for, the patcher first checks
// the client's version; when nothing is to be updated, the gateway server list (cached, or fetched
// from the web server) gives an address picked at random, and the request client connects to it.
// Failures wait longer and longer; after two automatic tries the scripts are told; a list saying
// the version is out of date or the service unavailable switches supervision off. It also drives
// the request client's time-outs once per second of real time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/config/static_data.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

enum class ServerStatus : int32_t { None = 0, OK = 1, Unable = 2, Version = 3 };

// The gateway server list: a JSON object whose missing keys keep the defaults.
struct ServerList {
  int32_t status = 0;  // a ServerStatus
  std::optional<std::string> msg;
  std::optional<std::vector<std::string>> list;
  std::optional<std::string> url;

  // False with `error` naming the field for a text that is no JSON object or holds a known key of
  // another kind (status a 32-bit whole number, msg and url texts, list an array of texts).
  static bool Parse(std::string_view text, ServerList& out, std::string& error);
};

// Nothing fills or reads it.
struct ServerPairInfo {
  std::string ip;
  int32_t port = 0;
};

class GatewayServer : public rt::ScriptBehaviour {
 public:
  static constexpr int32_t MAX_AUTO_RETRY_TIMES = 2;
  bool Disable = false;
  static GatewayServer* ins() { return ins_.get(); }

  rt::Coroutine _co_check_;
  float time_rpc = 0;
  float realTimeTick = 0;
  bool HasEverConnectServerOK = false;
  bool _version_check_faild = true;
  int32_t RetryTimes = 0;
  int32_t _cache_use_times = 0;
  std::optional<std::string> _cache;
  int32_t total_faild_times = 0;

  // Starts a supervision pass unless disabled, in the first or the update scene, without a
  // patcher, or while connected.
  void CheckStatus();
  void ResetTryTimes() { RetryTimes = 0; }
  void Stop();
  void OnCheckVersionResult(CheckResult result);
  void OnServerConnected();
  void OnServerConnectFaild();
  void OnServerDisconnected();
  // The check routine: back-off, the server list, the connect.
  rt::Routine Check();

  // The server list's URL for the base version and channel of this client.
  static std::string ServerListUrl();
  // What the check routine does with the list's text once it has it (parse, log, act on the
  // status). True when the routine is to retry after a short wait (an unknown status).
  bool OnServerList(const std::string& text);

  void Awake() override;
  void Start() override;
  // The time-out tick on real time (so also while game time is frozen).
  void Update() override;
  void OnDestroy() override;

 private:
  rt::Routine Retry();
  static inline rt::Ref<GatewayServer> ins_;
  friend struct GatewayServerReset;
};
