// The gateway bridge's welfare and reward requests: the welfare state, treasure chests, the
// lottery, the ad reward, the seven-day sign-in, the online-reward clock and claim, level-pass
// rewards; and the three JSON forms of a reward.
#include <iterator>

#include "account_catalogue.pb.h"
#include "account/bridge/data_request.h"
#include "net/battle/et_gate_bridge.h"
#include "runtime/engine/log.h"

namespace {

using namespace data_request;

// The welfare state's keys, for its fields 1 to 35 in order.
constexpr const char* kWelfareKeys[] = {"lottery_flag",
                                        "lottery_ts",
                                        "treasure_week_times",
                                        "treasure_ts",
                                        "box_2",
                                        "ad_treasure_day_times_2",
                                        "ad_treasure_ts_2",
                                        "box_3",
                                        "ad_treasure_day_times_3",
                                        "ad_treasure_ts_3",
                                        "ad_skin_day_times",
                                        "ad_skin_ts",
                                        "ad_airdrop_day_flag",
                                        "ad_airdrop_ts",
                                        "ad_recharge_times",
                                        "ad_recharge_ts",
                                        "ad_account_day_times",
                                        "ad_account_ts",
                                        "sign7_flag",
                                        "sign7_ts",
                                        "sign7_supple_ts",
                                        "sign7_full_ts",
                                        "sign7_supple_weektimes",
                                        "sign7_status",
                                        "ppx_shop_lv",
                                        "ppx_flag_1",
                                        "ppx_adflag_1",
                                        "ppx_flag_2",
                                        "ppx_adflag_2",
                                        "ppx_flag_3",
                                        "ppx_adflag_3",
                                        "ppx_flag_4",
                                        "ppx_adflag_4",
                                        "online_reward_data",
                                        "online_reward_sec"};
// WelfareJson pairs index i with field number i + 1, so "box_2" at index 4 is field 5 and
// "online_reward_sec" at index 34 is field 35. The count is checked here but not the order: a key
// inserted in the middle would shift all later values onto the wrong names.
static_assert(std::size(kWelfareKeys) == 35);

// The welfare state and the chest: {"ret":-1}, nothing logged. The others: an empty text, the
// reason logged.
constexpr Failure kRetMinusOne{.ok = false, .json = "{\"ret\":-1}", .logReason = false};
constexpr Failure kEmptyLogged{.ok = false, .json = "", .logReason = true};

// One skin as an object. The shop id is left out, so callers that need it write it themselves
// under a key of their own.
Json SkinJson(const account::Skin& s) { return Json{{"id", s.id()}, {"num", s.num()}, {"expire", s.expire()}}; }

void LogReward(const account::GeneralReward& r) { rt::Debug::LogError("GeneralReward: " + r.ShortDebugString()); }

// The reward of an answer whose Ret is 0: it must be there.
template <class Ack>
const account::GeneralReward& RewardOf(const Ack& ack) {
  // A protobuf getter for an unset message returns a default instance. Without this check a
  // successful answer that lacks its reward would be passed on as an empty reward.
  if (!ack.has_reward()) throw std::runtime_error("the answer has no reward");
  // The reference points into the answer, so it must not outlive the ack it came from.
  return ack.reward();
}

// {"skins": [...], "skin_shops": [...]} as the list form writes them.
void SkinLists(const account::GeneralReward& r, Json& out) {
  // The two arrays are filled in one loop and stay parallel: skin_shops[i] is the shop id of
  // skins[i]. A repeated skin id keeps both its entries here.
  Json skins = Json::array(), shops = Json::array();
  for (const account::Skin& s : r.skins()) {
    skins.push_back(SkinJson(s));
    shops.push_back(s.shopid());
  }
  // This sets both keys even for a reward without skins, so callers test skins_size() first when
  // the keys should be absent.
  out["skins"] = std::move(skins);
  out["skin_shops"] = std::move(shops);
}

}  // namespace

// The map form: skins are keyed by their id as text. The amounts decide what is written, so with
// coin 0 both "coin" and "coin_gen" are missing, even if coingen is above 0.
Json ETGateBridge::GetGeneralReward(const account::GeneralReward& r) {
  LogReward(r);
  Json out = Json::object();
  if (r.coin() > 0) {
    out["coin"] = r.coin();
    out["coin_gen"] = r.coingen();
  }
  if (r.skincoin() > 0) {
    out["skin_coin"] = r.skincoin();
    out["skin_coin_gen"] = r.skincoingen();
  }
  if (r.skins_size() > 0) {
    Json skins = Json::object();
    // Skins 7 and 9 become {"7": {...}, "9": {...}}. If an id comes twice, the later entry
    // replaces the earlier one.
    for (const account::Skin& s : r.skins()) skins[std::to_string(s.id())] = SkinJson(s);
    out["skins"] = std::move(skins);
  }
  return out;
}

