/*
 * Drives an account server and a battle relay over loopback addresses as game clients would,
 * checking login, scripted answers, matchmaking and pushes. A test calls Start first, then Login:
 * the realm answers with a gate address and a key, and that key opens the gate session used for
 * later requests. The server's own state is read or changed through OnServer. Messages take time
 * to arrive, so tests wait for those they expect and call Settle before checking that one did not
 * come.
 */
#include <gtest/gtest.h>

#include "peers_fixture.h"
#include "tools/peers/account_server.h"
#include "tools/peers/battle_relay.h"
#include "tools/peers/peer_host.h"

namespace peerstest {
namespace {

using rt::net::Session;

class AccountTest : public ::testing::Test {
 protected:
  void Start(peers::AccountConfig config = {}) {
    host = std::make_unique<peers::PeerHost>();
    // The relay comes first because the account server is given a pointer to it. Port 0 lets the
    // system pick a free port, so test processes can run side by side.
    relay = host->Make<peers::BattleRelay>(peers::RelayConfig{}, std::string("127.0.0.1:0"));
    account = host->Make<peers::AccountServer>(config, relay, std::string("127.0.0.1:0"), std::string("127.0.0.1:0"));
    // With port 0 the real addresses exist only once the servers are bound, so they are read back
    // from them.
    realm = host->Run([this](rt::net::Framework&) { return account->realmAddress(); });
    relayAddress = host->Run([this](rt::net::Framework&) { return relay->address(); });
  }
  void TearDown() override { host.reset(); }

  // Realm login, then gate login: the gate session, with the profile in `info`.
  std::shared_ptr<Session> Login(const std::string& device, account::PlayerBaseInfo* info = nullptr) {
    auto r = client.Connect(realm);
    account::C2R_Login login;
    login.set_account(device);
    auto answer = std::dynamic_pointer_cast<account::R2C_Login>(client.CallAndWait(*r, login));
    // A failed call and an answer of another type both end up null here; the caller then gets a
    // null session, and `info` and lastKey stay as they were.
    if (!answer) return nullptr;
    auto gate = client.Connect(answer->address());
    account::C2G_LoginGate enter;
    enter.set_key(answer->key());
    auto welcome = std::dynamic_pointer_cast<account::G2C_LoginGate>(client.CallAndWait(*gate, enter));
    r->Dispose();
    if (!welcome) return nullptr;
    if (info) *info = welcome->info();
    // Kept although the gate has already consumed it, so that a test can present a spent key.
    lastKey = answer->key();
    return gate;
  }
  template <class F>
  auto OnServer(F f) {
    // The plain auto return type drops references, so a test gets its own copy of what `f`
    // returns.
    return host->Run([this, f](rt::net::Framework&) { return f(*account); });
  }

