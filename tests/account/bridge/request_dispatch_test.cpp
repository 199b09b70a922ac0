// The script requests' road into the gateway bridge: routes by (method, service), the answers
// given on the client itself, the feedback with its cuts, and the matchmaking requests.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "account.pb.h"
#include "battle.pb.h"
#include "foundation/util/utils.h"
#include "net/battle/et_gate_bridge.h"
#include "net/rpc/rpc_respone.h"
#include "proto/opcode_table.h"
#include "runtime/engine/application.h"
#include "runtime/engine/clock.h"
#include "runtime/engine/time.h"
#include "runtime/engine/rt_engine.h"
#include "tests/support/gate_session_double.h"

namespace {

// Needs no server: the answers come from the client itself or from a GateSessionDouble that a test
// installs. Each test gets its own fixture object, and with it a new clock.
class RequestDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::Engine::Init();
    rt::Time::SetClock(&clock);
  }
  // Moves when a test calls Advance and stands still otherwise, so a time computed before a
  // request can be compared for equality with the one in its answer.
  rt::ManualClock clock;

  // The answer given before SendRequest returned, or none.
  std::optional<std::shared_ptr<RpcRespone>> Request(const std::string& service, const std::string& method,
                                                     const std::string& json = "{}") {
    std::optional<std::shared_ptr<RpcRespone>> got;
    int answers = 0;
    ETGateBridge::SendRequest(service, method, json, [&](const std::shared_ptr<RpcRespone>& r) {
      got = r;
      ++answers;
    });
    // Catches a request that two handlers answer; got alone would hide that, as the second answer
    // overwrites the first.
    EXPECT_LE(answers, 1) << method;
    return got;
  }
  static std::string Json(const std::shared_ptr<RpcRespone>& r) {
    // The marker keeps a missing response or protocol apart from an empty JSON text, which is a
    // valid answer for the feedback.
    return r && r->protocol ? r->protocol->json() : "<none>";
  }
};

TEST_F(RequestDispatchTest, MethodAndServicePickTheHandlerOrNothingAnswers) {
  struct Case {
    const char* service;
    const char* method;
    std::optional<std::string> json;  // none: never answered
  };
  // Built before the request is sent; the two times agree because the manual clock does not run in
  // between.
  const std::string now = "{\"ret\":0,\"add_days_ts\":" + std::to_string(Utils::GetTimestampSecondsInt()) + "}";
  // The rows with the services "any" and "" show routes that go by method alone. "info" is shared
  // by several services, so there the service decides which answer comes.
  const std::vector<Case> cases = {
      {"any", "get_datas",
       "{\"ret\":0,\"register_timestamp\":1660206861,\"add_days_ts\":1660720070,\"online_days\":5,\"T1WildMelee\":0,"
       "\"T2V2\":0,\"T1Melee\":0,\"T1Parkour\":0}"},
      {"", "add_online_days", now},
      {"friends", "follow_list", "{\"ret\":0}"},
      {"friends", "fans_list", "{\"ret\":0}"},
      {"sign", "update_sign_status", "{\"ret\":0,\"status\":2}"},
      {"activity.info", "info", "{\"ret\":1,\"tag_small_activity_reward\":0}"},
      {"goods", "info", "{\"ret\":0}"},
      {"mail", "req_mail_list", "{\"ret\":0,\"list\":{}}"},
      // The service must match where the table names one.
      {"activity", "info", std::nullopt},
      {"", "info", std::nullopt},
      {"Goods", "info", std::nullopt},
      // Letter case counts; "both_list" and methods of no handler are never answered.
      {"", "GET_DATAS", std::nullopt},
      {"", "Login", std::nullopt},
      {"", "both_list", std::nullopt},
      // The map routes name their service: "rpc" for the hate request alone.
      {"rpc", "upload_map", std::nullopt},
      {"map", "request_map_info_hate", std::nullopt},
      {"map", "parkour_result", std::nullopt},
  };
  for (const Case& c : cases) {
    // The body is deliberately unreadable: the handlers answered here don't depend on it, and a
    // route that began to parse it would fail.
    auto got = Request(c.service, c.method, "not even JSON");
    // Compares whether an answer came at all. It is fatal because the lines below dereference
    // c.json whenever got holds a value.
    ASSERT_EQ(got.has_value(), c.json.has_value()) << c.method << " / " << c.service;
    if (!got) continue;
    EXPECT_TRUE((*got)->ok) << c.method;
    EXPECT_FALSE((*got)->timeout) << c.method;
    EXPECT_EQ(Json(*got), *c.json) << c.method << " / " << c.service;
  }
}