// The single-skin form, used by the sign-in, the online reward and the level pass. Unlike the
// other two forms it logs nothing, and the coin blocks hang on the "gen" values instead of the
// amounts.
Json ETGateBridge::GetGeneralReward1(const account::GeneralReward& r) {
  Json out = Json::object();
  // With coin 0 and coingen 5 this writes {"coin": 0, "coin_gen": 5}, where GetGeneralReward would
  // write neither key.
  if (r.coingen() > 0) {
    out["coin"] = r.coin();
    out["coin_gen"] = r.coingen();
  }
  // Zero is a valid value here and is written; only a negative one leaves out both "role_lock" and
  // "role".
  if (r.rolelock() >= 0) {
    out["role_lock"] = r.rolelock();
    out["role"] = r.role();
  }
  if (r.skincoingen() > 0) {
    out["skin_coin"] = r.skincoin();
    out["skin_coin_gen"] = r.skincoingen();
  }
  // Only the first skin is passed on; further ones in the answer are dropped. Note that "skin_id"
  // carries the shop id, while the skin's own id sits inside "skin".
  if (r.skins_size() > 0) {
    out["skin_id"] = r.skins(0).shopid();
    out["skin"] = SkinJson(r.skins(0));
  }
  return out;
}

// The list form: the same amount tests as GetGeneralReward, but skins go out as the two parallel
// arrays of SkinLists, so repeated ids survive.
Json ETGateBridge::GetGeneralReward2(const account::GeneralReward& r) {
  LogReward(r);
  Json out = Json::object();
  if (r.coin() > 0) {
    out["coin"] = r.coin();
    out["coin_gen"] = r.coingen();
  }
  if (r.skincoin() > 0) {
    out["skin_coin"] = r.skincoin();
    out["skin_coin_gen"] = r.skincoingen();
  }
  if (r.skins_size() > 0) SkinLists(r, out);
  return out;
}

// Reads the fields by number through protobuf reflection, so the key table alone decides the
// names. Fields 1 to 35 must all exist as singular int32: reflection aborts on another type, and a
// missing number would give a null descriptor.
Json ETGateBridge::WelfareJson(const account::PlayerWelfareInfo& info) {
  const auto* d = info.GetDescriptor();
  const auto* reflection = info.GetReflection();
  Json out = Json::object();
  // Success is 1 here, against the -1 of kRetMinusOne; the reward requests below pass on the
  // answer's own code instead, where 0 is success.
  out["ret"] = 1;
  for (int i = 0; i < int(std::size(kWelfareKeys)); ++i)
    out[kWelfareKeys[i]] = reflection->GetInt32(info, d->FindFieldByNumber(i + 1));
  return out;
}

// The text form of the same object, for callers that hold the state already and need no request.
std::string ETGateBridge::GetWelfareInfo(const account::PlayerWelfareInfo& info) { return Write(WelfareJson(info)); }

void ETGateBridge::WelfareInfo(const std::string& json, RequestCallback cb) {
  CallData<account::D2C_WelfareInfoAck>(
      json, std::move(cb), {.failure = kRetMinusOne, .logAnswer = false, .readsRequest = false},
      [](const Json&) { return account::C2D_WelfareInfoReq{}; },
      [](const account::D2C_WelfareInfoAck& ack) {
        // Without this check an answer lacking the state would read as a default one and still be
        // reported with "ret" 1.
        if (!ack.has_info()) throw std::runtime_error("the answer has no welfare state");
        return WelfareJson(ack.info());
      });
}

void ETGateBridge::OpenTreasureChest(const std::string& json, RequestCallback cb) {
  // The answer does not repeat the chest type, so the request builder stores it here for the
  // answer handler. It is shared because both lambdas keep it beyond this function's return.
  auto type = std::make_shared<int32_t>(0);
  CallData<account::D2C_TreasureChestAck>(
      json, std::move(cb), {.failure = kRetMinusOne, .logAnswer = true},
      [type](const Json& j) {
        *type = Int(j, "type");
        account::C2D_TreasureChestReq req;
        req.set_id(Int(j, "id"));
        req.set_type(*type);
        return req;
      },
      [type](const account::D2C_TreasureChestAck& ack) {
        Json a{{"ret", ack.ret()}};
        // A refused chest answers with its code alone; the reward is neither read nor required
        // then.
        if (ack.ret() != 0) return a;
        a["generalids"] = IntArray(ack.ids());
        const account::GeneralReward& r = RewardOf(ack);
        Json reward = Json::object();
        // The reward is built by hand because its tests differ from the three forms: each of the
        // four amounts is judged by itself. Coin 0 with coingen 5 gives only "coin_gen".
        if (r.skins_size() > 0) SkinLists(r, reward);
        if (r.coin() > 0) reward["coin"] = r.coin();
        if (r.coingen() > 0) reward["coin_gen"] = r.coingen();
        if (r.skincoingen() > 0) reward["skin_coin_gen"] = r.skincoingen();
        if (r.skincoin() > 0) reward["skin_coin"] = r.skincoin();
        // Set even when nothing was added, so a successful answer has a "general_reward" object in
        // each case, possibly an empty one.
        a["general_reward"] = std::move(reward);
        // The coin chest also tells the player's coins, beside the reward.
        if (*type == 1) a["coin"] = ack.coin();
        return a;
      });
}

