// Kill bookkeeping: the credit window on the real-time clock, streaks on the server clock, crown
// bonuses, the crown itself and its marker, the records a client that is not host takes, and the
// game manager's kill handler as host of a networked battle and offline.
#include <algorithm>
#include <array>
#include <cmath>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "characters/combat/team_markers.h"
#include "tests/characters/fight_fixture.h"
#include "game/core/game_mgr.h"
#include "net/battle/msg_stream.h"

namespace chartest {
namespace {

// Plays out kills between fighters and checks the counters, crowns, script events and room
// messages that follow. The narrower tests call PlayerInfo directly, while the battle tests enter
// the fighters in a GameMgr and let lethal damage start its kill handling. In both, Hit names the
// killer before the victim dies, because credit goes by the victim's last damager and the age of
// that hit. The tests move the clock themselves to place a kill inside or outside a time window.
class Scoring : public FightTest {
 protected:
  // The next-level request {30, king seat, 0} as the room client sends it.
  static Bytes LevelRequest(int king) {
    // The last field is eight zero bytes, the width of a 64-bit integer. Tests compare the whole
    // message, so the width matters as much as the values.
    Bytes b{1, uint8_t(MsgType::CUSTOM_CMD), uint8_t(CustomMsgType::load_scene_level)};
    PutInt(b, 30);
    PutInt(b, king);
    for (int k = 0; k < 8; ++k) b.push_back(0);
    return b;
  }
  // `victim` was just hit by `killer`.
  static void Hit(PlayerRootScript* victim, PlayerRootScript* killer) { victim->SetLastTakeDamager(killer); }
  // Every character in the game manager's lists, as the room client adds them.
  GameMgr* Manager(std::initializer_list<PlayerRootScript*> all) {
    GameMgr* mgr = scene->AddComponent<GameMgr>();
    mgr->IsInLobby = false;
    for (PlayerRootScript* p : all) {
      // Both lists start out equal. A death in a networked battle shortens only the second, whose
      // size the tests read.
      mgr->characterAllList.emplace_back(p);
      mgr->characterWhoIsNotDeath.emplace_back(p);
    }
    return mgr;
  }
  // A reference that is empty counts as hidden. Only the object's own active flag is read, not
  // that of its parents.
  static bool Shown(const rt::Ref<rt::GameObject>& go) { return go && go->activeSelf(); }
  // Seats 1 and 2 on team 1, 3 and 4 on team 2, in the game manager's lists, settled.
  std::array<PlayerRootScript*, 4> TwoAgainstTwo() {
    GameMgr::mode = BattleMode::Team2V2;
    std::array<PlayerRootScript*, 4> all{};
    for (int seat = 1; seat <= 4; ++seat) {
      // Seats 1 to 4 stand at -4.5, -1.5, 1.5 and 4.5, three apart and centred on zero.
      PlayerRootScript* p = Fighter(seat, 3.0f * float(seat) - 7.5f);
      p->teamHolder = p->gameObject()->AddComponent<TeamKeeper>();
      p->teamHolder->id = seat <= 2 ? 1 : 2;
      all[size_t(seat - 1)] = p;
    }
    // The manager is not returned from here; tests that need it fetch it with GameMgr::ins().
    Manager({all[0], all[1], all[2], all[3]});
    Settle();
    return all;
  }
  // Moves the clocks to the next whole second of real time, so that sums of seconds stay exact.
  void WholeSecond() {
    const double t = rt::Time::realtimeSinceStartupAsDouble();
    // From 12.4 s this advances 0.6 s. From exactly 12 s the small addition makes the ceiling 13,
    // so the clock moves a full second instead of standing still.
    clock.Advance(std::ceil(t + 1e-6) - t);
  }
};

TEST_F(Scoring, CreditNeedsAHitLessThanThreeRealSecondsOld) {
  PlayerRootScript* killer = Fighter(1, -3);
  Settle();
  struct Case {
    double since;
    bool credited;
  } const cases[] = {{2.99, true}, {3.0, false}, {7.5, false}};
  // Each case takes a new victim in the next seat, so no earlier hit or kill can affect it.
  int seat = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.since);
    PlayerRootScript* victim = Fighter(seat, 3.0f * float(seat));
    ++seat;
    // The hit must fall on a whole second: with a fractional start, rounding could turn the 3.0 s
    // case into slightly less than 3 and credit it.
    WholeSecond();
    Hit(victim, killer);
    clock.Advance(c.since);
    // The killer is shared by the cases, so its count is compared with the value just before the
    // kill: 0 to 1, then 1 and 1 again.
    const int kills = killer->info->kill_num;
    EXPECT_EQ(killer->info->KillSomeone(victim), c.credited);
    EXPECT_EQ(killer->info->kill_num, kills + (c.credited ? 1 : 0));
  }
  EXPECT_FALSE(killer->info->KillSomeone(killer));
  EXPECT_FALSE(killer->info->KillSomeone(nullptr));
}

