// The room's players: who is made at once and who waits for the level (a join, a newcomer in and
// out of the lobby), the flush of the waiting queue, what a made character is given (seat, layer,
// identity, control, bot driver, team), and how waiting players count for the battle's end and the
// first level's size.
#include <gmock/gmock.h>

#include <set>

#include "app/resources/misc_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/bots/simple_ai2.h"
#include "characters/combat/team_markers.h"
#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "tests/game/level_flow_fixture.h"
#include "net/battle/msg_stream.h"
#include "tests/support/log_capture.h"
#include "ui/widgets/ui_rank_list.h"

namespace leveltest {
namespace {

using ::testing::ElementsAre;

// The tests reach character creation by three routes: room messages sent through Deliver, a queue
// written straight into lazyCreatePlayers and flushed by LazyAddPlayers or a level change, and a
// direct CreatePlayer call. The results are read back by seat, by uuid and from the manager's
// character lists.
class RoomPlayersTest : public LevelFlowTest {
 protected:
  // The base fixture has to come first, since services is used right after it. The local identity
  // is set before any player is made, and the join test later expects exactly these values on the
  // local character: 4711, colour 5, "Me!" and 777.
  void SetUp() override {
    LevelFlowTest::SetUp();
    services->AddComponent<MiscLoader>();
    StaticData::luuid = 4711;
    StaticData::colorId = 5;
    StaticData::name = "me";
    StaticData::battle_name = "Me!";
    StaticData::battle_season_t1_score = 777;
  }

  // The order and width of the writes are the message layout: a 32-bit seat, a 64-bit uuid, then
  // one colour byte. A change here has to go together with the code that reads the message.
  static std::shared_ptr<MsgStream> NewPlayer(int seat, int64_t uuid, uint8_t colour) {
    auto m = MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::new_player_enter);
    m->WriteInt32(seat).WriteInt64(uuid).WriteByte(colour);
    return m;
  }
  // One player already in the room, as listed in a join message.
  struct Entry {
    int64_t uuid;
    int seat;
    // True makes the character as soon as the join arrives; false puts the player in the waiting
    // queue.
    bool now;
    uint8_t colour;
  };
  // Writes a header (map, two zero fields, own seat, one count byte) and then one record per
  // player. The seat is 32 bits wide in the header but a single byte in a record, unlike in
  // NewPlayer. The count has to match the records that follow, so it is taken from the vector, and
  // one byte limits it to 255.
  static std::shared_ptr<MsgStream> Join(int map, int ownSeat, const std::vector<Entry>& others) {
    auto m = MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::join_room);
    m->WriteInt32(map).WriteInt32(0).WriteInt64(0).WriteInt32(ownSeat).WriteByte(uint8_t(others.size()));
    for (const Entry& e : others) m->WriteInt64(e.uuid).WriteByte(uint8_t(e.seat)).WriteBool(e.now).WriteByte(e.colour);
    return m;
  }
  // Delivered through the room client's message loop.
  void Deliver(RecordingBattleSession& session, const std::shared_ptr<MsgStream>& m) {
    // Receiving comes before the frame, so the loop has the message to handle when the frame runs
    // and callers can check its effects right after Deliver.
    session.Receive(*m);
    Frames(1);
  }
  // Renders the waiting players in queue order, so a single string comparison covers order, seat,
  // local flag, uuid, colour and bot flag. A queued bot at seat 4 reads "{4 remote 5004 c6 bot}",
  // and an empty queue gives an empty string.
  static std::string Queue(const MultiPlayerMgr& room) {
    std::string out;
    for (const LazyCreatePlayerInfo& p : room.lazyCreatePlayers)
      out += "{" + std::to_string(p.id) + (p.isLocal ? " local " : " remote ") + std::to_string(p.uuid) + " c" +
             std::to_string(int(p.colorId)) + (p.isAIRebot ? " bot" : "") + "}";
    return out;
  }
  // Looks the seat up through its sync object and gives null when there is none, which is how the
  // tests tell a waiting player from a made one.
  PlayerRootScript* BySeat(int seat) const {
    SyncablePlayer* s = room->GetSyncPlayer(seat);
    return s ? s->controller.get() : nullptr;
  }
  // True only for exactly one entry in the list of the living, so a character listed twice fails
  // just like a missing one.
  bool Living(PlayerRootScript* p) const {
    return std::count(mgr->characterWhoIsNotDeath.begin(), mgr->characterWhoIsNotDeath.end(),
                      rt::Ref<PlayerRootScript>(p)) == 1;
  }
  // Stores a bot record for a seat without making a character. The names and one byte derive from
  // the seat: seat 2 gives "bot2", "Bot2" and 3. The 900 comes back as the character's t1_score in
  // the flush test.
  static void Bot(int seat, int64_t uuid) {
    StaticData::SetAIData(seat, uuid, 3, "bot" + std::to_string(seat), "Bot" + std::to_string(seat), 1, 7, 900, "ach",
                          uint8_t(seat + 1), false, "[]", 1);
  }
};

