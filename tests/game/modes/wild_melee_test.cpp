// The wild melee and melee PK lives: the count-down at each death and its script events, the
// respawn queue (5 s after each death with lives left, the host's spawn pick and message, the
// other clients following it), the host's request to end the round, the ranks by final death
// time, and the round over's result in both modes.
#include <gmock/gmock.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "app/resources/effects_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "combat/weapons/dark_cricle_object.h"
#include "game/core/game_mgr.h"
#include "game/core/global_error.h"
#include "game/modes/wild_melee_mgr.h"
#include "tests/game/level_flow_fixture.h"
#include "net/battle/msg_stream.h"
#include "runtime/engine/transform.h"

namespace leveltest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using MsgPtr = std::shared_ptr<MsgStream>;

using Bytes = RecordingBattleSession::Bytes;

// Tests that loop over modes or roles call SetUp and TearDown by hand for each case, inside the
// pair the framework runs itself. Set-up therefore happens twice in a row at the start and
// tear-down twice in a row at the end, and both must bear that.
class WildMeleeTest : public LevelFlowTest {
 protected:
  void SetUp() override {
    LevelFlowTest::SetUp();
    services->AddComponent<EffectsLoader>();
    mgr->IsInLobby = false;
  }
  void Mode(BattleMode mode) {
    // Both values matter: the mode decides whether there are lives at all, and the kill handler
    // looks at the entry mode before it queues a respawn. A mode other than T1PK gets the
    // wild-melee entry mode here, even one without lives.
    GameMgr::mode = mode;
    GameMgr::EntryMode = mode == BattleMode::T1PK ? BattleEntryMode::T1MeleePK : BattleEntryMode::T1WildMelee;
  }
  // A level with four spawn points, loaded and newest.
  void Level() {
    rt::GameObject* go = rt::GameObject::Create("MeleeLevel");
    // The level is activated only after its four points are attached, so it never comes up with a
    // partial list.
    go->SetActive(false);
    auto* info = go->AddComponent<SceneLevelInfo>();
    for (int i = 0; i < 4; ++i) {
      rt::GameObject* p = rt::GameObject::Create("P" + std::to_string(i + 1), go->transform());
      p->transform()->SetPosition(Point(i));
      info->playerInitedPos.emplace_back(p->transform());
    }
    go->SetActive(true);
  }
  // The points run from (0, 1.5, 8) for index 0 to (0, 4.5, -7) for index 3. Neighbours are about
  // 5 units apart, so a character's position tells which index was used.
  static rt::Vector3 Point(int i) { return {0, 1.5f + float(i), 8.0f - 5.0f * float(i)}; }

