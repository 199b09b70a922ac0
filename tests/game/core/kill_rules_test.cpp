// Kill rules of a networked battle: when a two-against-two level ends, the lobby's level request,
// who an uncredited death pays, and what a local victim is told.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/game/battle_end_fixture.h"

namespace chartest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Two against two: the level ends only when one or two are left and one team has nobody, or when
// nobody is left (then without a king). Deaths are uncredited, as host, nobody local.
TEST_F(BattleEndTest, TwoAgainstTwoEndsTheLevelOnlyWhenATeamOfAtMostTwoLivingIsEmpty) {
  struct Case {
    std::string name;
    std::vector<int> teams;        // of seats 1.. in order
    std::vector<int> living;       // seats on the living list at the start
    std::vector<int> victims;      // seats dying in order
    std::vector<size_t> requests;  // level requests sent after each death
    std::vector<int> kings;        // seats crowned at the end (PlayeWin2V2)
  };
  const std::vector<Case> cases = {
      {"one team of five", {1, 1, 1, 1, 1}, {1, 2, 3, 4, 5}, {5, 4, 3}, {0, 0, 1}, {1, 2}},
      {"four of one team and one of the other", {1, 1, 1, 1, 2}, {1, 2, 3, 4, 5}, {5, 4}, {0, 0}, {}},
      {"two and two", {1, 1, 2, 2}, {1, 2, 3, 4}, {3, 1, 4}, {0, 0, 1}, {2}},
      {"one of each", {1, 2}, {1, 2}, {2}, {1}, {1}},
      {"the last one alone", {1, 2}, {1}, {1}, {1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    GameMgr::mode = BattleMode::Team2V2;
    RecordScriptEvents();
    auto session = Network(true);
    std::vector<PlayerRootScript*> seat;
    for (size_t i = 0; i < c.teams.size(); ++i) {
      seat.push_back(Fighter(int(i) + 1, 3.0f * float(i) - 6.0f));
      OnTeam(seat.back(), c.teams[i]);
    }
    GameMgr* mgr = scene->AddComponent<GameMgr>();
    mgr->IsInLobby = false;
    for (size_t i = 0; i < seat.size(); ++i) {
      seat[i]->info->id_in_room = int(i) + 1;
      seat[i]->info->base_info_name = "P" + std::to_string(i + 1);
      mgr->characterAllList.emplace_back(seat[i]);
    }
    for (int s : c.living) mgr->characterWhoIsNotDeath.emplace_back(seat[size_t(s - 1)]);
    Settle();
    for (size_t d = 0; d < c.victims.size(); ++d) {
      SCOPED_TRACE("death of seat " + std::to_string(c.victims[d]));
      Die(seat[size_t(c.victims[d] - 1)]);
      const auto requests = Custom(*session, CustomMsgType::load_scene_level);
      ASSERT_EQ(requests.size(), c.requests[d]);
      for (const Bytes& r : requests) EXPECT_EQ(r, LevelRequest(30, 0)) << "the next level, no king seat";
    }
    std::vector<std::string> kings;
    for (int s : c.kings) kings.push_back("uib|PlayeWin2V2|" + std::to_string(1000 + s) + "|P" + std::to_string(s));
    std::vector<std::string> crowned;
    for (const std::string& e : FiredStarting("uib|PlayeWin2V2|")) crowned.push_back(e.substr(0, e.rfind("|false|")));
    EXPECT_EQ(crowned, kings);
    TearDown();
  }
}

// A death in the lobby scores nothing and asks for the first level: {30, 0, 0}.
TEST_F(BattleEndTest, ALobbyDeathAsksForTheNextLevelWithoutAKing) {
  for (BattleMode mode : {BattleMode::Team2V2, BattleMode::RandomJoinOrCreate, BattleMode::Team1}) {
    SCOPED_TRACE(int(mode));
    SetUp();
    GameMgr::mode = mode;
    auto session = Network(true);
    PlayerRootScript* a = Fighter(1, -3);
    PlayerRootScript* b = Fighter(2, 3);
    OnTeam(a, 1);
    OnTeam(b, 2);
    GameMgr* mgr = Manager({a, b});
    mgr->IsInLobby = true;
    Settle();
    b->SetLastTakeDamager(a);
    b->health->TakeDamage(a, 100);
    EXPECT_EQ(a->info->score, 0);
    EXPECT_TRUE(mgr->characterWhoIsNotDeath.empty()) << "the lobby empties the living list";
    EXPECT_THAT(Custom(*session, CustomMsgType::load_scene_level), ElementsAre(LevelRequest(30, 0)));
    TearDown();
  }
}

// An uncredited death in two against two pays the victim's crown bonus to its opponents only, and
// the feed carries that bonus.
TEST_F(BattleEndTest, AnUncreditedTwoAgainstTwoDeathPaysOnlyTheVictimsOpponents) {
  struct Case {
    KingType crown;
    int bonus;
  };
  for (const Case& c : {Case{KingType::None0, 0}, Case{KingType::Red1, 1}, Case{KingType::Purple3, 2}}) {
    SCOPED_TRACE(int(c.crown));
    SetUp();
    GameMgr::mode = BattleMode::Team2V2;
    RecordScriptEvents();
    auto session = Network(true);
    PlayerRootScript* me = Fighter(1, -6, 1, true);
    PlayerRootScript* mate = Fighter(2, -2);
    PlayerRootScript* foe = Fighter(3, 2);
    PlayerRootScript* victim = Fighter(4, 6);
    OnTeam(me, 1);
    OnTeam(mate, 1);
    OnTeam(foe, 2);
    OnTeam(victim, 2);
    GameMgr* mgr = Manager({me, mate, foe, victim});
    Settle();
    victim->info->king_type = c.crown;
    Die(victim);
    EXPECT_EQ(me->info->score, c.bonus);
    EXPECT_EQ(mate->info->score, c.bonus);
    EXPECT_EQ(foe->info->score, 0) << "the victim's own team mate gets nothing";
    EXPECT_EQ(mgr->team1Score, 2 * c.bonus);
    EXPECT_EQ(mgr->team2Score, 0);
    EXPECT_THAT(FiredStarting("uib|Playe"), ElementsAre("uib|PlayeDie2V2|1004|P4|false|" + std::to_string(c.bonus)));
    TearDown();
  }
}

// A local victim is told it died in every mode; the comment trigger is left out in the wild melee
// and the duel.
TEST_F(BattleEndTest, ALocalVictimHearsItDiedAndTheCommentTriggerSkipsTheMeleeModes) {
  using M = BattleMode;
  for (M mode : {M::RandomJoinOrCreate, M::CreateOrJoinRoom, M::Team2V2, M::Team1, M::T1WildMelee, M::Guide, M::T1PK}) {
    SCOPED_TRACE(int(mode));
    SetUp();
    GameMgr::mode = mode;
    RecordScriptEvents();
    auto session = Network(true);
    PlayerRootScript* me = Fighter(1, -6, 1, true);
    PlayerRootScript* a = Fighter(2, 0);
    PlayerRootScript* b = Fighter(3, 6);
    OnTeam(me, 1);
    OnTeam(a, 2);
    OnTeam(b, 2);
    GameMgr* mgr = Manager({me, a, b});
    Settle();
    // Straight to the kill handler: in the guide the tutorial takes the health component's deaths.
    mgr->KillPlayer(a, false);
    EXPECT_THAT(FiredStarting("uib|SelfDie"), IsEmpty()) << "another's death";
    EXPECT_THAT(FiredStarting("ui|BattleMapComment_TriggerShow"), IsEmpty());
    mgr->KillPlayer(me, false);
    EXPECT_THAT(FiredStarting("uib|SelfDie"), ElementsAre("uib|SelfDie"));
    if (mode == M::T1WildMelee || mode == M::T1PK) {
      EXPECT_THAT(FiredStarting("ui|BattleMapComment_TriggerShow"), IsEmpty());
    } else {
      EXPECT_THAT(FiredStarting("ui|BattleMapComment_TriggerShow"),
                  ElementsAre("ui|BattleMapComment_TriggerShow|playerDie"));
    }
    TearDown();
  }
}

}  // namespace
}  // namespace chartest
