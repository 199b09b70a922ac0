// The battle's end as the scripts see it (bot records, reward boxes, the advertisement check, the
// team totals, the local place and the social post, the script checks), the boss deaths, first
// blood, a level held open until nobody is left, and the racers' finishing times.
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/resources/effects_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "game/core/game_selector.h"
#include "game/modes/battle_map_statistic.h"
#include "game/modes/wild_melee_mgr.h"
#include "runtime/render/text_mesh.h"
#include "tests/game/battle_end_fixture.h"

namespace chartest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RoundOverPathsTest : public BattleEndTest {
 protected:
  static void Kill(PlayerRootScript* victim, PlayerRootScript* killer) {
    victim->SetLastTakeDamager(killer);
    victim->health->TakeDamage(killer, 100);
  }
  // The script globals the battle's end calls, recorded as "call|name|arguments".
  void RecordScriptCalls() {
    ASSERT_TRUE(lua->state()->DoString(R"(
      for _, name in ipairs({"BATTLE_GAME_PLAYER_DATA_CENTER_T1", "BATTLE_GAME_PLAYER_OVER_BATTLE_SEASON_CHECK",
                             "BATTLE_GAME_PLAYER_OVER_LEVEL_UP_CHECK"}) do
        _G[name] = function(...)
          local t = {"call", name}
          for i = 1, select('#', ...) do t[#t + 1] = tostring((select(i, ...))) end
          fired[#fired + 1] = table.concat(t, "|")
        end
      end
    )"));
  }
  // The recorded events starting with any of `prefixes`, in the order they came.
  std::vector<std::string> FiredAnyOf(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> out;
    for (const std::string& e : Fired())
      for (const std::string& p : prefixes)
        if (e.rfind(p, 0) == 0) {
          out.push_back(e);
          break;
        }
    return out;
  }

  // A host's battle of four: the local player (seat 1, team 1) and three bots (seat 2 on team 1,
  // seats 3 and 4 on team 2). Ranked by score seats 2 and 3 share the first place; by the full
  // comparer seat 3 (fewer deaths) is first; by deaths seat 2 is last.
  void Battle(BattleMode mode, bool firstLevelOver = true) {
    GameMgr::mode = mode;
    RecordScriptEvents();
    RecordScriptCalls();
    session = Network(true);
    me = Fighter(1, -6, 1, true);
    s2 = Fighter(2, -2);
    s3 = Fighter(3, 2);
    s4 = Fighter(4, 6);
    const int teams[] = {1, 1, 2, 2};
    int i = 0;
    for (PlayerRootScript* p : {me, s2, s3, s4}) OnTeam(p, teams[i++]);
    for (PlayerRootScript* p : {s2, s3, s4}) p->IsAI = true;
    mgr = Manager({me, s2, s3, s4});
    Settle();
    room->LocalPlayerSync = me->syncPlayer.get();
    Stats(me, 2, 1, 2);
    Stats(s2, 5, 2, 3);
    Stats(s3, 5, 3, 1);
    Stats(s4, 0, 0, 0);
    me->info->has_kill_boss = true;
    mgr->team1Score = 7;
    mgr->team2Score = 5;
    if (firstLevelOver) {
      mgr->CheckPlayerNumFirstRoundOver();
      mgr->PlayerNumFirstRoundOver = 5;  // one has left since
    }
    if (mode == BattleMode::T1WildMelee || mode == BattleMode::T1PK) WildMeleeMgr::SyncRoomInfo();
  }
  static void Stats(PlayerRootScript* p, int score, int kills, int deaths) {
    p->info->score = score;
    p->info->kill_num = kills;
    p->info->death_num = deaths;
  }
  // Whether the game-over effect was asked of the effect loader.
  static bool GameOverEffectLoaded() {
    EffectsLoader* loader = EffectsLoader::ins();
    const std::string name = DevConfig::LocalLanguage() != 0 ? "Effects_gameover_EN" : "Effects_gameover";
    return loader && loader->__cache_prototype.count("Battle/" + name) == 1;
  }

  std::shared_ptr<RecordingBattleSession> session;
  PlayerRootScript *me = nullptr, *s2 = nullptr, *s3 = nullptr, *s4 = nullptr;
  GameMgr* mgr = nullptr;
};

// One record per bot, every value as text in the game's own encoding, placed by the mode's rule;
// the two-against-two record adds the bot's team status.
TEST_F(RoundOverPathsTest, EachBotsResultRecordIsPlacedByTheModesRule) {
  struct Case {
    BattleMode mode;
    bool firstLevelOver;
    MapGameMode map;
    std::vector<std::string> records;
  };
  using M = BattleMode;
  const std::string p = "battle|_CheckAIResultReward|";
  const std::vector<Case> cases = {
      // By score: equal scores share a place.
      {M::RandomJoinOrCreate,
       true,
       MapGameMode::Share,
       {p + "uuid:1002,total:4,rank:1,mode:0,score:5,map:2,kill:2,zero:1,",
        p + "uuid:1003,total:4,rank:1,mode:0,score:5,map:2,kill:3,zero:1,",
        p + "uuid:1004,total:4,rank:3,mode:0,score:0,map:2,kill:0,zero:1,"}},
      // By the full comparer, with the first level's size.
      {M::Team1,
       true,
       MapGameMode::Normal,
       {p + "uuid:1002,total:5,rank:2,mode:3,score:5,map:0,kill:2,zero:1,",
        p + "uuid:1003,total:5,rank:1,mode:3,score:5,map:0,kill:3,zero:1,",
        p + "uuid:1004,total:5,rank:4,mode:3,score:0,map:0,kill:0,zero:1,"}},
      {M::Team2V2,
       true,
       MapGameMode::Normal,
       {p + "uuid:1002,total:5,rank:2,mode:2,score:5,map:0,kill:2,zero:1,status:1,",
        p + "uuid:1003,total:5,rank:1,mode:2,score:5,map:0,kill:3,zero:1,status:2,",
        p + "uuid:1004,total:5,rank:4,mode:2,score:0,map:0,kill:0,zero:1,status:2,"}},
      // No first level of two teams: one player in all and every bot lost.
      {M::Team2V2,
       false,
       MapGameMode::Normal,
       {p + "uuid:1002,total:1,rank:2,mode:2,score:5,map:0,kill:2,zero:1,status:2,",
        p + "uuid:1003,total:1,rank:1,mode:2,score:5,map:0,kill:3,zero:1,status:2,",
        p + "uuid:1004,total:1,rank:4,mode:2,score:0,map:0,kill:0,zero:1,status:2,"}},
      // By deaths, most first, counted by the manager.
      {M::T1PK,
       true,
       MapGameMode::Normal,
       {p + "uuid:1002,total:4,rank:4,mode:6,score:5,map:0,kill:2,zero:1,",
        p + "uuid:1003,total:4,rank:2,mode:6,score:5,map:0,kill:3,zero:1,",
        p + "uuid:1004,total:4,rank:1,mode:6,score:0,map:0,kill:0,zero:1,"}},
      {M::CreateOrJoinRoom, true, MapGameMode::Normal, {}},
      {M::Guide, true, MapGameMode::Normal, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(int(c.mode)) + (c.firstLevelOver ? "" : " before the first level's end"));
    SetUp();
    Battle(c.mode, c.firstLevelOver);
    GameSelector::map_game_mode = c.map;
    mgr->SyncGameRoundOver(false);
    mgr->SyncGameRoundOver(false);
    EXPECT_EQ(FiredStarting(p), c.records);
    GameSelector::map_game_mode = MapGameMode::Normal;
    TearDown();
  }
}

// 3 s after the round over, in order: the advertisement check (the local coins, place by score or
// by the mode's manager or deaths, and the number of players), the team totals, the mode's reward
// box, then the script checks; the season mode's data centre call comes with the result at once.
// The local place is kept in the season and team modes.
TEST_F(RoundOverPathsTest, TheEndOfTheResultsByMode) {
  struct Case {
    std::string name;
    BattleMode mode;
    int team1Score;
    int coins;
    bool localSync;
    std::vector<std::string> events;
    int myRank;
  };
  using M = BattleMode;
  const std::string levelUp = "call|BATTLE_GAME_PLAYER_OVER_LEVEL_UP_CHECK";
  const std::string box = "uib|SyncGameRoundOverRewardBox|true|5|true|2|1";
  const std::vector<Case> cases = {
      {"free for all", M::RandomJoinOrCreate, 7, 5, true, {"battle|_CheckBattleResultAd|5|2|4", box, levelUp}, 9},
      {"no coins", M::RandomJoinOrCreate, 7, 0, true, {box, levelUp}, 9},
      {"no local synced player", M::RandomJoinOrCreate, 7, 5, false, {box, levelUp}, 9},
      {"custom room", M::CreateOrJoinRoom, 7, 5, true, {"battle|_CheckBattleResultAd|5|2|4", levelUp}, 9},
      {"two against two, won",
       M::Team2V2,
       7,
       5,
       true,
       {"battle|_CheckBattleResultAd|5|2|5", "uib|SyncTeamRoundOverFinish|7|5",
        "uib|SyncTeamRoundOverRewardBox|true|2|true|2|1", levelUp},
       3},
      {"two against two, lost",
       M::Team2V2,
       3,
       0,
       true,
       {"uib|SyncTeamRoundOverFinish|3|5", "uib|SyncTeamRoundOverRewardBox|true|2|false|2|1", levelUp},
       3},
      {"season",
       M::Team1,
       7,
       5,
       true,
       {"call|BATTLE_GAME_PLAYER_DATA_CENTER_T1|1|2", "battle|_CheckBattleResultAd|5|2|5", box,
        "call|BATTLE_GAME_PLAYER_OVER_BATTLE_SEASON_CHECK", levelUp},
       3},
      {"wild melee", M::T1WildMelee, 7, 5, true, {"battle|_CheckBattleResultAd|5|4|4", box, levelUp}, 9},
      {"guide", M::Guide, 7, 5, true, {"battle|_CheckBattleResultAd|5|2|4", levelUp}, 9},
      {"duel", M::T1PK, 7, 5, true, {"battle|_CheckBattleResultAd|5|3|4", box, levelUp}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Battle(c.mode);
    mgr->team1Score = c.team1Score;
    me->info->gen_coin = c.coins;
    if (!c.localSync) room->LocalPlayerSync = nullptr;
    StaticData::myRank = 9;
    mgr->SyncGameRoundOver(false);
    Frames(3 * 60 + 2);
    EXPECT_EQ(FiredAnyOf({"battle|_CheckBattleResultAd|", "uib|SyncTeamRoundOverFinish|",
                          "uib|SyncGameRoundOverRewardBox|", "uib|SyncTeamRoundOverRewardBox|", "call|"}),
              c.events);
    EXPECT_EQ(StaticData::myRank, c.myRank);
    TearDown();
  }
}

// The local player posts its win, or else its kills when it has any; in two against two the win
// is its team's.
TEST_F(RoundOverPathsTest, TheLocalPlayerPostsItsWinOrItsKills) {
  struct Case {
    std::string name;
    BattleMode mode;
    int myScore, myKills;
    int team1Score;
    std::vector<std::string> posts;
  };
  using M = BattleMode;
  const std::vector<Case> cases = {
      {"best", M::RandomJoinOrCreate, 9, 1, 7, {"ui|Social_ReleaseDynamic|1"}},
      {"second with a kill", M::RandomJoinOrCreate, 2, 1, 7, {"ui|Social_ReleaseDynamic|2|1"}},
      {"second without kills", M::RandomJoinOrCreate, 2, 0, 7, {}},
      {"best of the custom room", M::CreateOrJoinRoom, 9, 0, 7, {"ui|Social_ReleaseDynamic|1"}},
      {"third of the season", M::Team1, 2, 4, 7, {"ui|Social_ReleaseDynamic|2|4"}},
      {"best of the guide", M::Guide, 9, 0, 7, {"ui|Social_ReleaseDynamic|1"}},
      {"third on the winning team", M::Team2V2, 2, 0, 7, {"ui|Social_ReleaseDynamic|1"}},
      {"best on the losing team", M::Team2V2, 9, 0, 3, {}},
      {"best on the losing team with kills", M::Team2V2, 9, 2, 3, {"ui|Social_ReleaseDynamic|2|2"}},
      {"best of the duel", M::T1PK, 9, 2, 7, {}},
      {"best of the wild melee", M::T1WildMelee, 9, 2, 7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Battle(c.mode);
    me->info->score = c.myScore;
    me->info->kill_num = c.myKills;
    mgr->team1Score = c.team1Score;
    mgr->SyncGameRoundOver(false);
    Frames(3 * 60 + 2);
    EXPECT_EQ(FiredStarting("ui|Social_ReleaseDynamic"), c.posts);
    TearDown();
  }
}

// The flying boss of a three-against-one level dies: the battle ends for the players; a credited
// killer takes the boss table's points and the boss's events (before the kill feed, which carries
// those points) and the crown; otherwise the game-over effect shows.
TEST_F(RoundOverPathsTest, TheThreeAgainstOneBossDies) {
  enum Kind { ByLocal, ByOtherWithoutTable, OldHit, NoDamager, AfterTheEnd };
  struct Case {
    std::string name;
    Kind kind;
    int myScore, mateScore;
    std::vector<std::string> events;
    bool killedBoss;  // by the killer
    bool gameOverEffect;
    int mapKill;
  };
  const std::vector<Case> cases = {
      {"by the local player",
       ByLocal,
       1 + 20 + 3,
       0,
       {"uib|BossSpecialLevelBossDie|Hero|1001", "uib|BossSpecialLevelSelfKillBoss",
        "uib|PlayeWasKill|1001|P1|1003|P3|21", "uib|PlayerKingScore|1001|P1|3"},
       true,
       false,
       0},
      {"by another, no boss table",
       ByOtherWithoutTable,
       0,
       1 + 3,
       {"uib|BossSpecialLevelBossDie|Mate|1002", "uib|PlayeWasKill|1002|P2|1003|P3|1", "uib|PlayerKingScore|1002|P2|3"},
       true,
       false,
       0},
      {"a hit 3 s old",
       OldHit,
       3,
       0,
       {"uib|PlayeWasKill|nil|nil|1003|P3|0", "uib|PlayerKingScore|1001|P1|3"},
       false,
       true,
       1},
      {"no damager", NoDamager, 0, 0, {"uib|PlayeWasKill|nil|nil|1003|P3|0"}, false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    GameMgr::mode = BattleMode::Team1;
    RecordScriptEvents();
    session = Network(true);
    scene->AddComponent<EffectsLoader>();
    me = Fighter(1, -6, 1, true);
    PlayerRootScript* mate = Fighter(2, 0);
    PlayerRootScript* boss = Fighter(3, 6);
    mgr = Manager({me, mate, boss});
    Settle();
    me->info->characterName = "Hero";
    mate->info->characterName = "Mate";
    mgr->_BossType = BossType::_3V1;
    mgr->BossController = boss;
    boss->flyAble = true;
    mgr->mapStatistic = std::make_shared<BattleMapStatistic>(5, MapGameMode::Normal, BattleMode::Team1, 3);
    if (c.kind == ByOtherWithoutTable) {
      mgr->_boss_config.reset();
    } else {
      ASSERT_NE(loader->GetConfig<ConfigBoss>(), nullptr);
      mgr->_boss_config = loader->GetConfig<ConfigBoss>();
      mgr->_boss_config->_3V1KillScore = 20;
    }
    PlayerRootScript* killer = c.kind == ByOtherWithoutTable ? mate : me;
    if (c.kind != NoDamager) boss->SetLastTakeDamager(killer);
    if (c.kind == OldHit) clock.Advance(3.0);
    mgr->KillPlayer(boss, false);
    EXPECT_EQ(FiredAnyOf({"uib|Playe", "uib|Boss"}), c.events);
    EXPECT_EQ(me->info->score, c.myScore);
    EXPECT_EQ(mate->info->score, c.mateScore);
    EXPECT_EQ(killer->info->has_kill_boss, c.killedBoss);
    EXPECT_EQ(GameOverEffectLoaded(), c.gameOverEffect);
    EXPECT_EQ(Custom(*session, CustomMsgType::game_round_over_force).size(), 1u) << "the battle ends";
    EXPECT_THAT(Custom(*session, CustomMsgType::load_scene_level), IsEmpty()) << "no next level";
    EXPECT_EQ(mgr->mapStatistic->playerWin, 1);
    EXPECT_EQ(mgr->mapStatistic->mapKill, c.mapKill);
    EXPECT_TRUE(mgr->_BossHasDie);
    EXPECT_FLOAT_EQ(mgr->leftTwoAudioTimer, -1);
    EXPECT_EQ(mgr->kingShowText->text(), "") << "a boss level has no winner line";
    TearDown();
  }
}

// The non-player boss of a four-against-NPC level dies by a player's uuid: the battle ends; the
// killer takes the boss table's points (10 without one), the events and the crown; an unknown
// uuid shows the game-over effect. After the battle's end nothing happens.
TEST_F(RoundOverPathsTest, TheFourAgainstNpcBossDies) {
  struct Case {
    std::string name;
    int64_t uuid;
    bool table;
    bool ended;
    int myScore, mateScore;
    std::vector<std::string> events;
    bool gameOverEffect;
  };
  const std::vector<Case> cases = {
      {"by the local player",
       1001,
       true,
       false,
       15 + 3,
       0,
       {"uib|BossSpecialLevelBossDie|Hero|1001|15", "uib|BossSpecialLevelSelfKillNpcBoss",
        "uib|PlayerKingScore|1001|P1|3"},
       false},
      {"by another, no boss table",
       1002,
       false,
       false,
       0,
       10 + 3,
       {"uib|BossSpecialLevelBossDie|Mate|1002|10", "uib|PlayerKingScore|1002|P2|3"},
       false},
      {"by nobody in the battle", 4242, true, false, 0, 0, {}, true},
      {"after the battle's end", 1001, true, true, 0, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    GameMgr::mode = BattleMode::Team1;
    RecordScriptEvents();
    session = Network(true);
    scene->AddComponent<EffectsLoader>();
    me = Fighter(1, -3, 1, true);
    PlayerRootScript* mate = Fighter(2, 3);
    mgr = Manager({me, mate});
    Settle();
    me->info->characterName = "Hero";
    mate->info->characterName = "Mate";
    mgr->_BossType = BossType::_4VNPC;
    mgr->mapStatistic = std::make_shared<BattleMapStatistic>(5, MapGameMode::Normal, BattleMode::Team1, 2);
    mgr->leftTwoAudioTimer = 10;
    if (c.table) {
      ASSERT_NE(loader->GetConfig<ConfigBoss>(), nullptr);
      mgr->_boss_config = loader->GetConfig<ConfigBoss>();
      mgr->_boss_config->_4VNPCKillScore = 15;
    } else {
      mgr->_boss_config.reset();
    }
    mgr->has_run_game_round_over = c.ended;
    mgr->Boss4VNPCDie(c.uuid);
    EXPECT_EQ(FiredAnyOf({"uib|Playe", "uib|Boss"}), c.events);
    EXPECT_EQ(me->info->score, c.myScore);
    EXPECT_EQ(mate->info->score, c.mateScore);
    EXPECT_EQ(me->info->has_kill_boss, c.uuid == 1001 && !c.ended);
    EXPECT_EQ(mate->info->has_kill_boss, c.uuid == 1002);
    EXPECT_EQ(GameOverEffectLoaded(), c.gameOverEffect);
    EXPECT_EQ(Custom(*session, CustomMsgType::game_round_over_force).size(), c.ended ? 0u : 1u);
    EXPECT_EQ(mgr->mapStatistic->playerWin, c.ended ? 0 : 1);
    EXPECT_EQ(mgr->_BossHasDie, !c.ended);
    EXPECT_FLOAT_EQ(mgr->leftTwoAudioTimer, c.ended ? 10 : -1);
    EXPECT_EQ(mgr->kingShowText->text(), "") << "a boss level has no winner line";
    TearDown();
  }
}

// First blood is the first credited kill: of the battle once, of each level once, and the level's
// record keeps its whole second.
TEST_F(RoundOverPathsTest, FirstBloodKeepsTheWholeSecondOfTheLevelsFirstCreditedKill) {
  session = Network(true);
  me = Fighter(1, -8);
  std::vector<PlayerRootScript*> others;
  for (int seat = 2; seat <= 5; ++seat) others.push_back(Fighter(seat, 4.0f * float(seat) - 12));
  mgr = Manager({me, others[0], others[1], others[2], others[3]});
  Settle();
  auto first = std::make_shared<BattleMapStatistic>(5, MapGameMode::Normal, BattleMode::RandomJoinOrCreate, 5);
  mgr->mapStatistic = first;
  mgr->gameLevelTime = 5.5f;
  Die(others[3]);
  EXPECT_FALSE(mgr->firstBloodCreate) << "a death without a killer is no first blood";
  EXPECT_FALSE(mgr->firstBloodCreateForCurGame);
  EXPECT_EQ(first->fbTime, 0);
  mgr->gameLevelTime = 12.9f;
  Kill(others[2], me);
  EXPECT_TRUE(mgr->firstBloodCreate);
  EXPECT_TRUE(mgr->firstBloodCreateForCurGame);
  EXPECT_EQ(first->fbTime, 12);
  mgr->gameLevelTime = 20.5f;
  Kill(others[1], me);
  EXPECT_EQ(first->fbTime, 12) << "only the level's first";
  // Play starts on the next level.
  mgr->SyncStartGame(LoadMapInfo{0, 0, 0}, false);
  ASSERT_NE(mgr->mapStatistic, first);
  ASSERT_NE(mgr->mapStatistic, nullptr);
  EXPECT_FALSE(mgr->firstBloodCreateForCurGame);
  mgr->gameLevelTime = 3.2f;
  Kill(others[0], me);
  EXPECT_EQ(mgr->mapStatistic->fbTime, 3);
  EXPECT_TRUE(mgr->firstBloodCreate);
  EXPECT_EQ(first->fbTime, 12);
}

// A free-for-all level normally ends with one left and that one's seat as king; held open by a
// level object it ends only when nobody is left, without a king; a level object naming its own
// king takes the crown off the seat.
TEST_F(RoundOverPathsTest, TheLevelEndsAtTheLeftCountWithTheKingsSeat) {
  struct Case {
    std::string name;
    int left;
    int64_t overrideKing;
    std::vector<int> victims;
    std::vector<size_t> requests;  // after each death
    int kingSeat;
    size_t kingEvents;
  };
  const std::vector<Case> cases = {
      {"one left", 1, 0, {2, 3}, {0, 1}, 1, 1},
      {"held until nobody is left", 0, 0, {2, 3, 1}, {0, 0, 1}, 0, 0},
      {"a king named by the level", 1, 1002, {2, 3}, {0, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    GameMgr::mode = BattleMode::RandomJoinOrCreate;
    RecordScriptEvents();
    session = Network(true);
    std::vector<PlayerRootScript*> seat{Fighter(1, -6), Fighter(2, 0), Fighter(3, 6)};
    mgr = Manager({seat[0], seat[1], seat[2]});
    Settle();
    GameMgr::LeftPlayerToStartNextGame = c.left;
    mgr->OverrideKingUUID = c.overrideKing;
    for (size_t d = 0; d < c.victims.size(); ++d) {
      SCOPED_TRACE("death of seat " + std::to_string(c.victims[d]));
      Die(seat[size_t(c.victims[d] - 1)]);
      EXPECT_EQ(Custom(*session, CustomMsgType::load_scene_level).size(), c.requests[d]);
    }
    const auto requests = Custom(*session, CustomMsgType::load_scene_level);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], LevelRequest(30, c.kingSeat));
    EXPECT_EQ(FiredStarting("uib|PlayerKingScore|").size(), c.kingEvents);
    EXPECT_EQ(GameMgr::LeftPlayerToStartNextGame, 1) << "back to the rule of one";
    EXPECT_EQ(mgr->OverrideKingUUID, 0);
    TearDown();
  }
}

// Each racer that finishes counts once and adds its whole seconds; without a record nothing breaks.
TEST_F(RoundOverPathsTest, RacersFinishingAddTheirWholeSeconds) {
  mgr = Manager({});
  mgr->BattleMapStatisticParkourArrive(12.5f);
  auto record = std::make_shared<BattleMapStatistic>(5, MapGameMode::Parkour, BattleMode::RandomJoinOrCreate, 3);
  mgr->mapStatistic = record;
  mgr->BattleMapStatisticParkourArrive(40.9f);
  mgr->BattleMapStatisticParkourArrive(45.2f);
  EXPECT_EQ(record->parkourArriveNum, 2);
  EXPECT_EQ(record->parkourArriveTime, 85);
  mgr->BattleMapStatisticParkourArrive(0.99f);
  EXPECT_EQ(record->parkourArriveNum, 3);
  EXPECT_EQ(record->parkourArriveTime, 85);
}

// Each player's row of the result panel carries every value of its mode, in order (the local one
// is third by the full comparer).
TEST_F(RoundOverPathsTest, TheResultRowsCarryEveryValueOfTheirMode) {
  struct Case {
    BattleMode mode;
    std::string prefix;
    std::string row;
  };
  using M = BattleMode;
  const std::vector<Case> cases = {
      {M::RandomJoinOrCreate, "uib|SyncGameRoundOver|",
       "uib|SyncGameRoundOver|3|1001|4|2|17|Hero|P1|2|30|40|120|20|2|8|9|3|1.5"},
      {M::Team1, "uib|SyncGameRoundOver|", "uib|SyncGameRoundOver|3|1001|4|2|17|Hero|P1|2|30|40|120|20|2|8|9|3|1.5"},
      {M::CreateOrJoinRoom, "uib|SyncGameRoundOverNameOne|",
       "uib|SyncGameRoundOverNameOne|3|1001|4|2|17|P1|1|6|2|2|120"},
      {M::Team2V2, "uib|SyncTeamRoundOver|", "uib|SyncTeamRoundOver|3|1001|1|4|2|17|Hero|P1|2|30|40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    SetUp();
    Battle(c.mode);
    PlayerInfo& in = *me->info;
    in.base_info_head_type = 4;
    in.base_info_sex = 2;
    in.base_info_lv = 17;
    in.characterName = "Hero";
    in.gen_coin = 30;
    in.gen_exp = 40;
    in.t1_score = 120;
    in.t1_score_gen = 20;
    in.exp_multi = 2;
    in.pass_score_gen_now = 8;
    in.battle_box_coin_gen = 9;
    in.multi = 3;
    in.coin_extra = 1.5f;
    in.king_ids_num_total = 6;
    mgr->SyncGameRoundOver(false);
    Frames(3 * 60 + 2);
    const auto rows = FiredStarting(c.prefix);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2], c.row);
    TearDown();
  }
}

// The local record's end flag: the local player scored, or fewer than two scored nothing; and in
// two against two the team flags of the account: lost, won, won with a friend.
TEST_F(RoundOverPathsTest, TheEndFlagAndTheTeamFlagsOfTheLocalResult) {
  struct Case {
    std::string name;
    BattleMode mode;
    bool firstLevelOver;
    int myScore, lastScore;  // the local player's and seat 4's
    int team1Score;
    int mateShip;  // the script's following-ship value of the team mate
    int btEnd;
    bool win, lost, friendWin;
  };
  using M = BattleMode;
  const std::vector<Case> cases = {
      {"nothing scored, one other neither", M::RandomJoinOrCreate, true, 0, 0, 7, 0, 0, false, false, false},
      {"nothing scored, everyone else did", M::RandomJoinOrCreate, true, 0, 1, 7, 0, 1, false, false, false},
      {"scored", M::RandomJoinOrCreate, true, 2, 0, 7, 0, 1, false, false, false},
      {"season, nothing scored, one other neither", M::Team1, true, 0, 0, 7, 0, 0, false, false, false},
      {"season, nothing scored, everyone else did", M::Team1, true, 0, 1, 7, 0, 1, false, false, false},
      {"won with a friend", M::Team2V2, true, 2, 0, 7, 3, 1, true, false, true},
      {"won", M::Team2V2, true, 2, 0, 7, 2, 1, true, false, false},
      {"lost", M::Team2V2, true, 2, 0, 3, 3, 1, false, true, false},
      {"draw", M::Team2V2, true, 2, 0, 5, 3, 1, false, false, false},
      {"one team only", M::Team2V2, false, 2, 0, 7, 3, 0, false, true, false},
      {"won, nothing scored, one other neither", M::Team2V2, true, 0, 0, 7, 3, 0, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Battle(c.mode, c.firstLevelOver);
    ASSERT_TRUE(lua->state()->DoString("function GetFollowingShip(uuid) if uuid == '1002' then return " +
                                       std::to_string(c.mateShip) + " end return 3 end"));
    me->info->score = c.myScore;
    s4->info->score = c.lastScore;
    mgr->team1Score = c.team1Score;
    StaticData::t2v2_team_win = StaticData::t2v2_team_lost = StaticData::t2v2_team_friend_win = false;
    mgr->SyncGameRoundOver(false);
    const std::string record = Result();
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(nlohmann::json::parse(record).at("bt_end").get<int>(), c.btEnd) << record;
    EXPECT_EQ(StaticData::t2v2_team_win, c.win);
    EXPECT_EQ(StaticData::t2v2_team_lost, c.lost);
    EXPECT_EQ(StaticData::t2v2_team_friend_win, c.friendWin);
    TearDown();
  }
}

// A boss level ends by its players' deaths: with the three-against-one boss standing it is king
// and wins; without a boss character the last player is king and the battle just ends; in four
// against the NPC boss the boss wins when nobody is left. No next level is asked for.
TEST_F(RoundOverPathsTest, ABossLevelEndsWhenItsPlayersFall) {
  struct Case {
    std::string name;
    BossType boss;
    bool bossCharacter;  // seat 3 is the flying boss
    std::vector<int> victims;
    std::vector<size_t> roundOvers;  // after each death
    std::vector<std::string> events;
    int bossWin;
  };
  const std::vector<Case> cases = {
      {"3v1, the boss stands",
       BossType::_3V1,
       true,
       {1, 2},
       {0, 1},
       {"uib|PlayerKingScore|1003|P3|3", "uib|BossSpecialLevelBossWin"},
       1},
      {"3v1 without a boss character", BossType::_3V1, false, {1, 2}, {0, 1}, {"uib|PlayerKingScore|1003|P3|3"}, 0},
      {"4vNPC", BossType::_4VNPC, false, {1, 2, 3}, {0, 0, 1}, {"uib|BossSpecialLevelBossWin"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    GameMgr::mode = BattleMode::Team1;
    RecordScriptEvents();
    session = Network(true);
    std::vector<PlayerRootScript*> seat{Fighter(1, -6), Fighter(2, 0), Fighter(3, 6)};
    mgr = Manager({seat[0], seat[1], seat[2]});
    Settle();
    mgr->_BossType = c.boss;
    if (c.bossCharacter) {
      seat[2]->flyAble = true;
      mgr->BossController = seat[2];
    }
    mgr->mapStatistic = std::make_shared<BattleMapStatistic>(5, MapGameMode::Normal, BattleMode::Team1, 3);
    for (size_t d = 0; d < c.victims.size(); ++d) {
      SCOPED_TRACE("death of seat " + std::to_string(c.victims[d]));
      Die(seat[size_t(c.victims[d] - 1)]);
      EXPECT_EQ(Custom(*session, CustomMsgType::game_round_over_force).size(), c.roundOvers[d]);
    }
    EXPECT_EQ(FiredAnyOf({"uib|PlayerKing", "uib|Boss"}), c.events);
    EXPECT_EQ(mgr->mapStatistic->bossWin, c.bossWin);
    EXPECT_EQ(mgr->mapStatistic->playerWin, 0);
    EXPECT_FLOAT_EQ(mgr->leftTwoAudioTimer, -1);
    EXPECT_THAT(Custom(*session, CustomMsgType::load_scene_level), IsEmpty());
    TearDown();
  }
}

// The first decided two-against-two level reports its number in the series and the user map once.
TEST_F(RoundOverPathsTest, ADecidedTwoAgainstTwoLevelReportsOnce) {
  for (bool report : {true, false}) {
    SCOPED_TRACE(report ? "to report" : "reported");
    SetUp();
    GameMgr::mode = BattleMode::Team2V2;
    RecordScriptEvents();
    session = Network(true);
    PlayerRootScript* a = Fighter(1, -3);
    PlayerRootScript* b = Fighter(2, 3);
    OnTeam(a, 1);
    OnTeam(b, 2);
    mgr = Manager({a, b});
    Settle();
    mgr->team2V2StartReportData = report;
    mgr->team2v2BattleJuShu = 3;
    mgr->mLoadMapInfo.customsId = 77;
    Die(b);
    EXPECT_EQ(FiredStarting("data|_Team2V2ReportData"),
              report ? std::vector<std::string>{"data|_Team2V2ReportData|3|77|1"} : std::vector<std::string>{});
    EXPECT_FALSE(mgr->team2V2StartReportData);
    EXPECT_EQ(Custom(*session, CustomMsgType::load_scene_level).size(), 1u);
    TearDown();
  }
}

// Two against two: the feed tells whether the victim is on the local player's team and what its
// crown paid the other team; a team mate's kill pays the killer nothing.
TEST_F(RoundOverPathsTest, TheTwoAgainstTwoFeedTellsTheLocalTeamAndTheCrownsBonus) {
  enum Kind { MateKilledByMe, FoeKilledByFoe, MateFalls };
  struct Case {
    std::string name;
    Kind kind;
    KingType crown;
    std::string feed;
    std::vector<int> scores;  // seats 1..4
  };
  const std::vector<Case> cases = {
      {"the local player kills its crowned mate",
       MateKilledByMe,
       KingType::Purple3,
       "uib|PlayeWasKillTeam2V2SameTeam|1001|P1|1002|P2|true|2",
       {0, 0, 2, 2}},
      {"an opponent kills its crowned mate",
       FoeKilledByFoe,
       KingType::Red1,
       "uib|PlayeWasKillTeam2V2SameTeam|1003|P3|1004|P4|false|1",
       {1, 1, 0, 0}},
      {"the local player's crowned mate falls",
       MateFalls,
       KingType::Red1,
       "uib|PlayeDie2V2|1002|P2|true|1",
       {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    GameMgr::mode = BattleMode::Team2V2;
    RecordScriptEvents();
    session = Network(true);
    std::vector<PlayerRootScript*> seat{Fighter(1, -6, 1, true), Fighter(2, -2), Fighter(3, 2), Fighter(4, 6)};
    for (size_t i = 0; i < seat.size(); ++i) OnTeam(seat[i], i < 2 ? 1 : 2);
    mgr = Manager({seat[0], seat[1], seat[2], seat[3]});
    Settle();
    PlayerRootScript* victim = c.kind == FoeKilledByFoe ? seat[3] : seat[1];
    victim->info->king_type = c.crown;
    if (c.kind == MateKilledByMe) Kill(victim, seat[0]);
    if (c.kind == FoeKilledByFoe) Kill(victim, seat[2]);
    if (c.kind == MateFalls) Die(victim);
    EXPECT_THAT(FiredStarting("uib|Playe"), ElementsAre(c.feed));
    std::vector<int> scores;
    for (PlayerRootScript* p : seat) scores.push_back(p->info->score);
    EXPECT_EQ(scores, c.scores);
    TearDown();
  }
}

// The points of a kill show over the victim only to the local killer, and not in the wild melee,
// the duel or for a kill that scored nothing.
TEST_F(RoundOverPathsTest, OnlyTheLocalKillerSeesItsPointsOverTheVictim) {
  struct Case {
    std::string name;
    BattleMode mode;
    bool localKiller;
    bool sameTeam;
    std::vector<std::string> shown;
  };
  using M = BattleMode;
  const std::vector<Case> cases = {
      {"local killer", M::RandomJoinOrCreate, true, false, {"+2"}},
      {"local killer in the season", M::Team1, true, false, {"+2"}},
      {"another killer", M::RandomJoinOrCreate, false, false, {}},
      {"wild melee", M::T1WildMelee, true, false, {}},
      {"duel", M::T1PK, true, false, {}},
      {"team mate", M::Team2V2, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    GameMgr::mode = c.mode;
    session = Network(true);
    scene->AddComponent<EffectsLoader>();
    std::vector<PlayerRootScript*> seat{Fighter(1, -6, 1, true), Fighter(2, 0), Fighter(3, 6)};
    OnTeam(seat[0], 1);
    OnTeam(seat[1], c.sameTeam ? 1 : 2);
    OnTeam(seat[2], 2);
    mgr = Manager({seat[0], seat[1], seat[2]});
    Settle();
    room->LocalPlayerSync = seat[0]->syncPlayer.get();
    seat[1]->info->king_type = KingType::Red1;
    Kill(seat[1], c.localKiller ? seat[0] : seat[2]);
    std::vector<std::string> shown;
    for (rt::TextMesh* t : rt::FindObjectsOfType<rt::TextMesh>(true))
      if (t->text().rfind("+", 0) == 0) shown.push_back(t->text());
    EXPECT_EQ(shown, c.shown);
    TearDown();
  }
}

// At the round over every character stops sending; the game-over effect shows except in the wild
// melee and the duel.
TEST_F(RoundOverPathsTest, TheRoundOverStopsEveryoneAndShowsTheGameOverEffectOutsideTheMeleeModes) {
  using M = BattleMode;
  for (M mode : {M::RandomJoinOrCreate, M::CreateOrJoinRoom, M::Team2V2, M::Team1, M::T1WildMelee, M::Guide, M::T1PK}) {
    SCOPED_TRACE(int(mode));
    SetUp();
    GameMgr::mode = mode;
    session = Network(false);
    scene->AddComponent<EffectsLoader>();
    PlayerRootScript* a = Fighter(1, -3, 1, true);
    PlayerRootScript* b = Fighter(2, 3);
    OnTeam(a, 1);
    OnTeam(b, 2);
    mgr = Manager({a, b});
    Settle();
    ASSERT_TRUE(a->syncPlayer->act);
    mgr->SyncGameRoundOver(false);
    EXPECT_FALSE(a->syncPlayer->act);
    EXPECT_FALSE(b->syncPlayer->act);
    EXPECT_EQ(GameOverEffectLoaded(), mode != M::T1WildMelee && mode != M::T1PK);
    TearDown();
  }
}

}  // namespace
}  // namespace chartest