TEST_F(RequestDispatchTest, OnlineDaysCarryTheClientsTimeInWholeSeconds) {
  auto stamp = [this] {
    auto got = Request("", "add_online_days");
    // -1 stands for no answer and can't be mistaken for a time of the clock.
    return got ? nlohmann::json::parse(Json(*got)).at("add_days_ts").get<int64_t>() : -1;
  };
  const int64_t first = stamp();
  EXPECT_EQ(first, clock.UtcMicros() / 1000000);
  clock.Advance(2.5);
  // Whole seconds are cut, not rounded. The difference of 2 needs a start in the first half of a
  // second: from 10.2 the clock goes to 12.7 and the stamps are 10 and 12, but from 10.6 it would
  // reach 13.1 and give 3.
  EXPECT_EQ(stamp() - first, 2);
}

TEST_F(RequestDispatchTest, FeedbackIsCutInUtf16UnitsSentOneWayAndAnsweredAtOnce) {
  // The memory size and the platform are set because the message carries them: they return below
  // as ramsize "3072" and osv "Android".
  rt::SystemInfo::SetSystemMemorySize(3072);
  rt::Application::SetPlatform(rt::RuntimePlatform::Android);
  const std::string pair = "\xF0\x9F\x98\x80";  // one emoji: two UTF-16 units
  auto rep = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    std::string fb, contact;
    std::optional<std::string> sentFb, sentContact;  // none: nothing sent
  };
  // The two limits work differently. A text of up to 400 units goes whole, but one of 401 is cut
  // to 200, not to 400; a contact is cut to the same 100 units it may have. The letter with 200
  // emoji has 401 units and keeps 1 + 99 * 2 = 199, as the next pair would end at 201. In the
  // contact, 50 emoji fill the 100 units exactly.
  const std::vector<Case> cases = {
      {rep("a", 400), "me", rep("a", 400), "me"},
      {rep("a", 401), "me", rep("a", 200), "me"},
      {"x", rep("c", 100), "x", rep("c", 100)},
      {"x", rep("c", 101), "x", rep("c", 100)},
      // Unit 200 is the first half of a pair: the pair goes whole or not at all.
      {"a" + rep(pair, 200), "", "a" + rep(pair, 99), ""},
      {"x", rep(pair, 51), "x", rep(pair, 50)},
      {"", "me", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new double for each row, so sent starts empty and index 0 is this row's message.
    auto gate = GateSessionDouble::Install();
    nlohmann::json request = {{"fb", c.fb}, {"contact", c.contact}};
    auto got = Request("", "feedback", request.dump());
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE((*got)->ok);
    EXPECT_EQ(Json(*got), "");
    // An empty text is still answered with ok, but no message goes out, even though a contact was
    // given.
    if (!c.sentFb) {
      EXPECT_TRUE(gate->sent.empty());
      continue;
    }
    ASSERT_EQ(gate->sent.size(), 1u);
    EXPECT_EQ(gate->sent[0].opcode, OuterOpcode::Of("C2G_Feedback_Ntt"));
    const auto* fb = gate->SentAs<account::C2G_Feedback_Ntt>(0);
    ASSERT_TRUE(fb);
    EXPECT_EQ(fb->suggestion(), *c.sentFb);
    EXPECT_EQ(fb->contact(), *c.sentContact);
    EXPECT_EQ(fb->ramsize(), "3072");
    EXPECT_EQ(fb->osv(), "Android");
  }
}