  // Me (seat 1, local), a (seat 2) and a bot (seat 3), named, in a networked battle.
  void Battle(bool host, BattleMode mode = BattleMode::T1WildMelee) {
    Mode(mode);
    Level();
    session = Network(host);
    me = Seat(1, true);
    a = Seat(2);
    bot = Seat(3, false, true);
    for (PlayerRootScript* p : {me, a, bot}) {
      // The two names differ on purpose: the script events carry characterName as battle_name and
      // base_info_name as role_name, and a swap would show.
      p->info->base_info_name = "Acc" + std::to_string(p->info->id_in_room);
      p->info->characterName = "Hero" + std::to_string(p->info->id_in_room);
      // This list decides who counts as living. A kill takes the character out and a respawn must
      // put it back.
      mgr->characterWhoIsNotDeath.emplace_back(p);
    }
    RecordScriptEvents();
    // 40 frames at 60 a second are about 0.67 s.
    Frames(40);  // past the half second in which deaths are dropped
  }
  // The character's health reached 0: the kill handler as every client runs it.
  void Die(PlayerRootScript* p, bool force = false) {
    p->health->SetHp(0);
    p->info->isNotAlive = true;
    mgr->KillPlayer(p, force);
  }
  // The prefix has to match the event names letter for letter, including their spelling, or the
  // list would be empty and the checks for silence would pass without proof.
  std::vector<std::string> Melee() const { return FiredStarting("uib|WildMelle"); }
  // The recorded events live on the script side, so the list is emptied there; later checks then
  // see only what fired afterwards.
  void ClearFired() { lua->state()->Eval("fired = {}"); }
  // The GAME_PLAYER_RELIVE messages sent: {seat, spawn index} each.
  std::vector<std::pair<int, int>> Relives() const {
    // A message is 7 bytes: a leading byte, the type, the seat, then the spawn index in four bytes
    // with the lowest first. Index 3 arrives as 3, 0, 0, 0.
    std::vector<std::pair<int, int>> out;
    for (const Bytes& b : session->sent)
      if (b.size() == 7 && b[1] == uint8_t(MsgType::GAME_PLAYER_RELIVE))
        out.emplace_back(b[2], int(uint32_t(b[3]) | uint32_t(b[4]) << 8 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 24));
    return out;
  }
  // Builds the same 7 bytes that Relives() reads, so a test can play the host's part towards
  // another client.
  static Bytes ReliveMessage(int seat, int32_t index) {
    Bytes b{1, uint8_t(MsgType::GAME_PLAYER_RELIVE), uint8_t(seat)};
    for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(index) >> (8 * k)));
    return b;
  }
  // A NaN coordinate makes the comparison false, so a character moved to a place that is not a
  // number is never near anything.
  static bool Near(rt::Vector3 x, rt::Vector3 y) { return (x - y).magnitude() < 1e-3f; }
  // The count must be exactly one, so a character entered twice after a respawn fails as well as
  // one left out.
  bool Living(PlayerRootScript* p) const {
    return std::count(mgr->characterWhoIsNotDeath.begin(), mgr->characterWhoIsNotDeath.end(),
                      rt::Ref<PlayerRootScript>(p)) == 1;
  }
  // Seconds of game time until `p` is alive again (at most 10); negative when it never is.
  double SecondsToRevive(PlayerRootScript* p) {
    // The result is only exact to a frame, which is why callers allow 1.5 / 60 s. The -1 for a
    // timeout fails both the comparisons with a time and the checks for more than 0.
    const double t0 = rt::Time::time();
    return RunUntil([p] { return !p->info->isNotAlive; }, 10) ? rt::Time::time() - t0 : -1;
  }

  std::shared_ptr<RecordingBattleSession> session;
  PlayerRootScript* me = nullptr;
  PlayerRootScript* a = nullptr;
  PlayerRootScript* bot = nullptr;
};

