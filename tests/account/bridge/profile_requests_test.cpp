// The profile requests of the data service against the local gate: what each request text makes
// the gate see, the answer the scripts get, and the failure answers (a bad request, no gate, an
// error answer, a call the gate never answers); the changes show at the next login.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "account_catalogue.pb.h"
#include "tests/account/bridge/gate_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using nlohmann::ordered_json;

// Turns bytes into lower-case hex pairs with one space between them, so a mismatch shows the exact
// byte. Reading them as unsigned char keeps c >> 4 within 0 to 15; a signed byte such as 0xd8
// would give a negative index into digits.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The expected bytes pin the field numbers. The tag d8 05 is the varint 728, which is field 91
// with wire type 0, and d0 05 is 720, field 90: the rpc id sits in a different field in each
// message. The tag f0 05 is 752, field 94, for the actor id in both. A renumbered field in the
// proto breaks this test before any gate is involved.
TEST(ProfileRequestsWire, RequestsCarryTheirRpcIdInTheirOwnFieldAndTheDataTarget) {
  account::C2D_ModifySexReq sex;
  sex.set_sex(1);
  sex.set_rpcid(5);
  sex.set_actorid(1);
  EXPECT_EQ(Hex(sex.SerializeAsString()), "08 01 d8 05 05 f0 05 01");
  account::C2D_RenameReq rename;
  rename.set_name("a");
  rename.set_rpcid(5);
  rename.set_actorid(1);
  EXPECT_EQ(Hex(rename.SerializeAsString()), "0a 01 61 d0 05 05 f0 05 01");
}

class ProfileRequestsTest : public GateLoginTest {
 protected:
  // Hides the LogIn of GateLoginTest, which the skin tests call. The order counts: the server must
  // be up before the realm connection, and the connection before the login request. Each ASSERT
  // stops the sequence at the first step that fails.
  void LogIn() {
    Serve();
    ASSERT_TRUE(ConnectRealm());
    ASSERT_TRUE(Ask("login")->ok);
  }
};

// Lets a const char* stand at the head of a + chain: the implicit conversion makes a std::string,
// as two C strings can't be added.
std::string S(const std::string& s) { return s; }

