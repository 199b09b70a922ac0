// The welfare and reward requests: the three reward forms and the welfare state's text, then each
// handler against the local gate (scripted answers): what the gate sees, the answer the scripts
// get, and the failure answers.
#include <gmock/gmock.h>

#include <google/protobuf/util/json_util.h>
#include <nlohmann/json.hpp>

#include "account_catalogue.pb.h"
#include "tests/account/bridge/gate_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using nlohmann::ordered_json;

// Fields left out of the JSON keep their protobuf defaults, and a name the message does not have
// fails the parse. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value; after a failed parse the rows go on with whatever was filled in.
template <class M>
M Parsed(const ordered_json& fields) {
  M m;
  EXPECT_TRUE(google::protobuf::util::JsonStringToMessage(fields.dump(), &m).ok()) << fields.dump();
  return m;
}

// ordered_json keeps keys in the order they were inserted, so comparing the dumped text checks the
// order of the keys as well as their values.
std::string Dump(const ordered_json& j) { return j.dump(); }

// Ids and shop ids differ so that a mix-up between them shows. Two skins have no Expire, which
// must come out as 0, and RoleLock -1 keeps the role group out of the single form.
const ordered_json kThreeSkins = {{"Skins",
                                   {{{"Id", 7}, {"Num", 1}, {"Expire", 100}, {"ShopId", 70}},
                                    {{"Id", 8}, {"Num", 2}, {"ShopId", 80}},
                                    {{"Id", 9}, {"Num", 3}, {"ShopId", 90}}}},
                                  {"RoleLock", -1}};