  TestClient client;
  std::unique_ptr<peers::PeerHost> host;
  // Both pointers come from the host and must not be used after TearDown has reset it.
  peers::BattleRelay* relay = nullptr;
  peers::AccountServer* account = nullptr;
  std::string realm, relayAddress;
  int64_t lastKey = 0;
};

TEST_F(AccountTest, RealmThenGateLoginGivesTheProfileAndKeysWorkOnce) {
  peers::AccountConfig config;
  config.defaultProfile = {{"Name", "Anyone"}, {"Coin", 5}};
  // The level is above 2147483647, so it survives only if the profile is carried in 64 bits all
  // the way. device-a has no entry here and gets the default profile.
  config.profiles["device-b"] = {{"Name", "Bea"}, {"Lv", 3000000000LL}, {"SkinList", {3, 7, 12}}};
  Start(config);
  account::PlayerBaseInfo a, b;
  ASSERT_TRUE(Login("device-a", &a));
  EXPECT_EQ(a.uuid(), "10001");
  EXPECT_EQ(a.name(), "Anyone");
  EXPECT_EQ(a.coin(), 5);
  ASSERT_TRUE(Login("device-b", &b));
  EXPECT_EQ(b.uuid(), "10002");
  EXPECT_EQ(b.name(), "Bea");
  EXPECT_EQ(b.lv(), 3000000000LL);
  EXPECT_EQ(b.skinlist_size(), 3);
  // The same device keeps its account.
  account::PlayerBaseInfo again;
  ASSERT_TRUE(Login("device-a", &again));
  EXPECT_EQ(again.uuid(), "10001");
  // A used key fails the gate call with the server's code.
  const std::string gateAddress = OnServer([](peers::AccountServer& s) { return s.gateAddress(); });
  auto gate = client.Connect(gateAddress);
  account::C2G_LoginGate reuse;
  // lastKey is from device-a's second login, which already spent it at the gate.
  reuse.set_key(lastKey);
  std::string error;
  EXPECT_FALSE(client.CallAndWait(*gate, reuse, &error));
  EXPECT_EQ(error, "Rpc Error: account.C2G_LoginGate 120001");
  // Realm requests are not answered on the gate.
  account::C2R_VerifyReq verify;
  // The call is started without waiting for it, since the expected outcome is that no answer
  // comes.
  auto pending = gate->Call(verify);
  client.Settle();
  EXPECT_FALSE(pending.IsCompleted());
}

TEST_F(AccountTest, VerifyHeartbeatAndFeedback) {
  peers::AccountConfig config;
  config.verifyResult = -1;
  Start(config);
  auto r = client.Connect(realm);
  account::C2R_VerifyReq verify;
  verify.set_key("text from the scripts");
  auto ack = std::dynamic_pointer_cast<account::R2C_VerifyAck>(client.CallAndWait(*r, verify));
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->result(), -1);
  auto gate = Login("d");
  ASSERT_TRUE(gate);
  EXPECT_TRUE(client.CallAndWait(*gate, account::C2G_HeartBeat{}));
  account::C2G_Feedback_Ntt feedback;
  feedback.set_suggestion("more maps");
  gate->Send(feedback);
  // Feedback has no answer of its own. This heartbeat follows it on the same connection, so its
  // answer shows the feedback was read; it is also the second heartbeat counted below.
  ASSERT_TRUE(client.CallAndWait(*gate, account::C2G_HeartBeat{}));
  EXPECT_EQ(OnServer([](peers::AccountServer& s) { return s.counters().feedback; }),
            std::vector<std::string>{"more maps"});
  EXPECT_EQ(OnServer([](peers::AccountServer& s) { return s.counters().heartbeats; }), 2);
}

TEST_F(AccountTest, ScriptedHandlersAnswerAndPush) {
  Start();
  OnServer([](peers::AccountServer& s) {
    // The description names the answer's type and fields, and the pushes that go to the same
    // session besides the answer.
    s.SetScriptedHandler("C2MP_PostBattleStatisticReq",
                         nlohmann::ordered_json::parse(R"({"answer":"MP2C_PostBattleStatisticAck",
                           "fields":{"message":"recorded"},
                           "pushes":[{"type":"D2C_SettleRank","fields":{"NewRankScore":42}}]})"));
    return 0;
  });
  auto gate = Login("d");
  ASSERT_TRUE(gate);
  battle::C2MP_PostBattleStatisticReq req;
  req.mutable_data()->set_mapid(9);
  auto answer = std::dynamic_pointer_cast<battle::MP2C_PostBattleStatisticAck>(client.CallAndWait(*gate, req));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->message(), "recorded");
  ASSERT_TRUE(client.WaitGot<account::D2C_SettleRank>(*gate));
  EXPECT_EQ(client.Got<account::D2C_SettleRank>(*gate)[0]->newrankscore(), 42);
  // A handler may answer with an error that fails the call.
  OnServer([](peers::AccountServer& s) {
    // Given again for the same request, the new description replaces the first: the call that
    // returned "recorded" now fails with code 7.
    s.SetScriptedHandler(
        "C2MP_PostBattleStatisticReq",
        nlohmann::ordered_json::parse(R"({"answer":"MP2C_PostBattleStatisticAck","fields":{"error":7}})"));
    return 0;
  });
  std::string error;
  EXPECT_FALSE(client.CallAndWait(*gate, req, &error));
  EXPECT_EQ(error, "Rpc Error: battle.C2MP_PostBattleStatisticReq 7");
  // Descriptions that do not fit are refused when given.
  EXPECT_THROW(OnServer([](peers::AccountServer& s) {
                 s.SetScriptedHandler("NoSuchReq", nlohmann::ordered_json::object());
                 return 0;
               }),
               std::invalid_argument);
  EXPECT_THROW(OnServer([](peers::AccountServer& s) {
                 s.SetScriptedHandler("C2MP_PostBattleStatisticReq",
                                      nlohmann::ordered_json::parse(R"({"answer":"MP2C_PostBattleStatisticAck",
                                                                        "fields":{"nope":1}})"));
                 return 0;
               }),
               std::invalid_argument);
}

