/*
 * Finds a game server and reconnects when the connection is lost. CheckStatus asks the patcher for
 * a version check; a DoNot result in OnCheckVersionResult starts the Check routine, which waits,
 * gets the server list and passes it to OnServerList, which connects to a random address. A failed
 * or lost connection leads back to CheckStatus, with waits that grow until OnServerConnected
 * clears the counters. Disable, set by a list that closes the server or asks for another version,
 * ends this loop. The handle _co_check_ marks the current pass, and a new pass stops the old one
 * first.
 */
#include "account/bridge/gateway_server.h"

#include <climits>
#include <iterator>

#include <nlohmann/json.hpp>
#include <utf8.h>

#include "app/patcher/patcher.h"
#include "app/scene/scene_first_scene_ins.h"
#include "app/scene/scene_hot_update_ins.h"
#include "foundation/config/dev_config.h"
#include "foundation/core/events.h"
#include "net/rpc/rpc_client.h"
#include "runtime/engine/application.h"
#include "runtime/engine/json_box.h"
#include "runtime/engine/log.h"
#include "runtime/engine/record_json.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/random.h"
#include "runtime/web/web_request.h"
#include "ui/lua/lua_mgr.h"

struct GatewayServerReset {
  static void Run() { GatewayServer::ins_ = {}; }
};
RT_STATIC_RESET(GatewayServer, { GatewayServerReset::Run(); });

namespace {

void FireUi(const char* name) { Base::Events::ins()->FireLua("ui", name); }

// UTF-16 code units of a server text (invalid bytes count as one replacement each).
size_t Utf16Units(const std::string& text) {
  // utf8to16 throws on invalid bytes, so they are replaced before the count.
  std::string valid;
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
  return utf8::utf8to16(valid).size();
}

// While the first scene or the update scene runs (their markers exist), no pass starts.
bool InStartUpScene() { return SceneFirstSceneIns::ins() || SceneHotUpdateIns::ins(); }

// A "Net" event for the scripts, with the log number written first when there is one.
void NetError(int number) {
  LuaMgr* lua = LuaMgr::ins();
  if (!lua) return;
  // The event itself carries no number, so the log line is the one place that tells the causes
  // apart.
  rt::Debug::Log(std::to_string(number));
  lua->CallGlobalEvent("Net", "GATEWAY_NET_ERROR");
}

}  // namespace

// A missing or null key leaves its field at the default, while a value of the wrong kind fails the
// whole list. The fields are gathered in a local record and moved to out at the very end, so a
// failure leaves out untouched.
bool ServerList::Parse(std::string_view text, ServerList& out, std::string& error) {
  rt::Json j;
  if (!rt::ParseJson(text, j, error)) return false;
  if (!j.is_object()) {
    error = "not a JSON object";
    return false;
  }
  ServerList l;
  if (auto it = j.find("status"); it != j.end() && !it->is_null()) {
    if (!it->is_number_integer() || it->get<int64_t>() < INT32_MIN || it->get<int64_t>() > INT32_MAX) {
      error = "\"status\" is not a 32-bit whole number";
      return false;
    }
    l.status = int32_t(it->get<int64_t>());
  }
  for (auto [key, field] : {std::pair{"msg", &l.msg}, std::pair{"url", &l.url}}) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) continue;
    if (!it->is_string()) {
      error = std::string("\"") + key + "\" is not a text";
      return false;
    }
    *field = it->get<std::string>();
  }
  if (auto it = j.find("list"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) {
      error = "\"list\" is not an array";
      return false;
    }
    std::vector<std::string> list;
    for (const auto& a : *it) {
      if (!a.is_string()) {
        error = "\"list\" holds a value that is not a text";
        return false;
      }
      list.push_back(a.get<std::string>());
    }
    l.list = std::move(list);
  }
  out = std::move(l);
  return true;
}

void GatewayServer::Awake() { ins_ = this; }

void GatewayServer::Start() { realTimeTick = rt::Time::realtimeSinceStartup(); }

