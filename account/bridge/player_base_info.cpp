// The player's profile as the scripts read it after the gate login: one flat JSON object.
#include <nlohmann/json.hpp>

#include "account.pb.h"
#include "net/battle/et_gate_bridge.h"

// Builds the whole profile from the one message and touches no other state. Each key is written on
// every call, whatever the message holds: a protobuf getter gives the field's default when it was
// not set, so a reader finds an empty text or a zero rather than a missing key.
std::string ETGateBridge::GetDataPlayerBaseInfo(const account::PlayerBaseInfo& i) {
  // The ordered variant keeps keys in the order of their first assignment, where the plain json
  // type would sort them by name. The order of the lines below is therefore the order in the text,
  // and moving a line moves its key.
  nlohmann::ordered_json j;
  // A constant, as this method has no failure answer of its own.
  j["ret"] = 0;
  j["uuid"] = i.uuid();
  // The key is there for the reader, but nothing is copied from the message into it.
  j["password"] = "";
  j["name"] = i.name();
  j["sex"] = i.sex();
  j["lv"] = i.lv();
  j["head_type"] = i.headtype();
  j["fans"] = i.fans();
  j["sign"] = i.sign();
  j["age"] = i.age();
  j["tags"] = i.tags();
  j["focus"] = i.focus();
  j["diamond"] = i.diamond();
  j["coin"] = i.coin();
  j["skin_coin"] = i.skincoin();
  j["map_bag_num"] = i.mapbagnum();
  j["coin_gen"] = i.coingen();
  j["exp_gen"] = i.expgen();
  j["timestamp_last_calc_week"] = i.timestamplastcalcweek();
  j["map_publish_timestamp"] = i.mappublishtimestamp();
  j["map_publish_times"] = i.mappublishtimes();
  j["exp"] = i.exp();
  j["state"] = i.state();
  j["online_tick"] = i.onlinetick();
  j["offline_time"] = i.offlinetime();
  // Set again here, as the scripts have always had it: it keeps its place and occurs once.
  j["tags"] = i.tags();
  j["dynamic_state"] = i.dynamicstate();
  j["achieve"] = i.achieve();
  j["theme1"] = i.theme1();
  j["phone"] = i.phone();
  j["grown_map_fwd_hp"] = i.grownmapfwdhp();
  j["grown_map_fwd_hp_ts"] = i.grownmapfwdhpts();
  j["grown_map_fwd_ad"] = i.grownmapfwdad();
  j["grown_map_fwd_ad_ts"] = i.grownmapfwdadts();
  j["grown_map_fwd_star"] = i.grownmapfwdstar();
  j["grown_map_fwd_reward1"] = i.grownmapfwdreward1();
  j["grown_map_fwd_reward2"] = i.grownmapfwdreward2();
  j["grown_map_fwd_reward3"] = i.grownmapfwdreward3();
  j["grown_map_fwd_starn1"] = i.grownmapfwdstarn1();
  j["grown_map_fwd_starn2"] = i.grownmapfwdstarn2();
  j["grown_map_fwd_starn3"] = i.grownmapfwdstarn3();
  j["grown_map_fwd_starn4"] = i.grownmapfwdstarn4();
  j["grown_map_fwd_starn5"] = i.grownmapfwdstarn5();
  j["grown_map_fwd_starn6"] = i.grownmapfwdstarn6();
  j["grown_map_fwd_starn7"] = i.grownmapfwdstarn7();
  j["grown_map_fwd_starn8"] = i.grownmapfwdstarn8();
  j["grown_map_fwd_starn9"] = i.grownmapfwdstarn9();
  j["battle_rebox1"] = i.battlerebox1();
  j["battle_rebox2"] = i.battlerebox2();
  j["battle_rebox3"] = i.battlerebox3();
  j["using_face"] = i.usingface();
  j["honor"] = i.honor();
  j["vip"] = i.vip();
  // The one key with a capital letter. ChagneColor uses the same spelling in its request and its
  // answer, so the two have to change together.
  j["colorId"] = i.colorid();
  j["welfare_pay_data"] = i.welfarepaydata();
  j["welfare_pay_rmb_total"] = i.welfarepayrmbtotal();
  j["welfare_pay_rmb_total_new"] = i.welfarepayrmbtotalnew();
  j["welfare_pay_rmb_get_flag"] = i.welfarepayrmbgetflag();
  j["welfare_pay_ts"] = i.welfarepayts();
  j["guide_1"] = i.guide1();
  j["carnival_coin"] = i.carnivalcoin();
  j["buy_skins"] = i.buyskins();
  j["battle_coin"] = i.battlecoin();
  j["battle_coin_2"] = i.battlecoin2();
  j["battle_coin_3"] = i.battlecoin3();
  j["battle_box_coin_data"] = i.battleboxcoindata();
  j["pass_score"] = i.passscore();
  j["season_ts"] = i.seasonts();
  j["bs_t1_score"] = i.bst1score();
  j["total_offline_msg_num"] = i.totalofflinemsgnum();
  j["bs_um_num"] = i.bsumnum();
  j["bs_um_play_num"] = i.bsumplaynum();
  j["bs_um_end_time"] = i.bsumendtime();
  j["bs_t1_data1"] = i.bst1data1();
  j["turn_table_coin"] = i.turntablecoin();
  j["timestamp"] = i.timestamp();
  j["role_lock"] = i.rolelock();
  j["lvps32"] = i.lvps32();
  j["lvps64"] = i.lvps64();
  j["lvps96"] = i.lvps96();
  // The skins as a JSON array's text inside a string; no skins give the empty text.
  std::string skins;
  // Without this check an empty list would be written as "[]" instead of the empty text.
  if (i.skinlist_size() > 0) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // Ids 3 and 7 give the text [3,7], which goes out as "skin_list":"[3,7]". The reader has to
    // parse that value a second time to get the numbers.
    for (int32_t id : i.skinlist()) list.push_back(id);
    skins = list.dump();
  }
  j["skin_list"] = std::move(skins);
  // Server texts may hold invalid UTF-8: replaced, never thrown on.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
