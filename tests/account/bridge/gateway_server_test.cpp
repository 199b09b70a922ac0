// The gateway supervisor with the patcher's version check, on an injected clock and a seeded
// random: passes, back-offs, the cached server list, what each status of the list does, the log
// numbers of its errors, when no pass starts, and the request time-out tick.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "account/bridge/gateway_server.h"
#include "app/patcher/patcher.h"
#include "app/scene/scene_first_scene_ins.h"
#include "app/scene/scene_hot_update_ins.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "net/battle/et_gate_bridge.h"
#include "net/rpc/rpc_client.h"
#include "runtime/engine/clock.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/math/random.h"
#include "runtime/web/web_request.h"
#include "tests/support/gate_session_double.h"
#include "tests/support/log_capture.h"
#include "tests/support/script_event_log.h"
#include "tools/peers/http_file_server.h"

namespace {

using ::testing::ElementsAre;
using Status = RpcTcpSocket::Status;

class GatewayServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::Engine::Init();
    rt::Time::SetClock(&clock);
    rt::Engine::SetAdvanceManualClock(true);
    rt::Random::InitState(5);
    NetConfig::GateWayWWW_IP = http.BaseUrl();
    path = "/" + Patches::Patcher::__BASE_VERSION__() + "/serverlist_" +
           std::to_string(DevConfig::_DownloadSourcesLua()) + ".json";
    lua = scripttest::InstallScriptEventLog();
    auto* go = rt::GameObject::Create("StartUp");
    patcher = go->AddComponent<Patches::Patcher>();
    gateway = go->AddComponent<GatewayServer>();
    // A realm address where nothing can connect: every connect fails at once (no framework).
    RpcClient::ins()->statusObserver = [this](Status s) {
      if (s == Status::Connecting) connects.push_back(rt::Time::realtimeSinceStartup());
      statuses.push_back(int(s));
    };
    Run(1);
  }
  void TearDown() override {
    RpcClient::ins()->statusObserver = nullptr;
    rt::Engine::SetAdvanceManualClock(false);
    rt::Time::SetClock(nullptr);
  }
  void List(const std::string& body) { http.Put(path, body, "application/json"); }
  // Frames of 1/60 s; a frame that left the server list downloading waits for it.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      rt::Engine::Tick(1.0 / 60);
      if (rt::WebRequest::inFlight() > 0) {
        ASSERT_TRUE(rt::WebRequest::WaitForCompletions(10000));
      }
    }
  }
  std::vector<std::string> Net() { return scripttest::FiredStarting(lua, "Net|GATEWAY"); }
  int Waits() { return int(scripttest::FiredStarting(lua, "ui|wait").size()); }

  rt::ManualClock clock;
  peers::HttpFileServer http;
  std::string path;
  LuaMgr* lua = nullptr;
  Patches::Patcher* patcher = nullptr;
  GatewayServer* gateway = nullptr;
  std::vector<int> statuses;
  std::vector<float> connects;
};

TEST_F(GatewayServerTest, TheOutsideUpdatersVersionCheckAnswersDoNotAfterHalfASecond) {
  List(R"({"status":1,"list":["127.0.0.1:1"]})");
  StaticData::ClientVersionHotUpdateStatus = CheckResult::Unknown;
  patcher->CheckVersion(true);
  ASSERT_TRUE(patcher->co_check_current_max_version);
  Run(25);
  patcher->CheckVersion(false);  // one runs: nothing new
  EXPECT_TRUE(scripttest::FiredStarting(lua, "Patcher").empty());
  Run(10);
  EXPECT_EQ(StaticData::ClientVersionHotUpdateStatus, CheckResult::DoNot);
  EXPECT_THAT(scripttest::FiredStarting(lua, "Patcher"), ElementsAre("Patcher|PATCHER_CHECK_VERSION_RESULT|3|nil"));
  // The supervisor took the result: its check routine connected (and the failure asked for the
  // next check).
  EXPECT_EQ(connects.size(), 1u);
  EXPECT_FALSE(gateway->_version_check_faild);
}

