// The battle result requests: the statistics posted to the relay on the battle session (and what
// the relay got), and the result detail from the gate with its JSON form.
#include <gmock/gmock.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "account_catalogue.pb.h"
#include "battle.pb.h"
#include "tests/account/bridge/gate_fixture.h"
#include "tests/support/battle_session_double.h"
#include "tests/support/log_capture.h"

namespace {

using nlohmann::ordered_json;

// All thirteen keys a statistic needs, since the tests below show that one missing or of another
// kind is refused. Most values differ from each other, so two fields swapped on the way to the
// relay would mostly show up in the comparison.
const char* kStatistic =
    R"({"map_id":101,"mode":2,"beginNum":4,"endNum":3,"fbTime":60,"endTime":95,"mkill":7,"parkourArriveNum":1,)"
    R"("parkourArriveTime":44,"mapKill":2,"playerKill":5,"bossWin":0,"playerWin":1})";

// Adds the two ends of a statistic's path to the login fixture: Post sends one through the bridge
// and waits for its answer, Statistics reads what the relay has received so far.
class BattleResultRequestsTest : public GateLoginTest {
 protected:
  // Runs frames until the callback has stored an answer; a null return means that none came. The
  // callback writes to a local of this method, so it has to run before Post returns.
  std::shared_ptr<RpcRespone> Post(const std::string& json) {
    std::shared_ptr<RpcRespone> got;
    ETGateBridge::SendRequest("", "post_battle_statistic", json,
                              [&](const std::shared_ptr<RpcRespone>& r) { got = r; });
    Frames([&] { return got != nullptr; });
    return got;
  }
  // Reads the counters inside host->Run, as the room is created below, and returns a copy of the
  // list, so the checks that follow no longer touch the relay's own data.
  std::vector<battle::PostBattleStatisticData> Statistics() {
    return host->Run([this](rt::net::Framework&) { return relay->counters().statistics; });
  }
};

TEST_F(BattleResultRequestsTest, WithoutABattleSessionTheStatisticFailsAtOnce) {
  std::shared_ptr<RpcRespone> got;
  // Sent without Post on purpose: no frame runs between the request and the checks, so the answer
  // must arrive inside SendRequest itself. It is a plain failure, with timeout left false.
  ETGateBridge::SendRequest("", "post_battle_statistic", kStatistic,
                            [&](const std::shared_ptr<RpcRespone>& r) { got = r; });
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->ok);
  EXPECT_FALSE(got->timeout);
  EXPECT_EQ(Json(got), "");
}

TEST_F(BattleResultRequestsTest, TheRelayGetsTheThirteenFieldsAndABadOrLostStatisticAnswersOkFalse) {
  const int64_t ticket = host->Run([this](rt::net::Framework&) {
    return relay->CreateRoom({{10001, "Player1", 1}}, 0).front();
  });
  // The address and the room's ticket are set before ConnectToBattleServer, which takes no
  // arguments. RealmId carries the ticket here.
  ETGateBridge::BattleAdress = relayAddress;
  ETGateBridge::RealmId = ticket;
  ETGateBridge::ConnectToBattleServer();
  ASSERT_TRUE(ETGateBridge::IsBattleserverConnected());
  const auto sent = Post(kStatistic);
  ASSERT_TRUE(sent);
  EXPECT_TRUE(sent->ok);
  EXPECT_EQ(Json(sent), "");
  auto got = Statistics();
  ASSERT_EQ(got.size(), 1u);
  // bossWin is 0 in the request and is not set here. The serialised forms can then be equal only
  // if the relay's message has no bytes for that field either, so the comparison covers all
  // thirteen fields with twelve setters.
  battle::PostBattleStatisticData want;
  want.set_mapid(101);
  want.set_mode(2);
  want.set_beginnum(4);
  want.set_endnum(3);
  want.set_fbtime(60);
  want.set_endtime(95);
  want.set_mkill(7);
  want.set_parkourarrivenum(1);
  want.set_parkourarrivetime(44);
  want.set_mapkill(2);
  want.set_playerkill(5);
  want.set_playerwin(1);
  EXPECT_EQ(got[0].SerializeAsString(), want.SerializeAsString()) << got[0].ShortDebugString();

  // A key missing or of another kind: nothing is sent, ok false, one warning naming the key.
  auto withoutWin = ordered_json::parse(kStatistic);
  withoutWin.erase("playerWin");
  auto textWin = ordered_json::parse(kStatistic);
  textWin["playerWin"] = "1";
  // Each row pairs a request with the text its warning must contain. "[]" is valid JSON but not an
  // object, so no single key can be named and the warning speaks of the object instead.
  for (const auto& [request, key] : {std::pair{withoutWin.dump(), "playerWin"}, std::pair{textWin.dump(), "playerWin"},
                                     std::pair{std::string("[]"), "JSON object"}}) {
    SCOPED_TRACE(request);
    // A new capture for each request keeps the count at one warning per refusal instead of adding
    // up over the loop.
    testsupport::LogCapture log;
    const auto refused = Post(request);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(Json(refused), "");
    const auto warnings = log.Texts(rt::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], ::testing::HasSubstr(key));
  }
  // A statistic behind them on the same session: the relay got it and nothing of the refused ones.
  EXPECT_EQ(Post(kStatistic)->ok, true);
  // One statistic from the start of the test plus the one just posted. Had any of the three
  // refused requests been sent, the count would be higher.
  EXPECT_EQ(Statistics().size(), 2u);
  ETGateBridge::DisConnectToBattleServer();
}

