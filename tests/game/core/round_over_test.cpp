// The end of rounds and battles: offline every death ends the round in slow motion with the
// round text; networked the winner line, the team banner and the lobby rule; the battle's end with
// the host's statistics, each client's result for the scripts, the result panels 3 s later and
// the statistics and reward messages.
#include <gmock/gmock.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "characters/body/player_root_script.h"
#include "characters/bots/ai_manager.h"
#include "characters/combat/player_info.h"
#include "characters/combat/team_markers.h"
#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "game/core/game_mgr_extension_base.h"
#include "game/modes/battle_map_statistic.h"
#include "game/modes/ui_team2v2_mode.h"
#include "game/modes/wild_melee_mgr.h"
#include "net/battle/msg_stream.h"
#include "runtime/engine/engine.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/ui/canvas.h"
#include "tests/characters/fight_fixture.h"
#include "tests/game/battle_end_fixture.h"

namespace chartest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Put in place of the manager's extension so that the offline test can count how often the hook
// runs: the count has to rise by one with each death.
class CountingExtension : public GameMgrExtensionBase {
 public:
  void OnIsNetworkFalseKillPlayerDone() override { ++calls; }
  int calls = 0;
};

// Adds stateless helpers to the battle-end fixture. Because the class has no fields, a test that
// loops over cases can call SetUp and TearDown itself without anything from one case reaching the
// next through this class.
class RoundOverTest : public BattleEndTest {
 protected:
  // The damager is recorded before the damage lands, because a death is credited to the last
  // damager on record at that moment. With the two lines swapped, the death would be settled
  // before the killer is known. 100 points are enough to knock out a fresh fighter.
  static void Kill(PlayerRootScript* victim, PlayerRootScript* killer) {
    victim->SetLastTakeDamager(killer);
    victim->health->TakeDamage(killer, 100);
  }
  // Reads the text through the current GameMgr instance, so a test has to create its manager
  // before calling this.
  std::string Label() const { return GameMgr::ins()->kingShowText->text(); }
  static bool AllKinematic(PlayerRootScript* p) {
    // The search starts at the player's root object and covers the bodies of all parts below it;
    // one body that is not kinematic fails the player. A player without bodies would pass too.
    for (rt::Rigidbody* rb : p->gameObject()->GetComponentsInChildren<rt::Rigidbody>(true))
      if (!rb->isKinematic()) return false;
    return true;
  }
};