TEST_F(GatewayServerTest, FailedConnectsBackOffUseTheCachedListAndGiveUpAfterTwoTries) {
  List(R"({"status":1,"list":["127.0.0.1:1"]})");
  testsupport::LogCapture log;
  const float start = rt::Time::realtimeSinceStartup();
  gateway->CheckStatus();
  Run(60 * 12);
  // Two tries reached the list, each a failed connect; the first without back-off, after the
  // version check's 0.5 s; the second 0.5 s plus 1 to 5 s later, from the cache.
  ASSERT_EQ(connects.size(), 2u);
  EXPECT_NEAR(connects[0] - start, 0.5, 0.05);
  EXPECT_GE(connects[1] - connects[0], 0.5 + 1 - 0.05);
  EXPECT_LE(connects[1] - connects[0], 0.5 + 5 + 0.05);
  EXPECT_THAT(statuses, ElementsAre(1, 3, 1, 3));
  EXPECT_EQ(http.Hits(path), 1);
  // The third pass is used up: number 2 and the error, no request.
  EXPECT_THAT(Net(), ElementsAre("Net|GATEWAY_NET_ERROR"));
  EXPECT_TRUE(log.Has("2"));
  EXPECT_EQ(gateway->RetryTimes, 3);
  EXPECT_EQ(gateway->total_faild_times, 3);

  // The scripts reset the tries: that pass counted as a use of the list, so it is fetched again.
  gateway->ResetTryTimes();
  gateway->CheckStatus();
  Run(60 * 8);
  EXPECT_EQ(http.Hits(path), 2);
  EXPECT_EQ(connects.size(), 3u);
}

TEST_F(GatewayServerTest, BackOffGrowsWithTheFailuresSinceTheLastConnection) {
  struct Case {
    int failures;
    float min, max;
  };
  const Case cases[] = {{0, 0, 0}, {1, 1, 5}, {3, 1, 5}, {4, 10, 30}, {10, 10, 30}, {11, 60, 300}, {40, 60, 300}};
  List(R"({"status":1,"list":["127.0.0.1:1"]})");
  for (const Case& c : cases) {
    gateway->total_faild_times = c.failures;
    gateway->RetryTimes = 0;
    gateway->_cache_use_times = 0;
    connects.clear();
    const float start = rt::Time::realtimeSinceStartup();
    gateway->_co_check_ = gateway->StartRoutine(gateway->Check());
    // Run until the connect, and stop the passes the failure starts.
    for (int i = 0; i < 60 * 310 && connects.empty(); ++i) Run(1);
    gateway->Stop();
    if (patcher->co_check_current_max_version) patcher->StopRoutine(patcher->co_check_current_max_version);
    patcher->co_check_current_max_version = {};
    ASSERT_EQ(connects.size(), 1u) << c.failures;
    // The list's download takes a frame or two.
    EXPECT_GE(connects[0] - start, c.min) << c.failures;
    EXPECT_LE(connects[0] - start, c.max + 0.1f) << c.failures;
  }
}