TEST_F(Scoring, KillsEightSecondsApartMakeAStreakNineDoNot) {
  RecordScriptEvents();
  PlayerRootScript* killer = Fighter(1, -3);
  PlayerRootScript* v2 = Fighter(2, 3);
  PlayerRootScript* v3 = Fighter(3, 6);
  PlayerRootScript* v4 = Fighter(4, 9);
  Settle();
  PlayerInfo& k = *killer->info;
  Hit(v2, killer);
  ASSERT_TRUE(k.KillSomeone(v2));
  EXPECT_EQ(k.continue_kill_num, 1);  // the first kill of a battle
  clock.Advance(8);
  // The hit comes after the clock step. Made before it, it would be 8 s old and past the
  // three-second credit window.
  Hit(v3, killer);
  ASSERT_TRUE(k.KillSomeone(v3));
  EXPECT_EQ(k.continue_kill_num, 2);
  // The event carries the new streak and the ids of killer and victim, which are 1000 plus the
  // seat here. The first kill, a streak of 1, fired none.
  EXPECT_EQ(FiredStarting("uib|continue_kill_num"), std::vector<std::string>{"uib|continue_kill_num|2|1001|0|1003|0"});
  clock.Advance(9);
  Hit(v4, killer);
  ASSERT_TRUE(k.KillSomeone(v4));
  EXPECT_EQ(k.continue_kill_num, 1);
  // Of the three kills only the second continued a streak, and this count stays when the streak
  // falls back to 1.
  EXPECT_EQ(k.continue_kill2more_num, 1);
  EXPECT_EQ(FiredStarting("uib|continue_kill_num").size(), 1u);
  EXPECT_EQ(k.kill_num, 3);
  EXPECT_EQ(k.kill_num_not_die, 3);
  // Dying ends the streak and the run of kills.
  k.Die();
  EXPECT_EQ(k.continue_kill_num, 0);
  EXPECT_EQ(k.kill_num_not_die, 0);
  EXPECT_EQ(k.death_num, 1);
}

TEST_F(Scoring, AKillScoresOnePlusTheVictimsCrownBonus) {
  PlayerRootScript* killer = Fighter(1, -3);
  Settle();
  struct Case {
    KingType crown;
    int gain;
  } const cases[] = {{KingType::None0, 1}, {KingType::Red1, 2}, {KingType::Gold2, 2}, {KingType::Purple3, 3}};
  int seat = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.crown));
    PlayerRootScript* victim = Fighter(seat, 3.0f * float(seat));
    ++seat;
    // The crown is set directly, without the kills or wins that would earn it, so the gain depends
    // on this value alone.
    victim->info->king_type = c.crown;
    Hit(victim, killer);
    const int before = killer->info->score;
    ASSERT_TRUE(killer->info->KillSomeone(victim));
    EXPECT_EQ(killer->info->score - before, c.gain);
    // With nobody credited the others get the bonus alone.
    PlayerRootScript* bystander = Fighter(seat + 10, -9);
    // KillSelf is called on the character who is paid, with the dead one as argument. For Purple3
    // that pays 3 - 1 = 2.
    bystander->info->KillSelf(victim);
    EXPECT_EQ(bystander->info->score, c.gain - 1);
    EXPECT_EQ(bystander->info->score_kill_self_delta, c.gain - 1);
    rt::Object::DestroyImmediate(bystander->gameObject());
  }
}

