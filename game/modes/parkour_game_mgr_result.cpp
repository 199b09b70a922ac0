// The race's match result: the totals ranked, the result events for the scripts, the own result
// to the account server, then the battle connection closes.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "foundation/config/static_data.h"
#include "foundation/core/events.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/modes/parkour_game_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "net/rpc/rpc_client.h"
#include "runtime/engine/time.h"

namespace {

// One racer's block in Ranking::texts: uuid, total score, character name, team index, sex, level,
// player name, t1_score. Rank appends blocks of this size and the result loop steps by it, so a
// text added there must change this number too.
constexpr int kTextsPerRacer = 8;

void Fire(const std::string& group, const std::string& name, const std::vector<rt::Variant>& params = {}) {
  Base::Events::ins()->FireLua(group, name, params);
}

// Yields a static empty string when no uuid is set, so callers can keep the reference; they must
// test for empty before matching.
const std::string& OwnUuid() {
  static const std::string none;
  return StaticData::uuid ? *StaticData::uuid : none;
}

bool RewardMode(BattleMode mode) { return mode == BattleMode::RandomJoinOrCreate || mode == BattleMode::Team1; }

// The match result as values: place is the local racer's position from 1, or 0 when it has no
// usable entry, and zero counts the ranked racers without points.
struct Ranking {
  std::vector<ParkourTotalFinalData> sorted;
  std::vector<std::string> texts;
  int32_t place = 0, zero = 0, reported = 0, ownScore = 0, kills = 0;
};

// An entry whose character or info is gone adds no texts and no zero count, but still takes up its
// position, so the places behind it do not move up.
Ranking Rank(const std::vector<ParkourTotalFinalData>& totals) {
  Ranking r;
  r.sorted = ParkourGameMgr::RankTotals(totals);
  for (size_t i = 0; i < r.sorted.size(); ++i) {
    PlayerRootScript* who = r.sorted[i].who.get();
    const PlayerInfo* in = who ? who->info.get() : nullptr;
    if (!in) continue;
    const int32_t total = r.sorted[i].totalScore;
    r.texts.insert(r.texts.end(), {in->uuid(), std::to_string(total), in->characterName, std::to_string(in->team_index),
                                   std::to_string(in->base_info_sex), std::to_string(in->base_info_lv),
                                   in->base_info_name, std::to_string(in->t1_score)});
    if (total == 0) ++r.zero;
    if (PlayerRootScript::IsSelf(who)) {
      r.place = int32_t(i + 1);
      r.ownScore = total;
      r.kills = in->kill_num;
    }
  }
  // A pointless local racer reports 0 when another racer has no points either. Totals 8, 3, 0, 0
  // give the fourth racer place 4 but reported 0; with 8, 3, 1, 0 it reports 4.
  r.reported = r.zero > 1 && r.ownScore == 0 ? 0 : r.place;
  return r;
}

}  // namespace

std::vector<ParkourTotalFinalData> ParkourGameMgr::RankTotals(std::vector<ParkourTotalFinalData> totals) {
  // For example, 8 points in 70 s, 5 in 40 s and 8 in 65 s rank as 8/65, 8/70, 5/40: time counts
  // only between equal scores.
  std::stable_sort(totals.begin(), totals.end(), [](const ParkourTotalFinalData& a, const ParkourTotalFinalData& b) {
    return a.totalScore != b.totalScore ? a.totalScore > b.totalScore : a.time < b.time;
  });
  return totals;
}