TEST_F(GatewayServerTest, EachStatusOfTheListTakesItsRoad) {
  struct Case {
    std::string list;
    std::vector<std::string> net;  // the "Net" events
    const char* logged;            // the number before GATEWAY_NET_ERROR, or null
    bool disabled;
    bool retry;
  };
  const std::vector<Case> cases = {
      {R"({"status":3,"url":"https://new.example/get"})", {"Net|GATEWAY_VERSION_OUT|nil"}, nullptr, true, false},
      {R"({"status":3,"url":"http://new.example/get"})",
       {"Net|GATEWAY_VERSION_OUT|http://new.example/get"},
       nullptr,
       true,
       false},
      {R"({"status":3})", {"Net|GATEWAY_VERSION_OUT|nil"}, nullptr, true, false},
      {R"({"status":2,"msg":"ab"})", {"Net|GATEWAY_UNABLE|nil"}, nullptr, true, false},
      {R"({"status":2,"msg":"维护中"})", {"Net|GATEWAY_UNABLE|维护中"}, nullptr, true, false},
      {R"({"status":1})", {"Net|GATEWAY_NET_ERROR"}, "5", false, false},
      {R"({"status":1,"list":[]})", {"Net|GATEWAY_NET_ERROR"}, "5", false, false},
      {"", {"Net|GATEWAY_NET_ERROR"}, "6", false, false},
      {"<html>busy</html>", {"Net|GATEWAY_NET_ERROR"}, "6", false, false},
      {R"({"status":"1","list":["a"]})", {"Net|GATEWAY_NET_ERROR"}, "6", false, false},
      {R"({"status":1,"list":[5]})", {"Net|GATEWAY_NET_ERROR"}, "6", false, false},
      {R"({"status":0})", {}, nullptr, false, true},
      {R"({"status":7,"list":["127.0.0.1:1"]})", {}, nullptr, false, true},
  };
  for (const Case& c : cases) {
    gateway->Disable = false;
    lua->state()->DoString("fired = {}");
    testsupport::LogCapture log;
    EXPECT_EQ(gateway->OnServerList(c.list), c.retry) << c.list;
    EXPECT_EQ(Net(), c.net) << c.list;
    EXPECT_EQ(gateway->Disable, c.disabled) << c.list;
    if (c.logged) {
      EXPECT_TRUE(log.Has(c.logged)) << c.list;
    }
    // Every road that ends hides the waiting indicator.
    EXPECT_EQ(scripttest::FiredStarting(lua, "ui|hide_wait").size(), c.retry ? 0u : 1u) << c.list;
  }
  // Switched off: no pass starts any more.
  gateway->Disable = true;
  lua->state()->DoString("fired = {}");
  gateway->CheckStatus();
  EXPECT_EQ(Waits(), 0);
}

TEST_F(GatewayServerTest, AFailedVersionCheckReportsNumberOne) {
  testsupport::LogCapture log;
  gateway->OnCheckVersionResult(CheckResult::Unknown);
  EXPECT_THAT(Net(), ElementsAre("Net|GATEWAY_NET_ERROR"));
  EXPECT_TRUE(log.Has("1"));
  EXPECT_TRUE(gateway->_version_check_faild);
  EXPECT_FALSE(gateway->_co_check_);
}

TEST_F(GatewayServerTest, NoPassWhileConnectedDisabledOrInAStartUpScene) {
  List(R"({"status":1,"list":["127.0.0.1:1"]})");
  struct Case {
    const char* what;
    std::function<void()> arrange, undo;
  };
  std::shared_ptr<GateSessionDouble> gate;
  rt::GameObject* marker = nullptr;
  const std::vector<Case> cases = {
      {"connected", [&] { gate = GateSessionDouble::Install(); }, [&] { ETGateBridge::GateSession.reset(); }},
      {"disabled", [&] { gateway->Disable = true; }, [&] { gateway->Disable = false; }},
      {"first scene",
       [&] {
         marker = rt::GameObject::Create("FirstScene");
         marker->AddComponent<SceneFirstSceneIns>();
       },
       [&] { rt::Object::DestroyImmediate(marker); }},
      {"update scene",
       [&] {
         marker = rt::GameObject::Create("HotUpdate");
         marker->AddComponent<SceneHotUpdateIns>();
       },
       [&] { rt::Object::DestroyImmediate(marker); }},
  };
  for (const Case& c : cases) {
    c.arrange();
    const int before = Waits();
    gateway->CheckStatus();
    Run(60 * 2);
    EXPECT_EQ(Waits(), before) << c.what;
    EXPECT_TRUE(connects.empty()) << c.what;
    EXPECT_EQ(http.Hits(path), 0) << c.what;
    c.undo();
  }
  // And with none of them, a pass runs.
  gateway->CheckStatus();
  Run(60);
  EXPECT_EQ(connects.size(), 1u);
}

TEST_F(GatewayServerTest, TheTimeOutTickRunsOnRealTimeAlsoWhenGameTimeIsFrozen) {
  rt::Time::SetTimeScale(0);
  const float before = RpcClient::ins()->tick;
  Run(60 * 3 + 10);
  rt::Time::SetTimeScale(1);
  // Three ticks of a little more than a second each.
  EXPECT_NEAR(RpcClient::ins()->tick - before, 3.05, 0.06);
}

}  // namespace