TEST_F(WildMeleeTest, EveryDeathTakesALifeAndOnlyDeathsWithLivesLeftQueueARespawn) {
  struct Case {
    BattleMode mode;
    int lives;
    int deathsKept;  // of a death count of 7 set
  } cases[] = {{BattleMode::T1WildMelee, 5, 7}, {BattleMode::T1PK, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    SetUp();
    Battle(true, c.mode);
    // The length is given because a plain literal would end at the first zero byte. The expected
    // event shows just Hero1, so the padding bytes must be dropped before the name is sent.
    me->info->characterName = std::string("Hero1\0\0", 7);
    WildMeleeMgr::SyncRoomInfo();
    WildMeleeMgr* melee = WildMeleeMgr::ins();
    ASSERT_NE(melee, nullptr);
    EXPECT_EQ(melee->gameObject(), mgr->gameObject()) << "it lives on the game manager's object";
    EXPECT_EQ(melee->MaxHerat, c.lives);
    const std::string heart = std::to_string(c.lives);
    // Seat 1 has uuid 1001, seat 2 has 1002 and seat 3 has 1003. The record is compared as text,
    // so the order of its keys counts too.
    const std::string mine =
        R"({"uuid":"1001","head":0,"battle_name":"Hero1","role_name":"Acc1","heart":)" + heart + "}";
    EXPECT_THAT(
        Melee(),
        ElementsAre(
            "uib|WildMelleMode_RefreshData|" + mine, "uib|WildMelleMode_RefreshData|" + mine,
            R"(uib|WildMelleMode_RefreshData|{"uuid":"1002","head":0,"battle_name":"Hero2","role_name":"Acc2","heart":)" +
                heart + "}",
            R"(uib|WildMelleMode_RefreshData|{"uuid":"1003","head":0,"battle_name":"Hero3","role_name":"Acc3","heart":)" +
                heart + "}"))
        << "the local player once first, then everyone";
    EXPECT_EQ(melee->Total(), 3);
    WildMeleeMgr::SyncRoomInfo();
    EXPECT_EQ(melee->Total(), 3) << "a player is counted once";

    ClearFired();
    std::vector<std::string> expected;
    for (int death = 1; death <= c.lives; ++death) {
      Die(me);
      const int left = c.lives - death;
      // The event carries the uuid, the lives left and the full number of lives: the first death
      // in wild melee gives 1001|4|5.
      expected.push_back("uib|WildMelleMode_SomeOneBeKill|1001|" + std::to_string(left) + "|" + heart);
      if (left > 0) expected.push_back("uib|WildMelleMode_ReliveTimer|5");
      // No frame runs between the deaths, so nothing leaves the queue meanwhile. With 5 lives its
      // size goes 1, 2, 3, 4, 4, because the last death adds no entry.
      EXPECT_EQ(melee->m_deadQueue.size(), size_t(std::min(death, c.lives - 1)));
    }
    // The result event follows the local player's last death and comes once, after that death's
    // own event.
    expected.push_back("uib|WildMelleMode_BattleResult|0|0");
    EXPECT_THAT(Melee(), ElementsAreArray(expected));
    // INT32_MAX stands for a player who still has lives. Record 0 belongs to the local player, who
    // was added first; record 1 must stay untouched by these deaths.
    EXPECT_NE(melee->m_heartEquelZero[0].deadTime, INT32_MAX) << "the last life stamps the death time";
    EXPECT_EQ(melee->m_heartEquelZero[1].deadTime, INT32_MAX);

    // With no life left, a death takes nothing and queues nothing.
    ClearFired();
    Die(me);
    EXPECT_THAT(Melee(), IsEmpty());
    EXPECT_EQ(melee->m_deadQueue.size(), size_t(c.lives - 1));
    // Wild melee stores the 7 as given, while melee PK holds the count at its 3 lives.
    me->info->SetDeathNum(7);
    EXPECT_EQ(me->info->DeathNum(), c.deathsKept) << "melee PK counts no more deaths than lives";
    TearDown();
  }
}

TEST_F(WildMeleeTest, TheStartOfPlaySendsThePlayersDataSoLivesCountFromTheFirstDeath) {
  for (BattleMode mode : {BattleMode::T1WildMelee, BattleMode::RandomJoinOrCreate}) {
    SCOPED_TRACE(int(mode));
    SetUp();
    Battle(true, mode);
    mgr->mLoadMapInfo = {101, 0, 0};
    mgr->SyncStartGame({101, 0, 0}, false);
    // Mode() gave this case the wild-melee entry mode too, so the absence of a manager comes from
    // the battle mode alone. The branch has to tear down by itself, because continue skips the
    // call at the end of the loop.
    if (mode != BattleMode::T1WildMelee) {
      EXPECT_EQ(WildMeleeMgr::ins(), nullptr) << "no lives outside the lives modes";
      EXPECT_THAT(Melee(), IsEmpty());
      TearDown();
      continue;
    }
    ASSERT_NE(WildMeleeMgr::ins(), nullptr);
    // Four events for three players, as the local player's data is sent once ahead of the full
    // round.
    EXPECT_EQ(FiredStarting("uib|WildMelleMode_RefreshData|").size(), 4u);
    EXPECT_EQ(WildMeleeMgr::ins()->Total(), 3);
    Die(a);
    EXPECT_THAT(FiredStarting("uib|WildMelleMode_SomeOneBeKill|"),
                ElementsAre("uib|WildMelleMode_SomeOneBeKill|1002|4|5"));
    TearDown();
  }
}

TEST_F(WildMeleeTest, ADeathBeforeTheDataWasSentQueuesARespawnAndALeaverIsNotQueued) {
  Battle(true);
  // SyncRoomInfo has not run, so the lives table is still empty: the death finds no life to take
  // and fires no kill event, but it still starts the timer and joins the queue.
  Die(me);
  WildMeleeMgr* melee = WildMeleeMgr::ins();
  ASSERT_NE(melee, nullptr);
  EXPECT_THAT(Melee(), ElementsAre("uib|WildMelleMode_ReliveTimer|5")) << "no life is taken yet";
  EXPECT_EQ(melee->m_deadQueue.size(), 1u);
  Die(a, true);
  EXPECT_EQ(melee->m_deadQueue.size(), 1u) << "a forced kill (the player left) is not revived";
  // The player who left must not get the shield effect that comes with a respawn.
  EXPECT_TRUE(a->parkour_effect_defense.get() == nullptr);

  // Outside the wild-melee entry modes the kill handler queues nothing.
  GameMgr::EntryMode = BattleEntryMode::T1Melee;
  Die(bot);
  EXPECT_EQ(melee->m_deadQueue.size(), 1u);
}

TEST_F(WildMeleeTest, TheHostRevivesEachPlayerFiveSecondsAfterItsDeathNeverTwiceAtOnePoint) {
  Battle(true);
  WildMeleeMgr::SyncRoomInfo();
  Die(a);
  // 60 frames put the second death 1 s after the first, so the two respawns fall due at different
  // times: 4 s from here for the first and 1 s after that for the second.
  Frames(60);
  Die(bot);
  // The kill events of both deaths are dropped here, so the later check for silence speaks only
  // about the respawns.
  ClearFired();
  // Each one as it comes back: at its spawn point, with full health and the shield.
  const auto revived = [this](PlayerRootScript* p, int index) {
    EXPECT_TRUE(Near(Hip(p), Point(index))) << Hip(p).y << " " << Hip(p).z;
    EXPECT_TRUE(Living(p));
    EXPECT_EQ(p->health->hp(), 100);
    // A new life starts with this time already at 0.5 s, the span in which deaths are dropped, so
    // a character killed right after its return still loses a life.
    EXPECT_NEAR(p->health->timeFromAwake, 0.5f, 1.5f / 60) << "its deaths count at once";
    EXPECT_NEAR(p->info->timeForPlayerDropFromSky, 2, 1.5f / 60);
    EXPECT_FALSE(p->info->CanTakeDamage) << "the shield is up";
    EXPECT_TRUE(p->parkour_effect_defense.get() != nullptr);
  };
  EXPECT_NEAR(SecondsToRevive(a), 4.0, 1.5 / 60) << "5 s after its death";
  EXPECT_TRUE(bot->info->isNotAlive);
  auto sent = Relives();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, 2);
  EXPECT_NE(sent[0].second, 0) << "the battle's first respawn never uses point 0";
  revived(a, sent[0].second);
  EXPECT_NEAR(SecondsToRevive(bot), 1.0, 1.5 / 60);
  sent = Relives();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].first, 3);
  // The pick avoids the index used last. For the first respawn of the battle, index 0 counts as
  // already used.
  EXPECT_NE(sent[1].second, sent[0].second);
  revived(bot, sent[1].second);
  EXPECT_THAT(Melee(), IsEmpty()) << "the timers are the local player's only";
  // Five seconds after the bot's return plus two frames of margin, since the shield may end a
  // frame late.
  Frames(5 * 60 + 2);
  EXPECT_TRUE(bot->info->CanTakeDamage) << "the shield lasts 5 s";

  // Many respawns in a row: never the same point twice running.
  WildMeleeMgr* melee = WildMeleeMgr::ins();
  for (int i = 0; i < 8; ++i) {
    PlayerRootScript* p = i % 2 ? a : bot;
    // The lives are refilled by hand, as the table is in seat order and seat 2 sits at index 1.
    // Each of the two has 4 lives left and dies four more times here; without the refill the last
    // death would queue nothing and the respawn would never come.
    melee->m_role_heartDic[size_t(p->info->id_in_room - 1)].second = 5;
    Die(p);
    ASSERT_GT(SecondsToRevive(p), 0);
  }
  sent = Relives();
  // Two respawns from the first part and eight from the loop.
  ASSERT_EQ(sent.size(), 10u);
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_NE(sent[i].second, sent[i - 1].second) << i;
  EXPECT_TRUE(melee->m_deadQueue.empty());

  // The local player's own respawn is announced to its timer.
  ClearFired();
  Die(me);
  ASSERT_GT(SecondsToRevive(me), 0);
  // The timer gets 5 at the death and 0 at the return, so the countdown ends with the actual
  // respawn and not by its own clock.
  EXPECT_THAT(Melee(), ElementsAre("uib|WildMelleMode_SomeOneBeKill|1001|4|5", "uib|WildMelleMode_ReliveTimer|5",
                                   "uib|WildMelleMode_ReliveTimer|0"));
}

