// The reward, shop-cell and battle-result requests through the bridge's own handlers against the
// local account server's built-in answers (no scripted ones): the fixture's rewards are credited
// to the stored account, its prices paid from it, and what a request used up is refused the next
// time and shows in the welfare state and the next login.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "account/bridge/player_data.h"
#include "tests/account/bridge/gate_fixture.h"

namespace {

using nlohmann::ordered_json;

using AccountStandInTest = GateLoginTest;

std::string BattleAnswer(int coin, int coinGen, int exp, int lv, const char* levelUp) {
  return R"({"ret":"ok","coin":)" + std::to_string(coin) +
         R"(,"battle_rebox1":"","daily_rebox_num":0,"battle_rebox2":"",)" + R"("coin_gen":)" + std::to_string(coinGen) +
         R"(,"gen_exp":60,"timestamp_last_calc_week":0,"daily_rebox_time":0,)" + R"("battle_rebox3":"","exp":)" +
         std::to_string(exp) + R"(,"guide_1":0,"lv":)" + std::to_string(lv) + R"(,"gen_coin":)" +
         std::to_string(coinGen) + R"(,"exp_gen":60,"level_up":)" + levelUp + "}";
}

// One account's day, in order: each row depends on the ones before it (coins start at 500, skin
// coins at 20, skins [1, 2]; the fixture's welfare: a lottery draw open, three days signed, the
// shop at level 1).
TEST_F(AccountStandInTest, TheFixturesRewardsAndPricesChangeTheStoredAccount) {
  LogIn(Fixture());
  const std::string me = std::to_string(PlayerData::AccountID);
  const struct {
    const char* service;
    const char* method;
    std::string request;
    std::string answer;
  } steps[] = {
      // Chests: type 1 also answers the coins held; an unknown type is refused.
      {"welfare.treasure_chest", "open", R"({"type":1,"id":6})",
       R"({"ret":0,"generalids":[1,4],"general_reward":{"coin":600,"coin_gen":100},"coin":600})"},
      {"welfare.treasure_chest", "open2", R"({"type":3,"id":6})",
       R"({"ret":0,"generalids":[3],"general_reward":{"skins":[{"id":9,"num":1,"expire":0},{"id":10,"num":1,"expire":0}],)"
       R"("skin_shops":[0,0]}})"},
      {"welfare.treasure_chest", "open", R"({"type":7,"id":6})", R"({"ret":2})"},
      // One lottery draw a day, the first prize first.
      {"", "lottery", "", R"({"ret":0,"index":0,"general_reward":{"coin":650,"coin_gen":50}})"},
      {"", "lottery", "", R"({"ret":1})"},
      {"", "see_ad_reward", "", R"({"ret":0,"general_reward":{"coin":680,"coin_gen":30}})"},
      // The fourth day's sign-in, then no second one that day.
      {"", "sign", R"({"type":0})", R"({"ret":0,"general_reward":{"coin":720,"coin_gen":40}})"},
      {"", "sign", R"({"type":0})", R"({"ret":1})"},
      {"", "tick", R"({"check_online_reward":true})",
       R"({"welfare_online_reward":{"ret":0,"online_reward_sec":600,"online_reward_data":0}})"},
      // Online rewards: claimed once (bit 3), an unknown one refused; the clock shows the claim.
      {"", "gen_reward", R"({"id":3})",
       R"({"ret":0,"online_reward_data":8,"general_reward":{"skin_coin":23,"skin_coin_gen":3}})"},
      {"", "gen_reward", R"({"id":3})", R"({"ret":1,"online_reward_data":8})"},
      {"", "gen_reward", R"({"id":9})", R"({"ret":2,"online_reward_data":8})"},
      {"", "tick", R"({"check_online_reward":false})",
       R"({"welfare_online_reward":{"ret":0,"online_reward_sec":600,"online_reward_data":8}})"},
      // Level pass: reward 40 is bit 8 of the second word, reward 1 bit 1 of the first.
      {"", "get_level_pass_reward", R"({"id":40})",
       R"({"ret":0,"general_reward":{"skin_id":0,"skin":{"id":8,"num":1,"expire":0}},"lvps32":0,"lvps64":256,"lvps96":0})"},
      {"", "get_level_pass_reward", R"({"id":40})", R"({"ret":1})"},
      {"", "get_level_pass_reward", R"({"id":96})", R"({"ret":2})"},
      {"", "get_level_pass_reward", R"({"id":1})",
       R"({"ret":0,"general_reward":{"coin":820,"coin_gen":100},"lvps32":2,"lvps64":256,"lvps96":0})"},
      // Dividing owned skins gives 5 skin coins each; a skin no longer owned is refused.
      {"", "divide_skin", R"({"list":{"9":1,"10":1}})", R"({"ret":0,"skin_coin":33,"skin_coin_gen":10})"},
      {"", "divide_skin", R"({"list":{"9":1}})", R"({"ret":1})"},
      {"", "divide_skin", R"({"list":{"1":2}})", R"({"ret":1})"},
      // The four-cell shop: a cell once; cell 4 opens at level 2, its ad reward too.
      {"", "ppx_buy_one", R"({"id":1,"type":0,"record_id":0})",
       R"({"ret":0,"skin":{"id":11,"num":1,"expire":0},"coin":720,"skin_coin":33})"},
      {"", "ppx_buy_one", R"({"id":1,"type":0,"record_id":0})", R"({"ret":4,"coin":720,"skin_coin":33})"},
      {"", "ppx_buy_one", R"({"id":4,"type":0,"record_id":0})", R"({"ret":5,"coin":720,"skin_coin":33})"},
      {"", "ppx_buy_one", R"({"id":5,"type":0,"record_id":0})", R"({"ret":2,"coin":720,"skin_coin":33})"},
      {"", "ppx_ad_get_reward", R"({"id":4})", R"({"ret":5})"},
      {"", "ppx_unlock_shop", "", R"({"ret":0,"coin":570,"ppx_shop_lv":2})"},
      {"", "ppx_unlock_shop", "", R"({"ret":2})"},
      {"", "ppx_ad_get_reward", R"({"id":4})",
       R"({"ret":0,"general_reward":{"skins":{"14":{"id":14,"num":1,"expire":0}}},"ppx_shop_lv":2})"},
      {"", "ppx_ad_get_reward", R"({"id":4})", R"({"ret":1})"},
      {"", "ppx_buy_one", R"({"id":4,"type":0,"record_id":0})",
       R"({"ret":0,"skin":{"id":14,"num":1,"expire":0},"coin":520,"skin_coin":33})"},
      {"", "ppx_buy_one", R"({"id":3,"type":0,"record_id":0})",
       R"({"ret":0,"skin":{"id":13,"num":1,"expire":0},"coin":520,"skin_coin":23})"},
      {"", "ppx_buy_one", R"({"id":2,"type":0,"record_id":0})",
       R"({"ret":0,"skin":{"id":12,"num":1,"expire":0},"coin":320,"skin_coin":23})"},
      // Battles: 20 coins and 5 a kill, 60 experience; the level is 1 + experience / 100.
      {"", "battle_result_detail", R"({"uuid":")" + me + R"(","mode":1,"kill":2})",
       BattleAnswer(350, 30, 60, 1, R"("")")},
      {"", "battle_result_detail", R"({"uuid":")" + me + R"(","mode":1})",
       BattleAnswer(370, 20, 120, 2, R"({"new_lv":2,"old_lv":1})")},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.method) + " " + s.request);
    const auto got = Ask(s.method, s.request, s.service);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->ok);
    EXPECT_EQ(Json(got), s.answer);
  }
  // What the requests used up is the account's welfare state now.
  const auto welfare = ordered_json::parse(Json(Ask("info", "", "welfare.info")));
  for (const auto& [key, value] : std::vector<std::pair<const char*, int>>{{"lottery_flag", 0},
                                                                           {"treasure_week_times", 4},
                                                                           {"sign7_flag", 1},
                                                                           {"sign7_status", 4},
                                                                           {"ppx_shop_lv", 2},
                                                                           {"ppx_flag_1", 1},
                                                                           {"ppx_flag_2", 1},
                                                                           {"ppx_flag_4", 1},
                                                                           {"ppx_adflag_4", 1},
                                                                           {"ppx_adflag_1", 0},
                                                                           {"ad_account_day_times", 1},
                                                                           {"online_reward_data", 8}})
    EXPECT_EQ(welfare.at(key), value) << key;
  // The next login shows the coins and the skins (14 twice: the ad reward's and the bought one).
  ASSERT_TRUE(ConnectRealm());
  const auto profile = ordered_json::parse(Json(Ask("login")));
  EXPECT_EQ(profile.at("coin"), 370);
  EXPECT_EQ(profile.at("skin_coin"), 23);
  EXPECT_EQ(profile.at("skin_list"), "[1,2,8,11,14,14,13,12]");
}

