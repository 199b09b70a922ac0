// The request client's connect: the gateway bridge's realm login against the local account
// server, reported as status changes.
#include <gtest/gtest.h>

#include "net/battle/et_gate_bridge.h"
#include "net/rpc/rpc_client.h"
#include "runtime/engine/application.h"
#include "tests/net/netfw_client_fixture.h"
#include "tools/peers/account_server.h"

namespace {

// Adds an account server to the peers of the base fixture, next to the relay it is given.
class RealmLoginTest : public NetfwClientTest {
 protected:
  // The base must run first, because it creates both the host and the relay used here.
  void SetUp() override {
    NetfwClientTest::SetUp();
    account = host->Make<peers::AccountServer>(peers::AccountConfig{}, relay, std::string("127.0.0.1:0"),
                                               std::string("127.0.0.1:0"));
    // The address is fetched through Run, as the base does for the relay, since the peers live on
    // the host's own threads.
    realm = host->Run([this](rt::net::Framework&) { return account->realmAddress(); });
  }

  peers::AccountServer* account = nullptr;
  std::string realm;
};

TEST_F(RealmLoginTest, TheRealmAnswerGivesTheGateAddressAndKey) {
  rt::SystemInfo::SetDeviceUniqueIdentifier("device-7");
  auto& client = *RpcClient::ins();
  client.Connect(realm);
  EXPECT_EQ(client._Status, RpcTcpSocket::Status::Connecting);
  // The answer arrives only while frames run, so the status leaves Connecting inside this loop.
  ASSERT_TRUE(Frames([&] { return client._Status != RpcTcpSocket::Status::Connecting; }));
  EXPECT_EQ(client._Status, RpcTcpSocket::Status::Connected);
  const std::string gate = host->Run([this](rt::net::Framework&) { return account->gateAddress(); });
  EXPECT_EQ(ETGateBridge::GateAddress, gate);
  EXPECT_NE(ETGateBridge::GateKey, 0);
  ASSERT_TRUE(ETGateBridge::RealmSession);
  EXPECT_FALSE(ETGateBridge::RealmSession->IsDisposed());  // kept open after the answer
  EXPECT_FALSE(client.IsConnected());                      // the gate login is still to come

  // A second connect replaces the realm session.
  auto first = ETGateBridge::RealmSession;
  // The pointer copied above keeps the old session object alive, so its disposal can still be
  // checked after the replacement.
  client.Connect(realm);
  EXPECT_TRUE(first->IsDisposed());
  ASSERT_TRUE(Frames([&] { return client._Status == RpcTcpSocket::Status::Connected; }));
}

TEST_F(RealmLoginTest, ARealmThatCannotBeReachedFailsTheConnect) {
  auto& client = *RpcClient::ins();
  std::string closed;
  {
    // This host exists only to obtain an address that was in use a moment ago; once the scope
    // ends, nothing of it listens there.
    peers::PeerHost other;
    auto* gone = other.Make<peers::BattleRelay>(peers::RelayConfig{}, std::string("127.0.0.1:0"));
    closed = other.Run([gone](rt::net::Framework&) { return gone->address(); });
  }
  client.Connect(closed);
  ASSERT_TRUE(Frames([&] { return client._Status == RpcTcpSocket::Status::ConnectFaild; }));
  // No frames run after this call: text that is no address has its failed status as soon as
  // Connect returns.
  client.Connect("no address at all");
  EXPECT_EQ(client._Status, RpcTcpSocket::Status::ConnectFaild);
}

}  // namespace