TEST_F(AccountTest, MatchmakingPutsThePlayersOfOneMatchIntoOneRelayRoom) {
  peers::AccountConfig config;
  // Two players and one bot make a room of three, so the bot sits in seat 3.
  config.matchPlayers = 2;
  config.matchBots = 1;
  Start(config);
  account::PlayerBaseInfo ia, ib, ic;
  auto a = Login("a", &ia), b = Login("b", &ib), c = Login("c", &ic);
  ASSERT_TRUE(a && b && c);
  battle::C2G_StartQuickMatch match;
  match.mutable_config()->set_gamemode(1);
  // c queues and leaves the queue again; a and b make the match.
  c->Send(match);
  c->Send(battle::C2MH_CancleMatch{});
  // Sessions are separate connections: an answer on c's own connection shows the server has
  // taken c out of the queue before a and b join it.
  ASSERT_TRUE(client.CallAndWait(*c, account::C2G_HeartBeat{}));
  a->Send(match);
  b->Send(match);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SyncMapServer>(*a));
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SyncMapServer>(*b));
  // Without this pause, c's empty inbox could just mean that a message was still on its way.
  client.Settle();
  EXPECT_TRUE(client.Got<battle::MP2C_SyncMapServer>(*c).empty());
  auto pa = client.Got<battle::MP2C_SyncMapServer>(*a)[0];
  auto pb = client.Got<battle::MP2C_SyncMapServer>(*b)[0];
  EXPECT_EQ(pa->mapadress(), relayAddress);
  // Each player gets a ticket of its own, passed to the relay as realmid, though both go to the
  // same room.
  EXPECT_NE(pa->realmid(), pb->realmid());
  EXPECT_EQ(pa->config().gamemode(), 1);
  ASSERT_EQ(pa->bots_size(), 1);
  EXPECT_EQ(pa->bots(0).isbot(), 1);
  EXPECT_EQ(pa->bots(0).idinroom(), 3);

  // On the relay each finds itself by its own account.
  auto enter = [&](int64_t ticket) {
    auto s = client.Connect(pa->mapadress());
    battle::C2MP_EnterMapReq req;
    req.set_realmid(ticket);
    EXPECT_TRUE(client.CallAndWait(*s, req));
    return s;
  };
  auto ra = enter(pa->realmid());
  auto rb = enter(pb->realmid());
  // b enters last, so its entry message lists both players and the bot; a's was sent before b had
  // come.
  ASSERT_TRUE(client.WaitGot<battle::MP2C_FirstEnterMap>(*rb));
  auto first = client.Got<battle::MP2C_FirstEnterMap>(*rb)[0];
  ASSERT_EQ(first->gamers_size(), 3);
  EXPECT_EQ(std::to_string(first->gamers(0).accountid()), ia.uuid());
  EXPECT_EQ(std::to_string(first->gamers(1).accountid()), ib.uuid());
  EXPECT_EQ(first->gamers(2).isbot(), 1);
}

TEST_F(AccountTest, PushesReachTheNamedPlayer) {
  Start();
  account::PlayerBaseInfo ia;
  auto a = Login("a", &ia), b = Login("b");
  ASSERT_TRUE(a && b);
  const int64_t id = std::stoll(ia.uuid());
  // Push returns the number of sessions it reached: 1 for a named account, and 2 for id 0, which
  // addresses both players logged in here.
  EXPECT_EQ(OnServer([&](peers::AccountServer& s) {
              return s.Push(id, "MP2C_SwitchHost", nlohmann::ordered_json{{"host", 77}});
            }),
            1);
  ASSERT_TRUE(client.WaitGot<battle::MP2C_SwitchHost>(*a));
  EXPECT_EQ(client.Got<battle::MP2C_SwitchHost>(*a)[0]->host(), 77);
  EXPECT_EQ(OnServer([](peers::AccountServer& s) { return s.Push(0, "D2C_SettleRank", nlohmann::ordered_json()); }), 2);
  ASSERT_TRUE(client.WaitGot<account::D2C_SettleRank>(*b));
  // The push to everyone was sent after the one to a, so once b has it, a SwitchHost wrongly sent
  // to b would have arrived as well.
  EXPECT_TRUE(client.Got<battle::MP2C_SwitchHost>(*b).empty());
  // A dropped gate session ends at the client too.
  OnServer([&](peers::AccountServer& s) {
    s.Disconnect(id);
    return 0;
  });
  // The client learns of the disconnect a little later, so this waits for the session to end
  // instead of checking once.
  EXPECT_TRUE(client.Run([&] { return a->IsDisposed(); }));
  EXPECT_FALSE(OnServer([&](peers::AccountServer& s) { return s.GateConnected(id); }));
}

}  // namespace
}  // namespace peerstest
