#pragma once
// The gateway bridge's tests against the local account servers: the peers on a thread of their
// own, the realm and gate logins, requests through the dispatch waited for on frames.
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>
#include <nlohmann/json.hpp>

#include "net/battle/et_gate_bridge.h"
#include "net/rpc/rpc_client.h"
#include "net/rpc/rpc_respone.h"
#include "runtime/engine/application.h"
#include "runtime/engine/clock.h"
#include "runtime/engine/time.h"
#include "tests/net/netfw_client_fixture.h"
#include "tools/peers/account_server.h"

class GateLoginTest : public NetfwClientTest {
 protected:
  void SetUp() override {
    NetfwClientTest::SetUp();
    rt::SystemInfo::SetDeviceUniqueIdentifier("device-a");
    RpcClient::ins()->statusObserver = [this](RpcTcpSocket::Status s) { statuses.push_back(int(s)); };
  }
  void TearDown() override {
    rt::Engine::SetAdvanceManualClock(false);
    rt::Time::SetClock(nullptr);
    // The sessions still open go after the test: their reports must not reach it.
    RpcClient::ins()->statusObserver = nullptr;
    NetfwClientTest::TearDown();
  }
  // The account servers of `config`; a second call replaces the peers (servers of one peer
  // thread share its push handlers).
  void Serve(peers::AccountConfig config = {}) {
    if (account) {
      host = std::make_unique<peers::PeerHost>();
      relay = host->Make<peers::BattleRelay>(peers::RelayConfig{}, std::string("127.0.0.1:0"));
    }
    account = host->Make<peers::AccountServer>(config, relay, std::string("127.0.0.1:0"), std::string("127.0.0.1:0"));
    realm = host->Run([this](rt::net::Framework&) { return account->realmAddress(); });
  }
  template <class F>
  auto OnServer(F f) {
    return host->Run([this, f](rt::net::Framework&) { return f(*account); });
  }
  bool ConnectRealm() {
    const size_t before = statuses.size();
    RpcClient::ins()->Connect(realm);
    return Frames([&] { return statuses.size() >= before + 2; });
  }
  // A request through the dispatch, waited for.
  std::shared_ptr<RpcRespone> Ask(const std::string& method, const std::string& json = "{}",
                                  const std::string& service = "") {
    std::shared_ptr<RpcRespone> got;
    ETGateBridge::SendRequest(service, method, json, [&](const std::shared_ptr<RpcRespone>& r) { got = r; });
    Frames([&] { return got != nullptr; });
    return got;
  }
  // Realm and gate login against the servers of `config`.
  void LogIn(peers::AccountConfig config = {}) {
    Serve(std::move(config));
    ASSERT_TRUE(ConnectRealm());
    ASSERT_TRUE(Ask("login")->ok);
  }
  // The account servers of tools/peers/fixtures/account.json.
  static peers::AccountConfig Fixture() {
    std::ifstream in(ACCOUNT_FIXTURE);
    return peers::AccountConfig::FromJson(nlohmann::ordered_json::parse(in));
  }
  // Realm and gate login, then real time follows the frames (1/60 s each).
  void LoggedInOnFrameTime(peers::AccountConfig config = {}) {
    Serve(config);
    ASSERT_TRUE(ConnectRealm());
    ASSERT_TRUE(Ask("login")->ok);
    rt::Time::SetClock(&clock);
    rt::Engine::SetAdvanceManualClock(true);
  }
  static std::string Json(const std::shared_ptr<RpcRespone>& r) {
    return r && r->protocol ? r->protocol->json() : "<none>";
  }

  // A message's fields as the gate saw them (proto field names, int64 as text), without the RPC
  // id the session numbered it with.
  static std::string FieldsOf(const google::protobuf::Message& m) {
    std::string text;
    google::protobuf::util::JsonPrintOptions o;
    o.preserve_proto_field_names = true;
    (void)google::protobuf::util::MessageToJsonString(m, &text, o);
    auto j = nlohmann::ordered_json::parse(text);
    j.erase("RpcId");
    return j.dump();
  }
  size_t Recorded() {
    return OnServer([](peers::AccountServer& a) { return a.counters().requests.size(); });
  }
  struct Seen {
    std::shared_ptr<RpcRespone> answer;
    std::string fields;  // of what reached the gate; "" for nothing
  };
  // `requestClass` answered from now on with `answerClass` of `fields`, then AskAndSee.
  Seen AskScripted(const char* requestClass, const char* answerClass, const nlohmann::ordered_json& fields,
                   const std::string& method, const std::string& json, const std::string& service = "") {
    OnServer([&](peers::AccountServer& a) {
      a.SetScriptedHandler(requestClass, {{"answer", answerClass}, {"fields", fields}});
      return 0;
    });
    return AskAndSee(method, json, service);
  }
  // A request, then a call behind it on the same session: whatever the request sent has reached
  // the gate once that call is answered.
  Seen AskAndSee(const std::string& method, const std::string& json, const std::string& service = "") {
    Seen seen;
    const size_t before = Recorded();
    seen.answer = Ask(method, json, service);
    const auto barrier = Ask("modify_sex", R"({"sex":77})");
    if (Json(barrier) != R"({"ret":1,"sex":77})") {
      ADD_FAILURE() << "the call behind the request was answered " << Json(barrier);
      return seen;
    }
    const size_t sent = Recorded() - before - 1;
    if (sent > 1) ADD_FAILURE() << sent << " messages reached the gate";
    if (sent == 1)
      seen.fields = OnServer([before](peers::AccountServer& a) { return FieldsOf(*a.counters().requests.at(before)); });
    return seen;
  }

  peers::AccountServer* account = nullptr;
  std::string realm;
  std::vector<int> statuses;
  rt::ManualClock clock;
};
