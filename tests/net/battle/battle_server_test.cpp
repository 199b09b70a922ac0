/*
 * Exercises the BattleServer component as a thin front for the static session held in
 * ETGateBridge. Outgoing messages pass through the component to the session as raw bytes; received
 * ones wait in ETGateBridge::PlumeMsgQueue until PickOneMsg takes them. Whether the client is
 * networked depends on the session alone, while being host depends on the session, the component
 * and its host flag together. Because the session, queue and battle mode are static, they exist
 * apart from the component, and the tests create, dispose or destroy each side separately.
 * RecordingBattleSession stands at the far end and keeps the sent bytes and the calls.
 */
#include <gmock/gmock.h>

#include "battle.pb.h"
#include "foundation/config/static_data.h"
#include "net/battle/battle_server.h"
#include "net/battle/et_gate_bridge.h"
#include "net/battle/msg_stream.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/battle_session_double.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class BattleServerTest : public enginetest::EngineTest {
 protected:
  // Writes the ishost field directly instead of calling SetHost, so setting up a facade raises no
  // HostChangeEvent.
  BattleServer* AddFacade(bool ishost = false) {
    auto* go = rt::GameObject::Create("BattleServer");
    auto* server = go->AddComponent<BattleServer>();
    server->ishost = ishost;
    return server;
  }
  // Four 32-bit integers after the two header bytes give a message of 18 bytes, the length that
  // the byte comparison of the connected send relies on.
  std::shared_ptr<MsgStream> Damage() {
    auto msg = MsgStream::Create(MsgType::PLAYER_TAKE_DAMAGE, CustomMsgType::none);
    msg->Write(int32_t(2)).Write(int32_t(1)).Write(int32_t(90)).Write(int32_t(10));
    return msg;
  }
};

TEST_F(BattleServerTest, NetworkAndHostAnswers) {
  struct Case {
    bool instance, ishost, session, network, host;
  };
  // The network answer follows the session column alone. The host answer is true whenever there is
  // no session; with one it needs both a facade and its flag, so only the row with all three set
  // is a networked host.
  const Case cases[] = {
      {false, false, false, false, true},  // offline without a facade: host
      {true, false, false, false, true},   // offline with a facade that holds no host flag: still host
      {true, true, false, false, true},   {true, false, true, true, false},   // networked, not named host
      {true, true, true, true, true},     {false, false, true, true, false},  // networked between scenes
  };
  for (const Case& c : cases) {
    BattleServer* server = c.instance ? AddFacade(c.ishost) : nullptr;
    // The session is static and outlives the facade, so it is cleared to keep a row from
    // inheriting the session of an earlier one.
    ETGateBridge::BattleServerSession.reset();
    if (c.session) RecordingBattleSession::Connect();
    EXPECT_EQ(BattleServer::IsNetwork(), c.network) << c.instance << c.ishost << c.session;
    EXPECT_EQ(BattleServer::IsHost(), c.host) << c.instance << c.ishost << c.session;
    EXPECT_EQ(BattleServer::HasInstance(), c.instance);
    EXPECT_EQ(BattleServer::ins(), server);
    // Destroyed at once rather than at the end of a frame, since the next row may expect no
    // instance: the last row has none and follows one that does.
    if (server) rt::Object::DestroyImmediate(server->gameObject());
  }
}

TEST_F(BattleServerTest, AssigningTheHostFlagAlwaysRaisesTheEvent) {
  RecordingBattleSession::Connect();
  std::vector<bool> seen;
  BattleServer::HostChangeEvent.Add([&] { seen.push_back(BattleServer::IsHost()); });
  BattleServer::IsHost(true);  // no instance: the value is lost, the event still comes
  BattleServer* server = AddFacade();
  server->SetHost();
  server->SetHost();
  server->KickHost();
  // The first false comes from the call without a facade, as a networked client with no instance
  // is not host. The repeated SetHost gives the second true, so listeners must expect events that
  // change nothing. AddFacade adds no entry.
  EXPECT_THAT(seen, ElementsAre(false, true, true, false));
}

TEST_F(BattleServerTest, OfflineSendsAreDropped) {
  BattleServer* server = AddFacade();
  // Built without Connect, so the bridge holds no session during the first three sends; it is
  // installed only after being marked disposed.
  auto session = std::make_shared<RecordingBattleSession>();
  server->Send(Damage());
  server->Broadcast(Damage());
  server->Send(Damage(), BattleServer::NetTransferrType::Udp);
  // A session that the framework has disposed counts as not connected.
  session->disposed = true;
  ETGateBridge::BattleServerSession = session;
  server->Send(Damage());
  EXPECT_TRUE(session->sent.empty());
  EXPECT_EQ(server->PickOneMsg(), nullptr);
}