TEST_F(WildMeleeTest, OtherClientsReviveOnlyOnTheHostsMessageAndEachMessageTakesTheQueuesHead) {
  Battle(false);
  WildMeleeMgr::SyncRoomInfo();
  WildMeleeMgr* melee = WildMeleeMgr::ins();
  Die(a);
  Die(bot);
  Die(me);
  // 6 s is longer than the 5 s wait, so the time alone has passed for all three entries and they
  // must still be waiting.
  Frames(6 * 60);
  EXPECT_TRUE(a->info->isNotAlive) << "no revival without the host";
  EXPECT_THAT(Relives(), IsEmpty());
  EXPECT_EQ(melee->m_deadQueue.size(), 3u);

  // Seat 2 died first and stands at the head of the queue, so here the message and the entry it
  // removes belong together.
  session->Receive(ReliveMessage(2, 3));
  Frames(1);
  EXPECT_FALSE(a->info->isNotAlive);
  EXPECT_TRUE(Near(Hip(a), Point(3)));
  EXPECT_EQ(melee->m_deadQueue.size(), 2u);
  // A seat nobody holds, and a point the level does not have, still take one entry each.
  session->Receive(ReliveMessage(9, 1));
  // Seat 3 exists but the level has only indices 0 to 3, so the bot stays dead. Together with the
  // message for seat 9 this takes the queue from 2 entries to 0: an entry is removed by order and
  // not matched to the seat.
  session->Receive(ReliveMessage(3, 99));
  Frames(1);
  EXPECT_TRUE(bot->info->isNotAlive);
  EXPECT_TRUE(melee->m_deadQueue.empty());

  // A point that is not a place raises the physics error and moves nobody.
  SceneLevelInfo* level = mgr->topSceneLevelInfo();
  ASSERT_NE(level, nullptr);
  // Point 2 is given a height that is not a number, to reach the position check with an index that
  // is itself valid.
  level->playerInitedPos[2]->SetPosition({0, std::numeric_limits<float>::quiet_NaN(), 0});
  const rt::Vector3 before = Hip(bot);
  // The queue was emptied above, so the bot is queued again to give the next message an entry to
  // take.
  melee->ReliveController(bot);
  session->Receive(ReliveMessage(3, 2));
  Frames(1);
  EXPECT_EQ(GlobalError::_ErrorCodePhysicsNow, GlobalError::ErrorCode::ErrorCodePhysics_GameMgrParkour);
  EXPECT_TRUE(Near(Hip(bot), before));
  EXPECT_TRUE(melee->m_deadQueue.empty());
}