TEST_F(Scoring, ACrownedTeamMateKilledPaysTheOtherTeam) {
  auto [a1, a2, b1, b2] = TwoAgainstTwo();
  GameMgr* mgr = GameMgr::ins();
  a2->info->king_type = KingType::Purple3;
  Hit(a2, a1);
  // The call still returns true although the killer gets neither the kill nor any points. Each
  // opponent gets the Purple3 bonus of 2, which makes 4 for team 2.
  EXPECT_TRUE(a1->info->KillSomeone(a2));
  EXPECT_EQ(a1->info->score, 0);
  EXPECT_EQ(a1->info->kill_num, 0);
  EXPECT_EQ(b1->info->score, 2);
  EXPECT_EQ(b2->info->score, 2);
  EXPECT_EQ(mgr->team2Score, 4);
  EXPECT_EQ(mgr->team1Score, 0);
}

TEST_F(Scoring, TheCrownFollowsKillsWithoutDyingAndLevelsWonInARow) {
  PlayerRootScript* p = Fighter(1, 0);
  Settle();
  PlayerInfo& in = *p->info;
  struct Case {
    int notDie, inARow;
    bool boss;
    KingType crown;
  } const cases[] = {
      {0, 0, false, KingType::None0}, {2, 1, false, KingType::None0},   {3, 0, false, KingType::Red1},
      {3, 1, false, KingType::Red1},  {3, 2, false, KingType::Purple3}, {0, 2, false, KingType::Gold2},
      {2, 5, false, KingType::Gold2}, {5, 5, true, KingType::None0},
  };
  // Three kills without dying give Red1, two levels in a row give Gold2, and both together
  // Purple3; flyAble overrides them all. One character runs through every case, so each crown must
  // also replace the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.notDie << " " << c.inARow << " " << c.boss);
    in.kill_num_not_die = c.notDie;
    in.king_ids_num = c.inARow;
    p->flyAble = c.boss;
    in.SyncKingType();
    EXPECT_EQ(in.king_type, c.crown);
    EXPECT_EQ(in.kingHead->kingType, c.crown);
  }
  // With flyAble still set, the missing crown below would prove nothing about the tutorial. The 5
  // levels in a row left from the last case and the 3 kills would otherwise give Purple3.
  p->flyAble = false;
  // The tutorial never changes crowns.
  GameMgr::mode = BattleMode::Guide;
  in.kill_num_not_die = 3;
  in.SyncKingType();
  EXPECT_EQ(in.king_type, KingType::None0);
}

TEST_F(Scoring, TheCrownMarkerEntersThenRests) {
  PlayerRootScript* p = Fighter(1, 0);
  Settle();
  KingHead& head = *p->info->kingHead;
  p->info->kill_num_not_die = 3;
  p->info->SyncKingType();  // Red1: the 2s
  // The marker numbers do not follow the crown numbers: Red1 uses the objects ending in 2, Gold2
  // those in 1, and Purple3 those in 3.
  EXPECT_TRUE(Shown(head.EffectKing2));
  EXPECT_FALSE(Shown(head.img_king2));
  Frames(120);
  head.SetKing(KingType::Red1);  // the same crown again changes nothing
  // 120 + 92 frames are 3.53 s since the entrance began. Had the repeated call restarted it, only
  // 1.53 s would have passed and the effect would still show.
  Frames(92);                    // past 3.5 s
  EXPECT_FALSE(Shown(head.EffectKing2));
  EXPECT_TRUE(Shown(head.img_king2));
  // A change during an entrance stops it; its effect stays hidden.
  head.SetKing(KingType::Gold2);
  Frames(30);
  head.SetKing(KingType::Purple3);
  // Four seconds also outlast the Gold2 entrance cut off after half a second, so a leftover of it
  // would have shown img_king1 by now.
  Frames(240);
  EXPECT_FALSE(Shown(head.EffectKing1));
  EXPECT_FALSE(Shown(head.img_king1));
  EXPECT_TRUE(Shown(head.img_king3));
  // A dead character's crown goes, with its information's crown.
  p->info->isNotAlive = true;
  head.SetKing(KingType::Gold2);
  EXPECT_EQ(head.kingType, KingType::None0);
  EXPECT_EQ(p->info->king_type, KingType::None0);
  EXPECT_FALSE(Shown(head.img_king3));
}

