// The account server's reward, shop-cell and battle-result requests. The rules are the stand-in's
// own (docs/peers.md): every reward is credited to the stored account, every price paid from it,
// and what a request used up (a draw, a sign-in, a claimed reward, a bought cell) is kept in the
// account's welfare state, so the next request and the next login see it.
#include <algorithm>
#include <string>
#include <vector>

#include "account_catalogue.pb.h"
#include "runtime/engine/log.h"
#include "tools/peers/account_server.h"
#include "tools/peers/json_numbers.h"

namespace peers {

namespace {

using nlohmann::ordered_json;
using rt::net::Session;

// Refusals in `Ret` (0 is success).
constexpr int kRetSpent = 1;    // already drawn, signed, claimed or bought; short of coins
constexpr int kRetUnknown = 2;  // no such chest, reward or cell; the shop at its top level
// Only the shop purchase answers this, so a lack of skin coins can be told from a lack of coins,
// which answers kRetSpent.
constexpr int kRetShortSkinCoin = 3;
constexpr int kRetBought = 4;
constexpr int kRetLocked = 5;  // a cell above the shop's level
// Three words of 32 claim bits each. The level-pass handler picks a word with id / 32, so a higher
// limit needs another word there.
constexpr int kLevelPassIds = 96;

// Returns a reference into `j`, or to a shared null when `j` is no object or lacks the key, so
// lookups can be nested without checks. The reference must not outlive `j`.
const ordered_json& Member(const ordered_json& j, const std::string& key) {
  static const ordered_json kNone;
  if (!j.is_object()) return kNone;
  auto it = j.find(key);
  return it == j.end() ? kNone : *it;
}
// The entry `id` of an object keyed by decimal ids, or null.
const ordered_json& Entry(const ordered_json& j, int64_t id) { return Member(j, std::to_string(id)); }

// An absent or null value gives the fallback; anything else goes through WholeNumber, labelled for
// example "reward coin".
template <class T>
T Whole(const ordered_json& j, const std::string& key, T fallback, const std::string& what) {
  const ordered_json& v = Member(j, key);
  return v.is_null() ? fallback : WholeNumber<T>(v, what + " " + key);
}

}  // namespace

// Writes for account 0 are dropped, so a request without an account can be answered but leaves
// nothing behind.
void AccountServer::Keep(int64_t account, const std::string& field, ordered_json value) {
  if (account) stored_[account][field] = std::move(value);
}

// Lays the account's own fields over the configured welfare, so a field the account never changed
// follows the configuration. With LotteryFlag 1 configured and 0 kept, the result has 0. It is a
// copy: call again to see later changes.
ordered_json AccountServer::WelfareOf(int64_t account) const {
  ordered_json w = config_.welfare;
  if (auto c = welfare_.find(account); c != welfare_.end())
    for (const auto& [key, value] : c->second.items()) w[key] = value;
  return w;
}

// Keeps only the one changed field, which from then on hides the configured value for this
// account.
void AccountServer::KeepWelfare(int64_t account, const std::string& field, int64_t value) {
  if (account) welfare_[account][field] = value;
}

// Registers a handler that creates the answer and lets `fill` complete it in place; `fill` refuses
// by setting a code and returning early. If `fill` throws, the half-filled answer is dropped for a
// new one with Error 1 and the exception's text, but values it had already stored stay stored.
void AccountServer::ServeData(
    const std::string& requestType, const std::string& answerType,
    std::function<void(int64_t, const google::protobuf::Message&, google::protobuf::Message&)> fill) {
  // The names and `fill` are captured by value because the handler outlives this call.
  SetHandler(requestType,
             [this, requestType, answerType, fill](Session& s, const google::protobuf::Message& m) -> MessagePtr {
               MessagePtr answer = MakeMessage(answerType, ordered_json());
               try {
                 fill(AccountOf(s), m, *answer);
               } catch (const std::exception& e) {
                 rt::Debug::LogWarning("gate: " + requestType + ": " + e.what());
                 return MakeMessage(answerType, {{"Error", 1}, {"Message", e.what()}});
               }
               return answer;
             });
}

// Registers the reward, shop and battle handlers. Where a request can be refused, that is decided
// before coins, skins or claim marks change; after that the handler credits or charges, marks what
// was used up and fills in the answer.
void AccountServer::ServeRewards() {
  // Refers to a member of the server, so handlers may capture it by reference. `credit` and
  // `welfareField` below are locals and must be captured by value.
  const ordered_json& rw = config_.rewards;
  // Credits `gain` ({"coin", "skinCoin", "skins": [ids]}) to the account: the reward gives the
  // totals after it with the gains beside them, and every skin won.
  auto credit = [this](int64_t account, const ordered_json& gain, account::GeneralReward& r) {
    const ordered_json profile = ProfileOf(account);
    const int64_t coin = Whole<int64_t>(gain, "coin", 0, "reward"),
                  skinCoin = Whole<int64_t>(gain, "skinCoin", 0, "reward");
    ordered_json skins = profile.value("SkinList", ordered_json::array());
    r.set_rolelock(-1);
    // With 120 coins stored, a gain of 30 stores 150 and answers coin 150, coingen 30. A gain of
    // zero or less changes nothing and leaves both fields unset.
    if (coin > 0) {
      const int64_t total = profile.value("Coin", int64_t(0)) + coin;
      Keep(account, "Coin", total);
      r.set_coin(int32_t(total));
      r.set_coingen(int32_t(coin));
    }
    if (skinCoin > 0) {
      const int64_t total = profile.value("SkinCoin", int64_t(0)) + skinCoin;
      Keep(account, "SkinCoin", total);
      r.set_skincoin(int32_t(total));
      r.set_skincoingen(int32_t(skinCoin));
    }
    const ordered_json& won = Member(gain, "skins");
    if (won.is_array() && !won.empty()) {
      for (const auto& id : won) {
        const int32_t skin = WholeNumber<int32_t>(id, "reward skin");
        // A skin already owned is added again: the list holds one entry per copy, and the divide
        // request below counts on that.
        skins.push_back(skin);
        account::Skin* s = r.add_skins();
        s->set_id(skin);
        s->set_num(1);
      }
      Keep(account, "SkinList", skins);
    }
  };
  // Builds the merged welfare anew on each call, so it sees what KeepWelfare has just written; a
  // missing field reads as 0.
  auto welfareField = [this](int64_t account, const char* field) {
    return Whole<int64_t>(WelfareOf(account), field, 0, "welfare");
  };

  ServeData("C2D_TreasureChestReq", "D2C_TreasureChestAck", [&rw, this, credit](int64_t a, const auto& m, auto& out) {
    const auto& req = static_cast<const account::C2D_TreasureChestReq&>(m);
    auto& ack = static_cast<account::D2C_TreasureChestAck&>(out);
    const ordered_json& chest = Entry(Member(rw, "chests"), req.type());
    // set_ret returns void, so refusing and leaving fit in one statement. The reward stays unset,
    // because mutable_reward has not been called yet.
    if (chest.is_null()) return ack.set_ret(kRetUnknown);
    credit(a, chest, *ack.mutable_reward());
    for (const auto& id : Member(chest, "ids")) ack.add_ids(WholeNumber<int32_t>(id, "chest id"));
    KeepWelfare(a, "TreasureWeekTimes", Whole<int64_t>(WelfareOf(a), "TreasureWeekTimes", 0, "welfare") + 1);
    // Read after `credit`, so that the balance can include the coins this chest gave.
    ack.set_coin(int32_t(ProfileOf(a).value("Coin", int64_t(0))));
  });
  ServeData("C2D_DrawLotteryReq", "D2C_DrawLotteryAck",
            [&rw, this, credit, welfareField](int64_t a, const auto&, auto& out) {
              auto& ack = static_cast<account::D2C_DrawLotteryAck&>(out);
              const ordered_json& prizes = Member(rw, "lottery");
              // Here 0 means the draw is used up, the reverse of Sign7Flag below, where any value
              // but 0 means signed.
              if (welfareField(a, "LotteryFlag") == 0) return ack.set_ret(kRetSpent);
              if (!prizes.is_array() || prizes.empty()) return ack.set_ret(kRetUnknown);
              // The prizes come round in order, one draw a day.
              int64_t& draws = marks_[a]["draws"];
              // With three prizes, the draw counts 0, 1, 2, 3 give the indexes 0, 1, 2, 0.
              const size_t index = size_t(draws) % prizes.size();
              credit(a, prizes.at(index), *ack.mutable_reward());
              ack.set_index(int32_t(index));
              // Counted only after the credit, so if that throws, the same prize comes up again
              // and the flag still allows a draw.
              ++draws;
              KeepWelfare(a, "LotteryFlag", 0);
            });
  ServeData("C2D_SeeAdRewardReq", "D2C_SeeAdRewardAck",
            [&rw, this, credit, welfareField](int64_t a, const auto&, auto& out) {
              auto& ack = static_cast<account::D2C_SeeAdRewardAck&>(out);
              // There is no refusal here: without an "ad" rule the reward is empty, but the view
              // is still counted.
              credit(a, Member(rw, "ad"), *ack.mutable_reward());
              KeepWelfare(a, "AdAccountDayTimes", welfareField(a, "AdAccountDayTimes") + 1);
            });
  ServeData("C2D_Sign7Req", "D2C_Sign7Ack", [&rw, this, credit, welfareField](int64_t a, const auto&, auto& out) {
    auto& ack = static_cast<account::D2C_Sign7Ack&>(out);
    const ordered_json& days = Member(rw, "sign");
    // The number of days signed so far is also the index of the next reward: after two days,
    // days.at(2) is the third. Once it reaches the size of the list, the request is refused as
    // unknown.
    const int64_t signed7 = welfareField(a, "Sign7Status");
    if (welfareField(a, "Sign7Flag") != 0) return ack.set_ret(kRetSpent);
    if (!days.is_array() || signed7 < 0 || signed7 >= int64_t(days.size())) return ack.set_ret(kRetUnknown);
    credit(a, days.at(size_t(signed7)), *ack.mutable_reward());
    KeepWelfare(a, "Sign7Status", signed7 + 1);
    KeepWelfare(a, "Sign7Flag", 1);
  });
  // Only reports; nothing is stored.
  ServeData("C2D_TickReq", "D2C_TickAck", [welfareField](int64_t a, const auto&, auto& out) {
    auto& ack = static_cast<account::D2C_TickAck&>(out);
    ack.set_onlinerewardsec(int32_t(welfareField(a, "OnlineRewardSec")));
    ack.set_onlinerewardstate(int32_t(welfareField(a, "OnlineRewardData")));
  });
  // The online rewards claimed are bits of OnlineRewardData, bit `id` for reward `id` (0..30).
  ServeData("C2D_GetOnlineRewardReq", "D2C_GetOnlineRewardAck",
            [&rw, this, credit, welfareField](int64_t a, const auto& m, auto& out) {
              const auto& req = static_cast<const account::C2D_GetOnlineRewardReq&>(m);
              auto& ack = static_cast<account::D2C_GetOnlineRewardAck&>(out);
              const int64_t claimed = welfareField(a, "OnlineRewardData");
              // Set before the checks so that a refusal also carries the current claims; a success
              // overwrites it below.
              ack.set_onlinerewardstate(int32_t(claimed));
              const ordered_json& reward = Entry(Member(rw, "online"), req.id());
              // The range check must come before the shift below. Stopping at 30 also keeps the
              // mask positive in the answer's 32-bit field.
              if (req.id() < 0 || req.id() > 30 || reward.is_null()) return ack.set_ret(kRetUnknown);
              if (claimed & (int64_t(1) << req.id())) return ack.set_ret(kRetSpent);
              credit(a, reward, *ack.mutable_reward());
              // With rewards 0 and 2 claimed the mask is 5; claiming reward 1 adds 2 and makes it
              // 7.
              KeepWelfare(a, "OnlineRewardData", claimed | (int64_t(1) << req.id()));
              ack.set_onlinerewardstate(int32_t(claimed | (int64_t(1) << req.id())));
            });
  // Level-pass rewards 0..95 claimed are bits of LvPs32 (0..31), LvPs64 (32..63), LvPs96 (64..95).
  ServeData("C2D_GetLevelPassRewardReq", "D2C_GetLevelPassRewardAck",
            [&rw, this, credit](int64_t a, const auto& m, auto& out) {
              const auto& req = static_cast<const account::C2D_GetLevelPassRewardReq&>(m);
              auto& ack = static_cast<account::D2C_GetLevelPassRewardAck&>(out);
              auto& marks = marks_[a];
              // Taking the addresses also creates missing words as 0, so a first claim needs no
              // setup.
              int64_t* words[] = {&marks["LvPs32"], &marks["LvPs64"], &marks["LvPs96"]};
              const ordered_json& reward = Entry(Member(rw, "levelPass"), req.id());
              // The range is tested before the id picks a word. Id 40 uses word 40 / 32 = 1 and
              // bit 40 % 32 = 8, so it is bit 8 of LvPs64. The branches do not return early,
              // because every answer carries the three words.
              if (req.id() < 0 || req.id() >= kLevelPassIds || reward.is_null()) {
                ack.set_ret(kRetUnknown);
              } else if (const int64_t bit = int64_t(1) << (req.id() % 32); *words[req.id() / 32] & bit) {
                ack.set_ret(kRetSpent);
              } else {
                credit(a, reward, *ack.mutable_reward());
                *words[req.id() / 32] |= bit;
              }
              // The cast through uint32_t keeps the bit pattern: with only reward 31 claimed, the
              // field holds -2147483648, so readers must test bits and not the sign.
              ack.set_lvps32(int32_t(uint32_t(*words[0])));
              ack.set_lvps64(int32_t(uint32_t(*words[1])));
              ack.set_lvps96(int32_t(uint32_t(*words[2])));
            });
  // Owned skins given back for skin coins: "divideSkinCoin" each; all or none (Ret 1 for a skin
  // not owned that many times or a count below 1).
  ServeData("C2D_DivideSkinReq", "C2D_DivideSkinAck", [&rw, this, credit](int64_t a, const auto& m, auto& out) {
    const auto& req = static_cast<const account::C2D_DivideSkinReq&>(m);
    auto& ack = static_cast<account::C2D_DivideSkinAck&>(out);
    // A working copy: a refusal halfway through the loop leaves the stored list untouched.
    ordered_json skins = ProfileOf(a).value("SkinList", ordered_json::array());
    if (req.ids_size() != req.nums_size() || req.ids_size() == 0) return ack.set_ret(kRetSpent);
    int64_t pieces = 0;
    for (int i = 0; i < req.ids_size(); ++i) {
      if (req.nums(i) < 1) return ack.set_ret(kRetSpent);
      for (int n = 0; n < req.nums(i); ++n) {
        // Each round removes one copy, so the same id in two entries draws on the same stock. From
        // [7, 7, 9], id 7 with count 2 leaves [9], and a third 7 would be refused.
        auto it = std::find(skins.begin(), skins.end(), ordered_json(req.ids(i)));
        if (it == skins.end()) return ack.set_ret(kRetSpent);
        skins.erase(it);
      }
      pieces += req.nums(i);
    }
    // Three skins at a "divideSkinCoin" of 10 bring 30 skin coins. This gain names no skins, so
    // `credit` does not write the list again.
    Keep(a, "SkinList", skins);
    credit(a, {{"skinCoin", pieces * Whole<int64_t>(rw, "divideSkinCoin", 0, "rewards")}}, *ack.mutable_reward());
  });

  // The four-cell shop: "ppxShop" cell id -> {"skin", "coin", "skinCoin", "level"}; PpxFlag<id>
  // marks a cell bought, PpxAdflag<id> its ad reward taken, PpxShopLv the cells open (level <= it).
  ServeData("C2D_PPXBuyOneReq", "D2C_PPXBuyOneAck", [&rw, this, welfareField](int64_t a, const auto& m, auto& out) {
    const auto& req = static_cast<const account::C2D_PPXBuyOneReq&>(m);
    account::PPXPayResult& r = *static_cast<account::D2C_PPXBuyOneAck&>(out).mutable_result();
    const ordered_json profile = ProfileOf(a);
    int64_t coin = profile.value("Coin", int64_t(0)), skinCoin = profile.value("SkinCoin", int64_t(0));
    // Captures both balances by reference: a refusal reports them unchanged, and the last call
    // reports what is left after paying.
    const auto answer = [&](int ret) {
      r.set_ret(ret);
      r.set_coin(int32_t(coin));
      r.set_skincoin(int32_t(skinCoin));
    };
    const int32_t id = req.cell().id();
    const ordered_json& cell = Entry(Member(rw, "ppxShop"), id);
    if (id < 1 || id > 4 || cell.is_null()) return answer(kRetUnknown);
    const std::string flag = "PpxFlag" + std::to_string(id);
    if (welfareField(a, flag.c_str()) != 0) return answer(kRetBought);
    if (Whole<int64_t>(cell, "level", 0, "ppxShop") > welfareField(a, "PpxShopLv")) return answer(kRetLocked);
    const int64_t price = Whole<int64_t>(cell, "coin", 0, "ppxShop"),
                  skinPrice = Whole<int64_t>(cell, "skinCoin", 0, "ppxShop");
    // Both prices are checked before either is taken, so a cell that costs both kinds is never
    // half paid.
    if (coin < price) return answer(kRetSpent);
    if (skinCoin < skinPrice) return answer(kRetShortSkinCoin);
    coin -= price;
    skinCoin -= skinPrice;
    const int32_t skin = Whole<int32_t>(cell, "skin", 0, "ppxShop");
    ordered_json skins = profile.value("SkinList", ordered_json::array());
    skins.push_back(skin);
    Keep(a, "Coin", coin);
    Keep(a, "SkinCoin", skinCoin);
    Keep(a, "SkinList", skins);
    KeepWelfare(a, flag, 1);
    r.mutable_skin()->set_id(skin);
    r.mutable_skin()->set_num(1);
    r.mutable_skin()->set_shopid(id);
    answer(0);
  });
  ServeData("C2D_PPXUnlockShopReq", "D2C_PPXUnlockShopAck",
            [&rw, this, welfareField](int64_t a, const auto&, auto& out) {
              auto& ack = static_cast<account::D2C_PPXUnlockShopAck&>(out);
              const int64_t level = welfareField(a, "PpxShopLv"), coin = ProfileOf(a).value("Coin", int64_t(0));
              const int64_t price = Whole<int64_t>(rw, "ppxUnlockCoin", 0, "rewards");
              // At the top level nothing more can be opened. A missing "ppxMaxLv" counts as 0,
              // which refuses every unlock from level 0 up.
              if (level >= Whole<int64_t>(rw, "ppxMaxLv", 0, "rewards")) return ack.set_ret(kRetUnknown);
              if (coin < price) return ack.set_ret(kRetSpent);
              Keep(a, "Coin", coin - price);
              KeepWelfare(a, "PpxShopLv", level + 1);
              ack.set_coin(int32_t(coin - price));
              ack.set_ppxshoplv(int32_t(level + 1));
            });
  ServeData("C2D_PPXAdGetRewardReq", "D2C_PPXAdGetRewardAck",
            [&rw, this, credit, welfareField](int64_t a, const auto& m, auto& out) {
              const auto& req = static_cast<const account::C2D_PPXAdGetRewardReq&>(m);
              auto& ack = static_cast<account::D2C_PPXAdGetRewardAck&>(out);
              // Set first, so refusals carry the shop level too.
              ack.set_ppxshoplv(int32_t(welfareField(a, "PpxShopLv")));
              const ordered_json& cell = Entry(Member(rw, "ppxShop"), req.id());
              if (req.id() < 1 || req.id() > 4 || cell.is_null()) return ack.set_ret(kRetUnknown);
              // Kept apart from the bought flag, so one cell can give its skin once by purchase
              // and once by ad.
              const std::string flag = "PpxAdflag" + std::to_string(req.id());
              if (welfareField(a, flag.c_str()) != 0) return ack.set_ret(kRetSpent);
              if (Whole<int64_t>(cell, "level", 0, "ppxShop") > welfareField(a, "PpxShopLv"))
                return ack.set_ret(kRetLocked);
              // Only the skin is credited; the cell's prices play no part here.
              credit(a, {{"skins", {Whole<int32_t>(cell, "skin", 0, "ppxShop")}}}, *ack.mutable_reward());
              KeepWelfare(a, flag, 1);
            });

  // A battle's result: "battle" {"coin", "coinPerKill", "exp", "expPerLevel"} credited; the level
  // is 1 + Exp / expPerLevel, never lower than the stored one.
  ServeData("C2D_BattleResultDetailReq", "D2C_BattleResultDetailAck", [&rw, this](int64_t a, const auto& m, auto& out) {
    const auto& data = static_cast<const account::C2D_BattleResultDetailReq&>(m).data();
    account::BattleResultDetailResult& r = *static_cast<account::D2C_BattleResultDetailAck&>(out).mutable_result();
    const ordered_json& rule = Member(rw, "battle");
    const ordered_json profile = ProfileOf(a);
    // A negative kill count is treated as 0. With "coin" 10 and "coinPerKill" 2, five kills bring
    // 20.
    const int64_t coinGain = Whole<int64_t>(rule, "coin", 0, "battle") +
                             Whole<int64_t>(rule, "coinPerKill", 0, "battle") * std::max(data.kill(), 0);
    const int64_t expGain = Whole<int64_t>(rule, "exp", 0, "battle");
    // At least 1, since the level below is found by dividing by it.
    const int64_t perLevel = std::max<int64_t>(Whole<int64_t>(rule, "expPerLevel", 100, "battle"), 1);
    const int64_t coin = profile.value("Coin", int64_t(0)) + coinGain, exp = profile.value("Exp", int64_t(0)) + expGain;
    const int64_t oldLv = std::max<int64_t>(Whole<int64_t>(profile, "Lv", 1, "profile"), 1);
    // With 100 per level, 250 experience gives level 3; an account stored at level 5 stays at 5.
    const int64_t newLv = std::max(oldLv, 1 + exp / perLevel);
    Keep(a, "Coin", coin);
    Keep(a, "Exp", exp);
    Keep(a, "Lv", newLv);
    r.set_coin(int32_t(coin));
    r.set_coingen(int32_t(coinGain));
    // The answer has two fields for each gain, and both get the same number.
    r.set_gencoin(int32_t(coinGain));
    r.set_exp(int32_t(exp));
    r.set_expgen(int32_t(expGain));
    r.set_genexp(int32_t(expGain));
    r.set_oldlv(int32_t(oldLv));
    r.set_newlv(int32_t(newLv));
    r.set_lv(int32_t(newLv));
    r.set_guide1(Whole<int32_t>(profile, "Guide1", 0, "profile"));
  });
}

}  // namespace peers