TEST_F(BattleServerTest, ConnectedSendsCarryTheWrittenBytes) {
  BattleServer* server = AddFacade(true);
  auto session = RecordingBattleSession::Connect();
  server->Send(Damage());
  server->Broadcast(std::shared_ptr<MsgStream>());  // nothing for none
  server->Send(std::shared_ptr<MsgStream>());       // reaches the session, which drops it
  Msgs::MsgExample0 example;
  // A message object without a body still goes out, as its two header bytes 1 and 8.
  server->Broadcast(&example);
  server->Send(static_cast<CustomMsgObject*>(nullptr));

  // Five calls leave two entries: the damage message and the example. Null streams and null
  // message objects add nothing.
  ASSERT_EQ(session->sent.size(), 2u);
  // Integers are written low byte first, so 90 becomes 90, 0, 0, 0 after the header 1, 13.
  EXPECT_THAT(session->sent[0], ElementsAreArray(Bytes{1, 13, 2, 0, 0, 0, 1, 0, 0, 0, 90, 0, 0, 0, 10, 0, 0, 0}));
  EXPECT_THAT(session->sent[1], ElementsAre(1, 8));
  auto damage = session->SentMessage(0);
  EXPECT_EQ(damage->Type(), MsgType::PLAYER_TAKE_DAMAGE);
  EXPECT_EQ(damage->Int(), 2);

  // Five written bytes in a 128-byte buffer go out as a five-byte block.
  auto small = MsgStream::Create(MsgType::GAME_PLAYER_START_BLOCK, CustomMsgType::none);
  // Two header bytes, one for the 3 and two for the -1 make the five; -1 as a 16-bit value is
  // 0xFF, 0xFF.
  small->Write(uint8_t(3)).Write(int16_t(-1));
  ASSERT_EQ(small->stream->buffer.size(), 128u);
  server->Send(small);
  EXPECT_THAT(session->sent.back(), ElementsAre(1, 50, 3, 0xFF, 0xFF));
}

TEST_F(BattleServerTest, ReceivedMessagesQueueUntilPickedOrClosed) {
  BattleServer* server = AddFacade();
  auto session = RecordingBattleSession::Connect();
  session->Receive(Bytes{1, 7, 3});
  session->Receive(*Damage());
  // Messages come out in the order received, so the custom command precedes the damage message.
  auto first = server->PickOneMsg();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsCustomCmd);
  EXPECT_EQ(first->CustomType(), CustomMsgType::you_are_host);

  // Not connected: none, and the queue is left alone.
  session->disposed = true;
  EXPECT_EQ(server->PickOneMsg(), nullptr);
  EXPECT_EQ(ETGateBridge::PlumeMsgQueue.size(), 1u);
  session->disposed = false;
  auto second = server->PickOneMsg();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Type(), MsgType::PLAYER_TAKE_DAMAGE);
  EXPECT_EQ(server->PickOneMsg(), nullptr);

  // A close drops what was received before it.
  session->Receive(*Damage());
  // Closing through the facade disposes the session, marks the close as this client's own and
  // empties the queue, so no message of the old session is left for a later one.
  server->DisConnected(false);
  EXPECT_TRUE(ETGateBridge::PlumeMsgQueue.empty());
  EXPECT_TRUE(session->disposed);
  EXPECT_TRUE(ETGateBridge::IsBattleSessionActivelyDispose);
  EXPECT_FALSE(BattleServer::IsNetwork());
}

TEST_F(BattleServerTest, HeartbeatEverySecondOfRealTimeWhileConnected) {
  AddFacade();
  auto session = RecordingBattleSession::Connect();
  // Beats fall due at about 1, 2 and 3 seconds. Stopping at 3.5 keeps the count away from the edge
  // of the fourth.
  Frames(60 * 3 + 30);  // 3.5 s
  EXPECT_THAT(session->calls, ElementsAre(BattleOpcode::C2MP_HeartBeatReq, BattleOpcode::C2MP_HeartBeatReq,
                                          BattleOpcode::C2MP_HeartBeatReq));
  // The clock of the heartbeat runs on while offline, and nothing is sent.
  session->disposed = true;
  // Two more seconds bring the clock to about 5.5. The last beat time then passes 4.5 although the
  // count of calls stays at three, so coming back online does not begin with a backlog of beats.
  Frames(120);
  EXPECT_EQ(session->calls.size(), 3u);
  EXPECT_GT(ETGateBridge::LastHeartBeatTime, 4.5f);
}