TEST_F(RoomPlayersTest, ANewcomerIsMadeAtOnceInTheLobbyAndQueuedDuringPlay) {
  auto session = Network(false);
  testsupport::LogCapture log;
  // The record is stored before any message arrives, so that seat 4 is already known as a bot's
  // when its newcomer is queued.
  Bot(4, -40);
  mgr->IsInLobby = true;
  Deliver(*session, NewPlayer(2, 5002, 3));
  PlayerRootScript* two = BySeat(2);
  ASSERT_NE(two, nullptr) << "in the lobby the newcomer is made at once";
  EXPECT_EQ(two->info->luuid(), 5002);
  EXPECT_EQ(two->info->base_info_colorId(), 3);
  EXPECT_EQ(room->PlayerList.at(5002).get(), two);
  EXPECT_EQ(Queue(*room), "");
  EXPECT_EQ(log.Count(rt::LogType::Error, "lazyCreatePlayers"), 0);

  mgr->IsInLobby = false;
  Deliver(*session, NewPlayer(3, 5003, 4));
  Deliver(*session, NewPlayer(4, 5004, 6));
  EXPECT_EQ(BySeat(3), nullptr) << "during play the newcomer waits for the level";
  EXPECT_EQ(BySeat(4), nullptr);
  // Seat 4 is marked as a bot although its announced uuid, 5004, is positive: the mark follows the
  // record stored for the seat. The queue keeps the order of arrival.
  EXPECT_EQ(Queue(*room), "{3 remote 5003 c4}{4 remote 5004 c6 bot}");
  // One plain log line per queued newcomer. A join that queues players logs at error level
  // instead, so the two paths can be told apart by log type.
  EXPECT_EQ(log.Count(rt::LogType::Log, "lazyCreatePlayers"), 2);
  EXPECT_EQ(log.Count(rt::LogType::Error, "lazyCreatePlayers"), 0);
  // Only seat 2 has a character; queued players are not in the character list yet.
  EXPECT_EQ(mgr->characterAllList.size(), 1u);
}