// Every mode against the kinds of death, as host of a networked battle of four (seats 1 and 2 on
// team 1, 3 and 4 on team 2; nobody local): the kill feed, the killer's points and the counters.
TEST_F(RoundOverTest, TheKillFeedScoresAndCountersOfEveryModeAndKindOfDeath) {
  // Credited: seat 1 hit seat 3 just before the death. OldHit: the same hit, but 3 s earlier.
  // NoDamager: no hit on record. TeamKill: seat 1 hits its mate, seat 2. CrownedVictim: like
  // Credited, but seat 3 wears the red crown.
  enum Kind { Credited, OldHit, NoDamager, TeamKill, CrownedVictim };
  struct Case {
    Kind kind;
    BattleMode mode;
    // The complete list of expected feed events, so an extra event fails the case as well. The
    // duel (T1PK) expects an empty list while its points and counters still move.
    std::vector<std::string> feed;
    int points;
    // A death adds to one of the two: playerKill when a killer is credited, mapKill when none is.
    // The team kill in two against two still counts as playerKill although it earns 0 points.
    int playerKill, mapKill;
  };
  using M = BattleMode;
  // Pieces of the feed events: account id, then name, with ids being 1000 plus the seat. The wild
  // melee's events end at the victim's name and carry no points, which is why its rows spell the
  // victim out without the closing bar.
  const std::string k = "1001|P1|", v = "1003|P3|", mate = "1002|P2|", none = "nil|nil|";
  const std::vector<Case> cases = {
      {Credited, M::RandomJoinOrCreate, {"uib|PlayeWasKill|" + k + v + "1"}, 1, 1, 0},
      {Credited, M::CreateOrJoinRoom, {"uib|PlayeWasKill|" + k + v + "1"}, 1, 1, 0},
      {Credited, M::Team2V2, {"uib|PlayeWasKill|" + k + v + "1"}, 1, 1, 0},
      {Credited, M::Team1, {"uib|PlayeWasKill|" + k + v + "1"}, 1, 1, 0},
      {Credited, M::T1WildMelee, {"uib|PlayeWasKill|" + k + "1003|P3"}, 1, 1, 0},
      {Credited, M::T1PK, {}, 1, 1, 0},
      {OldHit, M::RandomJoinOrCreate, {"uib|PlayeWasKill|" + none + v + "0"}, 0, 0, 1},
      {OldHit, M::CreateOrJoinRoom, {"uib|PlayeWasKill|" + none + v + "0"}, 0, 0, 1},
      {OldHit, M::Team2V2, {"uib|PlayeDie2V2|" + v + "false|0"}, 0, 0, 1},
      {OldHit, M::Team1, {"uib|PlayeWasKill|" + none + v + "0"}, 0, 0, 1},
      {OldHit, M::T1WildMelee, {"uib|PlayeWasKill|" + none + "1003|P3"}, 0, 0, 1},
      {OldHit, M::T1PK, {}, 0, 0, 1},
      {NoDamager, M::RandomJoinOrCreate, {"uib|PlayeWasKill|" + none + v + "0"}, 0, 0, 1},
      {NoDamager, M::CreateOrJoinRoom, {"uib|PlayeWasKill|" + none + v + "0"}, 0, 0, 1},
      {NoDamager, M::Team2V2, {"uib|PlayeDie2V2|" + v + "false|0"}, 0, 0, 1},
      {NoDamager, M::Team1, {"uib|PlayeWasKill|" + none + v + "0"}, 0, 0, 1},
      {NoDamager, M::T1WildMelee, {"uib|PlayeWasKill|" + none + "1003|P3"}, 0, 0, 1},
      {NoDamager, M::T1PK, {}, 0, 0, 1},
      // Only two against two knows team mates: elsewhere the mate is an ordinary victim.
      {TeamKill, M::RandomJoinOrCreate, {"uib|PlayeWasKill|" + k + mate + "1"}, 1, 1, 0},
      {TeamKill, M::CreateOrJoinRoom, {"uib|PlayeWasKill|" + k + mate + "1"}, 1, 1, 0},
      {TeamKill, M::Team2V2, {"uib|PlayeWasKillTeam2V2SameTeam|" + k + mate + "false|0"}, 0, 1, 0},
      {TeamKill, M::Team1, {"uib|PlayeWasKill|" + k + mate + "1"}, 1, 1, 0},
      {TeamKill, M::T1WildMelee, {"uib|PlayeWasKill|" + k + "1002|P2"}, 1, 1, 0},
      {TeamKill, M::T1PK, {}, 1, 1, 0},
      // A red crown is worth one more point to its killer.
      {CrownedVictim, M::RandomJoinOrCreate, {"uib|PlayeWasKill|" + k + v + "2"}, 2, 1, 0},
      {CrownedVictim, M::CreateOrJoinRoom, {"uib|PlayeWasKill|" + k + v + "2"}, 2, 1, 0},
      {CrownedVictim, M::Team2V2, {"uib|PlayeWasKill|" + k + v + "2"}, 2, 1, 0},
      {CrownedVictim, M::Team1, {"uib|PlayeWasKill|" + k + v + "2"}, 2, 1, 0},
      {CrownedVictim, M::T1WildMelee, {"uib|PlayeWasKill|" + k + "1003|P3"}, 2, 1, 0},
      {CrownedVictim, M::T1PK, {}, 2, 1, 0},
  };
  // Each case builds its own battle with SetUp and takes it down at the end. GoogleTest also runs
  // SetUp before the body and TearDown after it, so the fixture has to bear both being repeated.
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(int(c.kind)) + ", mode " + std::to_string(int(c.mode)));
    SetUp();
    GameMgr::mode = c.mode;
    RecordScriptEvents();
    auto session = Network(true);
    std::array<PlayerRootScript*, 4> seat{};
    for (int i = 0; i < 4; ++i) {
      // Puts the four seats 3 apart, at -4.5, -1.5, 1.5 and 4.5.
      seat[size_t(i)] = Fighter(i + 1, 3.0f * float(i) - 4.5f);
      OnTeam(seat[size_t(i)], i < 2 ? 1 : 2);
    }
    GameMgr* mgr = Manager({seat[0], seat[1], seat[2], seat[3]});
    // The counters checked below live in this record, so the test hands the manager a fresh one
    // for each case; the last argument is the number of players at the start.
    mgr->mapStatistic = std::make_shared<BattleMapStatistic>(0, MapGameMode::Normal, c.mode, 4);
    // Lets the half second after the revival pass. Within it the host holds damage back, and the
    // knock-out below would not happen.
    Settle();
    PlayerRootScript* killer = seat[0];
    PlayerRootScript* victim = c.kind == TeamKill ? seat[1] : seat[2];
    if (c.kind == CrownedVictim) victim->info->king_type = KingType::Red1;
    if (c.kind != NoDamager) victim->SetLastTakeDamager(killer);
    // Outruns the kill window: a hit 1 s old still earns the credit, one 3 s old no longer does.
    // The recorded damager stays set; what changes is its age.
    if (c.kind == OldHit) clock.Advance(3.0);
    // No attacker is passed, so the credit can come from nothing but the recorded last damager and
    // its age.
    victim->health->TakeDamage(nullptr, 100);
    ASSERT_TRUE(victim->info->isNotAlive);
    // The short prefix catches all three feed events of the table. It would match
    // "uib|PlayerKingScore" too, but with three players left the level has no king yet.
    EXPECT_EQ(FiredStarting("uib|Playe"), c.feed);
    EXPECT_EQ(killer->info->score, c.points);
    EXPECT_EQ(mgr->mapStatistic->playerKill, c.playerKill);
    EXPECT_EQ(mgr->mapStatistic->mapKill, c.mapKill);
    EXPECT_EQ(victim->info->death_num, 1) << "once (in the duel by the health component, elsewhere by the record)";
    // In a networked battle the victim leaves the living list, 4 - 1 = 3; offline the list keeps
    // its dead.
    EXPECT_EQ(mgr->characterWhoIsNotDeath.size(), 3u);
    EXPECT_TRUE(Custom(*session, CustomMsgType::load_scene_level).empty()) << "three left: the level goes on";
    TearDown();
  }
}