TEST_F(WildMeleeTest, OfflineTheRespawnIsPickedAndDoneHere) {
  Mode(BattleMode::T1WildMelee);
  Level();
  a = Seat(2);
  bot = Seat(3);
  WildMeleeMgr* melee = WildMeleeMgr::ins();
  ASSERT_NE(melee, nullptr);
  // Starts at 0 because the first pick must differ from 0 as well; after that it holds the index
  // of the round before.
  int last = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    PlayerRootScript* p = round % 2 ? a : bot;
    p->health->SetHp(0);
    p->info->isNotAlive = true;
    // The kill handler is not run here, so the dead character is taken off the living list by
    // hand. Otherwise its return would leave it there twice and Living() would fail.
    std::erase(mgr->characterWhoIsNotDeath, rt::Ref<PlayerRootScript>(p));
    melee->ReliveController(p);
    // The wait counts from the call to ReliveController just above, so the full 5 s are left.
    EXPECT_NEAR(SecondsToRevive(p), 5.0, 1.5 / 60);
    EXPECT_TRUE(Living(p));
    EXPECT_NE(melee->m_lastBornIndex, last) << "a fresh point each time, never 0 first";
    EXPECT_TRUE(Near(Hip(p), Point(melee->m_lastBornIndex)));
    last = melee->m_lastBornIndex;
  }
}

