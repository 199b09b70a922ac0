// The battle's end: who won a boss level, the crown counts of the last level request, the local
// place in the result record by the mode's ranking rule, and when and which result panel comes.
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/modes/battle_map_statistic.h"
#include "maps/objects/map_object_boss3.h"
#include "runtime/engine/time.h"
#include "tests/game/battle_end_fixture.h"

namespace chartest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The endings of a season battle by boss type, as host: the boss's win is announced, counted and
// uploaded; other boss cases only upload; the ordinary battle does neither.
TEST_F(BattleEndTest, TheBossEndingsOfASeasonBattle) {
  struct Case {
    std::string name;
    BossType boss;
    bool bossCharacter;  // a living flying boss
    bool bossDied;
    bool levelObject;  // the boss-3 level object
    bool bossWon;
    bool uploaded;
  };
  const std::vector<Case> cases = {
      {"no boss", BossType::_None, false, false, false, false, false},
      {"3v1 with its boss alive", BossType::_3V1, true, false, false, true, true},
      {"3v1 without a boss", BossType::_3V1, false, false, false, false, false},
      {"4vNPC alive with its object", BossType::_4VNPC, false, false, true, true, true},
      {"4vNPC dead", BossType::_4VNPC, false, true, true, false, true},
      {"4vNPC without its object", BossType::_4VNPC, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    GameMgr::mode = BattleMode::Team1;
    RecordScriptEvents();
    auto session = Network(true);
    PlayerRootScript* me = Fighter(1, -3, 1, true);
    PlayerRootScript* boss = Fighter(2, 3);
    GameMgr* mgr = Manager({me, boss});
    mgr->_BossType = c.boss;
    if (c.bossCharacter) mgr->BossController = boss;
    mgr->_BossHasDie = c.bossDied;
    if (c.levelObject) rt::GameObject::Create("boss3")->AddComponent<MapObjectBoss3>();
    mgr->mapStatistic = std::make_shared<BattleMapStatistic>(5, MapGameMode::Normal, BattleMode::Team1, 2);
    mgr->SyncGameRoundOver(false);
    EXPECT_EQ(FiredStarting("uib|BossSpecialLevelBossWin").size(), c.bossWon ? 1u : 0u);
    EXPECT_EQ(mgr->mapStatistic->bossWin, c.bossWon ? 1 : 0);
    EXPECT_EQ(mgr->mapStatistic->endNum, c.uploaded ? 2 : 0) << "the upload closes the record";
    EXPECT_EQ(FiredStarting("Battle|MapStatistic|").size(), c.uploaded ? 1u : 0u);
    if (c.bossWon) {
      EXPECT_NE(FiredStarting("Battle|MapStatistic|")[0].find(R"("bossWin":1)"), std::string::npos)
          << "counted before it goes";
    }
    TearDown();
  }
}

// The host's round over counts the crown of the last level request; before any request nothing
// about the crowns changes.
TEST_F(BattleEndTest, CrownCountsFollowTheLastLevelRequestAndStayWithoutOne) {
  for (bool requested : {false, true}) {
    SCOPED_TRACE(requested ? "after a request naming seat 2" : "no request yet");
    SetUp();
    GameMgr::mode = BattleMode::RandomJoinOrCreate;
    auto session = Network(true);
    PlayerRootScript* a = Fighter(1, -3);
    PlayerRootScript* b = Fighter(2, 3);
    GameMgr* mgr = Manager({a, b});
    a->info->king_ids_num = 2;
    a->info->king_ids_num_total = 3;
    b->info->king_ids_num = 0;
    b->info->king_ids_num_total = 1;
    EXPECT_FALSE(room->lastLoadMapInfo.has_value());
    if (requested) room->SendChangeMap(LoadMapInfo{30, 2, 0});
    mgr->SyncGameRoundOver(false);
    EXPECT_EQ(a->info->king_ids_num, requested ? 0 : 2);
    EXPECT_EQ(a->info->king_ids_num_total, 3);
    EXPECT_EQ(b->info->king_ids_num, requested ? 1 : 0);
    EXPECT_EQ(b->info->king_ids_num_total, requested ? 2 : 1);
    TearDown();
  }
}

// The local place in the result record: ranked by score, equal scores share a place; ranked by
// the full comparer (score, then fewer deaths, then the lower id), every player has its own.
TEST_F(BattleEndTest, TheLocalPlaceFollowsTheModesRankingRule) {
  struct Case {
    BattleMode mode;
    int myScore, myDeaths;
    int rank;
  };
  using M = BattleMode;
  // The others: seat 2 score 5 with 1 death, seat 3 score 7, seat 4 score 1, both without deaths.
  const std::vector<Case> cases = {
      {M::RandomJoinOrCreate, 5, 2, 2},
      {M::Team1, 5, 2, 3},
      {M::Team2V2, 5, 2, 3},
      {M::RandomJoinOrCreate, 5, 0, 2},
      {M::Team1, 5, 0, 2},
      {M::Team2V2, 5, 0, 2},
      // Equal score and deaths: the lower account id is ahead.
      {M::RandomJoinOrCreate, 5, 1, 2},
      {M::Team1, 5, 1, 2},
      {M::RandomJoinOrCreate, 1, 1, 3},
      {M::Team1, 1, 1, 4},
      {M::Team1, 1, 0, 3},
      {M::RandomJoinOrCreate, 7, 1, 1},
      {M::Team1, 7, 1, 2},
      {M::Team1, 7, 0, 1},
      {M::RandomJoinOrCreate, 9, 0, 1},
      {M::Team1, 9, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(int(c.mode)) + ", score " + std::to_string(c.myScore) + ", deaths " +
                 std::to_string(c.myDeaths));
    SetUp();
    GameMgr::mode = c.mode;
    RecordScriptEvents();
    auto session = Network(true);
    PlayerRootScript* me = Fighter(1, -6, 1, true);
    PlayerRootScript* a = Fighter(2, -2);
    PlayerRootScript* b = Fighter(3, 2);
    PlayerRootScript* d = Fighter(4, 6);
    OnTeam(me, 1);
    OnTeam(a, 1);
    OnTeam(b, 2);
    OnTeam(d, 2);
    GameMgr* mgr = Manager({me, a, b, d});
    me->info->score = c.myScore;
    me->info->death_num = c.myDeaths;
    a->info->score = 5;
    a->info->death_num = 1;
    b->info->score = 7;
    d->info->score = 1;
    mgr->SyncGameRoundOver(false);
    const std::string record = Result();
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(nlohmann::json::parse(record).at("rank").get<int>(), c.rank) << record;
    TearDown();
  }
}

// The result panel comes 3 s of game time after the round over, in slow motion too; the guide
// shows none; the wild melee shows its own with one event for the local player.
TEST_F(BattleEndTest, TheResultPanelComesThreeSecondsOfGameTimeLater) {
  struct Case {
    BattleMode mode;
    float timeScale;
    std::vector<std::string> panels;
    std::string eventPrefix;
    std::vector<std::string> events;
  };
  using M = BattleMode;
  const std::vector<Case> cases = {
      {M::RandomJoinOrCreate,
       0.3f,
       {"UI|Show|UIPanelBattleRoundOver|3"},
       "uib|SyncGameRoundOver|",
       {"uib|SyncGameRoundOver|1|1002|", "uib|SyncGameRoundOver|2|1001|"}},
      {M::Guide, 1, {}, "uib|Sync", {}},
      {M::T1WildMelee,
       1,
       {"UI|Show|UIPanelBattleWildMeleeRoundOver|3"},
       "uib|SyncGameRoundOver|",
       {"uib|SyncGameRoundOver|1|1001|0|0|0|Hero|P1|2|30|40|120|20|1|3|1|2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    SetUp();
    GameMgr::mode = c.mode;
    RecordScriptEvents();
    auto session = Network(false);
    PlayerRootScript* me = Fighter(1, -6, 1, true);
    PlayerRootScript* a = Fighter(2, 0);
    GameMgr* mgr = Manager({me, a});
    PlayerInfo& mine = *me->info;
    mine.characterName = "Hero";
    mine.score = 2;
    mine.gen_coin = 30;
    mine.gen_exp = 40;
    mine.t1_score = 120;
    mine.t1_score_gen = 20;
    mine.kill_num = 1;
    mine.death_num = 3;
    mine.exp_multi = 2;
    a->info->score = 4;
    rt::Time::SetTimeScale(c.timeScale);
    mgr->SyncGameRoundOver(false);
    const auto panels = [&] {
      std::vector<std::string> out;
      for (const std::string& e : FiredStarting("UI|Show|"))
        if (e.find("RoundOver") != std::string::npos) out.push_back(e);
      return out;
    };
    const auto events = [&] {
      std::vector<std::string> out;
      for (const std::string& e : FiredStarting(c.eventPrefix))
        out.push_back(c.mode == M::RandomJoinOrCreate ? e.substr(0, c.eventPrefix.size() + 7) : e);
      return out;
    };
    const int frames = int(3 / c.timeScale * 60);
    Frames(180);
    if (c.timeScale < 1) {
      EXPECT_THAT(panels(), IsEmpty()) << "3 s of real time are not 3 s of game time";
      Frames(frames - 180 - 10);
      EXPECT_THAT(panels(), IsEmpty());
    }
    Frames(c.timeScale < 1 ? 20 : 2);
    EXPECT_EQ(panels(), c.panels);
    EXPECT_EQ(events(), c.events);
    TearDown();
  }
}

}  // namespace
}  // namespace chartest