// The rows share one login and one gate, so they run in table order against the same account. Each
// row checks both ends: the fields the gate received and the text the script gets back.
TEST_F(ProfileRequestsTest, EachRequestTextGivesTheFieldsAtTheGateAndTheAnswerOrTheFailureText) {
  LogIn();
  // Twenty letters are the longest name that passes whole. With "uvwxy" added the name has 25, and
  // the gate sees the first twenty; the answer repeats the cut name, not the one asked for.
  const std::string twenty = "abcdefghijklmnopqrst";
  // 19 units, then a character of two: a cut at 20 would split the pair.
  const std::string pairAtCut = std::string(19, 'x') + "\xF0\x9F\x98\x80" + "y";
  // The answer "3" is the failure text, and it comes with ok true, so a script has to read the
  // text to notice a failure. Numbers must be JSON integers within 32 bits: -2147483648 passes as
  // the lowest value, while 2147483648, 1.5, "1", true and null stop before the gate. The guide
  // step sends something for type 2 with id 9; the other integer pairs here answer ret 0 with
  // nothing sent, and 2.0 counts as a bad type.
  const struct {
    const char* method;
    // Empty for the modify requests; "done" is sent with the service "welfare.new_guide".
    const char* service;
    std::string request;
    std::string seen;  // "" : nothing reaches the gate
    std::string answer;
  } cases[] = {
      {"modify_name", "", R"({"name":"Ann","other":1})", R"({"Name":"Ann","ActorId":"1"})",
       R"({"ret":1,"name":"Ann"})"},
      {"modify_name", "", R"({"name":")" + twenty + R"(uvwxy"})", R"({"Name":")" + twenty + R"(","ActorId":"1"})",
       R"({"ret":1,"name":")" + twenty + R"("})"},
      {"modify_name", "", R"({"name":")" + twenty + R"("})", R"({"Name":")" + twenty + R"(","ActorId":"1"})",
       R"({"ret":1,"name":")" + twenty + R"("})"},
      {"modify_name", "", ordered_json{{"name", pairAtCut}}.dump(),
       ordered_json{{"Name", std::string(19, 'x')}, {"ActorId", "1"}}.dump(),
       R"({"ret":1,"name":")" + std::string(19, 'x') + R"("})"},
      {"modify_name", "", "{}", "", "3"},
      {"modify_name", "", R"({"name":5})", "", "3"},
      {"modify_name", "", R"({"Name":"Ann"})", "", "3"},
      {"modify_name", "", "name=Ann", "", "3"},
      {"modify_name", "", R"(["Ann"])", "", "3"},
      {"modify_sex", "", R"({"sex":1})", R"({"Sex":1,"ActorId":"1"})", R"({"ret":1,"sex":1})"},
      {"modify_sex", "", R"({"sex":1.5})", "", "3"},
      {"modify_sex", "", R"({"sex":"1"})", "", "3"},
      {"modify_sex", "", R"({"sex":2147483648})", "", "3"},
      {"modify_sex", "", R"({"sex":true})", "", "3"},
      {"modify_age", "", R"({"age":-2147483648})", R"({"Age":-2147483648,"ActorId":"1"})",
       R"({"ret":1,"age":-2147483648})"},
      {"modify_age", "", R"({"age":null})", "", "3"},
      {"modify_skin_color", "", R"({"colorId":4,"type":2})", R"({"Color":4,"Type":2,"ActorId":"1"})",
       R"({"ret":1,"colorId":4,"role_lock":0})"},
      {"modify_skin_color", "", R"({"colorId":4})", "", "3"},
      {"modify_skin_color", "", R"({"type":1,"colorId":"4"})", "", "3"},
      {"done", "welfare.new_guide", R"({"type":2,"id":9})", R"({"State":1,"ActorId":"1"})", R"({"ret":1,"guide_":0})"},
      {"done", "welfare.new_guide", R"({"type":2,"id":8})", "", R"({"ret":0})"},
      {"done", "welfare.new_guide", R"({"type":1,"id":9})", "", R"({"ret":0})"},
      {"done", "welfare.new_guide", R"({"id":9,"type":2.0})", "", "3"},
      {"done", "welfare.new_guide", "", "", "3"},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since all rows share the same EXPECT lines.
    SCOPED_TRACE(S(c.method) + " " + c.request);
    const Seen got = AskAndSee(c.method, c.request, c.service);
    // Must be fatal: the lines below dereference the answer.
    ASSERT_TRUE(got.answer);
    EXPECT_TRUE(got.answer->ok);
    EXPECT_FALSE(got.answer->timeout);
    EXPECT_EQ(Json(got.answer), c.answer);
    // For a row with an empty seen text this is the proof that the bad request was stopped on the
    // client.
    EXPECT_EQ(got.fields, c.seen);
  }
}