void GatewayServer::Update() {
  const float now = rt::Time::realtimeSinceStartup();
  time_rpc = now - realTimeTick;
  // Time-outs are advanced about once a second by the time really passed, 1.02 s for example, and
  // the tick moves to now, so slow frames lose no time.
  if (time_rpc > 1.0f) {
    RpcClient::ins()->UpdateTimeOut(time_rpc);
    time_rpc = 0;
    realTimeTick = now;
  }
}

void GatewayServer::OnDestroy() {
  if (ins_.get() == this) ins_ = {};
}

void GatewayServer::Stop() {
  if (_co_check_) StopRoutine(_co_check_);
  _co_check_ = {};
}

// Does nothing once disabled, during the start-up scenes, without a patcher or while connected, so
// it can be called after any event. A pass still waiting is stopped, so repeated calls do not pile
// up.
void GatewayServer::CheckStatus() {
  if (Disable || InStartUpScene()) return;
  Patches::Patcher* patcher = Patches::Patcher::ins();
  if (!patcher || RpcClient::ins()->IsConnected()) return;
  Stop();
  FireUi("wait");
  patcher->CheckVersion(true);
}

void GatewayServer::OnCheckVersionResult(CheckResult result) {
  FireUi("hide_wait");
  if (Disable) return;
  if (result == CheckResult::Unknown) {
    // The version could not be learned, so no pass starts; the scripts hear of it unless a
    // start-up scene is running.
    _version_check_faild = true;
    if (!InStartUpScene()) NetError(1);
    return;
  }
  _version_check_faild = false;
  if (result == CheckResult::DoNot) {
    if (InStartUpScene()) return;
    Stop();
    _co_check_ = StartRoutine(Check());
  } else {
    // An update is due: the scripts handle it.
    RpcClient::ins()->Disconnect(true);
  }
}

void GatewayServer::OnServerConnected() {
  total_faild_times = 0;
  RetryTimes = 0;
  HasEverConnectServerOK = true;
  FireUi("hide_wait");
}

// The counters stay as they are, so the next pass waits by the failures so far.
void GatewayServer::OnServerConnectFaild() {
  FireUi("hide_wait");
  if (!Disable) CheckStatus();
}

void GatewayServer::OnServerDisconnected() { CheckStatus(); }

std::string GatewayServer::ServerListUrl() {
  return NetConfig::GateWayWWW_IP + "/" + Patches::Patcher::__BASE_VERSION__() + "/serverlist_" +
         std::to_string(DevConfig::_DownloadSourcesLua()) + ".json";
}

rt::Routine GatewayServer::Check() {
  FireUi("wait");
  const std::string base = Patches::Patcher::__BASE_VERSION__();
  // Without a usable version no list address can be built, so the application quits after two
  // seconds.
  if (base.size() < 2) {
    rt::Debug::LogError("fatal error of GtaewayServer _base_version ");
    co_await rt::WaitForSecondsRealtime(2);
    rt::Application::Quit();
    _co_check_ = {};
    co_return;
  }
  // Read before this pass is counted. The first pass after a good connection sees 0 and goes at
  // once, the second sees 1 and waits 1 to 5 s, the fifth sees 4 and waits 10 to 30 s, and from
  // the twelfth on the wait is 1 to 5 minutes. The random part keeps clients from returning all at
  // the same moment.
  const int32_t failures = total_faild_times;
  float wait = 0;
  if (failures >= 1 && failures <= 3)
    wait = rt::Random::Range(1.0f, 5.0f);
  else if (failures >= 4 && failures <= 10)
    wait = rt::Random::Range(10.0f, 30.0f);
  else if (failures > 10)
    wait = rt::Random::Range(60.0f, 300.0f);
  if (wait > 0) co_await rt::WaitForSecondsRealtime(wait);
  // Compared before the increment, so exactly MAX_AUTO_RETRY_TIMES passes go through; later ones
  // report the error and stop until RetryTimes is reset, as OnServerConnected does.
  const bool usedUp = RetryTimes >= MAX_AUTO_RETRY_TIMES;
  ++RetryTimes;
  ++_cache_use_times;
  ++total_faild_times;
  if (usedUp) {
    FireUi("hide_wait");
    NetError(2);
    _co_check_ = {};
    co_return;
  }
  std::string text;
  // A fetched list serves the next two passes as well: the fetch sets the count to 0, they raise
  // it to 1 and 2, and the third reaches 3 and fetches again.
  if (_cache_use_times <= 2 && _cache) {
    text = *_cache;
  } else {
    rt::Debug::Log("cache is missing try get from server");
    const std::string url = ServerListUrl();
    rt::Debug::LogError("GatewayServer:" + url);
    auto request = rt::WebRequest::Get(url);
    co_await request->SendWebRequest();
    // A failed request leaves its text (empty) in the cache; the reading below reports it.
    _cache = request->text();
    _cache_use_times = 0;
    text = *_cache;
  }
  // Remembered because OnServerList may clear the handle, or a connect that fails at once may put
  // a new pass in it.
  const rt::Coroutine self = _co_check_;
  const bool retry = OnServerList(text);
  if (retry) co_await rt::WaitForSecondsRealtime(rt::Random::Range(0.1f, 2.0f));
  // A pass the list's road started meanwhile keeps its handle.
  if (_co_check_.id() == self.id()) _co_check_ = {};
  // Called after the handle is cleared; otherwise the Stop in CheckStatus would stop this very
  // routine.
  if (retry) CheckStatus();
}

