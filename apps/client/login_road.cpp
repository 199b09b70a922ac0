#include "apps/client/login_road.h"

#include "apps/client/client_options.h"
#include "apps/client/roads.h"
#include "runtime/engine/application.h"
#include "tools/command_line/command_line.h"

#include <chrono>
#include <cstdio>

#include "account/bridge/et_gate_bridge_mono.h"
#include "account/bridge/gateway_server.h"
#include "account/bridge/player_data.h"
#include "app/patcher/patcher.h"
#include "net/battle/et_gate_bridge.h"
#include "net/rpc/rpc_client.h"
#include "net/rpc/rpc_respone.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/netfw/framework.h"
#include "runtime/web/web_request.h"

namespace {

const char* StatusName(RpcTcpSocket::Status s) {
  switch (s) {
    case RpcTcpSocket::Status::Connecting:
      return "Connecting";
    case RpcTcpSocket::Status::Connected:
      return "Connected";
    case RpcTcpSocket::Status::ConnectFaild:
      return "ConnectFaild";
    case RpcTcpSocket::Status::Disconnected:
      return "Disconnected";
  }
  return "?";
}

}  // namespace

struct LoginRoad::Impl {
  rt::net::Framework* fw = nullptr;
  rt::Ref<GatewayServer> gateway;
  bool checked = false;  // the first supervision pass was asked for
  bool loginSent = false;
  std::shared_ptr<RpcRespone> loginAnswer;
  std::string failure;  // the failed step, once one failed
  bool noAnswer = false;
  RpcTcpSocket::Status last = RpcTcpSocket::Status::Disconnected;
  bool connecting = false;

  // Waits (wall time) until what the frame started has answered; false when it did not in time.
  bool Wait(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto left = [&] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    };
    // The server list: its transfer ends on the web layer's thread and reaches the game thread
    // at the next frame's start.
    if (rt::WebRequest::inFlight() > 0 &&
        !rt::WebRequest::WaitForCompletions(int(std::max<int64_t>(0, left().count()))))
      return false;
    // The realm login, and the gate login once asked.
    return fw->RunUntil([this] { return !connecting && !(loginSent && !loginAnswer); },
                        std::max(std::chrono::milliseconds(0), left()));
  }
};

LoginRoad::LoginRoad(LoginRoadOptions options) : options_(options), impl_(std::make_unique<Impl>()) {}
LoginRoad::~LoginRoad() {
  if (auto c = RpcClient::ins()) c->statusObserver = nullptr;
}

bool LoginRoad::Start(std::string& error) {
  Impl& in = *impl_;
  in.fw = rt::net::Framework::Current();
  if (!in.fw || in.fw->opcodes().size() == 0) {
    error = "the session framework is not installed (--net-settings)";
    return false;
  }
  RpcClient::ins()->statusObserver = [&in](RpcTcpSocket::Status s) {
    in.last = s;
    in.connecting = s == RpcTcpSocket::Status::Connecting;
    std::printf("client: status %d (%s)\n", int(s), StatusName(s));
    std::fflush(stdout);
  };
  // The start-up's patcher and supervisor serve the road (the supervisor was kept off until a
  // player logs in); the road adds only what the start-up did not make, and the bridge's component.
  rt::GameObject* road = rt::GameObject::Create("LoginRoad");
  rt::Object::KeepAcrossScenes(road);
  if (!Patches::Patcher::ins()) road->AddComponent<Patches::Patcher>();
  if (GatewayServer* started = GatewayServer::ins()) {
    started->Disable = false;
    in.gateway = started;
  } else {
    in.gateway = road->AddComponent<GatewayServer>();
  }
  if (!rt::FindObjectOfType<ETGateBridgeMono>()) road->AddComponent<ETGateBridgeMono>();
  return true;
}

bool LoginRoad::Frame() {
  Impl& in = *impl_;
  rt::Engine::Tick(options_.frameTime);
  // The menu scene's first frame asks for the first pass.
  if (!in.checked) {
    in.checked = true;
    if (in.gateway) in.gateway->CheckStatus();
  }
  if (!in.Wait(options_.answerWaitSeconds)) {
    in.noAnswer = true;
    in.failure = in.loginSent ? "the gate did not answer the login" : "the server list or the realm did not answer";
    return false;
  }
  if (in.last == RpcTcpSocket::Status::ConnectFaild) {
    in.failure = "the realm login failed (status 3, ConnectFaild)";
    return false;
  }
  if (in.last == RpcTcpSocket::Status::Connected && !in.loginSent) {
    in.loginSent = true;
    // As the scripts send it: through the request client.
    RpcClient::ins()->SendRequest("", "login", std::string("{}"),
                                  [&in](const std::shared_ptr<RpcRespone>& r) { in.loginAnswer = r; });
    if (!in.Wait(options_.answerWaitSeconds)) {
      in.noAnswer = true;
      in.failure = "the gate did not answer the login";
      return false;
    }
  }
  if (in.loginAnswer) {
    if (!in.loginAnswer->ok) {
      in.failure = "the gate login failed";
      return false;
    }
    loggedIn_ = true;
    return false;
  }
  // A pass that ended without reaching the realm found nothing to connect to.
  if (GatewayServer* gw = in.gateway.get()) {
    const Patches::Patcher* patcher = Patches::Patcher::ins();
    const bool busy = gw->_co_check_ || (patcher && patcher->co_check_current_max_version) || in.connecting;
    if (gw->Disable) {
      in.failure = "the server list switched the supervisor off";
      return false;
    }
    if (!busy && gw->RetryTimes > 0 && in.last != RpcTcpSocket::Status::Connected) {
      in.failure = "the server list gave no gateway to connect to";
      return false;
    }
  }
  return rt::Time::frameCount() < options_.frames;
}

int LoginRoad::Finish() {
  Impl& in = *impl_;
  if (loggedIn_) {
    std::printf("client: logged in as %lld\n%s\n", static_cast<long long>(PlayerData::AccountID),
                in.loginAnswer->protocol ? in.loginAnswer->protocol->json().c_str() : "");
    std::fflush(stdout);
    return LoginExit::kDone;
  }
  if (in.failure.empty()) in.failure = "no login within " + std::to_string(options_.frames) + " frames";
  std::printf("client: login: %s\n", in.failure.c_str());
  std::fflush(stdout);
  return in.noAnswer ? LoginExit::kNoAnswer : LoginExit::kFailed;
}

int RunLoginRoad(const LoginRoadOptions& options) {
  LoginRoad road(options);
  std::string error;
  if (!road.Start(error)) {
    std::fprintf(stderr, "client: %s\n", error.c_str());
    return LoginExit::kFailed;
  }
  while (road.Frame()) {
  }
  return road.Finish();
}

int RunLoginRoadEntry(const RoadRun& run) {
  if (run.opt.netSettings.empty()) {
    std::fprintf(stderr, "client: --road login needs --net-settings (the file the peers write)\n");
    return cmdline::kBadUsage;
  }
  if (!run.opt.device.empty()) rt::SystemInfo::SetDeviceUniqueIdentifier(run.opt.device);
  LoginRoadOptions options;
  options.frameTime = run.opt.frameTime;
  if (run.framesAsked) options.frames = run.opt.frames;
  return RunLoginRoad(options);
}
