// The skin and shop requests against the local gate: scripted answers for each handler's forms
// and failures, and the fixture's account server for purchases paid with the stored coins.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "account/bridge/player_data.h"
#include "account_catalogue.pb.h"
#include "tests/account/bridge/gate_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using nlohmann::ordered_json;

using SkinRequestsTest = GateLoginTest;

// Each row scripts the gate's answer, sends one request and checks the fields seen, the ok flag
// and the text. The handlers share no single failure form, so ok and answer have to be read
// together for each method.
TEST_F(SkinRequestsTest, EachRequestGivesTheFieldsAtTheGateAndTheAnswerFromTheGatesOwn) {
  LogIn();
  // Id and ShopId differ so the rows show which one is the key: the skin package lists this skin
  // under "7", its Id, while the batch purchase lists it under "70", its ShopId.
  const ordered_json skin7 = {{"Id", 7}, {"Num", 1}, {"Expire", 30}, {"ShopId", 70}};
  const struct {
    const char* requestClass;
    const char* answerClass;
    // What the scripted answer holds; fields left out keep their protobuf defaults. That decides
    // some rows: a divide answer with Ret 0 and no Reward counts as a failure, and so does an
    // advert answer without Reward. A purchase answer without Result gives an empty text with ok
    // true.
    ordered_json fields;
    const char* method;
    // The raw text from the script. The skin package takes a plain signed 64-bit decimal: "-9"
    // passes, but "+5" and 9223372036854775808, one above the maximum, do not. Batch and divide
    // take their ids from the object's keys, which must fit 32 bits. The batch ignores the values,
    // so "9":0 still buys 9, while divide sends them as Nums and refuses the string "2".
    const char* request;
    const char* seen;  // "" : nothing reaches the gate
    // A refusal by the shop is still ok true, with the reason in the text: Ret 1 gives "coin" and
    // Ret 3 gives "skin_coin". Ret 2 gives ok true with an empty text.
    bool ok;
    // Fields of the gate's answer are dropped when they don't fit its result: with Ret 5 the
    // single purchase leaves out the skin but keeps both coins, and a refused unlock gives ret
    // alone. The updated skin list is a string holding an array, "[3,7,12]", and an empty list
    // gives "" instead of "[]".
    const char* answer;
  } cases[] = {
      {"C2D_RequestSkinPackageReq",
       "D2C_RequestSkinPackageAck",
       {{"Skins", {skin7, {{"Id", 9}, {"Num", 2}}}}},
       "skin_package",
       "12345",
       R"({"AccountID":"12345","ActorId":"1"})",
       true,
       R"({"json":{"7":{"id":7,"num":1,"expire":30},"9":{"id":9,"num":2,"expire":0}},"ret":"ok"})"},
      {"C2D_RequestSkinPackageReq", "D2C_RequestSkinPackageAck", ordered_json::object(), "skin_package", "-9",
       R"({"AccountID":"-9","ActorId":"1"})", true, R"({"ret":"ok"})"},
      {"C2D_RequestSkinPackageReq", "D2C_RequestSkinPackageAck", ordered_json::object(), "skin_package", R"({"id":1})",
       "", false, ""},
      {"C2D_RequestSkinPackageReq", "D2C_RequestSkinPackageAck", ordered_json::object(), "skin_package", "+5", "",
       false, ""},
      {"C2D_RequestSkinPackageReq", "D2C_RequestSkinPackageAck", ordered_json::object(), "skin_package",
       "9223372036854775808", "", false, ""},
      {"C2D_RequestSkinPackageReq",
       "D2C_RequestSkinPackageAck",
       {{"Error", 2}},
       "skin_package",
       "1",
       R"({"AccountID":"1","ActorId":"1"})",
       false,
       ""},
      {"C2D_BuySkinBatchReq",
       "D2C_BuySkinBatchAck",
       {{"Skins", {skin7}}, {"Coin", 40}, {"SkinCoin", 3}},
       "buy_skin_batch",
       R"({"list":{"5":1,"9":0}})",
       R"({"Ids":[5,9],"ActorId":"1"})",
       true,
       R"({"ret":"ok","coin":40,"skin_coin":3,"70":{"id":7,"num":1,"expire":30}})"},
      {"C2D_BuySkinBatchReq",
       "D2C_BuySkinBatchAck",
       {{"Ret", 1}},
       "buy_skin_batch",
       R"({"list":{"5":1}})",
       R"({"Ids":[5],"ActorId":"1"})",
       true,
       R"({"ret":"error","msg":"coin"})"},
      {"C2D_BuySkinBatchReq",
       "D2C_BuySkinBatchAck",
       {{"Ret", 3}},
       "buy_skin_batch",
       R"({"list":{"5":1}})",
       R"({"Ids":[5],"ActorId":"1"})",
       true,
       R"({"ret":"error","msg":"skin_coin"})"},
      {"C2D_BuySkinBatchReq",
       "D2C_BuySkinBatchAck",
       {{"Ret", 2}},
       "buy_skin_batch",
       R"({"list":{"5":1}})",
       R"({"Ids":[5],"ActorId":"1"})",
       true,
       ""},
      {"C2D_BuySkinBatchReq",
       "D2C_BuySkinBatchAck",
       {{"Ret", 1}},
       "buy_skin_batch",
       R"({"list":{"5":1,"x":2}})",
       "",
       false,
       ""},
      {"C2D_BuySkinBatchReq",
       "D2C_BuySkinBatchAck",
       {{"Ret", 1}},
       "buy_skin_batch",
       R"({"list":{"2147483648":1}})",
       "",
       false,
       ""},
      {"C2D_BuySkinBatchReq", "D2C_BuySkinBatchAck", {{"Ret", 1}}, "buy_skin_batch", R"({"list":[5]})", "", false, ""},
      {"C2D_DivideSkinReq",
       "C2D_DivideSkinAck",
       {{"Reward", {{"SkinCoin", 9}, {"SkinCoinGen", 4}}}},
       "divide_skin",
       R"({"list":{"4":2,"6":1}})",
       R"({"Ids":[4,6],"Nums":[2,1],"ActorId":"1"})",
       true,
       R"({"ret":0,"skin_coin":9,"skin_coin_gen":4})"},
      {"C2D_DivideSkinReq",
       "C2D_DivideSkinAck",
       {{"Ret", 4}},
       "divide_skin",
       R"({"list":{"4":2}})",
       R"({"Ids":[4],"Nums":[2],"ActorId":"1"})",
       true,
       R"({"ret":4})"},
      {"C2D_DivideSkinReq",
       "C2D_DivideSkinAck",
       {{"Ret", 0}},
       "divide_skin",
       R"({"list":{"4":2}})",
       R"({"Ids":[4],"Nums":[2],"ActorId":"1"})",
       false,
       ""},
      {"C2D_DivideSkinReq", "C2D_DivideSkinAck", {{"Ret", 4}}, "divide_skin", R"({"list":{"4":"2"}})", "", false, ""},
      {"C2D_PPXBuyOneReq",
       "D2C_PPXBuyOneAck",
       {{"Result", {{"Skin", skin7}, {"Coin", 11}, {"SkinCoin", 12}}}},
       "ppx_buy_one",
       R"({"id":3,"type":2,"record_id":5})",
       R"({"Cell":{"Type":2,"RecordId":5,"Id":3},"ActorId":"1"})",
       true,
       R"({"ret":0,"skin":{"id":7,"num":1,"expire":30},"coin":11,"skin_coin":12})"},
      {"C2D_PPXBuyOneReq",
       "D2C_PPXBuyOneAck",
       {{"Result", {{"Ret", 5}, {"Skin", skin7}, {"Coin", 11}, {"SkinCoin", 12}}}},
       "ppx_buy_one",
       R"({"id":3,"type":2,"record_id":5})",
       R"({"Cell":{"Type":2,"RecordId":5,"Id":3},"ActorId":"1"})",
       true,
       R"({"ret":5,"coin":11,"skin_coin":12})"},
      {"C2D_PPXBuyOneReq", "D2C_PPXBuyOneAck", ordered_json::object(), "ppx_buy_one",
       R"({"id":3,"type":2,"record_id":5})", R"({"Cell":{"Type":2,"RecordId":5,"Id":3},"ActorId":"1"})", true, ""},
      {"C2D_PPXBuyOneReq", "D2C_PPXBuyOneAck", ordered_json::object(), "ppx_buy_one", R"({"id":3,"type":2})", "", true,
       ""},
      {"C2D_PPXUnlockShopReq",
       "D2C_PPXUnlockShopAck",
       {{"Coin", 70}, {"PpxShopLv", 2}},
       "ppx_unlock_shop",
       "not read",
       R"({"ActorId":"1"})",
       true,
       R"({"ret":0,"coin":70,"ppx_shop_lv":2})"},
      {"C2D_PPXUnlockShopReq",
       "D2C_PPXUnlockShopAck",
       {{"Ret", 1}, {"Coin", 70}},
       "ppx_unlock_shop",
       "",
       R"({"ActorId":"1"})",
       true,
       R"({"ret":1})"},
      {"C2D_PPXUnlockShopReq",
       "D2C_PPXUnlockShopAck",
       {{"Error", 7}},
       "ppx_unlock_shop",
       "",
       R"({"ActorId":"1"})",
       false,
       R"({"ret":-1})"},
      {"C2D_PPXAdGetRewardReq",
       "D2C_PPXAdGetRewardAck",
       {{"Reward", {{"Coin", 5}, {"CoinGen", 5}}}, {"PpxShopLv", 3}},
       "ppx_ad_get_reward",
       R"({"id":2})",
       R"({"Id":2,"ActorId":"1"})",
       true,
       R"({"ret":0,"general_reward":{"coin":5,"coin_gen":5},"ppx_shop_lv":3})"},
      {"C2D_PPXAdGetRewardReq",
       "D2C_PPXAdGetRewardAck",
       {{"PpxShopLv", 3}},
       "ppx_ad_get_reward",
       R"({"id":2})",
       R"({"Id":2,"ActorId":"1"})",
       false,
       ""},
      {"C2D_UpdateSkinListReq",
       "D2C_UpdateSkinListAck",
       {{"SkinList", {3, 7, 12}}},
       "update_skin_list",
       "[3,7]",
       R"({"SkinList":[3,7],"ActorId":"1"})",
       true,
       R"({"ret":0,"list":"[3,7,12]"})"},
      {"C2D_UpdateSkinListReq",
       "D2C_UpdateSkinListAck",
       {{"SkinList", {4}}},
       "update_skin_list",
       R"({"a":1})",
       R"({"ActorId":"1"})",
       true,
       R"({"ret":0,"list":"[4]"})"},
      {"C2D_UpdateSkinListReq", "D2C_UpdateSkinListAck", ordered_json::object(), "update_skin_list", "[3]",
       R"({"SkinList":[3],"ActorId":"1"})", true, R"({"ret":0,"list":""})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.request + " <- " + c.fields.dump());
    // Sets up the row's answer before asking, so an answer scripted by an earlier row for the same
    // class can't reach this one.
    const Seen got = AskScripted(c.requestClass, c.answerClass, c.fields, c.method, c.request);
    ASSERT_TRUE(got.answer);
    EXPECT_EQ(got.answer->ok, c.ok);
    EXPECT_FALSE(got.answer->timeout);
    EXPECT_EQ(Json(got.answer), c.answer);
    // Checked for failing rows too: an empty text means the request was refused on the client,
    // while fields with ok false mean that the gate's answer was the cause.
    EXPECT_EQ(got.fields, c.seen);
  }
}

// The skin list answers nothing on failure: a bad list, a failed call, no gate.
TEST_F(SkinRequestsTest, TheSkinListGivesNoAnswerWhenItFailsAndLogsWhy) {
  // Each call has its own log, so the count of one belongs to this list alone. The exception line
  // is the sole sign of the failure, because the script's callback is not called.
  const auto askedWithoutAnswer = [this](const std::string& list) {
    testsupport::LogCapture log;
    bool answered = false;
    ETGateBridge::SendRequest("", "update_skin_list", list,
                              [&](const std::shared_ptr<RpcRespone>&) { answered = true; });
    // Twenty frames, a third of a second, leave room for an answer that comes late through the
    // gate.
    for (int i = 0; i < 20; ++i) rt::Engine::Tick(1.0 / 60);
    EXPECT_FALSE(answered) << list;
    EXPECT_EQ(log.Texts(rt::LogType::Exception).size(), 1u) << list;
  };
  // Has to run before LogIn: the list is a good one, so the missing gate is what makes it fail.
  // After the login the lists themselves are at fault.
  askedWithoutAnswer("[1]");  // no gate
  LogIn();
  askedWithoutAnswer("[1,\"2\"]");
  askedWithoutAnswer("[1.5]");
  askedWithoutAnswer("not JSON");
}

TEST_F(SkinRequestsTest, WithoutAGateEveryOtherHandlerTakesItsFailureAnswerAtOnce) {
  // Every request here is well formed, so the failure comes from the missing gate and not from the
  // parsing. The single purchase reports ok true with an empty text, and the unlock is the one
  // that gives a JSON text, with ret -1.
  const struct {
    const char* method;
    const char* request;
    bool ok;
    const char* answer;
  } cases[] = {
      {"skin_package", "1", false, ""},
      {"buy_skin_batch", R"({"list":{"1":1}})", false, ""},
      {"divide_skin", R"({"list":{"1":1}})", false, ""},
      {"ppx_buy_one", R"({"id":1,"type":1,"record_id":1})", true, ""},
      {"ppx_unlock_shop", "", false, R"({"ret":-1})"},
      {"ppx_ad_get_reward", R"({"id":1})", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    std::shared_ptr<RpcRespone> got;
    ETGateBridge::SendRequest("", c.method, c.request, [&](const std::shared_ptr<RpcRespone>& r) { got = r; });
    // Checked without running a frame, so the callback has already been called when SendRequest
    // returns.
    ASSERT_TRUE(got);
    EXPECT_EQ(got->ok, c.ok);
    EXPECT_EQ(Json(got), c.answer);
  }
}

// With the fixture: purchases take the stored coins, the next one short of them is refused, and
// the account's skins are what it owns.
TEST_F(SkinRequestsTest, PurchasesFromTheFixturesShopTakeTheStoredCoinsAndShowInTheSkinPackage) {
  // Loads the fixture's account instead of scripted answers, so each step below depends on what
  // the purchases before it left behind.
  LogIn(Fixture());
  // Read after the login, so that it is the id of the account now logged in.
  const std::string me = std::to_string(PlayerData::AccountID);
  EXPECT_EQ(Json(Ask("skin_package", me)),
            R"({"json":{"1":{"id":1,"num":1,"expire":0},"2":{"id":2,"num":1,"expire":0}},"ret":"ok"})");
  // The keys 101 and 102 are shop ids, the skins they give are 7 and 8. The coin values are what
  // is left after both purchases.
  EXPECT_EQ(
      Json(Ask("buy_skin_batch", R"({"list":{"101":1,"102":1}})")),
      R"({"ret":"ok","coin":50,"skin_coin":20,"101":{"id":7,"num":1,"expire":0},"102":{"id":8,"num":1,"expire":0}})");
  // The same item that was just bought is now refused for coins: the 50 left don't cover it. The
  // next one fails on the other currency, of which 20 are left.
  EXPECT_EQ(Json(Ask("buy_skin_batch", R"({"list":{"102":1}})")), R"({"ret":"error","msg":"coin"})");
  EXPECT_EQ(Json(Ask("buy_skin_batch", R"({"list":{"103":1}})")), R"({"ret":"error","msg":"skin_coin"})");
  // Lists the two starting skins and the two bought ones, so neither refused purchase added
  // anything.
  EXPECT_EQ(
      Json(Ask("skin_package", me)),
      R"({"json":{"1":{"id":1,"num":1,"expire":0},"2":{"id":2,"num":1,"expire":0},"7":{"id":7,"num":1,"expire":0},)"
      R"("8":{"id":8,"num":1,"expire":0}},"ret":"ok"})");
  // The next login shows the coins left and the skins bought.
  ASSERT_TRUE(ConnectRealm());
  const auto profile = ordered_json::parse(Json(Ask("login")));
  EXPECT_EQ(profile.at("coin"), 50);
  // A string and not a JSON array, in the same form as the list in the update_skin_list answer.
  EXPECT_EQ(profile.at("skin_list"), "[1,2,7,8]");
  // The welfare state is the fixture's.
  const auto welfare = ordered_json::parse(Json(Ask("info", "", "welfare.info")));
  EXPECT_EQ(welfare.at("lottery_flag"), 1);
  EXPECT_EQ(welfare.at("online_reward_sec"), 600);
}

}  // namespace
