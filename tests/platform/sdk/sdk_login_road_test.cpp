// The SDK login end to end over loopback: the facade, the bridge, the stand-in library, the
// account peer's SDK login, then the realm verify with the token it issued.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "net/battle/et_gate_bridge.h"
#include "net/rpc/rpc_client.h"
#include "net/rpc/rpc_respone.h"
#include "platform/sdk/brask_sdk.h"
#include "platform/sdk/gt_push_binding.h"
#include "platform/sdk/sdk_butt_joint.h"
#include "tests/net/netfw_client_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/script_event_log.h"
#include "tools/fake_sdk/fake_brask_sdk.h"
#include "tools/peers/account_server.h"
#include "tools/peers/http_file_server.h"
#include "tools/peers/sdk_login.h"

namespace {

using fakesdk::FakeBraskSDK;
using Status = RpcTcpSocket::Status;

class SdkLoginRoadTest : public NetfwClientTest {
 protected:
  void SetUp() override {
    NetfwClientTest::SetUp();
    peers::AccountConfig config;
    config.requireSdkToken = true;
    // Fixes the number the first new account gets, so the test can expect "20001" exactly.
    config.firstAccount = 20001;
    // Port 0 lets the system pick free ports, which is why the realm address is asked for
    // afterwards.
    account = host->Make<peers::AccountServer>(config, relay, std::string("127.0.0.1:0"), std::string("127.0.0.1:0"));
    realm = host->Run([this](rt::net::Framework&) { return account->realmAddress(); });
    http = std::make_unique<peers::HttpFileServer>();
    peers::ServeSdkLogin(*http, *host, account);
    // The observer captures this fixture, so TearDown has to remove it.
    RpcClient::ins()->statusObserver = [this](Status s) { statuses.push_back(int(s)); };
    lua = scripttest::InstallScriptEventLog();
    ASSERT_TRUE(lua->state()->DoString(R"(
      function BRASKSDK_INITCOMPLETE(...) Events.fire("BRASKSDK_INITCOMPLETE", ...) end
      function BRASKSDK_LOGINCOMPLETE(...) Events.fire("BRASKSDK_LOGINCOMPLETE", ...) end
    )"));
    rt::Engine::Tick(1.0 / 60);
  }
  // The order matters: workers may still be talking to the HTTP server, so they finish first. The
  // HTTP server goes before the base teardown because its login handler was given the host and the
  // account server.
  void TearDown() override {
    FakeBraskSDK::WaitIdle();
    RpcClient::ins()->statusObserver = nullptr;
    http.reset();
    NetfwClientTest::TearDown();
  }
  // Lets the library's workers finish, then delivers what they posted.
  void Settle() {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(FakeBraskSDK::WaitIdle());
    rt::Engine::Tick(1.0 / 60);
  }
  // Sends one verify request and runs frames until the answer arrives. The result is null if
  // Frames gives up first, so callers check the pointer before reading ok.
  std::shared_ptr<RpcRespone> Verify(const std::string& token) {
    std::shared_ptr<RpcRespone> got;
    ETGateBridge::SendRequest("", "trust_me", token, [&](const std::shared_ptr<RpcRespone>& r) { got = r; });
    Frames([&] { return got != nullptr; });
    return got;
  }

  peers::AccountServer* account = nullptr;
  std::unique_ptr<peers::HttpFileServer> http;
  std::string realm;
  std::vector<int> statuses;
  LuaMgr* lua = nullptr;
};

// Follows one token along the whole road: issued over HTTP, stored by the facade, handed to the
// scripts as JSON, accepted by the realm, and absent from the log throughout.
TEST_F(SdkLoginRoadTest, LoginThroughTheSdkGivesAnAccountWhoseTokenTheRealmAccepts) {
  // Opened before the first login, so that it covers every step that handles the token.
  testsupport::LogCapture log;
  QMVSDKMgr::IsLogEnable = true;  // the handlers' debug lines too
  fakesdk::SdkScript script;
  script.loginUrl = http->BaseUrl() + peers::kSdkLoginPath;
  // The space, the slash and the non-ASCII letter must survive the trip through the URL; the
  // account is looked up below by the same text.
  script.device = "phone 7/ä";
  // Installed again to hand over the login address, which SetUp could not know.
  FakeBraskSDK::Install(script);

  SDKButtJoint& joint = SDKButtJoint::Instance();
  joint.m_gameInfo = std::make_shared<QXSDK::GameInfo>("g1", "Brawl", "1", "S1");
  joint.Login(false, "");  // the SDK is not initialised yet: this initialises it
  Settle();
  ASSERT_EQ(joint.InitCode(), 0);
  joint.Login(false, "");
  Settle();

  const int64_t id = host->Run([this](rt::net::Framework&) { return account->AccountOf("phone 7/ä"); });
  // The first device seen by a new account server gets firstAccount.
  ASSERT_EQ(id, 20001);
  ASSERT_TRUE(joint.m_loginRet);
  EXPECT_EQ(joint.m_loginRet->retCode, 0);
  EXPECT_EQ(joint.m_loginRet->account, "20001");
  EXPECT_EQ(joint.m_loginRet->accid, "20001");
  const std::string token = joint.m_loginRet->token;
  ASSERT_EQ(token.size(), 32u);
  const auto fired = scripttest::FiredStarting(lua, "BRASKSDK_LOGINCOMPLETE|");
  ASSERT_EQ(fired.size(), 1u);
  // Cuts the event name and the code 0, which leaves the JSON as the scripts received it.
  const std::string json = fired[0].substr(std::string("BRASKSDK_LOGINCOMPLETE|0|").size());
  EXPECT_EQ(fired[0].rfind("BRASKSDK_LOGINCOMPLETE|0|{", 0), 0u);
  EXPECT_EQ(nlohmann::json::parse(json).at("token"), token);

  RpcClient::ins()->Connect(realm);
  // Connecting takes several frames; the request is sent only after two status changes have been
  // seen.
  ASSERT_TRUE(Frames([&] { return statuses.size() >= 2; }));
  auto passed = Verify(token);
  ASSERT_TRUE(passed);
  EXPECT_TRUE(passed->ok);
  std::string changed = token;
  // Turns an 'a' into 'b' and anything else into 'a', so the token always differs while keeping
  // its length.
  changed[0] = changed[0] == 'a' ? 'b' : 'a';
  auto refused = Verify(changed);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->ok);
  EXPECT_FALSE(Verify("")->ok);