TEST(RewardForms, EachFormWritesItsGroupsOnItsOwnConditions) {
  const struct {
    const char* name;
    ordered_json reward;
    // The keyed form puts skins in an object under their ids. It writes a coin group when the
    // total is not 0, so a gain of 5 with Coin 0 gives {}.
    const char* keyed;
    // The single form takes the first skin alone and gives its shop id as skin_id: 70 for skin 7.
    // It goes by the gain, not the total, so SkinCoin 3 with no gain is left out while a gain of 4
    // with total 0 is written. It alone writes the role group, unless RoleLock is -1; an empty
    // reward has RoleLock 0 and therefore shows one.
    const char* single;
    // The list form keeps all skins in an array, with their shop ids at the same positions in
    // skin_shops. Its coin groups follow the total, as in the keyed form.
    const char* list;
  } cases[] = {
      {"empty", ordered_json::object(), "{}", R"({"role_lock":0,"role":0})", "{}"},
      {"no role", {{"RoleLock", -1}}, "{}", "{}", "{}"},
      {"coin 0, coin gained 5", {{"CoinGen", 5}, {"RoleLock", -1}}, "{}", R"({"coin":0,"coin_gen":5})", "{}"},
      {"role lock 0", {{"Role", 3}}, "{}", R"({"role_lock":0,"role":3})", "{}"},
      {"coins and skin coins",
       {{"Coin", 10}, {"CoinGen", 2}, {"SkinCoin", 3}, {"RoleLock", -1}},
       R"({"coin":10,"coin_gen":2,"skin_coin":3,"skin_coin_gen":0})",
       R"({"coin":10,"coin_gen":2})",
       R"({"coin":10,"coin_gen":2,"skin_coin":3,"skin_coin_gen":0})"},
      {"skin coins gained only",
       {{"SkinCoinGen", 4}, {"RoleLock", -1}},
       "{}",
       R"({"skin_coin":0,"skin_coin_gen":4})",
       "{}"},
      {"three skins", kThreeSkins,
       R"({"skins":{"7":{"id":7,"num":1,"expire":100},"8":{"id":8,"num":2,"expire":0},"9":{"id":9,"num":3,"expire":0}}})",
       R"({"skin_id":70,"skin":{"id":7,"num":1,"expire":100}})",
       R"({"skins":[{"id":7,"num":1,"expire":100},{"id":8,"num":2,"expire":0},{"id":9,"num":3,"expire":0}],"skin_shops":[70,80,90]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reward = Parsed<account::GeneralReward>(c.reward);
    // One capture serves all three calls of a row, so the counts below add up: 1 after the keyed
    // form, still 1 after the single form, 2 after the list form.
    testsupport::LogCapture log;
    EXPECT_EQ(Dump(ETGateBridge::GetGeneralReward(reward)), c.keyed);
    EXPECT_EQ(log.Texts(rt::LogType::Error).size(), 1u) << "the keyed form logs the reward";
    EXPECT_EQ(Dump(ETGateBridge::GetGeneralReward1(reward)), c.single);
    EXPECT_EQ(log.Texts(rt::LogType::Error).size(), 1u) << "the single form does not";
    EXPECT_EQ(Dump(ETGateBridge::GetGeneralReward2(reward)), c.list);
    EXPECT_EQ(log.Texts(rt::LogType::Error).size(), 2u) << "the list form logs it";
  }
}

TEST(WelfareText, RetOneThenTheThirtyFiveKeysInFieldOrderZerosIncluded) {
  // An empty message shows that zeros are written out, but it cannot show two keys with swapped
  // fields; the second half of the test does that.
  EXPECT_EQ(ETGateBridge::GetWelfareInfo(account::PlayerWelfareInfo{}),
            R"({"ret":1,"lottery_flag":0,"lottery_ts":0,"treasure_week_times":0,"treasure_ts":0,"box_2":0,)"
            R"("ad_treasure_day_times_2":0,"ad_treasure_ts_2":0,"box_3":0,"ad_treasure_day_times_3":0,)"
            R"("ad_treasure_ts_3":0,"ad_skin_day_times":0,"ad_skin_ts":0,"ad_airdrop_day_flag":0,"ad_airdrop_ts":0,)"
            R"("ad_recharge_times":0,"ad_recharge_ts":0,"ad_account_day_times":0,"ad_account_ts":0,"sign7_flag":0,)"
            R"("sign7_ts":0,"sign7_supple_ts":0,"sign7_full_ts":0,"sign7_supple_weektimes":0,"sign7_status":0,)"
            R"("ppx_shop_lv":0,"ppx_flag_1":0,"ppx_adflag_1":0,"ppx_flag_2":0,"ppx_adflag_2":0,"ppx_flag_3":0,)"
            R"("ppx_adflag_3":0,"ppx_flag_4":0,"ppx_adflag_4":0,"online_reward_data":0,"online_reward_sec":0})");
  // Each key holds its own field: field n set to 1000 + n shows as the n-th key after "ret".
  account::PlayerWelfareInfo info;
  const auto* d = info.GetDescriptor();
  // The loop below needs int32 fields numbered 1 to 35 without a gap: FindFieldByNumber gives null
  // for an unused number, and SetInt32 takes no other type. A new field in the message has to be
  // added to the text and to these counts.
  ASSERT_EQ(d->field_count(), 35);
  for (int n = 1; n <= 35; ++n) info.GetReflection()->SetInt32(&info, d->FindFieldByNumber(n), 1000 + n);
  const auto j = ordered_json::parse(ETGateBridge::GetWelfareInfo(info));
  ASSERT_EQ(j.size(), 36u);
  int n = 0;
  for (const auto& [key, value] : j.items()) {
    // The first key is "ret" with 1. After it the position is the field number, so the eighth key
    // after "ret" must hold 1008.
    EXPECT_EQ(value, n == 0 ? 1 : 1000 + n) << key;
    ++n;
  }
}

class WelfareRequestsTest : public GateLoginTest {};

TEST_F(WelfareRequestsTest, EachRequestGivesTheFieldsAtTheGateAndTheAnswerFromTheGatesOwn) {
  // The gate has to be up, then connected, then logged in to, before the rows can ask anything.
  // The ASSERTs stop the test here, since without a session each row would fail for the same
  // reason.
  Serve();
  ASSERT_TRUE(ConnectRealm());
  ASSERT_TRUE(Ask("login")->ok);
  // The reward's own Coin is 5 while the chest row puts 120 beside it, so the answer shows which
  // of the two each "coin" came from.
  const ordered_json skins2 = {
      {"Skins", {{{"Id", 7}, {"Num", 1}, {"ShopId", 70}}, {{"Id", 8}, {"Num", 1}, {"ShopId", 80}}}},
      {"Coin", 5},
      {"CoinGen", 5}};
  const struct {
    const char* requestClass;
    const char* answerClass;
    // The gate's scripted answer. Fields left out are defaults, so a row without Ret answers ret
    // 0. For Reward, being present counts even when nothing in it is written: {"RoleLock":-1}
    // gives "general_reward":{}, while no Reward at all with Ret 0 is a failure.
    ordered_json fields;
    const char* service;
    const char* method;
    const char* request;
    // Default values are left out of this text, so check_online_reward false sends no
    // CheckOnlineReward and true sends 1. It is empty where a needed field is missing or has the
    // wrong type, such as "3" for a number or 1 for a boolean: the handler then fails before it
    // sends.
    const char* seen;  // "" : nothing reaches the gate
    // True means that the gate gave a usable answer, not that it granted the request. A chest
    // answer with Ret 2 is ok and passes on {"ret":2}; a nonzero Error is a failure. The tick
    // answer says ret 0 even when the gate sent Ret 7.
    bool ok;
    // On failure the two welfare services answer {"ret":-1} and the handlers without a service
    // name answer empty text. On success the reward's shape depends on the method: open lists the
    // skins, see_ad_reward keys them by id, and open2 gives skin_coin alone, without the 120 coins
    // the gate sent.
    std::string answer;
  } cases[] = {
      {"C2D_WelfareInfoReq",
       "D2C_WelfareInfoAck",
       {{"Info", ordered_json::object()}},
       "welfare.info",
       "info",
       "not read",
       R"({"ActorId":"1"})",
       true,
       ETGateBridge::GetWelfareInfo(account::PlayerWelfareInfo{})},
      {"C2D_WelfareInfoReq", "D2C_WelfareInfoAck", ordered_json::object(), "welfare.info", "info", "{}",
       R"({"ActorId":"1"})", false, R"({"ret":-1})"},
      {"C2D_WelfareInfoReq",
       "D2C_WelfareInfoAck",
       {{"Error", 3}},
       "welfare.info",
       "info",
       "{}",
       R"({"ActorId":"1"})",
       false,
       R"({"ret":-1})"},
      {"C2D_TreasureChestReq",
       "D2C_TreasureChestAck",
       {{"Ret", 0}, {"Reward", skins2}, {"Ids", {3, 4}}, {"Coin", 120}},
       "welfare.treasure_chest",
       "open",
       R"({"type":1,"id":6})",
       R"({"Id":6,"Type":1,"ActorId":"1"})",
       true,
       R"({"ret":0,"generalids":[3,4],"general_reward":{"skins":[{"id":7,"num":1,"expire":0},{"id":8,"num":1,"expire":0}],)"
       R"("skin_shops":[70,80],"coin":5,"coin_gen":5},"coin":120})"},
      {"C2D_TreasureChestReq",
       "D2C_TreasureChestAck",
       {{"Reward", {{"SkinCoin", 2}}}, {"Coin", 120}},
       "welfare.treasure_chest",
       "open2",
       R"({"type":2,"id":6})",
       R"({"Id":6,"Type":2,"ActorId":"1"})",
       true,
       R"({"ret":0,"generalids":[],"general_reward":{"skin_coin":2}})"},
      {"C2D_TreasureChestReq",
       "D2C_TreasureChestAck",
       {{"Ret", 0}},
       "welfare.treasure_chest",
       "open",
       R"({"type":1,"id":6})",
       R"({"Id":6,"Type":1,"ActorId":"1"})",
       false,
       R"({"ret":-1})"},
      {"C2D_TreasureChestReq",
       "D2C_TreasureChestAck",
       {{"Ret", 2}},
       "welfare.treasure_chest",
       "open",
       R"({"type":1,"id":6})",
       R"({"Id":6,"Type":1,"ActorId":"1"})",
       true,
       R"({"ret":2})"},
      {"C2D_TreasureChestReq",
       "D2C_TreasureChestAck",
       {{"Ret", 2}},
       "welfare.treasure_chest",
       "open",
       R"({"id":6})",
       "",
       false,
       R"({"ret":-1})"},
      {"C2D_DrawLotteryReq",
       "D2C_DrawLotteryAck",
       {{"Index", 3}, {"Reward", {{"Coin", 7}, {"CoinGen", 7}}}},
       "",
       "lottery",
       "",
       R"({"ActorId":"1"})",
       true,
       R"({"ret":0,"index":3,"general_reward":{"coin":7,"coin_gen":7}})"},
      {"C2D_DrawLotteryReq",
       "D2C_DrawLotteryAck",
       {{"Ret", 5}},
       "",
       "lottery",
       "",
       R"({"ActorId":"1"})",
       true,
       R"({"ret":5})"},
      {"C2D_DrawLotteryReq", "D2C_DrawLotteryAck", {{"Error", 1}}, "", "lottery", "", R"({"ActorId":"1"})", false, ""},
      {"C2D_SeeAdRewardReq",
       "D2C_SeeAdRewardAck",
       {{"Reward", {{"Skins", {{{"Id", 7}, {"Num", 1}}}}}}},
       "",
       "see_ad_reward",
       "",
       R"({"ActorId":"1"})",
       true,
       R"({"ret":0,"general_reward":{"skins":{"7":{"id":7,"num":1,"expire":0}}}})"},
      {"C2D_SeeAdRewardReq", "D2C_SeeAdRewardAck", ordered_json::object(), "", "see_ad_reward", "",
       R"({"ActorId":"1"})", false, ""},
      {"C2D_Sign7Req",
       "D2C_Sign7Ack",
       {{"Reward", {{"Coin", 100}, {"CoinGen", 4}, {"RoleLock", -1}}}},
       "",
       "sign",
       R"({"type":3})",
       R"({"Type":3,"ActorId":"1"})",
       true,
       R"({"ret":0,"general_reward":{"coin":100,"coin_gen":4}})"},
      {"C2D_Sign7Req", "D2C_Sign7Ack", {{"Ret", 0}}, "", "sign", R"({"type":"3"})", "", false, ""},
      {"C2D_TickReq",
       "D2C_TickAck",
       {{"Ret", 7}, {"OnlineRewardSec", 60}, {"OnlineRewardState", 2}},
       "",
       "tick",
       R"({"check_online_reward":true})",
       R"({"CheckOnlineReward":1,"ActorId":"1"})",
       true,
       R"({"welfare_online_reward":{"ret":0,"online_reward_sec":60,"online_reward_data":2}})"},
      {"C2D_TickReq",
       "D2C_TickAck",
       {{"OnlineRewardSec", 60}},
       "",
       "tick",
       R"({"check_online_reward":false})",
       R"({"ActorId":"1"})",
       true,
       R"({"welfare_online_reward":{"ret":0,"online_reward_sec":60,"online_reward_data":0}})"},
      {"C2D_TickReq", "D2C_TickAck", {{"Ret", 0}}, "", "tick", R"({"check_online_reward":1})", "", false, ""},
      {"C2D_GetOnlineRewardReq",
       "D2C_GetOnlineRewardAck",
       {{"Reward", {{"RoleLock", -1}}}, {"OnlineRewardState", 3}},
       "",
       "gen_reward",
       R"({"id":2})",
       R"({"Id":2,"ActorId":"1"})",
       true,
       R"({"ret":0,"online_reward_data":3,"general_reward":{}})"},
      {"C2D_GetOnlineRewardReq",
       "D2C_GetOnlineRewardAck",
       {{"Ret", 1}, {"OnlineRewardState", 3}},
       "",
       "gen_reward",
       R"({"id":2})",
       R"({"Id":2,"ActorId":"1"})",
       true,
       R"({"ret":1,"online_reward_data":3})"},
      {"C2D_GetLevelPassRewardReq",
       "D2C_GetLevelPassRewardAck",
       {{"Reward", {{"RoleLock", -1}, {"SkinCoin", 3}, {"SkinCoinGen", 3}}},
        {"LvPs32", 1},
        {"LvPs64", 2},
        {"LvPs96", 3}},
       "",
       "get_level_pass_reward",
       R"({"id":4})",
       R"({"Id":4,"ActorId":"1"})",
       true,
       R"({"ret":0,"general_reward":{"skin_coin":3,"skin_coin_gen":3},"lvps32":1,"lvps64":2,"lvps96":3})"},
      {"C2D_GetLevelPassRewardReq",
       "D2C_GetLevelPassRewardAck",
       {{"LvPs32", 1}},
       "",
       "get_level_pass_reward",
       R"({"id":4})",
       R"({"Id":4,"ActorId":"1"})",
       false,
       ""},
  };
  for (const auto& c : cases) {
    // Several rows share a method, so the trace also carries the request and the scripted answer
    // to tell them apart.
    SCOPED_TRACE(std::string(c.method) + " " + c.request + " <- " + c.fields.dump());
    // The service goes last here but first in SendRequest. These are all plain strings, so a
    // swapped order would still compile.
    const Seen got = AskScripted(c.requestClass, c.answerClass, c.fields, c.method, c.request, c.service);
    // An answer must come back even in the rows where nothing is sent, and the checks below read
    // through this pointer.
    ASSERT_TRUE(got.answer);
    EXPECT_EQ(got.answer->ok, c.ok);
    // Failures have to come from the answer or the refused request, not from a wait that ran out.
    EXPECT_FALSE(got.answer->timeout);
    EXPECT_EQ(Json(got.answer), c.answer);
    EXPECT_EQ(got.fields, c.seen);
  }
}

TEST_F(WelfareRequestsTest, WithoutAGateEveryHandlerTakesItsFailureAnswerAtOnce) {
  // Requests that need fields have them with the right types, so the failure can only come from
  // the absent gate and not from refused input. The failure answers are the same as with a gate.
  const struct {
    const char* service;
    const char* method;
    const char* request;
    const char* answer;
  } cases[] = {
      {"welfare.info", "info", "", R"({"ret":-1})"},
      {"welfare.treasure_chest", "open", R"({"type":1,"id":1})", R"({"ret":-1})"},
      {"", "lottery", "", ""},
      {"", "see_ad_reward", "", ""},
      {"", "sign", R"({"type":1})", ""},
      {"", "tick", R"({"check_online_reward":true})", ""},
      {"", "gen_reward", R"({"id":1})", ""},
      {"", "get_level_pass_reward", R"({"id":1})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // Declared inside the loop, so an answer from the row before cannot make this one pass.
    std::shared_ptr<RpcRespone> got;
    // The callback holds got by reference and must therefore run before the row ends. The check
    // follows with no frame in between, so the answer has to arrive inside this call.
    ETGateBridge::SendRequest(c.service, c.method, c.request, [&](const std::shared_ptr<RpcRespone>& r) { got = r; });
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->ok);
    EXPECT_EQ(Json(got), c.answer);
  }
}

}  // namespace