// Both parts deliver a join message but differ in who else is in the room. Alone, the local player
// skips the queue; with others present it waits behind them, even though another player is made at
// once.
TEST_F(RoomPlayersTest, AJoinMakesTheLocalPlayerAloneAtOnceAndOtherwiseQueuesEveryoneUntilTheLobbyOpens) {
  {
    SCOPED_TRACE("alone in the room");
    auto session = Network(false);
    Deliver(*session, Join(0, 1, {}));
    PlayerRootScript* me = BySeat(1);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(room->self_id_in_room, 1);
    EXPECT_EQ(room->LocalPlayer.get(), me->gameObject());
    EXPECT_EQ(room->LocalPlayerSync.get(), me->syncPlayer.get());
    EXPECT_TRUE(PlayerRootScript::IsSelf(me));
    EXPECT_EQ(std::string(me->gameObject()->name()).substr(std::string(me->gameObject()->name()).size() - 5), "Local");
    EXPECT_EQ(me->info->luuid(), 4711);
    EXPECT_EQ(me->info->base_info_colorId(), 5);
    EXPECT_EQ(me->info->characterName, "Me!");
    EXPECT_EQ(me->info->t1_score, 777);
    EXPECT_EQ(Custom(*session, CustomMsgType::game_self_has_create).size(), 1u);
    EXPECT_TRUE(mgr->IsInLobby);
  }
  // The second part needs a room without the first local player, so the fixture is rebuilt. The
  // first session has already left its scope by then.
  TearDown();
  SetUp();
  {
    SCOPED_TRACE("two already there, one made at once");
    auto session = Network(false);
    testsupport::LogCapture log;
    mgr->IsInLobby = false;
    // The local player takes seat 3. Seats 1 and 4 are to wait and seat 2 is made at once, so with
    // the local player three entries pass through the queue.
    Deliver(*session, Join(0, 3, {{6001, 1, false, 2}, {6002, 2, true, 7}, {6004, 4, false, 6}}));
    EXPECT_EQ(log.Count(rt::LogType::Error, "lazyCreatePlayers"), 3) << "two others and the local player";
    EXPECT_EQ(Queue(*room), "") << "the lobby made them all";
    // A set drops duplicates, so finding all four values after four insertions also proves that no
    // two characters share a layer.
    std::set<int> layers;
    for (int seat : {1, 2, 3, 4}) {
      PlayerRootScript* p = BySeat(seat);
      ASSERT_NE(p, nullptr) << seat;
      layers.insert(p->info->layer);
      EXPECT_EQ(p->info->id_in_room, seat);
      EXPECT_EQ(PlayerRootScript::IsSelf(p), seat == 3);
    }
    EXPECT_EQ(layers, (std::set<int>{20, 21, 22, 23})) << "one layer each";
    EXPECT_EQ(BySeat(1)->info->base_info_colorId(), 2);
    EXPECT_EQ(BySeat(2)->info->base_info_colorId(), 7);
    EXPECT_EQ(BySeat(4)->info->base_info_colorId(), 6);
    // The one made at once came first; the queue followed in order.
    ASSERT_EQ(mgr->characterAllList.size(), 4u);
    std::vector<int> order;
    // Seat 2 leads because it never waited, then come seats 1 and 4 in message order, and the
    // local player at seat 3 was queued last.
    for (const auto& r : mgr->characterAllList) order.push_back(r->info->id_in_room);
    EXPECT_THAT(order, ElementsAre(2, 1, 4, 3));
  }
}

// Covers three flushes in a row on one room: four different players, a uuid that already has a
// character, and a round that is over. The later steps rely on the characters left by the first.
TEST_F(RoomPlayersTest, FlushingTheQueueMakesEachWaitingPlayerWithItsFieldsAndEmptiesIt) {
  GameMgr::mode = BattleMode::Team2V2;
  mgr->IsInLobby = false;
  Bot(2, -20);
  room->self_id_in_room = 1;
  // The entries mix the two signs of a bot. Seat 2 has a record, the bot flag and a negative uuid;
  // seat 4 has only the negative uuid and must still be driven. Seats 1 and 3 have neither.
  room->lazyCreatePlayers = {
      {1, true, 4711, 5, false}, {2, false, -20, 3, true}, {3, false, 7003, 4, false}, {4, false, -7004, 6, false}};
  room->LazyAddPlayers();
  EXPECT_TRUE(room->lazyCreatePlayers.empty());
  struct Want {
    int seat;
    int64_t uuid;
    int team;
    bool driven;
  } wants[] = {{1, 4711, 1, false}, {2, -20, 1, true}, {3, 7003, 2, false}, {4, -7004, 2, true}};
  for (const Want& w : wants) {
    SCOPED_TRACE(w.seat);
    PlayerRootScript* p = BySeat(w.seat);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->info->luuid(), w.uuid);
    EXPECT_EQ(p->GetTeamId(), w.team) << "seats 1 and 2 are team 1, 3 and 4 team 2";
    EXPECT_EQ(p->GetComponent<SimpleAI2>() != nullptr, w.driven) << "a bot record or a negative uuid drives";
    EXPECT_EQ(p->IsAI, w.driven);
    EXPECT_TRUE(p->syncPlayer->act);
    EXPECT_EQ(room->PlayerList.at(w.uuid).get(), p);
  }
  EXPECT_EQ(BySeat(2)->info->base_info_name, "bot2") << "the bot record names the seat";
  EXPECT_EQ(BySeat(2)->info->t1_score, 900);
  EXPECT_EQ(BySeat(2)->info->base_info_colorId(), 3) << "its record's colour";

  // A second character of one player replaces the first.
  rt::Ref<rt::GameObject> first(BySeat(3)->gameObject());
  // The uuid of seat 3 comes back at seat 5, so the replacement goes by player and not by seat.
  room->lazyCreatePlayers = {{5, false, 7003, 1, false}};
  room->LazyAddPlayers();
  Frames(1);
  // The Ref was taken before the flush and tests false once its object is destroyed; the frame
  // before this line lets the destruction take effect.
  EXPECT_FALSE(first);
  EXPECT_EQ(room->PlayerList.at(7003)->info->id_in_room, 5);

  // After the round is over nothing is made, and the queue is still emptied.
  mgr->has_run_game_round_over = true;
  // A uuid and seat not used before, so the null seat and the absent list entry below can only
  // mean that nothing was made.
  room->lazyCreatePlayers = {{6, false, 7006, 1, false}};
  room->LazyAddPlayers();
  EXPECT_TRUE(room->lazyCreatePlayers.empty());
  EXPECT_EQ(BySeat(6), nullptr);
  EXPECT_FALSE(room->PlayerList.contains(7006));
}