TEST_F(BattleResultRequestsTest, AStatisticWhoseCallFailsAnswersOkFalse) {
  // The recording session keeps each call's callback in `pending` instead of answering, which lets
  // the test choose when and how the call ends.
  auto session = RecordingBattleSession::Connect();
  testsupport::LogCapture log;
  std::shared_ptr<RpcRespone> got;
  ETGateBridge::SendRequest("", "post_battle_statistic", kStatistic,
                            [&](const std::shared_ptr<RpcRespone>& r) { got = r; });
  ASSERT_EQ(session->calls, std::vector<uint16_t>{BattleOpcode::C2MP_PostBattleStatisticReq});
  EXPECT_FALSE(got) << "waits for the relay";
  // Ends the waiting call with a null response, the form in which a failed call reaches the
  // bridge's handler. The request's own callback then runs within this line, with no frame in
  // between.
  session->pending.front()(nullptr);
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->ok);
  EXPECT_EQ(Json(got), "");
  EXPECT_EQ(log.Texts(rt::LogType::Warning).size(), 1u);
  // The session is held in a static of the bridge, so it is let go here; otherwise it would
  // outlast this test and a later one could find a session it did not open.
  ETGateBridge::BattleServerSession.reset();
}

// battle_rebox2 is left unset at first and must still appear as an empty text. level_up depends on
// the two levels: 3 and 3 give "", while 4 and 3 give an object with both numbers.
TEST(BattleResultJson, TheKeysInTheirOrderAndTheLevelChangeBothWays) {
  account::BattleResultDetailResult r;
  r.set_coin(1);
  r.set_battlerebox1("a");
  r.set_dailyreboxnum(2);
  r.set_coingen(3);
  r.set_genexp(4);
  r.set_timestamplastcalcweek(5);
  r.set_dailyreboxtime(6);
  r.set_battlerebox3("c");
  r.set_exp(7);
  r.set_guide1(8);
  r.set_lv(9);
  r.set_gencoin(10);
  r.set_expgen(11);
  r.set_newlv(3);
  r.set_oldlv(3);
  EXPECT_EQ(
      ETGateBridge::GeBattleResultDetailResultJson(r),
      R"({"ret":"ok","coin":1,"battle_rebox1":"a","daily_rebox_num":2,"battle_rebox2":"","coin_gen":3,"gen_exp":4,)"
      R"("timestamp_last_calc_week":5,"daily_rebox_time":6,"battle_rebox3":"c","exp":7,"guide_1":8,"lv":9,)"
      R"("gen_coin":10,"exp_gen":11,"level_up":""})");
  r.set_newlv(4);
  EXPECT_THAT(ETGateBridge::GeBattleResultDetailResultJson(r),
              ::testing::EndsWith(R"("level_up":{"new_lv":4,"old_lv":3}})"));
  // A server text that is not valid UTF-8 is written replaced.
  r.set_battlerebox2(std::string("x\xff", 2));
  EXPECT_THAT(ETGateBridge::GeBattleResultDetailResultJson(r),
              ::testing::HasSubstr("\"battle_rebox2\":\"x\xEF\xBF\xBD\""));
}