TEST_F(RequestDispatchTest, UnreadableFeedbackAnswersOkFalseAndWithoutAGateNothingIsSentYetOk) {
  auto gate = GateSessionDouble::Install();
  // Wrong shapes as well as broken JSON: an array, a bare string, a number for fb, a missing
  // contact, a cut-off object and an empty body. All of them are answered at once with ok false.
  for (const char* bad : {"[\"fb\"]", "\"text\"", "{\"fb\":5,\"contact\":\"\"}", "{\"fb\":\"hi\"}", "{broken", ""}) {
    auto got = Request("", "feedback", bad);
    ASSERT_TRUE(got.has_value()) << bad;
    EXPECT_FALSE((*got)->ok) << bad;
    EXPECT_FALSE((*got)->timeout) << bad;
    EXPECT_EQ(Json(*got), "") << bad;
  }
  EXPECT_TRUE(gate->sent.empty());
  // From here on the gate is down. The same pointer still serves to check that the valid feedback
  // below, though answered with ok, added nothing to sent.
  gate->Dispose();
  auto got = Request("", "feedback", R"({"fb":"hello","contact":""})");
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE((*got)->ok);
  EXPECT_TRUE(gate->sent.empty());
}

TEST_F(RequestDispatchTest, MatchmakingRequestsAnswerZeroAtOnceWithTheGateUpOrDown) {
  struct Case {
    const char* method;
    int gameMode;  // -1: the cancel
  };
  // The enqueue methods differ in the game mode alone, from 0 to 3; the match type is 0 for all
  // four. The dequeue sends a message of another class, so it has no mode to compare.
  const std::vector<Case> cases = {{"melee_enqueue", 0},
                                   {"parkour_enqueue", 1},
                                   {"wildmelee_enqueue", 2},
                                   {"team1v1_enqueue", 3},
                                   {"melee_dequeue", -1}};
  for (const Case& c : cases) {
    // Both states must give the same "0", so a script can't tell from the answer whether the
    // request left the client.
    for (bool up : {true, false}) {
      auto gate = GateSessionDouble::Install();
      if (!up) gate->Dispose();
      // Whatever the service and the JSON.
      auto got = Request("some.service", c.method, "ignored");
      ASSERT_TRUE(got.has_value()) << c.method;
      EXPECT_TRUE((*got)->ok);
      EXPECT_FALSE((*got)->timeout);
      EXPECT_EQ(Json(*got), "0") << c.method;
      if (!up) {
        EXPECT_TRUE(gate->sent.empty()) << c.method;
        continue;
      }
      ASSERT_EQ(gate->sent.size(), 1u) << c.method;
      if (c.gameMode < 0) {
        EXPECT_EQ(gate->sent[0].opcode, BattleOpcode::C2MH_CancleMatch);
        EXPECT_TRUE(gate->SentAs<battle::C2MH_CancleMatch>(0));
        continue;
      }
      EXPECT_EQ(gate->sent[0].opcode, BattleOpcode::C2G_StartQuickMatch);
      const auto* start = gate->SentAs<battle::C2G_StartQuickMatch>(0);
      ASSERT_TRUE(start);
      EXPECT_EQ(start->config().gamemode(), c.gameMode);
      EXPECT_EQ(start->config().matchtype(), 0);
    }
  }
}

TEST_F(RequestDispatchTest, GateCallsAndSendsWithoutAGateSendNothingAndCompleteAtOnce) {
  bool done = false;
  // Starts as a non-null pointer, so the check for nullptr below proves that the callback was
  // called with null and did not merely leave the variable alone.
  const google::protobuf::Message* answer = &account::G2C_HeartBeat::default_instance();
  ETGateBridge::CallToGate(account::C2G_HeartBeat{}, [&](const google::protobuf::Message* a) {
    done = true;
    answer = a;
  });
  EXPECT_TRUE(done);
  EXPECT_EQ(answer, nullptr);
  ETGateBridge::SendMsgToGate(account::C2G_Feedback_Ntt{});  // dropped, no error

  auto gate = GateSessionDouble::Install();
  done = false;
  ETGateBridge::CallToGate(account::C2G_HeartBeat{}, [&](const google::protobuf::Message* a) {
    done = true;
    answer = a;
  });
  // With a gate the call is recorded and stays open; the callback waits for the answer given
  // below.
  EXPECT_FALSE(done);
  ASSERT_EQ(gate->calls.size(), 1u);
  EXPECT_EQ(gate->calls[0].opcode, 195);
  account::G2C_HeartBeat beat;
  gate->Answer(&beat);
  EXPECT_TRUE(done);
  // Compares addresses: the callback gets the very message passed to Answer, so beat has to live
  // until the callback has run.
  EXPECT_EQ(answer, &beat);
}

}  // namespace