rt::Routine ParkourGameMgr::_ProcessGameResult() {
  _StopCountDown10Ani();
  // Taken before the wait below: the texts are copies, so a racer whose character disappears
  // meanwhile still gets its result event.
  const Ranking r = Rank(_all_total_final_datas);
  GameMgr* mgr = GameMgr::ins();
  // Copied so that the steps before and after the wait follow the same mode.
  const BattleMode mode = GameMgr::mode;
  if (RewardMode(mode)) {
    bool temporary = false;
    StaticData::Get3dSkinIds(temporary);
    nlohmann::ordered_json reward;
    reward["uuid"] = OwnUuid();
    reward["total"] = playerNum;
    reward["rank"] = r.reported;
    reward["mode"] = int(mode);
    reward["map"] = int(GameSelector::map_game_mode);
    reward["kill"] = r.kills;
    reward["score"] = r.ownScore;
    reward["tmp_skin"] = temporary ? 1 : 0;
    reward["bt_end"] = r.ownScore != 0 && playerNum > 1 ? 1 : 0;
    Fire("ParkourGameMgr", "ParkourCheckBattleResultReward", {rt::Variant(reward.dump())});
  }
  nlohmann::ordered_json tasks;
  tasks["gameMode"] = int(GameMgr::EntryMode);
  tasks["game_map_mode"] = int(GameSelector::map_game_mode);
  tasks["killNum"] = r.kills;
  // The plain place, unlike the reward event's rank, which may be 0 for a racer without points.
  tasks["rank"] = r.place;
  tasks["membersUUID"] = "";
  tasks["useFacialTimes"] = mgr ? mgr->UseFacialTimes : 0;
  tasks["t1PlayerNum"] = playerNum;
  tasks["t2PlayerNum"] = 0;
  Fire("battle", "BATTLE_TASKS_DATA_EVENT", {rt::Variant(tasks.dump())});
  Fire("battle", "GAME_BATTLE_OVER");

  co_await rt::WaitForSecondsRealtime{3};

  // The result panel, then one event per racer.
  BattleServer::SetDoNotShowNetError();
  // Fetched again because the manager may have gone or been replaced during the wait; the code
  // below handles null.
  mgr = GameMgr::ins();
  const std::string customId = mgr ? mgr->GetCurrentCustomId() : "0";
  if (RewardMode(mode)) {
    std::vector<rt::Variant> panel{rt::Variant(std::string("UIPanelParkourModeOverMain")), rt::Variant(int32_t(3)),
                                   rt::Variant(true)};
    if (mgr) panel.emplace_back(customId);
    Fire("UI", "Show", panel);
  } else if (mode == BattleMode::CreateOrJoinRoom) {
    if (mgr)
      Fire("UI", "Show",
           {rt::Variant(std::string("UIPanelParkourModeOverJoinOrCreateRoomMain")), rt::Variant(int32_t(3))});
    else
      Fire("UI", "Show",
           {rt::Variant(std::string("UIPanelParkourModeOverMain")), rt::Variant(int32_t(3)), rt::Variant(false)});
  }
  const std::string& own = OwnUuid();
  // Blocks are in ranked order, so g numbers the events from 1; with no texts the loop does not
  // run.
  for (size_t at = 0, g = 1; at + kTextsPerRacer <= r.texts.size(); at += kTextsPerRacer, ++g) {
    const std::string& uuid = r.texts[at];
    // Looked up by uuid among the present characters; if none matches, the coin, experience and
    // multiplier below are sent as 0.
    PlayerInfo* in = nullptr;
    if (mgr)
      for (const auto& ref : mgr->characterAllList)
        if (PlayerRootScript* p = ref.get(); p && p->info && p->info->uuid() == uuid) {
          in = p->info.get();
          break;
        }
    const bool self = !own.empty() && uuid == own;
    // Sent at most from the racer's own block, so without an own entry nothing is reported; the
    // reply is ignored.
    if (self && RewardMode(mode))
      if (const auto& rpc = RpcClient::ins())
        rpc->SendRequest("battle", "parkour_result",
                         "uuid:" + own + ",map_id:" + customId + ",time:" + r.texts[at + 1] + ",",
                         [](const std::shared_ptr<RpcRespone>&) {});
    std::vector<rt::Variant> params{rt::Variant(int32_t(g)), rt::Variant(self)};
    // The local racer's event leaves out its season score where the counters follow.
    const size_t texts = mode != BattleMode::CreateOrJoinRoom && self ? kTextsPerRacer - 1 : kTextsPerRacer;
    // Event sizes: in a created or joined room 2 + 8 = 10 values; in other modes 2 + 8 + 3 = 13,
    // or 2 + 7 + 3 = 12 for the local racer.
    for (size_t k = 0; k < texts; ++k) params.emplace_back(r.texts[at + k]);
    if (mode != BattleMode::CreateOrJoinRoom)
      params.insert(params.end(), {rt::Variant(in ? in->gen_coin : 0), rt::Variant(in ? in->gen_exp : 0),
                                   rt::Variant(in ? in->exp_multi : 0)});
    Fire("uib", "SyncGameParkourOver", params);
  }
  if (mgr) {
    // Counts the live totals, including entries whose character is gone, which r.zero leaves out.
    const auto zeroTotals = std::count_if(_all_total_final_datas.begin(), _all_total_final_datas.end(),
                                          [](const ParkourTotalFinalData& e) { return e.totalScore == 0; });
    Fire("uib", "SyncParkourRoundOverRewardBox",
         {rt::Variant(playerNum), rt::Variant(r.ownScore), rt::Variant(int32_t(zeroTotals))});
  }

  // The ad check.
  Fire("battle", "_CheckFristBattle");
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  SyncablePlayer* localSync = room ? room->LocalPlayerSync.get() : nullptr;
  PlayerRootScript* local = localSync ? localSync->controller.get() : nullptr;
  if (local && local->info && local->info->gen_coin > 0)
    Fire("battle", "_CheckBattleResultAd",
         {rt::Variant(local->info->gen_coin), rt::Variant(r.reported),
          rt::Variant(int32_t(_all_total_final_datas.size()))});
  // Kept last, after the reads of the room and its local player above.
  BattleServer::TryDisconnected(false);
}