// Unlike the statistic, a failed result detail still answers ok true, and only the empty text
// tells it from a success. It fails either before sending (uuid not a text holding a number, mode
// missing, kill given as text) or after the gate's reply (no Result, or an Error). Optional keys
// absent from the request are also absent from what the gate sees.
TEST_F(BattleResultRequestsTest, TheResultDetailSendsItsFieldsAndAnswersTheResultOrTheEmptyText) {
  Serve();
  ASSERT_TRUE(ConnectRealm());
  ASSERT_TRUE(Ask("login")->ok);
  const ordered_json result = {{"Coin", 12}, {"NewLv", 2}, {"OldLv", 1}};
  const struct {
    ordered_json fields;
    const char* request;
    const char* seen;  // "" : nothing reaches the gate
    const char* answer;
  } cases[] = {
      {{{"Result", result}},
       R"({"uuid":"123","mode":2})",
       R"({"Data":{"Uuid":"123","Mode":2},"ActorId":"1"})",
       R"({"ret":"ok","coin":12,"battle_rebox1":"","daily_rebox_num":0,"battle_rebox2":"","coin_gen":0,"gen_exp":0,)"
       R"("timestamp_last_calc_week":0,"daily_rebox_time":0,"battle_rebox3":"","exp":0,"guide_1":0,"lv":0,"gen_coin":0,)"
       R"("exp_gen":0,"level_up":{"new_lv":2,"old_lv":1}})"},
      {{{"Result", {{"NewLv", 1}, {"OldLv", 1}}}},
       R"({"uuid":"-5","mode":1,"tmp_skin":1,"kill":2,"bt_end":3,"zero":4,"total":5,"score":6,"t1_avg":7,"rank":8,"map":9})",
       R"({"Data":{"Score":6,"T1Avg":7,"Rank":8,"Map":9,"TmpSkin":1,"Total":5,"Zero":4,"Uuid":"-5","Mode":1,"BtEnd":3,"Kill":2},"ActorId":"1"})",
       R"({"ret":"ok","coin":0,"battle_rebox1":"","daily_rebox_num":0,"battle_rebox2":"","coin_gen":0,"gen_exp":0,)"
       R"("timestamp_last_calc_week":0,"daily_rebox_time":0,"battle_rebox3":"","exp":0,"guide_1":0,"lv":0,"gen_coin":0,)"
       R"("exp_gen":0,"level_up":""})"},
      {{{"Result", result}}, R"({"uuid":123,"mode":2})", "", ""},
      {{{"Result", result}}, R"({"uuid":"12a","mode":2})", "", ""},
      {{{"Result", result}}, R"({"uuid":"123"})", "", ""},
      {{{"Result", result}}, R"({"uuid":"123","mode":2,"kill":"3"})", "", ""},
      {ordered_json::object(), R"({"uuid":"123","mode":2})", R"({"Data":{"Uuid":"123","Mode":2},"ActorId":"1"})", ""},
      {{{"Error", 9}}, R"({"uuid":"123","mode":2})", R"({"Data":{"Uuid":"123","Mode":2},"ActorId":"1"})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.request) + " <- " + c.fields.dump());
    // The scripted reply is set anew for each row. The rows refused before sending get a valid
    // Result too, so their empty answer can only come from the request and not from the gate.
    OnServer([&c](peers::AccountServer& a) {
      a.SetScriptedHandler("C2D_BattleResultDetailReq",
                           {{"answer", "D2C_BattleResultDetailAck"}, {"fields", c.fields}});
      return 0;
    });
    testsupport::LogCapture log;
    const Seen got = AskAndSee("battle_result_detail", c.request);
    ASSERT_TRUE(got.answer);
    EXPECT_TRUE(got.answer->ok);
    EXPECT_EQ(Json(got.answer), c.answer);
    EXPECT_EQ(got.fields, c.seen);
    // A failure writes its reason to the error log; an answer is not logged.
    const auto errors = log.Texts(rt::LogType::Error);
    // One fixed text is left out of the count, so that line may appear without changing the total.
    // The first two rows expect 0 remaining errors and the six with an empty answer expect exactly
    // 1 each.
    EXPECT_EQ(
        std::count_if(errors.begin(), errors.end(), [](const std::string& e) { return e != R"({"ret":1,"sex":77})"; }),
        std::string(c.answer).empty() ? 1 : 0);
  }
}

}  // namespace