TEST_F(Scoring, AClientThatIsNotHostReDerivesTheCrownFromTheRecord) {
  for (bool host : {true, false}) {
    SCOPED_TRACE(host);
    auto session = Network(host);
    PlayerRootScript* p = Fighter(1, 0);
    Settle();
    auto record = MsgStream::Create(MsgType::GAME_STATISTICS_SYNC, CustomMsgType::none);
    // In order: id, kills 3, kills without dying 3, streak 1, score 9, levels in a row 2, last
    // kill time, crown total 2. The casts make the first and seventh fields eight bytes wide, as
    // the record needs.
    record->Write(int64_t(1001)).Write(3).Write(3).Write(1).Write(9).Write(2).Write(int64_t(0)).Write(2);
    auto parsed = MsgStream::Parse(record->data(), record->length());
    p->info->ReadStatistics(*parsed);
    EXPECT_EQ(p->info->kill_num_not_die, 3);
    // Both sides take the counters, but only the client derives Purple3 from the 3 and the 2; the
    // host's crown stays as it was.
    EXPECT_EQ(p->info->king_type, host ? KingType::None0 : KingType::Purple3);
    rt::Object::DestroyImmediate(p->gameObject());
    rt::Object::DestroyImmediate(server->gameObject());
  }
}

TEST_F(Scoring, TheHostsKillHandlerCreditsRecordsAndEndsTheLevel) {
  RecordScriptEvents();
  auto session = Network(true);
  PlayerRootScript* killer = Fighter(1, -3, 1, true);
  PlayerRootScript* victim = Fighter(2, 3);
  room->LocalPlayerSync = killer->syncPlayer.get();
  GameMgr* mgr = Manager({killer, victim});
  Settle();
  Hit(victim, killer);
  victim->health->TakeDamage(killer, 100);
  EXPECT_TRUE(victim->info->isNotAlive);
  EXPECT_EQ(mgr->characterWhoIsNotDeath.size(), 1u);
  EXPECT_EQ(killer->info->kill_num, 1);
  // One for the kill and three as the last one standing.
  EXPECT_EQ(killer->info->score, 4);
  EXPECT_EQ(victim->info->death_num, 1);
  EXPECT_EQ(victim->lastTakeDamager(), nullptr);
  EXPECT_EQ(FiredStarting("uib|PlayeWasKill"), std::vector<std::string>{"uib|PlayeWasKill|1001||1002||1"});
  EXPECT_EQ(FiredStarting("uib|PlayerKingScore"), std::vector<std::string>{"uib|PlayerKingScore|1001||3"});
  // The next level is asked for, naming the king's seat.
  auto sent = OfType(*session, MsgType::CUSTOM_CMD);
  // The request is counted rather than the list compared, so other custom commands may be among
  // the messages.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), LevelRequest(1)), 1);
  EXPECT_TRUE(mgr->HasSendChangeMap);
}

TEST_F(Scoring, AFreeForAllLevelEndsOnceAndTheLastTwoGetTheirCue) {
  auto session = Network(true);
  PlayerRootScript* a = Fighter(1, -6);
  PlayerRootScript* b = Fighter(2, 0);
  PlayerRootScript* c = Fighter(3, 6);
  GameMgr* mgr = Manager({a, b, c});
  Settle();
  Hit(c, a);
  c->health->TakeDamage(a, 100);
  // The cue's timer starts at 10 when two are left and goes to -1 once only one is.
  EXPECT_EQ(mgr->leftTwoAudioTimer, 10);
  EXPECT_TRUE(OfType(*session, MsgType::CUSTOM_CMD).empty());
  Hit(b, a);
  b->health->TakeDamage(a, 100);
  EXPECT_EQ(mgr->leftTwoAudioTimer, -1);
  // A later death in the same level asks for nothing more.
  a->health->TakeDamage(nullptr, 100);
  EXPECT_TRUE(a->info->isNotAlive);
  EXPECT_EQ(OfType(*session, MsgType::CUSTOM_CMD), std::vector<Bytes>{LevelRequest(1)});
  EXPECT_EQ(a->info->score, 1 + 1 + 3);
}