// The gate's own answers in their fault rows: error codes, server refusals passed on, the colour's
// reward skins, and a call left unanswered until the gate closes.
TEST_F(ProfileRequestsTest, TheGatesAnswersArePassedOnAndItsFailuresGiveTheFailureText) {
  LogIn();
  // One gate answer used by two rows. With type 1 the first skin becomes the reward: ShopId 70
  // turns into skin_id, Id 7 into skin.id and into skin_list, and the second skin is left out.
  // With type 2 the same answer gives no reward part at all.
  const ordered_json twoSkins = {
      {"Result", 1},
      {"Color", 3},
      {"RoleLock", 2},
      {"Reward",
       {{"Skins", {{{"Id", 7}, {"Num", 1}, {"Expire", 9}, {"ShopId", 70}}, {{"Id", 8}, {"Num", 2}, {"ShopId", 80}}}}}}};
  // A non-zero Error gives "3", while a non-zero Result or Ret is passed on as ret. The rows also
  // show where the echoed value comes from: the name is the one requested, as the scripted answer
  // holds none, but sex and colorId are read from the gate's answer and come out as 0 when it
  // leaves them unset. A reward with coins and no skins adds nothing to the colour's answer.
  const struct {
    const char* requestClass;
    // Names the answer class and the fields it is filled with; an empty class name, as used after
    // the loop, means that no answer is sent.
    ordered_json script;
    const char* method;
    const char* request;
    const char* answer;
  } cases[] = {
      {"C2D_RenameReq",
       {{"answer", "D2C_RenameAck"}, {"fields", {{"Error", 120002}}}},
       "modify_name",
       R"({"name":"a"})",
       "3"},
      {"C2D_RenameReq",
       {{"answer", "D2C_RenameAck"}, {"fields", {{"Result", 5}}}},
       "modify_name",
       R"({"name":"a"})",
       R"({"ret":5,"name":"a"})"},
      {"C2D_ModifySexReq",
       {{"answer", "D2C_ModifySexAck"}, {"fields", {{"Ret", 2}}}},
       "modify_sex",
       R"({"sex":1})",
       R"({"ret":2,"sex":0})"},
      {"C2D_ModifyAgeReq",
       {{"answer", "D2C_ModifyAgeAck"}, {"fields", {{"Error", 1}}}},
       "modify_age",
       R"({"age":3})",
       "3"},
      {"C2D_ChangeSkinColorReq",
       {{"answer", "D2C_ChangeSkinColorAck"}, {"fields", twoSkins}},
       "modify_skin_color",
       R"({"colorId":3,"type":1})",
       R"({"ret":1,"colorId":3,"role_lock":2,"general_reward":{"skin_id":70,"skin":{"id":7,"num":1,"expire":9}},"skin_list":[7]})"},
      {"C2D_ChangeSkinColorReq",
       {{"answer", "D2C_ChangeSkinColorAck"}, {"fields", twoSkins}},
       "modify_skin_color",
       R"({"colorId":3,"type":2})",
       R"({"ret":1,"colorId":3,"role_lock":2})"},
      {"C2D_ChangeSkinColorReq",
       {{"answer", "D2C_ChangeSkinColorAck"}, {"fields", {{"Result", 1}, {"Reward", {{"Coin", 5}}}}}},
       "modify_skin_color",
       R"({"colorId":3,"type":1})",
       R"({"ret":1,"colorId":0,"role_lock":0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(S(c.requestClass) + " " + c.script.dump());
    // Set anew for each row, because several rows script the same request class in different ways.
    // OnServer passes on what the lambda returns, which the wait further down uses; the 0 here has
    // no meaning.
    OnServer([&c](peers::AccountServer& a) {
      a.SetScriptedHandler(c.requestClass, c.script);
      return 0;
    });
    const auto answer = Ask(c.method, c.request);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok);
    EXPECT_FALSE(answer->timeout);
    EXPECT_EQ(Json(answer), c.answer);
  }
  // No answer: the call waits (the bridge sets no time-out) until the gate closes.
  OnServer([](peers::AccountServer& a) {
    a.SetScriptedHandler("C2D_ModifyAgeReq", {{"answer", ""}});
    return 0;
  });
  // The callback writes here through a reference long after SendRequest has returned, so the
  // variable has to outlive the call.
  std::shared_ptr<RpcRespone> got;
  ETGateBridge::SendRequest("", "modify_age", R"({"age":3})", [&](const std::shared_ptr<RpcRespone>& r) { got = r; });
  // Waits until the gate has recorded this very request; closing earlier would test a request
  // still on its way. Recorded() > 0 comes first because back() on an empty list is undefined.
  ASSERT_TRUE(Frames([&] {
    return Recorded() > 0 && OnServer([](peers::AccountServer& a) {
             return a.counters().requests.back()->GetTypeName() == "account.C2D_ModifyAgeReq";
           });
  }));
  // Thirty frames of 1/60 s give half a second of engine time in which a wrong early answer would
  // show.
  for (int i = 0; i < 30; ++i) rt::Engine::Tick(1.0 / 60);
  EXPECT_FALSE(got) << "answered without an answer";
  OnServer([](peers::AccountServer& a) {
    // Closing the connection is what completes the waiting call: it then gets the same "3" as an
    // error answer.
    a.Disconnect(10001);
    return 0;
  });
  ASSERT_TRUE(Frames([&] { return got != nullptr; }));
  EXPECT_TRUE(got->ok);
  EXPECT_EQ(Json(got), "3");
}

