// The gateway bridge's battle result requests: the statistics to the battle server and the
// result detail from the data service.
#include "account_catalogue.pb.h"
#include "account/bridge/data_request.h"
#include "battle.pb.h"
#include "net/battle/et_gate_bridge.h"
#include "runtime/engine/log.h"

using namespace data_request;

// The text is read once a battle server is connected; without one the record from NewAnswer goes
// back as it is, ok false, and a malformed text goes unnoticed. After that check, lost answers for
// a request that cannot be read or a failed call, and the end of the call's callback answers for a
// delivered statistic.
void ETGateBridge::PostBattleStatistic(const std::string& json, RequestCallback cb) {
  auto resp = NewAnswer();
  if (!IsBattleserverConnected()) return Answer(cb, resp);
  // A statistic that is not delivered answers ok false, so the scripts can tell it from one that
  // is; the warning names the key or the call's error.
  auto lost = [resp, cb](const std::string& why) {
    rt::Debug::LogWarning("post_battle_statistic: " + why);
    resp->ok = false;
    resp->protocol->set_json("");
    Answer(cb, resp);
  };
  battle::C2MP_PostBattleStatisticReq req;
  // All thirteen keys are required and must hold int32 integers. The first that is missing or of
  // another kind throws, so a half-filled request is not sent: {"map_id": 3, "mode": "1"} stops at
  // "mode".
  try {
    const Json j = Object(json);
    battle::PostBattleStatisticData* d = req.mutable_data();
    d->set_mapid(Int(j, "map_id"));
    d->set_mode(Int(j, "mode"));
    d->set_beginnum(Int(j, "beginNum"));
    d->set_endnum(Int(j, "endNum"));
    d->set_fbtime(Int(j, "fbTime"));
    d->set_endtime(Int(j, "endTime"));
    d->set_mkill(Int(j, "mkill"));
    d->set_parkourarrivenum(Int(j, "parkourArriveNum"));
    d->set_parkourarrivetime(Int(j, "parkourArriveTime"));
    d->set_mapkill(Int(j, "mapKill"));
    d->set_playerkill(Int(j, "playerKill"));
    d->set_bosswin(Int(j, "bossWin"));
    d->set_playerwin(Int(j, "playerWin"));
  } catch (const std::exception& e) {
    return lost(e.what());
  }
  BattleServerSession->Call(BattleOpcode::C2MP_PostBattleStatisticReq, req,
                            [resp, cb, lost](const google::protobuf::Message* answer) {
                              // dynamic_cast of a null pointer gives null, so a call without an
                              // answer and an answer of another type take the same failure path.
                              if (!dynamic_cast<const battle::MP2C_PostBattleStatisticAck*>(answer))
                                return lost("the battle server's call failed");
                              resp->ok = true;
                              resp->timeout = false;
                              resp->protocol->set_json("");
                              Answer(cb, resp);
                            });
}

namespace {

// Json is the ordered kind, so the text keeps the keys in the order they are added here, "ret"
// first and "level_up" last.
Json ResultJson(const account::BattleResultDetailResult& r) {
  Json a{{"ret", "ok"},
         {"coin", r.coin()},
         {"battle_rebox1", r.battlerebox1()},
         {"daily_rebox_num", r.dailyreboxnum()},
         {"battle_rebox2", r.battlerebox2()},
         {"coin_gen", r.coingen()},
         {"gen_exp", r.genexp()},
         {"timestamp_last_calc_week", r.timestamplastcalcweek()},
         {"daily_rebox_time", r.dailyreboxtime()},
         {"battle_rebox3", r.battlerebox3()},
         {"exp", r.exp()},
         {"guide_1", r.guide1()},
         {"lv", r.lv()},
         {"gen_coin", r.gencoin()},
         {"exp_gen", r.expgen()}};
  // "level_up" changes its type: the empty text while the level stays the same, an object once it
  // differs. Going from 4 to 5 gives {"new_lv":5,"old_lv":4}; staying at 5 gives "".
  a["level_up"] = r.newlv() == r.oldlv() ? Json("") : Json{{"new_lv", r.newlv()}, {"old_lv", r.oldlv()}};
  return a;
}

}  // namespace

// Builds the same text that BattleResultDetail answers for an equal record, as both go through
// ResultJson and Write.
std::string ETGateBridge::GeBattleResultDetailResultJson(const account::BattleResultDetailResult& r) {
  return Write(ResultJson(r));
}

void ETGateBridge::BattleResultDetail(const std::string& json, RequestCallback cb) {
  // A failure here still answers ok true, with an empty text, so a caller has to look at the text
  // and not at ok to notice it; the reason goes to the error log.
  CallData<account::D2C_BattleResultDetailAck>(
      json, std::move(cb), {.failure = {.ok = true, .json = "", .logReason = true}, .logAnswer = false},
      [](const Json& j) {
        account::C2D_BattleResultDetailReq req;
        account::BattleResultDetailData* d = req.mutable_data();
        // The uuid has to be a JSON text of decimal digits: "12" is accepted, while the number 12
        // throws in Text.
        d->set_uuid(DecimalInt64(Text(j, "uuid"), "uuid"));
        d->set_mode(Int(j, "mode"));
        // A key left out is skipped and its field keeps its default, but a key that is present
        // must still be an int32: {"kill": 7} sets 7 and {"kill": null} throws.
        const std::pair<const char*, void (account::BattleResultDetailData::*)(int32_t)> optional[] = {
            {"tmp_skin", &account::BattleResultDetailData::set_tmpskin},
            {"kill", &account::BattleResultDetailData::set_kill},
            {"bt_end", &account::BattleResultDetailData::set_btend},
            {"zero", &account::BattleResultDetailData::set_zero},
            {"total", &account::BattleResultDetailData::set_total},
            {"score", &account::BattleResultDetailData::set_score},
            {"t1_avg", &account::BattleResultDetailData::set_t1avg},
            {"rank", &account::BattleResultDetailData::set_rank},
            {"map", &account::BattleResultDetailData::set_map}};
        for (const auto& [key, set] : optional)
          if (j.contains(key)) (d->*set)(Int(j, key));
        return req;
      },
      [](const account::D2C_BattleResultDetailAck& ack) {
        // Reading an unset protobuf sub-message gives a default one, so without this test an
        // answer lacking its result would reach the scripts as "ret" "ok" with zeros.
        if (!ack.has_result()) throw std::runtime_error("the answer has no result");
        return ResultJson(ack.result());
      });
}