// Without rewards every reward is unknown; a fixture value of the wrong kind answers an Error (the
// bridge's failure answer) and the server says which value.
TEST_F(AccountStandInTest, NoRewardsAreRefusedAndAWrongFixtureValueIsAnError) {
  peers::AccountConfig config;
  config.welfare = {{"LotteryFlag", 1}};
  config.rewards = {{"ad", {{"coin", "many"}}}};
  LogIn(config);
  const struct {
    const char* service;
    const char* method;
    const char* request;
    bool ok;
    const char* answer;
  } cases[] = {
      {"welfare.treasure_chest", "open", R"({"type":1,"id":1})", true, R"({"ret":2})"},
      {"", "lottery", "", true, R"({"ret":2})"},
      {"", "sign", R"({"type":0})", true, R"({"ret":2})"},
      {"", "gen_reward", R"({"id":1})", true, R"({"ret":2,"online_reward_data":0})"},
      {"", "get_level_pass_reward", R"({"id":1})", true, R"({"ret":2})"},
      {"", "ppx_buy_one", R"({"id":1,"type":0,"record_id":0})", true, R"({"ret":2,"coin":0,"skin_coin":0})"},
      {"", "ppx_unlock_shop", "", true, R"({"ret":2})"},
      {"", "see_ad_reward", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    const auto got = Ask(c.method, c.request, c.service);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->ok, c.ok);
    EXPECT_EQ(Json(got), c.answer);
  }
}

}  // namespace