TEST_F(Scoring, ATwoAgainstTwoLevelEndsWhenOneTeamIsGone) {
  RecordScriptEvents();
  auto session = Network(true);
  auto [a1, a2, b1, b2] = TwoAgainstTwo();
  GameMgr* mgr = GameMgr::ins();
  b1->info->king_ids_num = 2;
  Hit(b1, a1);
  b1->health->TakeDamage(a1, 100);
  EXPECT_EQ(b1->info->king_ids_num, 0);  // a killed winner's run ends
  // b2 still stands, so the first death must not end the level.
  EXPECT_TRUE(OfType(*session, MsgType::CUSTOM_CMD).empty());
  Hit(b2, a2);
  b2->health->TakeDamage(a2, 100);
  // A team win names no single king, so the seat in the request is 0.
  EXPECT_EQ(OfType(*session, MsgType::CUSTOM_CMD), std::vector<Bytes>{LevelRequest(0)});
  for (PlayerRootScript* p : {a1, a2}) {
    EXPECT_EQ(p->info->king_ids_num, 1);
    EXPECT_EQ(p->info->score, 1 + 3);
  }
  EXPECT_EQ(mgr->team1Score, 8);
  EXPECT_EQ(FiredStarting("uib|PlayeWin2V2").size(), 2u);
}

TEST_F(Scoring, ADeathLongAfterTheLastHitPaysTheCrownToEveryoneElse) {
  RecordScriptEvents();
  auto session = Network(true);
  PlayerRootScript* a = Fighter(1, -6);
  PlayerRootScript* b = Fighter(2, 0);
  PlayerRootScript* c = Fighter(3, 6);
  Manager({a, b, c});
  Settle();
  b->info->king_type = KingType::Red1;
  Hit(b, a);
  clock.Advance(3.5);
  b->health->TakeDamage(nullptr, 100);
  EXPECT_TRUE(b->info->isNotAlive);
  EXPECT_EQ(a->info->kill_num, 0);
  // Red1's bonus of 1 goes to both survivors, even to the one whose hit came too early. Two are
  // still alive, so nobody gets the 3 points for winning.
  EXPECT_EQ(a->info->score, 1);
  EXPECT_EQ(c->info->score, 1);
  EXPECT_EQ(FiredStarting("uib|PlayeWasKill"), std::vector<std::string>{"uib|PlayeWasKill|nil|nil|1002||1"});
}

TEST_F(Scoring, OfflineADeathEndsTheRoundInSlowMotionAndScoresNothing) {
  PlayerRootScript* killer = Fighter(1, -3, 1, true);
  PlayerRootScript* victim = Fighter(2, 3);
  GameMgr* mgr = Manager({killer, victim});
  Settle();
  Hit(victim, killer);
  victim->health->TakeDamage(killer, 100);
  EXPECT_TRUE(victim->info->isNotAlive);
  EXPECT_FLOAT_EQ(rt::Time::timeScale(), 0.3f);
  EXPECT_EQ(killer->info->score, 0);
  // Unlike the host's handler, the offline one leaves the victim in the list of the living.
  EXPECT_EQ(mgr->characterWhoIsNotDeath.size(), 2u);
  // 89 frames are 1.48 s of real time but only 0.45 s of slowed game time. A timer on the slowed
  // clock would need 300 frames to reach 1.5 s.
  Frames(89);
  EXPECT_FLOAT_EQ(rt::Time::timeScale(), 0.3f);
  Frames(2);  // 1.5 s of real time
  EXPECT_FLOAT_EQ(rt::Time::timeScale(), 1);
}

}  // namespace
}  // namespace chartest