TEST_F(WildMeleeTest, TheHostAsksOnceForTheRoundsEndOneFrameAfterOnlyOnePlayerHasLivesLeft) {
  for (bool host : {true, false}) {
    SCOPED_TRACE(host ? "host" : "other client");
    SetUp();
    Battle(host, BattleMode::T1PK);
    WildMeleeMgr::SyncRoomInfo();
    // Melee PK has 3 lives, so this puts one player out and leaves two. The two frames that follow
    // give a premature request time to show up.
    for (int i = 0; i < 3; ++i) Die(a);
    Frames(2);
    EXPECT_THAT(Custom(*session, CustomMsgType::game_round_over_force), IsEmpty()) << "two still have lives";
    Die(bot);
    Die(bot);
    Die(bot);
    // Checked before any frame runs: the request is not sent from inside the kill itself but on
    // the next frame.
    EXPECT_THAT(Custom(*session, CustomMsgType::game_round_over_force), IsEmpty()) << "one frame later";
    Frames(1);
    // A further death and another sync of the room after the request must not cause a second one.
    Die(me);
    WildMeleeMgr::SyncRoomInfo();
    Frames(3);
    EXPECT_EQ(Custom(*session, CustomMsgType::game_round_over_force).size(), host ? 1u : 0u);
    // The flag that stops a repeat is set only where the request was sent, so it stays false on
    // the other client.
    EXPECT_EQ(WildMeleeMgr::ins()->m_hasSendForceGameOver, host);
    TearDown();
  }
}

TEST_F(WildMeleeTest, RanksFollowTheFinalDeathTimeThenTheLargerUuidAndAreComputedOnce) {
  Mode(BattleMode::T1WildMelee);
  WildMeleeMgr* melee = WildMeleeMgr::ins();
  ASSERT_NE(melee, nullptr);
  // "10" and "9" died in the same second: read as numbers, 10 is the larger.
  melee->m_heartEquelZero = {{"9", 100}, {"10", 100}, {"7"}, {"-4", 100}, {"12", 50}};
  // "7" was given no time and ranks first as still alive. At time 100 the order is 10, 9, -4 by
  // number; as text, "9" would beat "10". "12" died earliest and is last, and the unknown "123456"
  // gets rank 1.
  struct Case {
    std::string uuid;
    int rank;
  } cases[] = {{"7", 1}, {"10", 2}, {"9", 3}, {"-4", 4}, {"12", 5}, {"123456", 1}};
  for (const Case& c : cases) EXPECT_EQ(melee->GetRank(c.uuid), c.rank) << c.uuid;
  // This change would lift "12" to the top group if the order were worked out afresh. Ranks are
  // fixed by the first request, so final death times must be in place before anyone asks.
  melee->m_heartEquelZero[4].deadTime = INT32_MAX;
  EXPECT_EQ(melee->GetRank("12"), 5) << "ranks are not computed again";
  EXPECT_EQ(melee->Total(), 0) << "the total counts the lives table, not the records";
}

