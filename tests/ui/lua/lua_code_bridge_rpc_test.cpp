// The account-request group of the script facade, with the request client's script events and
// the server's requests routed to the scripts.
#include <gmock/gmock.h>

#include "account/bridge/gateway_server.h"
#include "foundation/config/dev_config.h"
#include "net/battle/et_gate_bridge.h"
#include "net/rpc/rpc_client.h"
#include "net/rpc/rpc_service.h"
#include "tests/support/battle_session_double.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/lua/lua_code_bridge.h"

namespace uitest {
namespace {

// The fixture replaces the game's scripts with a small Main.lua that defines the global functions
// the host calls and appends one line to the table `heard` for each call. A test triggers
// something on the C++ side or through the facade, then compares the lines in order, so missing,
// extra and reordered calls all show up.
class AccountFacadeTest : public LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    // Texts are wrapped in quotes so that an empty text ('') and a nil stay distinguishable, which
    // several tests depend on. Binary bodies are recorded by length alone. An event's argument is
    // appended after a colon when there is one. The chunk has to be written before the package is
    // built and the host started.
    Chunk("Main.lua", R"(
      heard = {}
      local function put(s) heard[#heard + 1] = s end
      local function show(v) if v == nil then return "nil" end return "'" .. tostring(v) .. "'" end
      function ON_RPC_RESPONSE_JSON_JSON(id, text) put(id .. "=" .. show(text)) end
      function ON_RPC_RESPONSE_JSON_PB(id, bytes) put(id .. "pb=" .. (bytes == nil and "nil" or #bytes)) end
      function CALL_GLOBAL_EVENT(ns, name, a) put(ns .. "/" .. name .. (a ~= nil and (":" .. tostring(a)) or "")) end
      function __CALL_LUA_RPC__JSON(id, service, method, json) put("json " .. id .. " " .. service .. "." .. method .. " " .. json) end
      function __CALL_LUA_RPC__PB(id, service, method, pb) put("pb " .. id .. " " .. service .. "." .. method .. " " .. #pb) end
    )");
    Pack();
    StartHost();
  }
  // A failed ASSERT in a helper returns from the helper, not from the test that called it, so the
  // test goes on after a script error and is still reported as failed.
  void Run(const std::string& text) { ASSERT_TRUE(host->state()->DoString(text)); }
  // Reading also empties the list, so each call returns what has arrived since the previous one.
  // Calling it and ignoring the result is a way to discard earlier lines.
  std::vector<std::string> Heard() {
    std::vector<std::string> out;
    const int n = int(Number("#heard"));
    for (int i = 1; i <= n; ++i) out.push_back(Text("heard[" + std::to_string(i) + "]"));
    Run("heard = {}");
    return out;
  }
  // A handler of the gateway bridge for `method` that answers with the given record.
  void Answer(const std::string& method, std::shared_ptr<RpcRespone> resp) {
    // The key is the method with a service, and an empty service serves as the fallback for any:
    // requests to "player" find these handlers. The callback runs inside the handler, so answers
    // arrive in the order of the requests.
    ETGateBridge::RequestHandlers[{method, ""}] = [resp](const std::string&, ETGateBridge::RequestCallback cb) {
      cb(resp);
    };
  }
  // Success and body are set independently, so a test can pair a failure with a full body or a
  // success with none.
  static std::shared_ptr<RpcRespone> Resp(bool ok, std::shared_ptr<rpc::Protocol> p) {
    auto r = std::make_shared<RpcRespone>();
    r->ok = ok;
    r->protocol = std::move(p);
    return r;
  }
};

// Each request carries its own id, so the expected list shows which were answered, in which form,
// and which stayed silent.
TEST_F(AccountFacadeTest, AnswersReachTheScriptsByTheirIdsInEachForm) {
  auto json = std::make_shared<rpc::Protocol>();
  json->set_type(1);
  json->set_json("{\"ret\":0}");
  auto bytes = std::make_shared<rpc::Protocol>();
  bytes->set_type(2);
  bytes->set_pb(std::string("\x01\x02\x03", 3));
  // Neither type nor body is set, so request 8 succeeds but has no bytes to hand over and the
  // script gets nil.
  auto empty = std::make_shared<rpc::Protocol>();
  auto nullJson = std::make_shared<rpc::Protocol>();  // a JSON body whose text is null
  nullJson->set_type(1);
  auto emptyJson = std::make_shared<rpc::Protocol>();  // ... and one whose text is empty
  emptyJson->set_type(1);
  emptyJson->set_json("");
  // The body crosses the wire: presence must survive encoding.
  ASSERT_TRUE(nullJson->ParseFromString(nullJson->SerializeAsString()));
  // The two messages differ only in whether the text field was set. If encoding lost that,
  // requests 14 and 15 would receive the same value instead of nil and the empty text.
  ASSERT_TRUE(emptyJson->ParseFromString(emptyJson->SerializeAsString()));
  Answer("good", Resp(true, json));
  Answer("nulljson", Resp(true, nullJson));
  Answer("emptyjson", Resp(true, emptyJson));
  // The failure carries the same valid JSON as "good", so an answer that leaked its body despite
  // the failure would show in requests 2, 5 and 9.
  Answer("bad", Resp(false, json));
  Answer("bare", Resp(true, nullptr));
  Answer("bytes", Resp(true, bytes));
  Answer("nobytes", Resp(true, empty));
  // Registered for the service "other" alone, with no fallback: request 11 to "player" finds no
  // handler, while request 12 to "other" does.
  ETGateBridge::RequestHandlers[{"other_only", "other"}] = [](const std::string&, ETGateBridge::RequestCallback cb) {
    cb(Resp(true, nullptr));
  };
  Run(R"(
    LuaCodeBridge.SendRequestJsonJson(1, "player", "good", "{}")
    LuaCodeBridge.SendRequestJsonJson(2, "player", "bad", "{}")
    LuaCodeBridge.SendRequestJsonJson(3, "player", "bare", "{}")
    LuaCodeBridge.SendRequestJsonJsonNIL(4, "player", "good", "{}")
    LuaCodeBridge.SendRequestJsonJsonNIL(5, "player", "bad", "{}")
    LuaCodeBridge.SendRequestJsonJsonNIL(6, "player", "bare", "{}")
    LuaCodeBridge.SendRequestPB(7, "player", "bytes", "{}")
    LuaCodeBridge.SendRequestPB(8, "player", "nobytes", "{}")
    LuaCodeBridge.SendRequestPB(9, "player", "bad", "{}")
    LuaCodeBridge.SendRequestJsonJson(10, "player", "unhandled", "{}")
    LuaCodeBridge.SendRequestJsonJson(11, "player", "other_only", "{}")
    LuaCodeBridge.SendRequestJsonJson(12, "other", "other_only", "{}")
    LuaCodeBridge.SendRequestJsonJson(13, "player", "nulljson", "{}")
    LuaCodeBridge.SendRequestJsonJsonNIL(14, "player", "nulljson", "{}")
    LuaCodeBridge.SendRequestJsonJsonNIL(15, "player", "emptyjson", "{}")
  )");
  // Ids 10 and 11 are absent because without a matching handler no answer is delivered. Where
  // there is no text, the plain form gives '' (2, 3, 12, 13) and the NIL form gives nil (5, 6,
  // 14). Id 15 is '' even in the NIL form, since its text is present though empty.
  EXPECT_THAT(Heard(), ::testing::ElementsAre("1='{\"ret\":0}'", "2=''", "3=''", "4='{\"ret\":0}'", "5=nil", "6=nil",
                                              "7pb=3", "8pb=nil", "9pb=nil", "12=''", "13=''", "14=nil", "15=''"));
}

TEST_F(AccountFacadeTest, ConnectionStateRoundTripAndAccountIds) {
  EXPECT_FALSE(Global("LuaCodeBridge.RpcClientIsConnected()").as<bool>());
  // With no gate session the round trip is -1, which cannot be mistaken for a measured time; with
  // the recording session the same call gives 30.
  EXPECT_EQ(Number("LuaCodeBridge.GetRpcRTT()"), -1);
  ETGateBridge::GateSession = std::make_shared<RecordingBattleSession>();
  EXPECT_TRUE(Global("LuaCodeBridge.RpcClientIsConnected()").as<bool>());
  EXPECT_EQ(Number("LuaCodeBridge.GetRpcRTT()"), 30);

  // A leading "qmv" in any letter case is dropped, and the rest must read as a whole number. The
  // number is only checked, not reformatted: " -42 " keeps its spaces and "+7" its sign. "qmv"
  // alone leaves nothing to read, "xyz123" has a foreign prefix, and the twenty nines exceed a
  // 64-bit integer, so all three give nil.
  struct Case {
    const char* in;
    const char* out;  // null: nil
  } cases[] = {{"12345", "12345"},    {"QMV12345", "12345"},
               {"qMv12345", "12345"}, {" -42 ", " -42 "},
               {"qmv", nullptr},      {"qmvabc", nullptr},
               {"xyz123", nullptr},   {"", nullptr},
               {"qmv+7", "+7"},       {"99999999999999999999", nullptr}};
  for (const Case& c : cases) {
    const std::string expr = "LuaCodeBridge.AccountGetValidUUID('" + std::string(c.in) + "')";
    if (c.out)
      EXPECT_EQ(Text(expr), c.out) << c.in;
    else
      EXPECT_TRUE(Global(expr).isNil()) << c.in;
  }
}

// The tick needs two things at once, the Connected status and a live gate session. The test first
// times it with both in place, then takes away one at a time.
TEST_F(AccountFacadeTest, StatusChangesAndTheAccountTickReachTheScripts) {
  DevConfig::TimeTickForRPC = 30;
  auto& client = *RpcClient::ins();
  ETGateBridge::GateSession = std::make_shared<RecordingBattleSession>();
  // The tick's starting value after a connection is not fixed, so its bounds are checked over 50
  // connections instead of comparing one value.
  for (int i = 0; i < 50; ++i) {
    client.OnTcpStatusChange(RpcTcpSocket::Status::Connected);
    EXPECT_GE(client.tick, 1.0f);
    EXPECT_LE(client.tick, 17.0f);
  }
  // Only the first line is compared, but the call also discards the other 49, so the timing loop
  // below starts with an empty list.
  EXPECT_EQ(Heard().front(), "Net/ON_RPC_SERVER_STATUS_CHANGE:2");
  // From a known phase: the tick fires when it first exceeds 30, then every 31 seconds.
  client.tick = 0;
  // Each step adds one second. At second 30 the tick equals the limit, which is not enough; at 31
  // it exceeds it, fires and starts again from 0. That gives 31, 62 and 93, with the next at 124,
  // beyond the loop.
  std::vector<int> fired;
  for (int s = 1; s <= 100; ++s) {
    client.UpdateTimeOut(1);
    if (!Heard().empty()) fired.push_back(s);
  }
  EXPECT_THAT(fired, ::testing::ElementsAre(31, 62, 93));
  // Not while the status is something else, nor while the gate is down.
  client.OnTcpStatusChange(RpcTcpSocket::Status::Connecting);
  // Reading the status event here also removes it, so the emptiness checked after the next loop
  // concerns the tick alone.
  EXPECT_THAT(Heard(), ::testing::ElementsAre("Net/ON_RPC_SERVER_STATUS_CHANGE:1"));
  // A hundred seconds would be enough for three firings if the status were ignored.
  for (int s = 0; s < 100; ++s) client.UpdateTimeOut(1);
  EXPECT_TRUE(Heard().empty());
  // The field is written directly because OnTcpStatusChange would send another event; this leaves
  // the missing gate as the one condition not met.
  client._Status = RpcTcpSocket::Status::Connected;
  ETGateBridge::GateSession.reset();
  for (int s = 0; s < 100; ++s) client.UpdateTimeOut(1);
  EXPECT_TRUE(Heard().empty());
  // Leaving Connected restarts the tick.
  client.OnTcpStatusChange(RpcTcpSocket::Status::Disconnected);
  EXPECT_EQ(client.tick, 0.0f);
  EXPECT_EQ(client._Status, RpcTcpSocket::Status::Disconnected);
}

// The first letter of the service name decides the route: a lower-case name goes to the scripts,
// any other is looked up among the host's classes with "Services." put in front.
TEST_F(AccountFacadeTest, ServerRequestsGoToTheScriptsOnlyForLowerCaseServices) {
  Logs logs;
  auto& client = *RpcClient::ins();
  rpc::Protocol json;
  json.set_type(1);
  json.set_json("{\"x\":1}");
  rpc::Protocol pb;
  pb.set_type(2);
  pb.set_pb("abcd");
  client.PushRequest(5, "lobby", "notice", RpcClient::Encode(json));
  client.PushRequest(6, "lobby", "gift", RpcClient::Encode(pb));
  // These bytes do not decode as a message: the last still announces a following byte. The request
  // is dropped, which is why id 7 is missing from the expected lines.
  client.PushRequest(7, "lobby", "junk", {0xff, 0xff, 0xff});
  // The same body and method as request 5, so the capital letter alone accounts for the different
  // route.
  client.PushRequest(8, "Lobby", "notice", RpcClient::Encode(json));
  EXPECT_THAT(Heard(), ::testing::ElementsAre("json 5 lobby.notice {\"x\":1}", "pb 6 lobby.gift 4"));
  EXPECT_TRUE(logs.Contains("UnKnown services:Services.Lobby"));
  // The bodies stay out of the log.
  EXPECT_FALSE(logs.Contains("{\"x\":1}"));

  // A registered host-side service is found and cached; its method is not run from here.
  struct Echo : RpcService {
    std::string GetServiceName() const override { return "Services.Echo"; }
  };
  // Counts how often the factory runs. Two requests to the same service must leave it at 1, since
  // the instance made for the first is reused for the second.
  int made = 0;
  RpcService::RegisterClass("Services.Echo", [&] {
    ++made;
    return std::make_shared<Echo>();
  });
  client.PushRequest(9, "Echo", "say", RpcClient::Encode(json));
  client.PushRequest(10, "Echo", "say", RpcClient::Encode(pb));
  EXPECT_EQ(made, 1);
  // The log names the service, the method and the kind of body, which is enough to trace a call
  // without showing its contents.
  EXPECT_TRUE(logs.Contains("[Server Rpc Call]:Services.Echo.say params----json"));
  EXPECT_TRUE(logs.Contains("[Server Rpc Call]:Services.Echo.say params----pb"));
  EXPECT_TRUE(Heard().empty());
}

// A service publishes its methods with Offer, and _Inner_Invoke__ finds them by name. The
// handler's answer is then wrapped into a protocol message that can be read back through
// lastAnswer.
TEST_F(AccountFacadeTest, ServiceMethodsAreFoundByNameAndTheirAnswersWrapped) {
  struct Greeter : RpcService {
    Greeter() {
      // The first member of an answer chooses the form: true wraps the text as type 1, false wraps
      // the bytes as type 2, and the member not chosen is left empty here.
      Offer("hello", [](auto answer, const RpcRequest& req) { answer({true, "hi " + req.protocol->json(), {}}); });
      Offer("blob", [](auto answer, const RpcRequest&) { answer({false, "", {1, 2}}); });
    }
    std::string GetServiceName() const override { return "Services.Greeter"; }
  } g;
  Logs logs;
  auto req = std::make_shared<rpc::Protocol>();
  req->set_json("you");
  g._Inner_Invoke__(1, "hello", req);
  ASSERT_TRUE(g.lastAnswer());
  EXPECT_EQ(g.lastAnswer()->type(), 1);
  EXPECT_EQ(g.lastAnswer()->json(), "hi you");
  g._Inner_Invoke__(2, "blob", req);
  EXPECT_EQ(g.lastAnswer()->type(), 2);
  EXPECT_EQ(g.lastAnswer()->pb(), std::string("\x01\x02", 2));
  // Holds the answer of "blob". A call that answered would replace it, so finding the same one
  // afterwards shows that neither of the next two calls produced anything.
  auto before = g.lastAnswer();
  // GetServiceName is a real C++ member but was not published with Offer, so its name must not be
  // callable from a request.
  g._Inner_Invoke__(3, "GetServiceName", req);  // refused names do nothing
  g._Inner_Invoke__(4, "missing", req);
  EXPECT_EQ(g.lastAnswer(), before);
  EXPECT_TRUE(logs.Contains("Unknown method missing"));
}

// The bridge's own data handlers behind the facade, with no gate: a handler whose failure answer
// is ok reaches the scripts with its text, one whose failure is ok false with the empty text.
TEST_F(AccountFacadeTest, TheDataHandlersAnswersReachTheScriptsWithTheirTextOrTheEmptyOne) {
  // Requests 3 and 5 ask for the same method in the two forms. The plain form gives '' and the NIL
  // form nil, so the empty text of request 3 stands for a missing answer and not for a text the
  // handler sent.
  Run(R"(
    LuaCodeBridge.SendRequestJsonJson(1, "", "modify_sex", '{"sex":1}')
    LuaCodeBridge.SendRequestJsonJson(2, "welfare.new_guide", "done", '{"type":2,"id":9}')
    LuaCodeBridge.SendRequestJsonJson(3, "", "lottery", "")
    LuaCodeBridge.SendRequestJsonJson(4, "welfare.info", "info", "")
    LuaCodeBridge.SendRequestJsonJsonNIL(5, "", "lottery", "")
  )");
  EXPECT_THAT(Heard(), ::testing::ElementsAre("1='3'", "2='{\"ret\":1,\"guide_\":0}'", "3=''", "4=''", "5=nil"));
}

TEST_F(AccountFacadeTest, GatewaySwitchesAndResponsesWhileDisconnected) {
  auto* gw = rt::GameObject::Create("Gateway")->AddComponent<GatewayServer>();
  // The retry count starts at 2 so that its return to 0 can be seen as the work of
  // TryCheckGatewayStatus.
  gw->RetryTimes = 2;
  Run("LuaCodeBridge.TryCheckGatewayStatus()");
  EXPECT_EQ(gw->RetryTimes, 0);
  Run("LuaCodeBridge.GatewayServerDisable()");
  EXPECT_TRUE(gw->Disable);
  // Without a connection nothing is sent and nothing is reported.
  Run("LuaCodeBridge.SendResponseJson(3, '{}')");
  Run("LuaCodeBridge.RpcClientSetTrustMeString('short')");
  EXPECT_FALSE(RpcClient::ins()->socket->fatal_error());  // only applied while the socket is up
  // With no connection to close, the request to disconnect must not produce a status event either;
  // the empty list below covers it together with the response above.
  Run("LuaCodeBridge.RpcClientTryDisconnected()");
  EXPECT_TRUE(Heard().empty());
}

}  // namespace
}  // namespace uitest
