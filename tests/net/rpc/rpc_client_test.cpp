// The request client: request ids, answers while the gate is down, time-outs on real time, late
// and unknown answers, and the disconnect debounce.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "account/bridge/gateway_server.h"
#include "foundation/config/dev_config.h"
#include "foundation/util/utils.h"
#include "net/battle/average_time_span.h"
#include "net/rpc/rpc_client.h"
#include "runtime/engine/time.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/battle_session_double.h"

namespace {

using ::testing::ElementsAre;

class RpcClientTest : public enginetest::EngineTest {
 protected:
  // A gate session that stands for a connected one.
  std::shared_ptr<RecordingBattleSession> GateUp() {
    auto gate = std::make_shared<RecordingBattleSession>();
    ETGateBridge::GateSession = gate;
    return gate;
  }
  RpcCallback Record() {
    return [this](const std::shared_ptr<RpcRespone>& r) { answers.push_back(r); };
  }
  std::vector<std::shared_ptr<RpcRespone>> answers;
};

TEST_F(RpcClientTest, IdsStartAtTwoAndWrapToOneAfterTheLast24BitId) {
  auto& client = *RpcClient::ins();
  // While the gate is down a request answers at once, takes no id and waits for nothing.
  client.SendRequest("map", "upload", rpc::MapUpload(), Record());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0]->timeout);
  EXPECT_FALSE(answers[0]->ok);
  EXPECT_EQ(answers[0]->protocol, nullptr);
  EXPECT_EQ(ClientRpcWrapper::_id_allocator, 1u);
  EXPECT_TRUE(client._request.empty());

  GateUp();
  client.SendRequest("map", "upload", rpc::MapUpload(), Record());
  client.SendRequest("map", "upload", rpc::MapUpload(), Record());
  ClientRpcWrapper::_id_allocator = 16777214;
  client.SendRequest("map", "upload", rpc::MapUpload(), Record());
  client.SendRequest("map", "upload", rpc::MapUpload(), Record());
  std::vector<uint32_t> ids;
  for (auto& [id, w] : client._request) ids.push_back(id);
  EXPECT_THAT(ids, ElementsAre(1u, 2u, 3u, 16777215u));
  EXPECT_EQ(answers.size(), 1u);  // the closed RPC socket answers nothing itself
  // A response keeps the id it is given.
  EXPECT_EQ(ClientRpcWrapper(77, {}).id, 77u);
  EXPECT_EQ(ClientRpcWrapper::_id_allocator, 1u);
}

TEST_F(RpcClientTest, TimeOutsComeAfterTenToElevenSecondsOfRealTimeAlsoWithTimeStopped) {
  rt::GameObject::Create("Gateway")->AddComponent<GatewayServer>();
  Frames(1);
  GateUp();
  rt::Time::SetTimeScale(0);
  const double start = rt::Time::realtimeSinceStartupAsDouble();
  RpcClient::ins()->SendRequest("map", "upload", rpc::MapUpload(), Record());
  const uint32_t id = RpcClient::ins()->_request.begin()->first;
  int frames = 0;
  while (answers.empty() && frames < 60 * 20) {
    Frames(1);
    ++frames;
  }
  ASSERT_EQ(answers.size(), 1u);
  const double waited = rt::Time::realtimeSinceStartupAsDouble() - start;
  EXPECT_GE(waited, 10.0);
  EXPECT_LE(waited, 11.1);
  EXPECT_EQ(answers[0], RpcClient::ins()->timeOutAnswer());
  EXPECT_TRUE(answers[0]->timeout);
  EXPECT_TRUE(RpcClient::ins()->_request.empty());
  EXPECT_TRUE(AverageTimeSpan::timespansQueue.empty());  // a time-out is no round trip
  // A late answer is dropped.
  auto late = std::make_shared<RpcRespone>();
  late->ok = true;
  RpcClient::ins()->PushResponse(id, late);
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(RpcClientTest, AnswersFindTheirRequestOnceSetTheServerTimeAndSurviveThrowingCallbacks) {
  GateUp();
  auto& client = *RpcClient::ins();
  int thrown = 0;
  client.SendRequest("map", "info", rpc::MapInfo(), [&](const std::shared_ptr<RpcRespone>&) {
    ++thrown;
    throw std::runtime_error("script failed");
  });
  client.SendRequest("map", "info", rpc::MapInfo(), Record());
  const uint32_t first = client._request.begin()->first, second = first + 1;

  auto resp = std::make_shared<RpcRespone>();
  resp->ok = true;
  resp->protocol = std::make_shared<rpc::Protocol>();
  resp->protocol->set_timestamp(1700000000);
  client.PushResponse(first, resp);
  EXPECT_EQ(thrown, 1);
  EXPECT_EQ(Utils::ServerTime, 1700000000);
  EXPECT_TRUE(AverageTimeSpan::timespansQueue.empty());  // the failure skipped the recording
  client.PushResponse(first, resp);                      // answered already
  EXPECT_EQ(thrown, 1);

  // The byte form decodes the body; an unknown id or a body that does not parse is dropped.
  rpc::Protocol body;
  body.set_type(1);
  body.set_json("{\"a\":1}");
  client.PushResponse(12345, RpcClient::Encode(body));
  client.PushResponse(second, std::vector<uint8_t>{0xff, 0xff});
  EXPECT_TRUE(answers.empty());
  client.PushResponse(second, RpcClient::Encode(body));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0]->ok);
  EXPECT_FALSE(answers[0]->timeout);
  EXPECT_EQ(answers[0]->protocol->json(), "{\"a\":1}");
  EXPECT_GE(answers[0]->timesend, 0);  // made relative to the request
  EXPECT_LT(answers[0]->timesend, 60000);
  EXPECT_TRUE(client._request.empty());
  EXPECT_EQ(AverageTimeSpan::timespansQueue.size(), 1u);

  // A request the socket cannot send hears the time-out answer at once.
  client.SendRequest("map", "info", rpc::MapInfo(), Record());
  client.FailRequest(client._request.begin()->first);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[1]->timeout);
}