// The bots react to kills and level ends with emoji: each condition's list holds one entry here.
TEST_F(RoundOverTest, BotsReactToKillsAndToTheLevelsEnd) {
  // Gathers the emoji waiting to be shown, by account id. Bots whose entry is empty are left out,
  // so comparing the whole map also proves that nobody else reacts.
  const auto pending = [] {
    std::map<int64_t, std::string> out;
    for (const auto& [uid, facial] : Client::AI::AIManager::ins()->robotFacials)
      if (facial) out[uid] = facial->facialId;
    return out;
  };
  // The two modes end a level differently: in two against two when one team is gone, in the other
  // when one player is left.
  for (BattleMode mode : {BattleMode::Team2V2, BattleMode::RandomJoinOrCreate}) {
    SCOPED_TRACE(int(mode));
    SetUp();
    GameMgr::mode = mode;
    auto session = Network(true);
    std::array<PlayerRootScript*, 4> bot{};
    for (int i = 0; i < 4; ++i) {
      bot[size_t(i)] = Fighter(i + 1, 3.0f * float(i) - 4.5f);
      bot[size_t(i)]->IsAI = true;
      OnTeam(bot[size_t(i)], i < 2 ? 1 : 2);
    }
    Manager({bot[0], bot[1], bot[2], bot[3]});
    Client::AI::AIManager* ai = Client::AI::AIManager::Instance();
    ASSERT_NE(ai, nullptr);
    ai->facialConfig.clear();
    // With a single entry per list a pick has one possible outcome, and the id tells which
    // condition fired. In the checks below f5 is the killer's, f4 the victim's, f1 the winner's
    // and f2 the loser's.
    for (int c = 1; c <= 7; ++c) ai->facialConfig[EFacialCondition(c)] = {"f" + std::to_string(c)};
    Settle();
    Kill(bot[2], bot[0]);
    EXPECT_EQ(pending(), (std::map<int64_t, std::string>{{1001, "f5"}, {1003, "f4"}})) << "killer and victim";
    if (mode == BattleMode::Team2V2) {
      // Seat 2 lands the last blow here, so a killer's reaction left over from it would show up as
      // an entry for 1002. The exact map rules that out.
      Kill(bot[3], bot[1]);
      // Team 2 is gone: the earlier reactions are dropped for one winner and one loser.
      EXPECT_EQ(pending(), (std::map<int64_t, std::string>{{1001, "f1"}, {1003, "f2"}}));
    } else {
      Kill(bot[3], bot[0]);
      Kill(bot[1], bot[0]);
      const auto after = pending();
      EXPECT_EQ(after.at(1001), "f1") << "the last one standing wins";
      // Either emoji is accepted for each loser: the victim's from its own knock-out, or the
      // loser's from the level's end. The test therefore does not depend on which of the three
      // reacts as the loser.
      for (int64_t other : {1002, 1003, 1004}) EXPECT_THAT(after.at(other), ::testing::AnyOf("f4", "f2"));
    }
    TearDown();
  }
}

// Once the level's last-but-one knock-out has asked for the next level, a knock-out after it counts
// on no client, host or not: the host's damage for it reaches the others behind the relay's level
// decision, where their lock drops it.
TEST_F(RoundOverTest, AKnockOutAfterTheLevelsEndWasAskedForCountsOnNoClient) {
  for (bool host : {true, false}) {
    SCOPED_TRACE(host ? "host" : "not host");
    SetUp();
    GameMgr::mode = BattleMode::Team1;
    auto session = Network(host);
    std::array<PlayerRootScript*, 3> f{};
    for (int i = 0; i < 3; ++i) {
      f[size_t(i)] = Fighter(i + 1, 3.0f * float(i) - 3.0f);
      f[size_t(i)]->IsAI = true;
    }
    GameMgr* mgr = Manager({f[0], f[1], f[2]});
    Settle();
    // As the host decides them and every client hears them: seat 1 knocks out seats 2 and 3.
    f[1]->health->TakeDamageNet(1, 0);
    EXPECT_FALSE(mgr->HasSendChangeMap) << "two left";
    f[2]->health->TakeDamageNet(1, 0);
    // Expected in both runs of the loop: a client that is not host also notes the level's end from
    // the knock-outs it hears.
    EXPECT_TRUE(mgr->HasSendChangeMap) << "one left: the next level is asked for";
    EXPECT_EQ(f[0]->info->kill_num, 2);
    // Seat 1 falls in the next frame, before the level changes.
    f[0]->health->TakeDamageNet(0, 0);
    // No frame runs between the request and this fall, so the new level cannot have started. The
    // two deaths counted before the request stay counted, as the next lines check.
    EXPECT_EQ(f[0]->info->DeathNum(), 0) << "not counted";
    EXPECT_EQ(f[1]->info->DeathNum(), 1);
    EXPECT_EQ(f[2]->info->DeathNum(), 1);
    TearDown();
  }
}