TEST_F(BattleServerTest, TryDisconnectedOnlyWhenNetworkedWithAFacade) {
  auto session = RecordingBattleSession::Connect();
  BattleServer::TryDisconnected(true);  // no facade
  EXPECT_FALSE(session->disposed);
  BattleServer* server = AddFacade();
  BattleServer::TryDisconnected(true);
  EXPECT_TRUE(session->disposed);
  EXPECT_TRUE(server->IgnoreAnyError);
  // The argument differs from the earlier true, so a call that got past the offline check and
  // stored it would show in IgnoreAnyError.
  BattleServer::TryDisconnected(false);  // offline now: safe and untouched
  EXPECT_TRUE(server->IgnoreAnyError);
}

TEST_F(BattleServerTest, DestroyingTheFacadeClosesQuietlyAndForgetsSkins) {
  BattleServer* server = AddFacade();
  auto session = RecordingBattleSession::Connect();
  StaticData::CreateNewPlayerSKinInfo("42");
  ASSERT_FALSE(StaticData::otherPlayerSkinInfo.empty());
  // Destroy is deferred, so a frame must pass before the facade's teardown can be checked.
  rt::Object::Destroy(server->gameObject());
  Frames(1);
  EXPECT_FALSE(BattleServer::HasInstance());
  EXPECT_TRUE(session->disposed);
  EXPECT_TRUE(ETGateBridge::IsBattleSessionActivelyDispose);
  EXPECT_TRUE(StaticData::otherPlayerSkinInfo.empty());
  EXPECT_TRUE(BattleServer::IsHost());
}

TEST_F(BattleServerTest, StartClearsTheNetErrorSwitchAndTheTestSwitchConnectsAsHost) {
  std::vector<std::string> addresses;
  std::shared_ptr<RecordingBattleSession> opened;
  // Replaces the session factory, which lets the test see the address and keep the session that
  // the component opens by itself.
  ETGateBridge::CreateSession = [&](const std::string& address) {
    addresses.push_back(address);
    opened = std::make_shared<RecordingBattleSession>();
    return opened;
  };
  ETGateBridge::BattleAdress = "127.0.0.1:4000";
  ETGateBridge::RealmId = 77;
  ETGateBridge::IsBattleSessionActivelyDispose = true;
  BattleServer::SetDoNotShowNetError();
  auto* go = rt::GameObject::Create("BattleServer");
  // Kept inactive while the switch is set, so the component first runs with TestBattleServer
  // already true.
  go->SetActive(false);
  auto* server = go->AddComponent<BattleServer>();
  server->TestBattleServer = true;
  go->SetActive(true);
  Frames(1);
  EXPECT_FALSE(BattleServer::DoNotShowNetError);
  EXPECT_THAT(addresses, ElementsAre("127.0.0.1:4000"));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->calls.front(), BattleOpcode::C2MP_EnterMapReq);
  EXPECT_FALSE(ETGateBridge::IsBattleSessionActivelyDispose);
  EXPECT_TRUE(BattleServer::IsNetwork());
  // A networked client is host only with the flag set, so this also shows that the test switch set
  // it.
  EXPECT_TRUE(BattleServer::IsHost());
}

TEST_F(BattleServerTest, ConnectWithoutASessionFrameworkStaysOffline) {
  ErrorCounter errors;
  BattleServer* server = AddFacade();
  auto old = RecordingBattleSession::Connect();
  // No factory is assigned here. Connect closes the old session before it tries to open another,
  // so a failed attempt logs one error and leaves the client offline instead of on the former
  // session.
  server->Connect("ignored", 1, 2, "token");
  EXPECT_TRUE(old->disposed);
  EXPECT_FALSE(BattleServer::IsNetwork());
  EXPECT_EQ(errors.errors, 1);
}

TEST_F(BattleServerTest, BattleModeSurvivesTheFacade) {
  // Set before a facade exists and read after it is gone, so neither its creation nor its
  // destruction may reset the mode.
  BattleServer::SetBattleMode(BattleServer::BattleGameMode::StoryMode);
  BattleServer* server = AddFacade();
  rt::Object::DestroyImmediate(server->gameObject());
  EXPECT_EQ(BattleServer::GetBattleMode(), BattleServer::BattleGameMode::StoryMode);
}

}  // namespace