TEST_F(RpcClientTest, UnforcedDisconnectsWithinTwentyFramesAreIgnored) {
  auto& client = *RpcClient::ins();
  Frames(5);
  client.Disconnect(false);  // within the first 20 frames of the process
  EXPECT_EQ(client.nframe_dis, 0);
  Frames(25);
  client.Disconnect(false);
  const int first = client.nframe_dis;
  EXPECT_EQ(first, rt::Time::frameCount());
  Frames(20);
  client.Disconnect(false);
  EXPECT_EQ(client.nframe_dis, first);
  Frames(1);
  client.Disconnect(false);
  EXPECT_EQ(client.nframe_dis, first + 21);
  client.Disconnect(true);  // forced: always
  EXPECT_EQ(client.nframe_dis, first + 21);
  Frames(1);
  client.Disconnect(true);
  EXPECT_EQ(client.nframe_dis, first + 22);
}

// After connecting the account tick starts at a random phase: a whole number drawn below half the
// tick period, plus a real number from 1 to 3. Many connections must cover the whole span and no
// more.
TEST_F(RpcClientTest, TheTickAfterConnectingStartsAtARandomPhase) {
  struct Case {
    int period;
    float low, high;  // the span of the start
    int wholeParts;   // distinct whole parts the starts reach
  } cases[] = {{30, 1, 17, 16}, {5, 1, 4, 3}, {3, 1, 3, 2}, {2, 1, 3, 2}, {1, 1, 3, 2}, {0, 1, 3, 2}};
  auto& client = *RpcClient::ins();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    DevConfig::TimeTickForRPC = c.period;
    float lowest = 1e9f, highest = -1e9f;
    std::set<int> whole;
    for (int i = 0; i < 4000; ++i) {
      client.OnTcpStatusChange(RpcTcpSocket::Status::Connected);
      lowest = std::min(lowest, client.tick);
      highest = std::max(highest, client.tick);
      whole.insert(int(std::floor(client.tick)));
    }
    EXPECT_GE(lowest, c.low);
    EXPECT_LT(lowest, c.low + 0.05f);
    EXPECT_LE(highest, c.high);
    EXPECT_GT(highest, c.high - 0.05f);
    whole.erase(int(c.high));  // reached only by the span's very top
    EXPECT_EQ(int(whole.size()), c.wholeParts);
  }
  // The first tick of a connection comes once the tick passes the period.
  DevConfig::TimeTickForRPC = 30;
  GateUp();
  client.OnTcpStatusChange(RpcTcpSocket::Status::Connected);
  const float start = client.tick;
  int seconds = 0;
  while (client.tick >= start && seconds < 60) client.UpdateTimeOut(1), ++seconds;
  EXPECT_EQ(seconds, int(std::floor(30 - start)) + 1);
}

TEST(AverageTimeSpan, KeepsTheFiveLatestAndAlwaysAnswersThirty) {
  for (int64_t t : {10, 20, 30, 40, 50, 60}) AverageTimeSpan::Enquene(t);
  EXPECT_THAT(AverageTimeSpan::timespansQueue, ElementsAre(20, 30, 40, 50, 60));
  EXPECT_EQ(AverageTimeSpan::GetRecentAverageTimeSpan(), 30);
}

}  // namespace