// A knock-out counts as the host decided it, on every client: the host's message names the killer
// it credits (the last damager while the kill window runs) and the host holds back what comes
// inside its half second after the revival; another client applies each message whenever it
// comes, however late it revived itself (it lags) and whatever hits it saw on its own.
TEST_F(RoundOverTest, AKnockOutCountsAsTheHostDecidedItOnEveryClient) {
  struct Case {
    const char* what;
    bool host;
    bool settled;          // past the revival's half second when the fall comes
    double hitSecondsAgo;  // seat 3 hit the victim (seat 2) this long before, as this client saw; < 0: never
    int namedKiller;       // not host: the killer the host's message names
    bool sent;             // host: its message {2, credited, 0, 2000} went out
    bool dies;
    int credited;  // the seat credited with the knock-out, 0 for none
  };
  // On the host the age of the hit decides: 1 s earns seat 3 the credit, 3 s does not. On a client
  // the message decides instead: with no killer named, a hit seen 1 s before earns nothing, and a
  // named killer gets the credit although its hit is 3 s old.
  const Case cases[] = {
      {"host: a fall 1 s after the hit", true, true, 1, 0, true, true, 3},
      {"host: a fall 3 s after the hit", true, true, 3, 0, true, true, 0},
      {"host: a fall inside the half second", true, false, 0.2, 0, false, false, 0},
      {"client: the knock-out inside its own half second", false, false, -1, 3, false, true, 3},
      {"client: no killer named, a hit seen 1 s before", false, true, 1, 0, false, true, 0},
      {"client: seat 3 named, its hit seen 3 s before", false, true, 3, 3, false, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    GameMgr::mode = BattleMode::Team1;
    auto session = Network(c.host);
    std::array<PlayerRootScript*, 3> f{};
    for (int i = 0; i < 3; ++i) {
      f[size_t(i)] = Fighter(i + 1, 4.0f * float(i) - 4.0f);
      f[size_t(i)]->IsAI = true;
    }
    Manager({f[0], f[1], f[2]});
    // Left out for the cases inside the half second. In the host's case of that kind the clock
    // then moves by just 0.2 s, which is still short of 0.5 s.
    if (c.settled) Settle();
    PlayerRootScript* victim = f[1];
    if (c.hitSecondsAgo >= 0) {
      victim->SetLastTakeDamager(f[2]);
      clock.Advance(c.hitSecondsAgo);
    }
    const int credited = c.credited;
    if (c.host) {
      victim->health->TakeDamage(nullptr, 2000);
      // The whole list is compared: a fall that counts goes out as exactly one message with the
      // credited seat in it, and a fall that is held back sends nothing at all.
      const std::vector<Bytes> sent = OfType(*session, MsgType::PLAYER_TAKE_DAMAGE);
      EXPECT_EQ(sent, c.sent ? std::vector<Bytes>{DamageMessage(2, credited, 0, 2000)} : std::vector<Bytes>{});
    } else {
      // The client gets the host's message as bytes from the session instead of a direct call; one
      // frame is run so that it has been applied before the checks.
      session->Receive(DamageMessage(2, c.namedKiller, 0, 2000));
      Frames(1);
    }
    EXPECT_EQ(victim->info->isNotAlive, c.dies);
    EXPECT_EQ(victim->info->DeathNum(), c.dies ? 1 : 0);
    EXPECT_EQ(f[2]->info->kill_num, credited == 3 ? 1 : 0);
    EXPECT_EQ(f[0]->info->kill_num, 0);
    TearDown();
  }
}

// Taking out the last member of a team goes through the normal death path before the battle is
// ended. Team 2 drops from 6 to 0, while team 1 goes from 4 to 7 by the 3 points for the level.
TEST_F(RoundOverTest, WhenATeamsLastPlayerLeavesItsScoreIsZeroAndTheBattleEnds) {
  GameMgr::mode = BattleMode::Team2V2;
  auto session = Network(true);
  PlayerRootScript* a = Fighter(1, -6);
  PlayerRootScript* b = Fighter(2, 0);
  PlayerRootScript* c = Fighter(3, 6);
  OnTeam(a, 1);
  OnTeam(b, 2);
  OnTeam(c, 2);
  GameMgr* mgr = Manager({a, b, c});
  mgr->team1Score = 4;
  mgr->team2Score = 6;
  Settle();
  const auto roundOver = [&] { return Custom(*session, CustomMsgType::game_round_over_force).size(); };
  // Seat 3 goes first so that team 2 still has seat 2: the battle's end must depend on the team
  // being empty, not on somebody leaving.
  mgr->RemoveCharacter(3);
  EXPECT_EQ(roundOver(), 0u) << "team 2 still has a player";
  mgr->RemoveCharacter(2);
  EXPECT_EQ(mgr->team2Score, 0);
  EXPECT_EQ(mgr->team1Score, 4 + 3) << "its forced death also ended the level: team 1 took the crown";
  EXPECT_EQ(roundOver(), 1u);
}

TEST_F(RoundOverTest, AVoiceMessageNamesTheLocalSeatAndComingBackTellsTheServer) {
  auto session = Network(false);
  PlayerRootScript* me = Fighter(2, 0, 1, true);
  // The room is told by hand which sync component is the local player's; the voice message below
  // has to carry that player's seat, 2.
  room->LocalPlayerSync = me->syncPlayer.get();
  GameMgr* mgr = Manager({me});
  mgr->SendGameVoiceMessage("v7");
  const auto voice = OfType(*session, MsgType::GAME_VOICE_MESSAGE);
  ASSERT_EQ(voice.size(), 1u);
  // Values have to be read in the order they were written: first the seat as an integer, then the
  // text.
  std::shared_ptr<MsgStream> read = MsgStream::Parse(voice[0].data(), int(voice[0].size()));
  EXPECT_EQ(read->Int(), 2);
  // The length 3 is given because a string built from the bare literal would stop at the zero and
  // compare as two characters.
  EXPECT_EQ(read->String(), std::string("v7\0", 3)) << "the text keeps its writer's final 0";
  rt::Engine::SendApplicationPause(true);
  EXPECT_TRUE(Custom(*session, CustomMsgType::game_sync_background).empty()) << "going away says nothing";
  rt::Engine::SendApplicationPause(false);
  EXPECT_EQ(Custom(*session, CustomMsgType::game_sync_background).size(), 1u);
}

// No session is created here, which is what selects the offline rules.
TEST_F(RoundOverTest, OfflineEveryDeathSlowsTimeShowsTheRoundTextAndScoresNothing) {
  PlayerRootScript* me = Fighter(1, -6, 1, true);
  PlayerRootScript* a = Fighter(2, 0);
  PlayerRootScript* b = Fighter(3, 6);
  GameMgr* mgr = Manager({me, a, b});
  auto* ext = scene->AddComponent<CountingExtension>();
  mgr->ext = ext;
  mgr->TerrainWithoutBox = rt::GameObject::Create("Terrain");
  // Starts switched off so that the check after the first death shows the terrain being switched
  // on by it.
  mgr->TerrainWithoutBox->SetActive(false);
  Settle();
  // Which of the four texts appears is left open; the label has to show one of them.
  const std::vector<std::string> texts{"本回合结束", "胜负已分", "漂亮的一击", "下一回合见"};
  int deaths = 0;
  for (PlayerRootScript* victim : {a, b}) {
    SCOPED_TRACE(victim->info->base_info_name);
    Kill(victim, me);
    ++deaths;
    EXPECT_TRUE(victim->info->isNotAlive);
    EXPECT_FLOAT_EQ(rt::Time::timeScale(), 0.3f);
    EXPECT_TRUE(mgr->TerrainWithoutBox->activeSelf());
    EXPECT_THAT(texts, ::testing::Contains(Label())) << "the round text of the packaged table";
    EXPECT_EQ(mgr->kingShowText->color(), rt::Color::white);
    EXPECT_EQ(ext->calls, deaths);
    // At 60 frames a second 95 frames are 1.58 s, just short of the 1.6 s, and the next two make
    // 1.62 s. In slow motion 97 frames are about 0.49 s of game time, so a timer on game time
    // would still be showing the text.
    Frames(95);
    EXPECT_FALSE(Label().empty());
    Frames(2);  // 1.6 s of real time
    EXPECT_EQ(Label(), "");
    EXPECT_FLOAT_EQ(rt::Time::timeScale(), 1);
  }
  EXPECT_EQ(me->info->score, 0);
  EXPECT_EQ(me->info->kill_num, 0);
  EXPECT_EQ(mgr->characterWhoIsNotDeath.size(), 3u) << "offline nothing is taken off the living list";
}

TEST_F(RoundOverTest, TheLastOneStandingIsKingWithAWinnerLineWhoseNameCannotChangeIt) {
  RecordScriptEvents();
  auto session = Network(true);
  PlayerRootScript* me = Fighter(1, -6, 1, true);
  PlayerRootScript* a = Fighter(2, 0);
  PlayerRootScript* b = Fighter(3, 6);
  GameMgr* mgr = Manager({me, a, b});
  // A name that closes the colour tag, opens another tag and holds a zero character. The length 15
  // has to be given: without it the string would end before the zero and the z would be lost.
  a->info->base_info_name = std::string("x</color><b>y\0z", 15);
  Settle();
  Kill(me, a);
  Kill(b, a);
  EXPECT_EQ(a->info->score, 1 + 1 + 3) << "two kills and the crown of the level";
  const auto requests = Custom(*session, CustomMsgType::load_scene_level);
  ASSERT_EQ(requests.size(), 1u) << "the next level is asked for once";
  // After the first three bytes the values stand in little-endian order: 30 and the king's seat 2
  // in four bytes each, then eight zero bytes for the last value.
  EXPECT_EQ(requests[0], (Bytes{1, 7, 10, 30, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})) << "{30, king seat 2, 0}";
  EXPECT_EQ(FiredStarting("uib|PlayerKingScore").size(), 1u);
  EXPECT_EQ(Label(), "<color=#FFFFFFFF>x<\u200B/color><\u200Bb>yz</color>获得胜利");
  EXPECT_EQ(mgr->kingShowText->color(), rt::Color::white);
  // The local player's own name is in its own colour.
  mgr->KingOfNormalBattle(me);
  EXPECT_EQ(Label(), "<color=#47FF34FF>P1</color>获得胜利");
  Frames(97);
  EXPECT_EQ(Label(), "");
}

TEST_F(RoundOverTest, TheWinningTeamsBannerSaysWhoseSideWon) {
  for (bool ours : {true, false}) {
    SCOPED_TRACE(ours ? "own side" : "enemy side");
    SetUp();
    GameMgr::mode = BattleMode::Team2V2;
    auto session = Network(true);
    PlayerRootScript* me = Fighter(1, -6, 1, true);
    PlayerRootScript* mate = Fighter(2, -2);
    PlayerRootScript* foe = Fighter(3, 2);
    // The local player changes sides while seat 2 stays on team 1 and wins both times. On team 1
    // one knock-out wipes out team 2; on team 2 the local player has to fall as well before the
    // banner comes.
    OnTeam(me, ours ? 1 : 2);
    OnTeam(mate, 1);
    OnTeam(foe, 2);
    GameMgr* mgr = Manager({me, mate, foe});
    Settle();
    Kill(foe, mate);
    if (!ours) {
      EXPECT_EQ(Label(), "") << "a team still has a living member";
      Kill(me, mate);
    }
    EXPECT_EQ(Label(), ours ? "己方获得胜利" : "敌方获得胜利");
    // Text and colour depend on the local player's team, not on the winner's number: team 1 wins
    // in both runs.
    EXPECT_EQ(mgr->kingShowText->color(), ours ? UITeam2V2Mode::NameColorTeam : UITeam2V2Mode::NameColorEnemy);
    TearDown();
  }
}

TEST_F(RoundOverTest, DeathsInTheLobbyAskForTheNextLevelAtEachDeathInTwoAgainstTwoElseOnce) {
  for (BattleMode mode : {BattleMode::Team2V2, BattleMode::RandomJoinOrCreate}) {
    SCOPED_TRACE(int(mode));
    SetUp();
    GameMgr::mode = mode;
    auto session = Network(true);
    PlayerRootScript* a = Fighter(1, -6);
    PlayerRootScript* b = Fighter(2, 0);
    PlayerRootScript* c = Fighter(3, 6);
    GameMgr* mgr = Manager({a, b, c});
    mgr->IsInLobby = true;
    Settle();
    // Seat 1 is knocked out by seat 2, then seats 2 and 3 by seat 1. Each of the three deaths has
    // a credited killer, so the total score of 0 comes from the lobby rule and not from missing
    // credit.
    for (PlayerRootScript* p : {a, b, c}) Kill(p, a == p ? b : a);
    EXPECT_EQ(a->info->score + b->info->score + c->info->score, 0) << "nothing scores in the lobby";
    const auto requests = Custom(*session, CustomMsgType::load_scene_level);
    EXPECT_EQ(requests.size(), mode == BattleMode::Team2V2 ? 3u : 1u);
    TearDown();
  }
}

// A host's battle of three ends: statistics to the room and the local result at once; then the
// per-mode result records.
TEST_F(RoundOverTest, TheHostsRoundOverSendsTheStatisticsAndTheResultRecordOfEachMode) {
  struct Case {
    BattleMode mode;
    bool firstLevelOver;
    std::string golden;  // "" when the mode computes no result at the round over
  };
  // Seat 1 has score 2 between 5 and 0, hence rank 2 where the score decides. In the Team1 row
  // t1_avg is 150, the mean of the other two players' 100 and 200; over all three it would be 100.
  // In two against two 7 to 3 for the own team gives status 1.
  const Case cases[] = {
      {BattleMode::RandomJoinOrCreate, false,
       R"({"uuid":"1001","total":3,"rank":2,"mode":0,"score":2,"map":0,"kill":1,"zero":1,"tmp_skin":0,"bt_end":0})"},
      {BattleMode::RandomJoinOrCreate, true,
       R"({"uuid":"1001","total":3,"rank":2,"mode":0,"score":2,"map":0,"kill":1,"zero":1,"tmp_skin":0,"bt_end":1})"},
      {BattleMode::Team1, true,
       R"({"uuid":"1001","total":4,"rank":2,"mode":3,"score":2,"map":0,"kill":1,"zero":1,"tmp_skin":0,"t1_avg":150,"bt_end":1})"},
      {BattleMode::Team2V2, true,
       R"({"uuid":"1001","total":3,"rank":2,"mode":2,"score":2,"map":0,"kill":1,"zero":1,"tmp_skin":0,"status":1,"bt_end":1})"},
      // Without a first level of two teams: one player in all, and lost.
      {BattleMode::Team2V2, false,
       R"({"uuid":"1001","total":1,"rank":2,"mode":2,"score":2,"map":0,"kill":1,"zero":1,"tmp_skin":0,"status":2,"bt_end":0})"},
      // The lives modes count and rank by their manager: all three still have lives, so the
      // smallest uuid ranks last.
      {BattleMode::T1WildMelee, false,
       R"({"uuid":"1001","total":3,"rank":3,"mode":4,"score":2,"map":0,"kill":1,"zero":1,"tmp_skin":0,"bt_end":0})"},
      {BattleMode::T1PK, false,
       R"({"uuid":"1001","total":3,"rank":2,"mode":6,"score":2,"map":0,"kill":1,"zero":1,"tmp_skin":0,"bt_end":0})"},
      {BattleMode::CreateOrJoinRoom, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.mode)) + (c.firstLevelOver ? " after the first level" : ""));
    SetUp();
    GameMgr::mode = c.mode;
    RecordScriptEvents();
    auto session = Network(true);
    PlayerRootScript* me = Fighter(1, -6, 1, true);
    PlayerRootScript* a = Fighter(2, 0);
    PlayerRootScript* b = Fighter(3, 6);
    OnTeam(me, 1);
    OnTeam(a, 1);
    OnTeam(b, 2);
    GameMgr* mgr = Manager({me, a, b});
    // Names seat 2 as king of the last level, as a level request would have done. The round over
    // reads it, and so seat 2 ends with one crown.
    room->lastLoadMapInfo = LoadMapInfo{30, 2, 0};
    me->info->score = 2;
    me->info->kill_num = 1;
    a->info->score = 5;
    a->info->t1_score = 100;
    b->info->t1_score = 200;
    b->info->death_num = 4;  // the duel's last place
    mgr->team1Score = 7;
    mgr->team2Score = 3;
    if (c.firstLevelOver) {
      mgr->CheckPlayerNumFirstRoundOver();
      // Sets the first level's count to 4 while three players are present. The record's total of 4
      // then shows that it is taken from the first level and not from who is left.
      if (c.mode == BattleMode::Team1) mgr->PlayerNumFirstRoundOver = 4;  // one left since
    }
    // Total and rank of the two lives modes come from this manager, so it takes in the fighters
    // before the round over asks for them.
    if (c.mode == BattleMode::T1WildMelee || c.mode == BattleMode::T1PK) WildMeleeMgr::SyncRoomInfo();
    mgr->SyncGameRoundOver(false);
    mgr->SyncGameRoundOver(false);
    EXPECT_TRUE(mgr->has_run_game_round_over);
    EXPECT_EQ(Result(), c.golden);
    const auto stats = OfType(*session, MsgType::GAME_STATISTICS_SYNC);
    ASSERT_EQ(stats.size(), 1u) << "the round over runs once";
    // Two bytes of message type, one byte for the number of entries, then 41 bytes per player: the
    // seat and 40 bytes of statistics. Two against two adds both team totals at four bytes each.
    // That makes 126 bytes, or 134 with the totals.
    const size_t expectedSize = 2 + 1 + 3 * 41 + (c.mode == BattleMode::Team2V2 ? 8 : 0);
    ASSERT_EQ(stats[0].size(), expectedSize);
    EXPECT_EQ(stats[0][2], 3) << "three entries";
    // The seats stand at the start of each entry: 3, 3 + 41 = 44 and 44 + 41 = 85.
    EXPECT_THAT(std::vector<int>({stats[0][3], stats[0][44], stats[0][85]}), ElementsAre(1, 2, 3)) << "by seat";
    if (c.mode != BattleMode::Team2V2) {
      EXPECT_EQ(a->info->king_ids_num, 1) << "the last level's king counts it";
      EXPECT_EQ(me->info->king_ids_num, 0);
    }
    for (PlayerRootScript* p : {me, a, b}) EXPECT_TRUE(AllKinematic(p)) << "everyone is frozen";
    TearDown();
  }
}