// Returns true for an unknown status alone, which makes Check start another pass after a short
// wait; those passes count as retries and so come to an end. Each other case has told the scripts
// or tried to connect.
bool GatewayServer::OnServerList(const std::string& text) {
  ServerList list;
  std::string why;
  if (!ServerList::Parse(text, list, why)) {
    // An empty or unreadable list (a failed request among them) is reported as an unusable one.
    rt::Debug::LogWarning("GatewayServer: the server list cannot be read: " + why);
    FireUi("hide_wait");
    NetError(6);
    return false;
  }
  rt::Debug::Log(text);
  LuaMgr* lua = LuaMgr::ins();
  switch (ServerStatus(list.status)) {
    case ServerStatus::Version: {
      FireUi("hide_wait");
      // Set before the scripts are told, so nothing they trigger can start another pass.
      Disable = true;
      if (!lua) return false;
      // rfind with position 0 tests the beginning of the text. A url that does not begin with
      // "http:" reaches the scripts as an empty variant.
      const bool plain = list.url && list.url->rfind("http:", 0) == 0;
      lua->CallGlobalEvent("Net", "GATEWAY_VERSION_OUT", {plain ? rt::Variant(*list.url) : rt::Variant()});
      return false;
    }
    case ServerStatus::Unable: {
      FireUi("hide_wait");
      Disable = true;
      if (!lua) return false;
      // At least 3 characters (UTF-16 units).
      const bool shown = list.msg && Utf16Units(*list.msg) >= 3;
      lua->CallGlobalEvent("Net", "GATEWAY_UNABLE", {shown ? rt::Variant(*list.msg) : rt::Variant()});
      return false;
    }
    case ServerStatus::OK: {
      if (!list.list || list.list->empty()) {
        FireUi("hide_wait");
        NetError(5);
        return false;
      }
      // The routine ends here: a connect that fails at once starts the next pass itself.
      _co_check_ = {};
      try {
        // Relies on the integer Range leaving out its upper bound: three addresses give an index
        // from 0 to 2.
        const int index = rt::Random::Range(0, int(list.list->size()));
        // The connection may have come up during the waits or the request, and a live one is not
        // replaced.
        if (!RpcClient::ins()->IsConnected()) RpcClient::ins()->Connect((*list.list)[size_t(index)]);
      } catch (const std::exception& e) {
        rt::Debug::LogException(e);
        FireUi("hide_wait");
        NetError(4);
      }
      return false;
    }
    default:
      return true;
  }
}

RT_TYPE(GatewayServer, rt::ScriptBehaviour) {
  t.Field("Disable", &GatewayServer::Disable);
  t.Method("CheckStatus", &GatewayServer::CheckStatus);
  t.Method("ResetTryTimes", &GatewayServer::ResetTryTimes);
}