  // Neither side wrote a token into its log (both log into this process's log).
  for (const auto& line : log.All()) {
    EXPECT_EQ(line.find(token), std::string::npos) << line;
    EXPECT_EQ(line.find(changed), std::string::npos) << line;
  }
}

// Each way of failing has its own code, and none may leave a token behind or mark the library as
// logged in.
TEST_F(SdkLoginRoadTest, ARefusedLoginOrAMissingServerIsNeverASuccess) {
  const struct {
    const char* name;
    bool refuse;
    std::string url;
    int code;
  } cases[] = {
      {"refused", true, "", 1},
      {"no account server", false, "", 2},
      {"nobody at the address", false, "http://127.0.0.1:9/sdk/login", 3},
      {"a path that is no login", false, "/nothing-here", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakesdk::SdkScript script;
    script.refuseLogin = c.refuse;
    // A leading slash means a path on the local HTTP server, so "/nothing-here" gets its base
    // address in front. Full addresses and the empty one are passed on unchanged.
    script.loginUrl = c.url.rfind("/", 0) == 0 ? http->BaseUrl() + c.url : c.url;
    FakeBraskSDK::Install(script);
    SDKButtJoint& joint = SDKButtJoint::Instance();
    joint.m_gameInfo = std::make_shared<QXSDK::GameInfo>("g1", "Brawl", "1", "S1");
    // Marks the SDK as not initialised, so each case needs two Login calls: the first initialises,
    // the second logs in.
    joint.m_initCode = -1;
    // Without this, a case that delivered no result could pass on the one left by the case before.
    joint.m_loginRet.reset();
    joint.Login(false, "");
    Settle();
    joint.Login(false, "");
    Settle();
    ASSERT_TRUE(joint.m_loginRet);
    EXPECT_EQ(joint.m_loginRet->retCode, c.code);
    EXPECT_EQ(joint.m_loginRet->token, "");
    EXPECT_FALSE(FakeBraskSDK::loggedIn());
  }
}

// The value is percent-decoded and the first "device" wins. A missing key, a broken escape such as
// %zz and an empty query all give the empty string, so a caller cannot tell them apart.
TEST(SdkLoginQueryTest, TheDeviceIsTakenFromTheQuery) {
  EXPECT_EQ(peers::SdkLoginDevice("device=a%20b"), "a b");
  EXPECT_EQ(peers::SdkLoginDevice("x=1&device=d&device=e"), "d");
  EXPECT_EQ(peers::SdkLoginDevice("x=1"), "");
  EXPECT_EQ(peers::SdkLoginDevice("device=%zz"), "");
  EXPECT_EQ(peers::SdkLoginDevice(""), "");
}

}  // namespace