TEST_F(RoundOverTest, ThreeSecondsLaterTheModesPanelAndOneEventPerPlayerBestFirst) {
  struct Case {
    BattleMode mode;
    std::string panel;
    std::string event;
  };
  const Case cases[] = {
      {BattleMode::RandomJoinOrCreate, "UI|Show|UIPanelBattleRoundOver|3", "uib|SyncGameRoundOver|"},
      {BattleMode::Team1, "UI|Show|UIPanelBattleRoundOver|3", "uib|SyncGameRoundOver|"},
      {BattleMode::Team2V2, "UI|Show|UIPanelTeamRoundOver|3", "uib|SyncTeamRoundOver|"},
      {BattleMode::CreateOrJoinRoom, "UI|Show|UIPanelBattleRoundOverJoinOrCreateRoom|3|false",
       "uib|SyncGameRoundOverNameOne|"},
      {BattleMode::T1PK, "UI|Show|UIPanelMeleePKRoundOver|3", "uib|SyncMeleePKRoundOver|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    SetUp();
    GameMgr::mode = c.mode;
    RecordScriptEvents();
    auto session = Network(false);
    PlayerRootScript* me = Fighter(1, -6, 1, true);
    PlayerRootScript* a = Fighter(2, 0);
    OnTeam(me, 1);
    OnTeam(a, 2);
    GameMgr* mgr = Manager({me, a});
    me->info->score = 1;
    me->info->kill_num = 1;
    me->info->death_num = 2;
    a->info->score = 4;
    a->info->kill_num = 3;
    a->info->death_num = 1;
    mgr->team1Score = 1;
    mgr->team2Score = 4;
    mgr->SyncGameRoundOver(false);
    EXPECT_THAT(Result(), IsEmpty()) << "a client that is not host waits for the host's statistics";
    const auto panels = [&] {
      std::vector<std::string> out;
      for (const std::string& e : FiredStarting("UI|Show|"))
        if (e.find("RoundOver") != std::string::npos) out.push_back(e);
      return out;
    };
    // 179 frames at 60 a second are 2.98 s, just before the panel is due; two more make 3.02 s.
    Frames(179);
    EXPECT_THAT(panels(), IsEmpty());
    Frames(2);
    EXPECT_THAT(panels(), ElementsAre(c.panel));
    const auto rows = FiredStarting(c.event);
    ASSERT_EQ(rows.size(), 2u);
    // Seat 1 died twice and is placed second, with 1 kill taken from the one death of seat 2. Seat
    // 2 shows 2 kills, the deaths of seat 1, although its own kill_num is 3.
    if (c.mode == BattleMode::T1PK) {
      // Most deaths first, placed from the bottom; with two players the kills are the other's deaths.
      EXPECT_EQ(rows[0], "uib|SyncMeleePKRoundOver|2|1001|0|0|0|P1|0|0|1|0|0");
      EXPECT_EQ(rows[1], "uib|SyncMeleePKRoundOver|1|1002|0|0|0|P2|0|0|2|0|0");
    } else {
      // A search with rfind from position 0 tests whether the row starts with the text. Place,
      // account and, in two against two, the team are fixed here; the rest of the row is left
      // open. Seat 2 comes first with score 4 against 1.
      EXPECT_EQ(rows[0].rfind(c.event + (c.mode == BattleMode::Team2V2 ? "1|1002|2|" : "1|1002|"), 0), 0u) << rows[0];
      EXPECT_EQ(rows[1].rfind(c.event + (c.mode == BattleMode::Team2V2 ? "2|1001|1|" : "2|1001|"), 0), 0u) << rows[1];
    }
    if (c.mode != BattleMode::T1PK) {
      EXPECT_THAT(FiredStarting("ui|Social_ReleaseDynamic"), ElementsAre("ui|Social_ReleaseDynamic|2|1"));
    }
    TearDown();
  }
}

TEST_F(RoundOverTest, TheHostsStatisticsReachTheOthersSkippingUnknownSeatsAndResultOnlyOnce) {
  GameMgr::mode = BattleMode::Team2V2;
  RecordScriptEvents();
  auto session = Network(false);
  PlayerRootScript* me = Fighter(1, -6, 1, true);
  PlayerRootScript* a = Fighter(2, 0);
  OnTeam(me, 1);
  OnTeam(a, 2);
  GameMgr* mgr = Manager({me, a});
  mgr->team1Score = 5;
  // What the host knows of seat 2, written as the host writes it.
  PlayerInfo& host = *rt::GameObject::Create("Host")->AddComponent<PlayerInfo>();
  host.SetLuuid(1002);
  host.kill_num = 7;
  host.score = 9;
  // Set by hand because a battle without a first level of two teams counts as lost anyway. With 2
  // teams on record, the status 2 checked below has to come from the totals, 5 against 6.
  mgr->TeamNumFirstRoundOver = 2;
  auto stats = MsgStream::Create(MsgType::GAME_STATISTICS_SYNC, CustomMsgType::none);
  stats->WriteByte(2);
  stats->WriteByte(9);  // nobody sits there: its record is skipped whole
  // With the seat byte before it, the unknown entry is as long as a real one, 41 bytes. If the
  // reader skipped one byte too many or too few, the entry of seat 2 behind it would be read
  // wrongly.
  for (int i = 0; i < 40; ++i) stats->WriteByte(uint8_t(0xEE));
  stats->WriteByte(2);
  host.WriteStatistics(*stats);
  // Both team totals follow the last player entry, team 1 first. The 0 tests that an empty total
  // does not overwrite the 5 already held.
  stats->Write(int32_t(0)).Write(int32_t(6));
  session->Receive(*stats);
  Frames(1);
  EXPECT_EQ(a->info->kill_num, 7);
  EXPECT_EQ(a->info->score, 9);
  EXPECT_EQ(mgr->team1Score, 5) << "a total of 0 is not taken";
  EXPECT_EQ(mgr->team2Score, 6);
  EXPECT_THAT(Result(), IsEmpty()) << "no result before the round over";
  // On a client that is not host the result needs both the round over and the host's statistics.
  // The message from before the round over does not count, so it is received again afterwards.
  mgr->SyncGameRoundOver(false);
  session->Receive(*stats);
  Frames(1);
  EXPECT_NE(Result(), "");
  EXPECT_NE(Result().find(R"("status":2)"), std::string::npos) << "team 2 is ahead now: " << Result();
  session->Receive(*stats);
  Frames(1);
  EXPECT_EQ(FiredStarting("battle|_CheckBattleResultReward|").size(), 1u) << "the result record is sent once";

  // The host ignores the statistics message of its own round over.
  BattleServer::IsHost(true);
  a->info->score = 1;
  // Calls the handler directly with the same message, which holds score 9 for seat 2. The score
  // has just been set to 1, so it would jump to 9 if the host applied the message.
  mgr->SyncGameStatisticsSync(*stats);
  EXPECT_EQ(a->info->score, 1);
}

TEST_F(RoundOverTest, RewardMessagesFillThatPlayersRecordAndTheSeasonFieldsOnlyInTheSeasonMode) {
  for (BattleMode mode : {BattleMode::RandomJoinOrCreate, BattleMode::Team1}) {
    SCOPED_TRACE(int(mode));
    SetUp();
    GameMgr::mode = mode;
    auto session = Network(false);
    PlayerRootScript* me = Fighter(1, -6, 1, true);
    PlayerRootScript* a = Fighter(2, 0);
    Manager({me, a});
    // A starting value unlike both values in the messages, so that a mode which must leave the
    // season score alone shows 50 at the end.
    a->info->t1_score = 50;
    auto reward = MsgStream::Create(MsgType::GAME_PLAYER_OVER_REWARD, CustomMsgType::none);
    reward->Write(int64_t(1002)).Write(int32_t(30)).Write(int32_t(40)).Write(int32_t(2)).Write(int32_t(120));
    // The season fields 120 and 20 are in the message in every mode, and the extra factor comes
    // after them. A reader outside the season mode has to read past them, or it would take their
    // bytes for the 1.5.
    reward->Write(int32_t(20)).Write(1.5f);
    auto pass = MsgStream::Create(MsgType::GAME_PLAYER_OVER_PASS_REWARD, CustomMsgType::none);
    pass->Write(int64_t(1002)).Write(int32_t(8)).Write(int32_t(9)).Write(int32_t(3)).Write(int32_t(130));
    pass->Write(int32_t(30));
    auto stranger = MsgStream::Create(MsgType::GAME_PLAYER_OVER_REWARD, CustomMsgType::none);
    // An account nobody here has, in a message that breaks off after one value. It must change no
    // player's record; seat 1 is checked for it at the end.
    stranger->Write(int64_t(4242)).Write(int32_t(99));
    // Seat 2's two messages both carry a season score, and the later one stands: in the season
    // mode it ends at 130 with 30 gained, not at 120 with 20.
    for (auto* m : {reward.get(), pass.get(), stranger.get()}) session->Receive(*m);
    Frames(1);
    const PlayerInfo* in = a->info.get();
    EXPECT_EQ(in->gen_coin, 30);
    EXPECT_EQ(in->gen_exp, 40);
    EXPECT_EQ(in->exp_multi, 2);
    EXPECT_FLOAT_EQ(in->coin_extra, 1.5f) << "read after the season fields in every mode";
    EXPECT_EQ(in->pass_score_gen_now, 8);
    EXPECT_EQ(in->battle_box_coin_gen, 9);
    EXPECT_EQ(in->multi, 3);
    EXPECT_EQ(in->t1_score, mode == BattleMode::Team1 ? 130 : 50);
    EXPECT_EQ(in->t1_score_gen, mode == BattleMode::Team1 ? 30 : 0);
    EXPECT_EQ(me->info->gen_coin, 0);
    TearDown();
  }
}

TEST_F(RoundOverTest, TheLevelStatisticsGoToTheScriptsOnlyFromTheNetworkedHost) {
  auto record = std::make_shared<BattleMapStatistic>(77, MapGameMode::Normal, BattleMode::Team1, 3);
  record->fbTime = 4;
  record->playerKill = 2;
  // Taken before the first upload, while the end fields are still 0; the uploads below write to
  // this same record.
  EXPECT_EQ(record->ToJson(),
            R"({"mapId":"77","mode":1,"beginNum":3,"endNum":0,"fbTime":4,"endTime":0,"mkill":0,)"
            R"("parkourArriveNum":0,"parkourArriveTime":0,"mapKill":0,"playerKill":2,"playerWin":0,"bossWin":0})");
  for (bool host : {false, true}) {
    SCOPED_TRACE(host ? "host" : "not host");
    SetUp();
    RecordScriptEvents();
    auto session = Network(host);
    GameMgr* mgr = Manager({Fighter(1, 0, 1, true), Fighter(2, 3)});
    mgr->mapStatistic = record;
    // The fraction is cut off, not rounded: 12.9 s are stored as an endTime of 12.
    mgr->gameLevelTime = 12.9f;
    mgr->UploadBattleStatistic();
    EXPECT_EQ(record->endTime, 12);
    // Counts the two fighters of this battle, not the 3 the record began with. The record is
    // closed in both runs; being host decides whether the scripts hear of it.
    EXPECT_EQ(record->endNum, 2);
    EXPECT_EQ(FiredStarting("Battle|MapStatistic|").size(), host ? 1u : 0u);
    TearDown();
  }
}

}  // namespace
}  // namespace chartest