TEST_F(WildMeleeTest, TheRoundOverResultTakesTheManagersRanksAndTotal) {
  Battle(true);
  WildMeleeMgr::SyncRoomInfo();
  // Five deaths use up the bot's lives. The two others keep theirs, so seat 2 with uuid 1002 comes
  // first and the local player with 1001 second.
  for (int i = 0; i < 5; ++i) Die(bot);
  me->info->gen_coin = 5;
  room->LocalPlayerSync = me->syncPlayer.get();
  mgr->SyncGameRoundOver(false);
  const auto results = FiredStarting("battle|_CheckBattleResultReward|");
  ASSERT_EQ(results.size(), 1u);
  const auto record = nlohmann::json::parse(results[0].substr(std::string("battle|_CheckBattleResultReward|").size()));
  // The bot went out first (last place); of the two alive the larger uuid ranks first.
  EXPECT_EQ(record["total"], 3);
  EXPECT_EQ(record["rank"], 2);
  const auto bots = FiredStarting("battle|_CheckAIResultReward|");
  ASSERT_EQ(bots.size(), 1u);
  EXPECT_EQ(bots[0], "battle|_CheckAIResultReward|uuid:1003,total:3,rank:3,mode:4,score:0,map:0,kill:0,zero:3,");
  // The two checks below need 3 s to pass after the round over, plus two frames of margin; the
  // reward events above were already there at once.
  Frames(3 * 60 + 2);
  EXPECT_THAT(FiredStarting("battle|_CheckBattleResultAd|"), ElementsAre("battle|_CheckBattleResultAd|5|2|3"));
  const auto shown = FiredStarting("uib|SyncGameRoundOver|");
  ASSERT_EQ(shown.size(), 1u);
  // The local row: 1, uuid, head, sex, level, two names, score, coin, exp, two season values,
  // kills, deaths, place, multiplier.
  std::vector<std::string> values;
  // Splits at each bar and keeps empty fields, so the positions stay fixed. After the last piece
  // no bar is found, and the end marker passed on to the start position stops the loop.
  for (size_t at = 0, bar; at != std::string::npos; at = bar == std::string::npos ? bar : bar + 1) {
    bar = shown[0].find('|', at);
    values.push_back(shown[0].substr(at, bar == std::string::npos ? bar : bar - at));
  }
  // Two parts of the event name and the 16 values of the row. The uuid is the second value and so
  // lands at index 3, and the place is the fifteenth at index 16.
  ASSERT_EQ(values.size(), 18u);
  EXPECT_EQ(values[3], "1001");
  EXPECT_EQ(values[16], "2") << "the manager's place";
}

