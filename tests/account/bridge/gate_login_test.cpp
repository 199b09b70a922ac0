// The gateway bridge against the local account servers: realm and gate logins with the status
// reports, the verify request, re-login, a gate that drops, and heartbeats answered or not.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "account.pb.h"
#include "account/bridge/heart_beat_component.h"
#include "account/bridge/player_data.h"
#include "net/battle/et_gate_bridge.h"
#include "net/rpc/rpc_client.h"
#include "net/rpc/rpc_respone.h"
#include "runtime/engine/application.h"
#include "runtime/engine/clock.h"
#include "runtime/engine/time.h"
#include "tests/account/bridge/gate_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/script_event_log.h"
#include "foundation/util/utils.h"
#include "tools/peers/account_server.h"

namespace {

using ::testing::ElementsAre;
using Status = RpcTcpSocket::Status;

// The verify request is tried twice, once between the two logins and once after the gate login.
// Only the first reaches an answer that is ok, since by the second the bridge has let go of its
// realm session.
TEST_F(GateLoginTest, RealmThenGateLoginGivesTheProfileAndTheVerifyWorksOnlyInBetween) {
  peers::AccountConfig config;
  config.profiles["device-a"] = {{"Name", "Ann"}, {"Fans", 3000000000LL}, {"SkinList", {3, 7}}};
  config.verifyResult = 0;
  Serve(config);
  ASSERT_TRUE(ConnectRealm());
  // A realm login that succeeds reports 1 and then 2. In the tests below a refused one ends in 3,
  // and a failed gate login or a lost gate adds 4.
  EXPECT_THAT(statuses, ElementsAre(1, 2));

  auto verified = Ask("trust_me", "the scripts' text");
  ASSERT_TRUE(verified);
  EXPECT_TRUE(verified->ok);
  // The configured result 0 comes back as eight digits, not as "0".
  EXPECT_EQ(Json(verified), "00000000");
  EXPECT_THAT(OnServer([](peers::AccountServer& a) { return a.counters().verifyKeys; }),
              ElementsAre("the scripts' text"));

  // The gate login empties the bridge's own RealmSession, so this copy is taken first; without it
  // the disposal of the session could not be checked afterwards.
  auto realmSession = ETGateBridge::RealmSession;
  auto login = Ask("login");
  ASSERT_TRUE(login);
  EXPECT_TRUE(login->ok);
  EXPECT_FALSE(login->timeout);
  const auto profile = nlohmann::ordered_json::parse(Json(login));
  // The id is text in the profile but a number in PlayerData, so both forms are checked.
  EXPECT_EQ(profile.at("uuid"), "10001");
  EXPECT_EQ(profile.at("name"), "Ann");
  // 3000000000 is above 2147483647, so a fan count squeezed into a signed 32-bit integer anywhere
  // on the way would fail here.
  EXPECT_EQ(profile.at("fans"), 3000000000LL);
  // The list arrives as a string holding JSON text, not as a JSON array.
  EXPECT_EQ(profile.at("skin_list"), "[3,7]");
  EXPECT_EQ(PlayerData::AccountID, 10001);
  EXPECT_TRUE(ETGateBridge::IsGateConnected());
  EXPECT_TRUE(RpcClient::ins()->IsConnected());
  // The realm session went with the gate login; a successful login reports nothing.
  EXPECT_FALSE(ETGateBridge::RealmSession);
  EXPECT_TRUE(realmSession->IsDisposed());
  EXPECT_THAT(statuses, ElementsAre(1, 2));
  EXPECT_TRUE(OnServer([](peers::AccountServer& a) { return a.GateConnected(10001); }));

  auto late = Ask("trust_me", "again");
  ASSERT_TRUE(late);
  EXPECT_FALSE(late->ok);
  EXPECT_EQ(Json(late), "");
}

// One table covers three ways to fail. Each must give the same answer and leave no session,
// account id or heartbeat component behind; only the status reports before the final 4 differ.
TEST_F(GateLoginTest, FailedLoginsAnswerRet3WithTheStatusDisconnectedAndInstallNothing) {
  struct Case {
    const char* what;
    peers::AccountConfig config;
    bool realm;       // a realm login first
    int64_t key = 0;  // not 0: the key the gate login sends instead of the realm's
    std::vector<int> statuses;
  };
  peers::AccountConfig badUuid;
  badUuid.profiles["device-a"] = {{"Uuid", "not a number"}};
  // Without a realm login the failure's 4 stands alone. The other two cases log in to the realm
  // first, so 1 and 2 come before it.
  const std::vector<Case> cases = {
      {"no realm login", {}, false, 0, {4}},
      {"unknown key", {}, true, 424242, {1, 2, 4}},
      {"bad uuid", badUuid, true, 0, {1, 2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    statuses.clear();
    // The address and key are static and outlive a round of the loop. Left in place, they would
    // give a later case the login data of servers that Serve has since replaced.
    ETGateBridge::GateAddress.clear();
    ETGateBridge::GateKey = 0;
    Serve(c.config);
    if (c.realm) {
      ASSERT_TRUE(ConnectRealm());
    }
    // This has to follow ConnectRealm, as the realm login supplies the key that is replaced here.
    // A key of 0 in the table keeps the realm's own.
    if (c.key) ETGateBridge::GateKey = c.key;
    auto login = Ask("login");
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->ok);
    EXPECT_TRUE(login->timeout);
    EXPECT_EQ(Json(login), "{\"ret\":3}");
    EXPECT_EQ(statuses, c.statuses);
    EXPECT_FALSE(ETGateBridge::GateSession);
    EXPECT_FALSE(ETGateBridge::RealmSession);
    EXPECT_EQ(PlayerData::AccountID, 0);
    EXPECT_TRUE(HeartBeatComponent::Live().empty());
  }
}

TEST_F(GateLoginTest, ARefusedRealmLoginReportsConnectFaild) {
  peers::AccountConfig config;
  config.realmError = 120002;
  Serve(config);
  // ConnectRealm only counts two new reports, so it returns true for a refused login as well; the
  // values checked next tell the outcome.
  ASSERT_TRUE(ConnectRealm());
  EXPECT_THAT(statuses, ElementsAre(1, 3));
  EXPECT_TRUE(ETGateBridge::GateAddress.empty());
}

TEST_F(GateLoginTest, ReLoginKeepsTheNewSessionAndADroppedGateReportsOneDisconnect) {
  Serve();
  ASSERT_TRUE(ConnectRealm());
  ASSERT_TRUE(Ask("login")->ok);
  // Holding the first session keeps its object alive through the second login, so it can still be
  // asked whether it was disposed and be compared with its successor.
  auto first = ETGateBridge::GateSession;
  ASSERT_TRUE(ConnectRealm());
  ASSERT_TRUE(Ask("login")->ok);
  // The old session's end hook found the new one held and left it alone.
  EXPECT_TRUE(first->IsDisposed());
  ASSERT_TRUE(ETGateBridge::GateSession);
  EXPECT_NE(ETGateBridge::GateSession, first);
  EXPECT_TRUE(ETGateBridge::IsGateConnected());
  EXPECT_THAT(statuses, ElementsAre(1, 2, 1, 2));

  OnServer([](peers::AccountServer& a) {
    a.Disconnect(10001);
    return 0;
  });
  ASSERT_TRUE(Frames([&] { return !ETGateBridge::IsGateConnected(); }));
  // The wait above stops at the first frame without a gate. Ten more frames give a second
  // disconnect report the chance to show up, which the exact list below would catch.
  for (int i = 0; i < 10; ++i) rt::Engine::Tick(1.0 / 60);
  EXPECT_THAT(statuses, ElementsAre(1, 2, 1, 2, 4));
  EXPECT_FALSE(ETGateBridge::GateSession);
}

// The timing adds up to 20 s: the first heartbeat goes at 5 s and may wait 15 s for its answer.
// The gate is therefore checked as open at 19 s and as gone before 21 s.
TEST_F(GateLoginTest, HeartbeatsKeepTheGateUntilOneGoesUnansweredForFifteenSeconds) {
  peers::AccountConfig config;
  config.answerHeartbeats = false;
  LoggedInOnFrameTime(config);
  testsupport::LogCapture log;
  auto beats = [&] { return OnServer([](peers::AccountServer& a) { return a.counters().heartbeats; }); };
  // 5 s: the first heartbeat goes; it stays unanswered and no second one starts.
  int frame = 0;
  // The frame counter lives outside the loop because the second loop carries on from it, and the
  // lower bound at the end is measured on the total.
  for (; frame < 60 * 19 && ETGateBridge::IsGateConnected(); ++frame) rt::Engine::Tick(1.0 / 60);
  EXPECT_TRUE(ETGateBridge::IsGateConnected()) << "gone after " << frame << " frames";
  ASSERT_TRUE(Frames([&] { return beats() == 1; }));
  EXPECT_THAT(statuses, ElementsAre(1, 2));
  // 20 s: the wait ran out, the gate went the failure road.
  for (; frame < 60 * 21 && ETGateBridge::IsGateConnected(); ++frame) rt::Engine::Tick(1.0 / 60);
  EXPECT_FALSE(ETGateBridge::IsGateConnected());
  // 60 * 20 - 2 is 1198 frames, which allows the gate to go at most two frames short of 20 s.
  EXPECT_GE(frame, 60 * 20 - 2);
  EXPECT_THAT(statuses, ElementsAre(1, 2, 4));
  EXPECT_EQ(log.Count(rt::LogType::Log, "掉线TODO!"), 1);
  EXPECT_EQ(beats(), 1);
}

TEST_F(GateLoginTest, AnsweredHeartbeatsGoEveryFiveSecondsAndAreNotLogged) {
  LoggedInOnFrameTime();
  testsupport::LogCapture log;
  ASSERT_EQ(HeartBeatComponent::Live().size(), 1u);
  const HeartBeatComponent& beat = *HeartBeatComponent::Live()[0];
  // 31 s of frames have room for heartbeats at 5, 10, 15, 20, 25 and 30 s, hence at most six; the
  // lower bound of five leaves room for one that slips.
  for (int frame = 0; frame < 60 * 31; ++frame) {
    rt::Engine::Tick(1.0 / 60);
    // Each heartbeat's answer is waited for in real time; frames meanwhile count on.
    if (beat.HeartBeatLock) {
      // The clock moves with the frames while the server answers in real time. Without this wait
      // the loop could run 15 s of frame time ahead of an answer and lose the gate.
      ASSERT_TRUE(Frames([&] { return !beat.HeartBeatLock; }));
    }
  }
  EXPECT_TRUE(ETGateBridge::IsGateConnected());
  EXPECT_THAT(statuses, ElementsAre(1, 2));
  const int beats = OnServer([](peers::AccountServer& a) { return a.counters().heartbeats; });
  EXPECT_GE(beats, 5);
  EXPECT_LE(beats, 6);
  EXPECT_FALSE(log.Has("G2C_HeartBeat"));
}

TEST_F(GateLoginTest, PushesWithoutListenersAreLoggedAndLeaveTheGateOpen) {
  Serve();
  ASSERT_TRUE(ConnectRealm());
  ASSERT_TRUE(Ask("login")->ok);
  testsupport::LogCapture log;
  // Each name serves twice, as the message class to push and as the text that must then turn up in
  // the log.
  for (const char* type : {"G2C_ForceUpdate", "D2C_SettleRank", "G2C_SyncRankData", "MH2C_TalkGet"}) {
    EXPECT_EQ(
        OnServer([type](peers::AccountServer& a) { return a.Push(10001, type, nlohmann::ordered_json::object()); }), 1)
        << type;
    ASSERT_TRUE(Frames([&] { return log.Has(type); })) << type;
  }
  for (int i = 0; i < 10; ++i) rt::Engine::Tick(1.0 / 60);
  EXPECT_TRUE(ETGateBridge::IsGateConnected());
  EXPECT_TRUE(OnServer([](peers::AccountServer& a) { return a.GateConnected(10001); }));
  EXPECT_THAT(statuses, ElementsAre(1, 2));
}

TEST_F(GateLoginTest, FeedbackReachesTheGateWithEveryField) {
  Serve();
  ASSERT_TRUE(ConnectRealm());
  ASSERT_TRUE(Ask("login")->ok);
  // Memory size and platform are not part of the request's JSON. They are set before it is sent
  // because the message is expected to carry them beside the two given fields.
  rt::SystemInfo::SetSystemMemorySize(2048);
  rt::Application::SetPlatform(rt::RuntimePlatform::Android);
  auto answer = Ask("feedback", R"({"fb":"the jump is too short","contact":"me@example.org"})");
  ASSERT_TRUE(answer && answer->ok);
  auto seen = [this] { return OnServer([](peers::AccountServer& a) { return a.counters().feedbackMessages; }); };
  // An answer to the caller does not show that the message has arrived, so the server's own record
  // is polled.
  ASSERT_TRUE(Frames([&] { return !seen().empty(); }));
  const auto* fb = dynamic_cast<const account::C2G_Feedback_Ntt*>(seen().at(0).get());
  ASSERT_TRUE(fb);
  EXPECT_EQ(fb->suggestion(), "the jump is too short");
  EXPECT_EQ(fb->contact(), "me@example.org");
  EXPECT_EQ(fb->ramsize(), "2048");
  EXPECT_EQ(fb->osv(), "Android");
}

TEST_F(GateLoginTest, MeleeEnqueueAnswersAtOnceAndTheMatchFoundPushSetsTheRoom) {
  peers::AccountConfig config;
  // One player fills the match, so this account's request is enough to complete it; the single bot
  // is what robot_list is counted against below.
  config.matchPlayers = 1;
  config.matchBots = 1;
  Serve(config);
  ASSERT_TRUE(ConnectRealm());
  ASSERT_TRUE(Ask("login")->ok);
  LuaMgr* lua = scripttest::InstallScriptEventLog();
  // The script function stands in for the scripts' receiver and stores each call as
  // "service|method|json", so the push can be read back as one string.
  ASSERT_TRUE(lua->state()->DoString(R"(
    requests = {}
    function __CALL_LUA_RPC__JSON(id, service, method, json) requests[#requests + 1] = service .. "|" .. method .. "|" .. json end
  )"));
  ETGateBridge::OnStart();
  // The count is compared with its value before the request, so plays counted earlier do not
  // matter.
  const int before = Utils::GetGameModeNumOfTime(1);
  std::shared_ptr<RpcRespone> answer;
  // Sent directly and not through Ask, which runs frames until an answer comes and so could not
  // show that the callback ran inside SendRequest.
  ETGateBridge::SendRequest("battle", "melee_enqueue", "{}", [&](const std::shared_ptr<RpcRespone>& r) { answer = r; });
  ASSERT_TRUE(answer);  // before any reply of the server
  EXPECT_TRUE(answer->ok);
  EXPECT_EQ(Json(answer), "0");
  ASSERT_TRUE(Frames([] { return ETGateBridge::RealmId != 0; }));
  EXPECT_EQ(ETGateBridge::BattleAdress, relayAddress);
  EXPECT_EQ(Utils::GetGameModeNumOfTime(1), before + 1);
  auto got = lua->state()->Eval("return requests[1]");
  ASSERT_TRUE(got && !got->empty() && (*got)[0].is<std::string>());
  const std::string request = (*got)[0].as<std::string>();
  // rfind with position 0 matches only at the start of the string, so this is a prefix test.
  EXPECT_EQ(request.rfind("lTeam|T1_MeleeMatchSuccess|{", 0), 0u) << request;
  // Neither the service nor the method name contains a brace, so the first one found begins the
  // JSON.
  const auto room = nlohmann::ordered_json::parse(request.substr(request.find('{')));
  EXPECT_EQ(room.at("token"), ETGateBridge::RealmId);
  EXPECT_EQ(room.at("robot_list").size(), 1u);
  EXPECT_EQ(OnServer([](peers::AccountServer& a) { return a.counters().matches; }), 1);
  ETGateBridge::OnEnd();
}

// The server's queue: "melee_enqueue" puts the account in it until the match is full, and
// "melee_dequeue" takes it out again (a later player then waits alone, and no match is made).
TEST_F(GateLoginTest, MeleeDequeueTakesTheAccountOutOfTheServersQueue) {
  peers::AccountConfig config;
  // With two players needed, a single account stays in the queue where it can be observed; a match
  // of one would empty it at once.
  config.matchPlayers = 2;
  Serve(config);
  ASSERT_TRUE(ConnectRealm());
  ASSERT_TRUE(Ask("login")->ok);
  const int64_t me = PlayerData::AccountID;
  const auto waiting = [this] { return OnServer([](peers::AccountServer& a) { return a.Waiting(0); }); };
  EXPECT_EQ(Json(Ask("melee_enqueue")), "0");
  // The "0" comes back without waiting for the server, so the queue itself is polled before its
  // content is checked. The same holds after the dequeue.
  ASSERT_TRUE(Frames([&] { return !waiting().empty(); }));
  EXPECT_THAT(waiting(), ElementsAre(me));
  const auto left = Ask("melee_dequeue");
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->ok);
  EXPECT_EQ(Json(left), "0");
  ASSERT_TRUE(Frames([&] { return waiting().empty(); }));
  // A second enqueue after leaving waits alone: the queue holds the account once again.
  EXPECT_EQ(Json(Ask("melee_enqueue")), "0");
  ASSERT_TRUE(Frames([&] { return !waiting().empty(); }));
  EXPECT_THAT(waiting(), ElementsAre(me));
  // Had the first entry stayed behind, the second enqueue might have filled the match of two with
  // the same account.
  EXPECT_EQ(OnServer([](peers::AccountServer& a) { return a.counters().matches; }), 0);
}

}  // namespace