// There is no LogIn here, so no gate session exists. The guide step gives the same two answers as
// it does with a gate, which shows that its answer does not depend on the send.
TEST_F(ProfileRequestsTest, WithoutAGateTheProfileRequestsFailAtOnceAndTheGuideStepAnswersAsSent) {
  const struct {
    const char* method;
    const char* service;
    const char* request;
    const char* answer;
  } cases[] = {
      {"modify_name", "", R"({"name":"a"})", "3"},
      {"modify_skin_color", "", R"({"colorId":1,"type":1})", "3"},
      {"modify_sex", "", R"({"sex":1})", "3"},
      {"modify_age", "", R"({"age":1})", "3"},
      {"done", "welfare.new_guide", R"({"type":2,"id":9})", R"({"ret":1,"guide_":0})"},
      {"done", "welfare.new_guide", R"({"type":2,"id":8})", R"({"ret":0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    std::shared_ptr<RpcRespone> got;
    ETGateBridge::SendRequest(c.service, c.method, c.request, [&](const std::shared_ptr<RpcRespone>& r) { got = r; });
    // No frame is run between the request and this check, so the callback must have been called
    // inside SendRequest.
    ASSERT_TRUE(got) << "answered before the request returns";
    EXPECT_TRUE(got->ok);
    EXPECT_EQ(Json(got), c.answer);
  }
}

TEST_F(ProfileRequestsTest, ChangesShowAtTheNextLoginAndOnlyTheColourSexAndAgeAnswersAreLogged) {
  LogIn();
  // Created after the login, so that lines logged by the login itself don't count below.
  testsupport::LogCapture log;
  EXPECT_EQ(Json(Ask("modify_name", R"({"name":"Zed"})")), R"({"ret":1,"name":"Zed"})");
  EXPECT_EQ(Json(Ask("modify_sex", R"({"sex":2})")), R"({"ret":1,"sex":2})");
  EXPECT_EQ(Json(Ask("modify_age", R"({"age":33})")), R"({"ret":1,"age":33})");
  EXPECT_EQ(Json(Ask("modify_skin_color", R"({"colorId":6,"type":2})")), R"({"ret":1,"colorId":6,"role_lock":0})");
  EXPECT_EQ(Json(Ask("modify_name", R"({"name":1})")), "3");
  // ElementsAre fixes both number and order: three lines for five requests. The successful rename
  // and the failed one leave no error line.
  EXPECT_THAT(log.Texts(rt::LogType::Error), ::testing::ElementsAre(R"({"ret":1,"sex":2})", R"({"ret":1,"age":33})",
                                                                    R"({"ret":1,"colorId":6,"role_lock":0})"));
  // A second login fetches the profile again, so the values below come from what the server stored
  // and not from the answers above.
  ASSERT_TRUE(ConnectRealm());
  const auto again = Ask("login");
  ASSERT_TRUE(again && again->ok);
  const auto profile = ordered_json::parse(Json(again));
  EXPECT_EQ(profile.at("name"), "Zed");
  EXPECT_EQ(profile.at("sex"), 2);
  EXPECT_EQ(profile.at("age"), 33);
  EXPECT_EQ(profile.at("colorId"), 6);
}

TEST_F(ProfileRequestsTest, ACallbackThatThrowsIsLoggedAndTheBridgeGoesOn) {
  LogIn();
  testsupport::LogCapture log;
  int calls = 0;
  ETGateBridge::SendRequest("", "modify_age", R"({"age":4})", [&](const std::shared_ptr<RpcRespone>&) {
    ++calls;
    // Thrown out of the callback into the bridge's own code, which has to catch it: otherwise it
    // would leave through the frame loop and end the test.
    throw std::runtime_error("the panel is gone");
  });
  ASSERT_TRUE(Frames([&] { return calls > 0; }));
  // Ten more frames, so that a second call of the same callback would raise the count above 1.
  for (int i = 0; i < 10; ++i) rt::Engine::Tick(1.0 / 60);
  EXPECT_EQ(calls, 1);
  const auto errors = log.Texts(rt::LogType::Exception);
  EXPECT_THAT(errors, ::testing::Contains(::testing::HasSubstr("the panel is gone")));
  // A new request with a different age shows that the exception left the session and its answer
  // handling usable.
  EXPECT_EQ(Json(Ask("modify_age", R"({"age":5})")), R"({"ret":1,"age":5})");
}

}  // namespace
