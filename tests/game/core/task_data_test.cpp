// The battle task figures reach the scripts when the host's statistics arrive after the battle's
// end.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/game/battle_end_fixture.h"

namespace chartest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Delivers the same statistics message before and after the round is over and compares the JSON
// event fired to the scripts with a golden string. Each case builds its own battle, puts figures
// on the players and the manager, and closes with TearDown to match its SetUp. The event has to
// wait for SyncGameRoundOver and then come once.
TEST_F(BattleEndTest, TheTaskFiguresFollowTheStatisticsAfterTheBattlesEnd) {
  struct Case {
    std::string name;
    BattleMode mode;
    BattleEntryMode entry;
    bool withLocal;
    std::string golden;
  };
  const std::vector<Case> cases = {
      {"two against two", BattleMode::Team2V2, BattleEntryMode::T2V2, true,
       R"({"gameMode":4,"game_map_mode":0,"killNum":2,"score":3,"win_round":1,"rank":2,"membersUUID":"1002",)"
       R"("useFacialTimes":2,"t1PlayerNum":4,"t2PlayerNum":2})"},
      // No teams: no team mate.
      {"free for all", BattleMode::RandomJoinOrCreate, BattleEntryMode::T1Melee, true,
       R"({"gameMode":1,"game_map_mode":0,"killNum":2,"score":3,"win_round":1,"rank":2,"membersUUID":"",)"
       R"("useFacialTimes":2,"t1PlayerNum":4,"t2PlayerNum":2})"},
      {"nobody local", BattleMode::RandomJoinOrCreate, BattleEntryMode::T1Melee, false,
       R"({"gameMode":1,"game_map_mode":0,"killNum":0,"rank":0,"membersUUID":"","useFacialTimes":2,)"
       R"("t1PlayerNum":4,"t2PlayerNum":2})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    GameMgr::mode = c.mode;
    GameMgr::EntryMode = c.entry;
    RecordScriptEvents();
    auto session = Network(false);
    // Seat 1 gets the figures below even when it is not local. The last case still expects killNum
    // 0, rank 0 and no score or win_round, so these must come from the local player.
    PlayerRootScript* me = Fighter(1, -6, 1, c.withLocal);
    PlayerRootScript* mate = Fighter(2, -2);
    PlayerRootScript* bot = Fighter(3, 2);
    PlayerRootScript* foe = Fighter(4, 6);
    if (c.mode == BattleMode::Team2V2) {
      OnTeam(me, 1);
      OnTeam(mate, 1);
      OnTeam(bot, 1);
      OnTeam(foe, 2);
    }
    bot->IsAI = true;  // a bot is nobody's team mate here, though listed after the human one
    GameMgr* mgr = Manager({me, mate, bot, foe});
    me->info->kill_num = 2;
    me->info->score = 3;
    me->info->win_level_count = 1;
    // With 5 points for the mate, 3 for seat 1 and 1 for the foe, a local seat 1 gets rank 2.
    mate->info->score = 5;
    foe->info->score = 1;
    mgr->UseFacialTimes = 2;
    mgr->PlayerNumFirstRoundOver = 4;
    mgr->TeamNumFirstRoundOver = 2;
    auto stats = MsgStream::Create(MsgType::GAME_STATISTICS_SYNC, CustomMsgType::none);
    stats->WriteByte(0);
    // In two against two the message has two more 32-bit numbers after the byte.
    if (c.mode == BattleMode::Team2V2) stats->Write(int32_t(0)).Write(int32_t(0));
    session->Receive(*stats);
    Frames(1);
    EXPECT_THAT(FiredStarting("battle|BATTLE_TASKS_DATA_EVENT|"), IsEmpty()) << "the battle goes on";
    mgr->SyncGameRoundOver(false);
    session->Receive(*stats);
    Frames(1);
    // The recording was not cleared, so a single entry also shows that the event fired once in
    // total.
    EXPECT_THAT(FiredStarting("battle|BATTLE_TASKS_DATA_EVENT|"),
                ElementsAre("battle|BATTLE_TASKS_DATA_EVENT|" + c.golden));
    TearDown();
  }
}

}  // namespace
}  // namespace chartest
