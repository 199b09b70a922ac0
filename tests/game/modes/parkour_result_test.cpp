// The race's match result: the ranking of the totals, the events the scripts receive in order, the
// own result sent to the account server, and what a custom room or an unfinished count changes.
#include <gmock/gmock.h>

#include "characters/body/player_root_script.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/modes/parkour_game_mgr.h"
#include "net/battle/et_gate_bridge.h"
#include "tests/game/level_flow_fixture.h"

namespace leveltest {
namespace {

// The row is in score-then-time order, while _all_total_final_datas takes the time first, so the
// test swaps the two when it fills the entry.
struct Racer {
  int totalScore;
  // Decides between equal scores, the lower time coming first: with 3 points each, 45 ranks above
  // 50.
  float time;
};

struct ResultCase {
  const char* name;
  BattleMode mode;
  // Seat 1 is the local racer; its coins decide the ad check.
  std::vector<Racer> racers;
  // Copied straight into the manager's playerNum, independently of how many racers are listed.
  int playerNum;
  // Compared as a whole list, so order, a missing event and an extra event all matter.
  std::vector<std::string> fired;
  // The JSON bodies expected for the own result; empty where none may be sent.
  std::vector<std::string> requests;
};

class ParkourResultTest : public LevelFlowTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ParkourResultTest, ReportsTheRanking) {
  const ResultCase& c = GetParam();
  GameMgr::mode = c.mode;
  GameMgr::EntryMode = BattleEntryMode::T1Parkour;
  GameSelector::map_game_mode = MapGameMode::Parkour;
  mgr->mLoadMapInfo = {103, 0, 900001};
  mgr->UseFacialTimes = 2;
  std::vector<std::string> requests;
  // The handler keeps the body and never calls the callback, so the expected events come about
  // without any reply.
  ETGateBridge::RequestHandlers[{"parkour_result", "battle"}] =
      [&](const std::string& json, ETGateBridge::RequestCallback) { requests.push_back(json); };
  RecordScriptEvents();
  auto* race = mgr->gameObject()->AddComponent<ParkourGameMgr>();
  // Values differ by seat so that each ranking row can be traced to its racer: seat 3 has level
  // 12, t1_score 300 and 21 coins. Entries go in by seat, not by rank, so the sorted rows must
  // come from the manager.
  for (size_t i = 0; i < c.racers.size(); ++i) {
    PlayerRootScript* p = Seat(int(i) + 1, i == 0);
    PlayerInfo* in = p->info.get();
    in->characterName = "char" + std::to_string(i + 1);
    in->base_info_name = "name" + std::to_string(i + 1);
    in->team_index = int(i) + 1;
    in->base_info_sex = 1;
    in->base_info_lv = 10 + int(i);
    in->t1_score = 100 * int(i + 1);
    in->gen_coin = 7 * int(i + 1);
    in->gen_exp = 20;
    in->exp_multi = 2;
    in->kill_num = i == 0 ? 1 : 0;
    if (i == 0) room->LocalPlayerSync = p->syncPlayer;
    race->_all_total_final_datas.push_back({p, c.racers[i].time, c.racers[i].totalScore});
  }
  race->playerNum = c.playerNum;
  // Events fired while seating the racers are cut off by this count, leaving just those of the
  // result.
  const size_t before = Fired().size();
  race->SyncProcessGameResult();
  // The second call must add nothing: the expected lists hold each event once, and
  // _has_process_game_result marks the result as done.
  race->SyncProcessGameResult();
  // 182 frames at 60 per second, just over 3 s, so that delayed events are in the list too.
  Frames(3 * 60 + 2);
  std::vector<std::string> fired = Fired();
  fired.erase(fired.begin(), fired.begin() + long(before));
  // The statistics report is the game manager's own, tested with it.
  std::erase_if(fired, [](const std::string& e) { return e.rfind("Battle|MapStatistic", 0) == 0; });
  EXPECT_EQ(fired, c.fired);
  EXPECT_EQ(requests, c.requests);
  EXPECT_TRUE(race->_has_process_game_result);
}

// Defined before the case table, which copies it during static initialisation; within one source
// file that order is guaranteed.
const std::string kTasks1 =
    R"(battle|BATTLE_TASKS_DATA_EVENT|{"gameMode":2,"game_map_mode":1,"killNum":1,"rank":1,"membersUUID":"","useFacialTimes":2,"t1PlayerNum":3,"t2PlayerNum":0})";

// RandomRoom ranks 8, 5, 3, so seat 3 stands above seat 2. In TiedZeroScores the local racer is
// second, yet the reward check and the ad check get rank 0 because of the zero score, while the
// task data gets 2. CustomRoom sends no request and no reward check, and its rows end with
// t1_score. In the other rooms the local row ends with coins, exp and multiplier, and other
// racers' rows have t1_score before these. CountNeverTaken reports a total of 0, but the ad
// check's last number is still 1, the racers ranked. The request's "time" field carries the score.
const ResultCase kResultCases[] = {
    {"RandomRoom",
     BattleMode::RandomJoinOrCreate,
     {{8, 130}, {3, 150}, {5, 120}},
     3,
     {R"(ParkourGameMgr|ParkourCheckBattleResultReward|{"uuid":"1001","total":3,"rank":1,"mode":0,"map":1,"kill":1,"score":8,"tmp_skin":0,"bt_end":1})",
      kTasks1, "battle|GAME_BATTLE_OVER", "UI|Show|UIPanelParkourModeOverMain|3|true|900001",
      "uib|SyncGameParkourOver|1|true|1001|8|char1|1|1|10|name1|7|20|2",
      "uib|SyncGameParkourOver|2|false|1003|5|char3|3|1|12|name3|300|21|20|2",
      "uib|SyncGameParkourOver|3|false|1002|3|char2|2|1|11|name2|200|14|20|2",
      "uib|SyncParkourRoundOverRewardBox|3|8|0", "battle|_CheckFristBattle", "battle|_CheckBattleResultAd|7|1|3"},
     {"uuid:1001,map_id:900001,time:8,"}},
    {"TiedZeroScores",
     BattleMode::RandomJoinOrCreate,
     {{0, 60}, {0, 40}},
     2,
     {R"(ParkourGameMgr|ParkourCheckBattleResultReward|{"uuid":"1001","total":2,"rank":0,"mode":0,"map":1,"kill":1,"score":0,"tmp_skin":0,"bt_end":0})",
      R"(battle|BATTLE_TASKS_DATA_EVENT|{"gameMode":2,"game_map_mode":1,"killNum":1,"rank":2,"membersUUID":"","useFacialTimes":2,"t1PlayerNum":2,"t2PlayerNum":0})",
      "battle|GAME_BATTLE_OVER", "UI|Show|UIPanelParkourModeOverMain|3|true|900001",
      "uib|SyncGameParkourOver|1|false|1002|0|char2|2|1|11|name2|200|14|20|2",
      "uib|SyncGameParkourOver|2|true|1001|0|char1|1|1|10|name1|7|20|2", "uib|SyncParkourRoundOverRewardBox|2|0|2",
      "battle|_CheckFristBattle", "battle|_CheckBattleResultAd|7|0|2"},
     {"uuid:1001,map_id:900001,time:0,"}},
    {"CustomRoom",
     BattleMode::CreateOrJoinRoom,
     {{3, 50}, {3, 45}},
     2,
     {R"(battle|BATTLE_TASKS_DATA_EVENT|{"gameMode":2,"game_map_mode":1,"killNum":1,"rank":2,"membersUUID":"","useFacialTimes":2,"t1PlayerNum":2,"t2PlayerNum":0})",
      "battle|GAME_BATTLE_OVER", "UI|Show|UIPanelParkourModeOverJoinOrCreateRoomMain|3",
      "uib|SyncGameParkourOver|1|false|1002|3|char2|2|1|11|name2|200",
      "uib|SyncGameParkourOver|2|true|1001|3|char1|1|1|10|name1|100", "uib|SyncParkourRoundOverRewardBox|2|3|0",
      "battle|_CheckFristBattle", "battle|_CheckBattleResultAd|7|2|2"},
     {}},
    {"CountNeverTaken",
     BattleMode::Team1,
     {{5, 40}},
     0,
     {R"(ParkourGameMgr|ParkourCheckBattleResultReward|{"uuid":"1001","total":0,"rank":1,"mode":3,"map":1,"kill":1,"score":5,"tmp_skin":0,"bt_end":0})",
      R"(battle|BATTLE_TASKS_DATA_EVENT|{"gameMode":2,"game_map_mode":1,"killNum":1,"rank":1,"membersUUID":"","useFacialTimes":2,"t1PlayerNum":0,"t2PlayerNum":0})",
      "battle|GAME_BATTLE_OVER", "UI|Show|UIPanelParkourModeOverMain|3|true|900001",
      "uib|SyncGameParkourOver|1|true|1001|5|char1|1|1|10|name1|7|20|2", "uib|SyncParkourRoundOverRewardBox|0|5|0",
      "battle|_CheckFristBattle", "battle|_CheckBattleResultAd|7|1|1"},
     {"uuid:1001,map_id:900001,time:5,"}},
};

// The case name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Result, ParkourResultTest, ::testing::ValuesIn(kResultCases),
                         [](const ::testing::TestParamInfo<ResultCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace leveltest