TEST_F(WildMeleeTest, ABlackHoleTakesEveryLifeLeftAtOnceAndOnlyFromPlayersWithLives) {
  struct Case {
    BattleMode mode;
    int deaths;  // the local player's death count after the black hole
  } cases[] = {{BattleMode::T1WildMelee, 2}, {BattleMode::T1PK, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    SetUp();
    Battle(true, c.mode);
    WildMeleeMgr::SyncRoomInfo();
    WildMeleeMgr* melee = WildMeleeMgr::ins();
    Die(me);
    Die(me);
    ClearFired();
    // Cleared so that the black hole's message is the first one and can be read at index 0.
    session->sent.clear();
    // Two deaths came before, so the remaining lives (3 of 5, or 1 of 3) go in one step with one
    // event that shows 0 left. Wild melee leaves the death count at 2, while melee PK raises it to
    // 3.
    melee->SendBlackHoleKillSomeone(me);
    EXPECT_EQ(melee->m_deathSeason, 1);
    EXPECT_EQ(me->info->DeathNum(), c.deaths) << "melee PK counts the full lives";
    EXPECT_THAT(Melee(), ElementsAre("uib|WildMelleMode_SomeOneBeKill|1001|0|" + std::to_string(melee->MaxHerat)));
    ASSERT_EQ(session->sent.size(), 1u);
    MsgPtr sent = session->SentMessage(0);
    // The stream is read in the order it was written: the victim's uuid first, then the death
    // time. The same time must be in the local record, so that each client ranks by one value.
    EXPECT_EQ(sent->Type(), MsgType::GAME_BLACKHOLE_KILL_SOMEONE);
    EXPECT_EQ(sent->Long(), 1001);
    const int32_t deadTime = sent->Int();
    EXPECT_EQ(melee->m_heartEquelZero[0].deadTime, deadTime);
    // No lives left: the black hole sends nothing more; the death it deals queues no respawn.
    const size_t queued = melee->m_deadQueue.size();
    melee->SendBlackHoleKillSomeone(me);
    EXPECT_EQ(session->sent.size(), 1u);
    Die(me);
    EXPECT_EQ(melee->m_deadQueue.size(), queued);
    // A player who is in no lives table is no one's kill.
    ClearFired();
    // An unknown uuid is ignored without an event, so a late message about someone who is not in
    // the table does no harm to the display.
    melee->SyncBlackHoleKillSomeone("424242", 5);
    EXPECT_THAT(Melee(), IsEmpty());
  }
}

TEST_F(WildMeleeTest, TheHostsBlackHoleCoreTakesEveryLifeOfEachCharacterItReachesBeforeItsDamage) {
  struct Case {
    bool host;
    size_t kills;  // GAME_BLACKHOLE_KILL_SOMEONE messages sent
    int32_t livesLeft;
  } cases[] = {{true, 2, 0}, {false, 0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    SetUp();
    Battle(c.host);
    WildMeleeMgr::SyncRoomInfo();
    WildMeleeMgr* melee = WildMeleeMgr::ins();
    session->sent.clear();
    // Me and a inside the core of a strength-2 hole, the bot far away.
    const rt::Vector3 centre(0, 30, 0);
    auto* root = rt::GameObject::Create("BlackHoleRoot");
    // The hole is placed far above the spawn points. Its child object carries the scale of 2 that
    // gives the strength, and the two torsos are set half a unit to either side of the centre.
    root->transform()->SetPosition(centre);
    auto* go = rt::GameObject::Create("BlackHole", root->transform());
    go->transform()->SetLocalScale({2, 2, 2});
    auto* hole = go->AddComponent<DarkCricleObject>();
    ASSERT_TRUE(me->rigTorso && a->rigTorso);
    me->rigTorso->SetPosition(centre + rt::Vector3(0, 0, 0.5f));
    a->rigTorso->SetPosition(centre + rt::Vector3(0, 0, -0.5f));
    // One physics step is run directly and no frame passes, so nothing else can move the torsos
    // out of the core before the check.
    hole->FixedUpdate();
    std::vector<int64_t> victims;
    for (size_t i = 0; i < session->sent.size(); ++i)
      if (MsgPtr m = session->SentMessage(i); m->Type() == MsgType::GAME_BLACKHOLE_KILL_SOMEONE)
        victims.push_back(m->Long());
    EXPECT_EQ(victims.size(), c.kills) << "the first kill leaves the living list; the second victim is still reached";
    if (c.host) {
      // The order follows the list of the living, where seat 1 was added before seat 2.
      EXPECT_THAT(victims, ElementsAre(1001, 1002));
    }
    // On the other client both must still have all 5 lives: its own black hole decides nothing and
    // sends nothing.
    for (const std::string uuid : {"1001", "1002"})
      for (const auto& [who, lives] : melee->m_role_heartDic) {
        if (who == uuid) {
          EXPECT_EQ(lives, c.livesLeft) << uuid;
        }
      }
    EXPECT_TRUE(melee->m_deadQueue.empty()) << "the core's kills queue no respawn";
    TearDown();
  }
}

TEST_F(WildMeleeTest, TheRoundOverNamesThePlayerWithTheMostLivesFirstAddedOnceAndAQuitterIsOut) {
  Battle(false);
  WildMeleeMgr::SyncRoomInfo();
  WildMeleeMgr* melee = WildMeleeMgr::ins();
  // Everyone on 5, me added first: me leaves the room and the bot loses a life.
  WildMeleeMgr::PlayerQuitRoom(1);
  // The bot drops to 4 lives, which leaves seat 2 alone on 5. The quitter was added first and also
  // had 5, so if leaving did not count as being out, seat 1 would be named instead.
  Die(bot);
  EXPECT_THAT(Melee(), Contains("uib|WildMelleMode_SomeoOneQuit|1001|1"));
  EXPECT_NE(melee->m_heartEquelZero[0].deadTime, INT32_MAX) << "the quitter's end is stamped";
  ClearFired();
  // Called twice in a row to show that the result event is sent only by the first call.
  melee->SyncGameOver();
  melee->SyncGameOver();
  EXPECT_THAT(Melee(), ElementsAre("uib|WildMelleMode_BattleResult|1|0|Acc2|2")) << "once, the first of the 5s left";
}

}  // namespace
}  // namespace leveltest