void ETGateBridge::DrawLottery(const std::string& json, RequestCallback cb) {
  CallData<account::D2C_DrawLotteryAck>(
      json, std::move(cb), {.failure = kEmptyLogged, .logAnswer = true, .readsRequest = false},
      [](const Json&) { return account::C2D_DrawLotteryReq{}; },
      [](const account::D2C_DrawLotteryAck& ack) {
        Json a{{"ret", ack.ret()}};
        // RewardOf throws on a missing reward, so it may only be called once the code is known to
        // be 0.
        if (ack.ret() == 0) {
          a["index"] = ack.index();
          a["general_reward"] = GetGeneralReward2(RewardOf(ack));
        }
        return a;
      });
}

void ETGateBridge::SeeAdReward(const std::string& json, RequestCallback cb) {
  CallData<account::D2C_SeeAdRewardAck>(
      json, std::move(cb), {.failure = kEmptyLogged, .logAnswer = true, .readsRequest = false},
      [](const Json&) { return account::C2D_SeeAdRewardReq{}; },
      [](const account::D2C_SeeAdRewardAck& ack) {
        Json a{{"ret", ack.ret()}};
        // The only request here that uses the map form; its receiver finds skins by id instead of
        // walking a list.
        if (ack.ret() == 0) a["general_reward"] = GetGeneralReward(RewardOf(ack));
        return a;
      });
}

void ETGateBridge::Sign(const std::string& json, RequestCallback cb) {
  CallData<account::D2C_Sign7Ack>(
      json, std::move(cb), {.failure = kEmptyLogged, .logAnswer = true},
      [](const Json& j) {
        account::C2D_Sign7Req req;
        req.set_type(Int(j, "type"));
        return req;
      },
      [](const account::D2C_Sign7Ack& ack) {
        Json a{{"ret", ack.ret()}};
        // The sign-in reward goes out in the single-skin form, so a reward with several skins
        // shows its first one.
        if (ack.ret() == 0) a["general_reward"] = GetGeneralReward1(RewardOf(ack));
        return a;
      });
}

void ETGateBridge::Tick(const std::string& json, RequestCallback cb) {
  CallData<account::D2C_TickAck>(
      json, std::move(cb), {.failure = kEmptyLogged, .logAnswer = false},
      [](const Json& j) {
        account::C2D_TickReq req;
        // The request field is a number, so the flag is turned into 1 or 0.
        req.set_checkonlinereward(Bool(j, "check_online_reward") ? 1 : 0);
        return req;
      },
      [](const account::D2C_TickAck& ack) {
        // The inner "ret" is always 0: the answer's own is not passed on.
        return Json{{"welfare_online_reward", Json{{"ret", 0},
                                                   {"online_reward_sec", ack.onlinerewardsec()},
                                                   {"online_reward_data", ack.onlinerewardstate()}}}};
      });
}

void ETGateBridge::GetOnlineReward(const std::string& json, RequestCallback cb) {
  CallData<account::D2C_GetOnlineRewardAck>(
      json, std::move(cb), {.failure = kEmptyLogged, .logAnswer = false},
      [](const Json& j) {
        account::C2D_GetOnlineRewardReq req;
        req.set_id(Int(j, "id"));
        return req;
      },
      [](const account::D2C_GetOnlineRewardAck& ack) {
        // The state is sent with each code, also when the claim is refused; only the reward
        // depends on 0.
        Json a{{"ret", ack.ret()}, {"online_reward_data", ack.onlinerewardstate()}};
        if (ack.ret() == 0) a["general_reward"] = GetGeneralReward1(RewardOf(ack));
        return a;
      });
}

void ETGateBridge::GetLevelPassReward(const std::string& json, RequestCallback cb) {
  CallData<account::D2C_GetLevelPassRewardAck>(
      json, std::move(cb), {.failure = kEmptyLogged, .logAnswer = true},
      [](const Json& j) {
        account::C2D_GetLevelPassRewardReq req;
        req.set_id(Int(j, "id"));
        return req;
      },
      [](const account::D2C_GetLevelPassRewardAck& ack) {
        Json a{{"ret", ack.ret()}};
        // The three level-pass values are passed on only with a successful claim; on another code
        // their keys are absent, not 0.
        if (ack.ret() == 0) {
          a["general_reward"] = GetGeneralReward1(RewardOf(ack));
          a["lvps32"] = ack.lvps32();
          a["lvps64"] = ack.lvps64();
          a["lvps96"] = ack.lvps96();
        }
        return a;
      });
}