TEST_F(RoomPlayersTest, EachMadePlayerAndTheFlushRefreshTheScoreboard) {
  for (bool board : {false, true}) {
    SCOPED_TRACE(board ? "with the scoreboard" : "without");
    SetUp();
    GameMgr::mode = BattleMode::RandomJoinOrCreate;
    mgr->IsInLobby = false;
    RecordScriptEvents();
    // The bare component is enough here, because the test reads only the events sent to the
    // scripts and no row widgets.
    if (board) rt::GameObject::Create("RankList")->AddComponent<UIRankList>();
    room->lazyCreatePlayers = {{2, false, 7002, 3, false}, {3, false, 7003, 4, false}};
    room->LazyAddPlayers();
    // The scripts get the rows after each character is made (one, then two) and after the flush.
    if (board)
      EXPECT_THAT(FiredStarting("UI|UpdateRankListShow|"),
                  ElementsAre("UI|UpdateRankListShow|1", "UI|UpdateRankListShow|2", "UI|UpdateRankListShow|2"));
    else
      EXPECT_THAT(FiredStarting("UI|UpdateRankListShow|"), ElementsAre());
    EXPECT_NE(BySeat(3), nullptr);
  }
}

TEST_F(RoomPlayersTest, ACachedProfileNamesTheNewCharacterAndTheModeDecidesWhatIsAnnounced) {
  RecordScriptEvents();
  // The profile is stored under the seat, 3, and also carries the uuid 7003 that CreatePlayer is
  // given below.
  MultiPlayerMgr::CachePlayerInfo& cached = room->_cache_player_info[3];
  cached.uuid = 7003;
  cached.id_in_room = 3;
  cached.base_info_head_type = 4;
  cached.base_info_name = "three";
  cached.characterName = "Three!";
  cached.base_info_sex = 1;
  cached.base_info_lv = 12;
  cached.battle_season_t1_score = 4321;
  cached.base_achieve = "a3";
  cached.base_info_color_id = 6;
  cached.skinIdsJson = "[301]";
  // Expected events per mode. In both team modes the text runs seat, sex, head type, character
  // name, name, level, achievement, colour, uuid and skins; two against two adds the season score,
  // 4321, at the end.
  struct Case {
    BattleMode mode;
    bool lobby;
    std::vector<std::string> events;
    bool canBeHurt;
  } cases[] = {
      {BattleMode::Team2V2,
       false,
       {"uib|SyncTeam2V2PreLoadingPlayerInfo|3|1|4|Three!|three|12|a3|6|7003|[301]|4321"},
       true},
      {BattleMode::Team1, false, {"uib|SyncTeam1PreLoadingPlayerInfo|3|1|4|Three!|three|12|a3|6|7003|[301]"}, true},
      {BattleMode::CreateOrJoinRoom, true, {"ui|GameMgr_PlayerIn|7003"}, false},
      {BattleMode::CreateOrJoinRoom, false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(BattleModeName(c.mode) + std::string(c.lobby ? " lobby" : " play"));
    GameMgr::mode = c.mode;
    mgr->IsInLobby = c.lobby;
    // The event log keeps growing over the cases, so its length is noted here and the older
    // entries are cut off before the comparison.
    const size_t before = Fired().size();
    // The announced colour is 1 while the profile holds 6, which lets the colour check below show
    // which of the two wins.
    PlayerRootScript* p = room->CreatePlayer(3, false, 7003, 1, false, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->info->base_info_name, "three");
    EXPECT_EQ(p->info->characterName, "Three!");
    EXPECT_EQ(p->info->team_index, 4) << "the head type";
    EXPECT_EQ(p->info->t1_score, 4321);
    EXPECT_EQ(p->info->base_info_colorId(), 6) << "the profile's colour over the announced one";
    std::vector<std::string> fired = Fired();
    fired.erase(fired.begin(), fired.begin() + long(before));
    // Making a character may fire other script events too; only the two announcement families are
    // compared, so those others cannot upset the check.
    std::erase_if(fired,
                  [](const std::string& e) { return e.rfind("uib|Sync", 0) != 0 && e.rfind("ui|GameMgr_", 0) != 0; });
    EXPECT_EQ(fired, c.events);
    EXPECT_EQ(p->info->CanTakeDamage, c.canBeHurt) << "a custom room's lobby protects its members";
  }
}

// The three parts build on one another in this order: the lobby, then a started match, then a
// reload of that match's level. Each queues a player at a new seat, so a character found there
// must come from that part's flush.
TEST_F(RoomPlayersTest, TheQueueIsFlushedWhenTheLobbyOpensAMatchStartsOrTheLevelIsReloaded) {
  PlayerRootScript* me = Seat(1, true);
  mgr->IsInLobby = false;
  {
    SCOPED_TRACE("back to the lobby during play");
    room->lazyCreatePlayers = {{2, false, 8002, 2, false}};
    // Map 0 is the lobby, so this call both sets IsInLobby and empties the queue, with no explicit
    // flush.
    room->SyncLoadSceneLevel({0, 0, 0}, false);
    EXPECT_TRUE(mgr->IsInLobby);
    EXPECT_TRUE(room->lazyCreatePlayers.empty());
    EXPECT_NE(BySeat(2), nullptr);
  }
  {
    SCOPED_TRACE("a match starts");
    room->lazyCreatePlayers = {{3, false, 8003, 3, false}};
    mgr->ChangeSceneLevel({101, 0, 0});
    ASSERT_TRUE(RunUntil([&] { return mgr->GameHasStartForMap(); }));
    PlayerRootScript* three = BySeat(3);
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(room->lazyCreatePlayers.empty());
    SceneLevelInfo* level = mgr->topSceneLevelInfo();
    ASSERT_NE(level, nullptr);
    // A character made after the revival would exist at its seat but be missing from the list of
    // the living, so this checks the order and not just the creation.
    EXPECT_TRUE(Living(three)) << "made before the players are revived for the match";
    EXPECT_LT((Hip(me) - StartPoint(level, 1)).magnitude(), 0.5f);
  }
  {
    SCOPED_TRACE("the level is reloaded");
    room->lazyCreatePlayers = {{4, false, 8004, 4, false}};
    mgr->ChangeSceneLevelForce(mgr->mLoadMapInfo);
    // The reload runs over several frames. It counts as finished only when no level is protected
    // and no further level is queued, and the checks have to wait for both.
    ASSERT_TRUE(RunUntil([&] { return mgr->ProtectMapIndex == 0 && mgr->needLoadMapIndexQueue.empty(); }));
    Frames(3);
    PlayerRootScript* four = BySeat(4);
    ASSERT_NE(four, nullptr);
    EXPECT_TRUE(room->lazyCreatePlayers.empty());
    EXPECT_TRUE(Living(four));
  }
}

// Only team 1 has a character. One waiting player of either team is enough to hold back the
// request to end the battle, but not to save the empty team's score.
TEST_F(RoomPlayersTest, WaitingPlayersKeepATwoAgainstTwoBattleOpenWhenATeamIsEmpty) {
  GameMgr::mode = BattleMode::Team2V2;
  auto session = Network(true);
  mgr->IsInLobby = false;
  PlayerRootScript* a = Seat(1);
  a->teamHolder = a->gameObject()->AddComponent<TeamKeeper>();
  a->teamHolder->id = 1;
  struct Case {
    const char* name;
    std::vector<LazyCreatePlayerInfo> waiting;
    size_t requests;
  } cases[] = {
      {"nobody waits", {}, 1},
      {"a team-2 player waits", {{3, false, 9003, 1, false}}, 0},
      {"a team-1 player waits", {{2, false, 9002, 1, false}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests sent in an earlier case would otherwise be counted again.
    session->sent.clear();
    // Both scores are set anew for each case because the check below clears team 2's, and a
    // leftover 0 would pass unnoticed.
    mgr->team1Score = 4;
    mgr->team2Score = 6;
    room->lazyCreatePlayers = c.waiting;
    mgr->CheckLeftOneTeam();
    EXPECT_EQ(Custom(*session, CustomMsgType::game_round_over_force).size(), c.requests);
    EXPECT_EQ(mgr->team2Score, 0) << "an empty team's score goes whoever waits";
    EXPECT_EQ(mgr->team1Score, 4);
  }
}

TEST_F(RoomPlayersTest, WaitingPlayersCountForTheFirstLevelsSizeTeamsAndAverageSeason) {
  struct Case {
    const char* name;
    BattleMode mode;
    std::vector<LazyCreatePlayerInfo> waiting;
    int players, teams, average;
  } cases[] = {
      // The one character (seat 1, not local) has 100; cached seasons: seat 2 300, seat 3 500, seat 4 1000.
      {"nobody waits", BattleMode::Team2V2, {}, 1, 1, 100},
      {"a cached team-2 player", BattleMode::Team2V2, {{3, false, 3, 1, false}}, 2, 2, 300},
      {"a cached team-1 player", BattleMode::Team2V2, {{2, false, 2, 1, false}}, 2, 1, 200},
      {"uncached and local do not average",
       BattleMode::Team2V2,
       {{4, true, 4, 1, false}, {5, false, 5, 1, false}},
       3,
       2,
       100},
      {"all",
       BattleMode::Team2V2,
       {{2, false, 2, 1, false}, {3, false, 3, 1, false}, {4, false, 4, 1, false}},
       4,
       2,
       475},
      {"no teams outside two against two", BattleMode::Team1, {{3, false, 3, 1, false}}, 2, 0, 300},
  };
  PlayerRootScript* a = Seat(1);
  a->info->t1_score = 100;
  a->teamHolder = a->gameObject()->AddComponent<TeamKeeper>();
  a->teamHolder->id = 1;
  // Seasons are cached by seat. Seat 5 is left out on purpose, to give a waiting player without a
  // known season.
  room->_cache_player_info[2].battle_season_t1_score = 300;
  room->_cache_player_info[3].battle_season_t1_score = 500;
  room->_cache_player_info[4].battle_season_t1_score = 1000;
  mgr->IsInLobby = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameMgr::mode = c.mode;
    // The flag is cleared and the average set to -1, a value no case expects, so the results must
    // come from this call and not from the case before.
    mgr->FirstRoundOver = false;
    mgr->PlayerAvgSeasonT1Score = -1;
    room->lazyCreatePlayers = c.waiting;
    mgr->CheckPlayerNumFirstRoundOver();
    EXPECT_TRUE(mgr->FirstRoundOver);
    EXPECT_EQ(mgr->PlayerNumFirstRoundOver, c.players);
    EXPECT_EQ(mgr->TeamNumFirstRoundOver, c.teams);
    // The average covers the character and the waiting players that are remote and cached: with
    // all waiting, (100 + 300 + 500 + 1000) / 4 = 475. In the uncached case seat 4 is local, so
    // its 1000 is ignored, and seat 5 has no season. Both still count as players, giving 3, but
    // the average stays at 100 / 1 = 100.
    EXPECT_EQ(mgr->PlayerAvgSeasonT1Score, c.average);
  }
}

}  // namespace
}  // namespace leveltest
