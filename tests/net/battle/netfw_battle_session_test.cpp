#include <gtest/gtest.h>

#include <mutex>

#include "battle.pb.h"
#include "net/battle/et_gate_bridge.h"
#include "net/battle/msg_stream.h"
#include "tests/net/netfw_client_fixture.h"

namespace {

// The bridge's battle session on the framework, against the local relay.
class NetfwBattleSessionTest : public NetfwClientTest {
 protected:
  void SetUp() override {
    NetfwClientTest::SetUp();
    // What the push router does for battle messages.
    fw->dispatcher().Add<battle::A2A_PlumeMsg>(
        [](rt::net::Session&, const battle::A2A_PlumeMsg& m) { ETGateBridge::HandlePlumeMsg(m); });
    other = std::make_unique<peers::PeerHost>();
  }
  void TearDown() override {
    other.reset();
    NetfwClientTest::TearDown();
  }
  bool Connected(int64_t room) {
    return host->Run([&](rt::net::Framework&) {
      auto seats = relay->Seats(room);
      return !seats.empty() && seats[0].connected;
    });
  }

  std::unique_ptr<peers::PeerHost> other;
};

TEST_F(NetfwBattleSessionTest, TheBridgeEntersTheRoomAndTradesBattleMessages) {
  ETGateBridge::BattleAdress = relayAddress;
  ETGateBridge::RealmId = 42;
  ETGateBridge::ConnectToBattleServer();
  ASSERT_TRUE(ETGateBridge::IsBattleserverConnected());
  ASSERT_TRUE(Frames([&] { return Connected(42); }));

  // A second player of the room, on a thread of its own.
  std::mutex m;
  std::vector<std::string> received;
  std::shared_ptr<rt::net::Session> peer;
  other->Run([&](rt::net::Framework& ofw) {
    ofw.dispatcher().Add<battle::A2A_PlumeMsg>([&](rt::net::Session&, const battle::A2A_PlumeMsg& msg) {
      std::lock_guard lock(m);
      received.push_back(msg.bytes());
    });
    peer = ofw.network().Create(relayAddress);
    battle::C2MP_EnterMapReq enter;
    enter.set_realmid(42);
    peer->Call(enter).Forget();
  });
  ASSERT_TRUE(Frames([&] {
    return host->Run(
        [&](rt::net::Framework&) { return relay->Seats(42).size() == 2 && relay->Seats(42)[1].connected; });
  }));

  // Out through the bridge: five written bytes go as five bytes.
  auto out = MsgStream::Create(MsgType::PLAYER_ADD_FORCE, CustomMsgType::none);
  out->WriteInt16(7).WriteByte(1);
  ETGateBridge::SendPlumeMsg(out);
  ASSERT_TRUE(Frames([&] {
    std::lock_guard lock(m);
    return !received.empty();
  }));
  {
    std::lock_guard lock(m);
    EXPECT_EQ(received[0], std::string("\x01\x0e\x07\x00\x01", 5));
  }
  // In through the bridge: the other's message waits in the queue for the message loop.
  other->Run([&](rt::net::Framework&) {
    battle::A2A_PlumeMsg msg;
    msg.set_bytes(std::string("\x01\x0e\x09\x00", 4));
    peer->Send(msg);
  });
  ASSERT_TRUE(Frames([&] { return !ETGateBridge::PlumeMsgQueue.empty(); }));
  std::shared_ptr<MsgStream> in = ETGateBridge::PickOneMsg();
  ASSERT_TRUE(in);
  EXPECT_EQ(in->Type(), MsgType::PLAYER_ADD_FORCE);
  EXPECT_EQ(in->length(), 4);

  // The client's own close.
  ETGateBridge::DisConnectToBattleServer();
  EXPECT_FALSE(ETGateBridge::IsBattleserverConnected());
  ASSERT_TRUE(Frames([&] { return !Connected(42); }));
  other->Run([&](rt::net::Framework&) { peer->Dispose(); });
}

TEST_F(NetfwBattleSessionTest, AMalformedAddressLeavesTheBattleOffline) {
  ETGateBridge::BattleAdress = "no port";
  ETGateBridge::ConnectToBattleServer();
  EXPECT_FALSE(ETGateBridge::IsBattleserverConnected());
}

}  // namespace
