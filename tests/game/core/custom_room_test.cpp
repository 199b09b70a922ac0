// Custom rooms: the owner's rules through the room (kept, ignored, re-sent), the pushed user maps,
// the lobby's start countdown on real seconds, host changes, kicks and the battle clock.
#include <gmock/gmock.h>

#include "app/resources/effects_loader.h"
#include "characters/body/player_root_script.h"
#include "editor_panels/gallery/map_http_task.h"
#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/core/game_sharing_data.h"
#include "tests/game/level_flow_fixture.h"
#include "maps/serializable/serializable.h"
#include "runtime/render/text_mesh.h"
#include "runtime/web/web_request.h"
#include "ui/widgets/ui_count_down.h"

namespace leveltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test starts in a custom room with script events recorded, and judges the game by two
// outputs: the events fired to the scripts and the messages left in session->sent. The helpers
// build a message as the room would send it, deliver it, and read those two records back.
// `session` stays null until the test assigns the result of Network(), so Deliver, SentKinds and
// ClearRecords may not be called before that.
class CustomRoomTest : public LevelFlowTest {
 protected:
  void SetUp() override {
    LevelFlowTest::SetUp();
    // The mode is static, so a test that switches it part way has to set it back itself before it
    // goes on with custom-room checks.
    GameMgr::mode = BattleMode::CreateOrJoinRoom;
    RecordScriptEvents();
  }
  static std::shared_ptr<MsgStream> Message(MsgType type) { return MsgStream::Create(type, CustomMsgType::none); }
  // The write order is the order the room client reads: four flags, four single bytes, then the
  // open flag. The casts keep the low 8 bits, so a value above 255 does not survive this helper.
  static std::shared_ptr<MsgStream> Normal(bool a, bool b, bool c, bool d, int type, int value, int kill, int king,
                                           bool open) {
    auto m = Message(MsgType::GAME_JOIN_OR_CREATE_ROOM_SETTING_DONE_NORMAL);
    m->WriteBool(a).WriteBool(b).WriteBool(c).WriteBool(d).WriteByte(uint8_t(type)).WriteByte(uint8_t(value));
    m->WriteByte(uint8_t(kill)).WriteByte(uint8_t(king)).WriteBool(open);
    return m;
  }
  // Here the time is a full 32-bit integer, and the round count comes after the open flag, whereas
  // the normal rules end with that flag.
  static std::shared_ptr<MsgStream> Parkour(int time, int reviveType, int reviveTime, bool open, int rounds) {
    auto m = Message(MsgType::GAME_JOIN_OR_CREATE_ROOM_SETTING_DONE_PARKOUR);
    m->WriteInt32(time).WriteByte(uint8_t(reviveType)).WriteByte(uint8_t(reviveTime)).WriteBool(open);
    m->WriteByte(uint8_t(rounds));
    return m;
  }
  // Delivered through the room client's message loop.
  void Deliver(const std::shared_ptr<MsgStream>& m) {
    // Receive hands the message over; the frame that follows gives the message loop its turn, so a
    // caller can check the effects as soon as Deliver returns.
    session->Receive(*m);
    Frames(1);
  }
  // Holds just the events with this prefix, in firing order. Pop-ups and other ui events have to
  // be asked for separately with FiredStarting.
  std::vector<std::string> Battle() const { return FiredStarting("battle|"); }
  // The message types of what was sent (CUSTOM_CMD as "C<n>").
  std::vector<std::string> SentKinds() const {
    // Plain messages appear as their bare type number and custom ones with a leading C, so type 34
    // and custom type 34 would read differently in an expected list.
    std::vector<std::string> out;
    for (size_t i = 0; i < session->sent.size(); ++i) {
      auto m = session->SentMessage(i);
      // The characters' own status stream is not what these tests look at.
      if (m->Type() == MsgType::CUSTOM_CMD && m->CustomType() == CustomMsgType::player_status) continue;
      out.push_back(m->Type() == MsgType::CUSTOM_CMD ? "C" + std::to_string(int(m->CustomType()))
                                                     : std::to_string(int(m->Type())));
    }
    return out;
  }
  // Index of the last message sent of custom type `type`.
  size_t LastSent(CustomMsgType type) const {
    // The result is 0 both when the first message matches and when none does, so check with
    // SentKinds that such a message was sent before trusting the index.
    size_t at = 0;
    for (size_t i = 0; i < session->sent.size(); ++i)
      if (auto m = session->SentMessage(i); m->Type() == MsgType::CUSTOM_CMD && m->CustomType() == type) at = i;
    return at;
  }
  // Empties both records, which makes the next SentMessage index start at 0 again. Needs a
  // connected session. A failed assertion in here leaves just this helper, not the calling test.
  void ClearRecords() {
    session->sent.clear();
    ASSERT_TRUE(lua->state()->DoString("fired = {}"));
  }

  // Compares by distance, since positions that went through float arithmetic seldom match bit for
  // bit.
  static bool Near(rt::Vector3 a, rt::Vector3 b) { return (a - b).magnitude() < 1e-4f; }

  std::shared_ptr<RecordingBattleSession> session;
};

// Walks one client through a series of rule messages. The state carries over from step to step:
// the normal rules stored first must outlive the ignored messages, then give way to parkour rules,
// and the lobby flag cleared near the end stays cleared for the viewer check.
TEST_F(CustomRoomTest, RulesFromTheRoomReplaceTheOldOnesUnlessAKeyValueIsNotPositive) {
  session = Network(false);
  Deliver(Normal(true, false, true, false, 1, 10, 2, 5, true));
  const auto& rules = GameSharingData::ins()->_GamingNormalSettings;
  ASSERT_NE(rules, nullptr);
  // The flags become bits of one mask. The first and third are set here, giving 1 | 4 = 5, while
  // the second and fourth add nothing.
  EXPECT_EQ(rules->Map, 1 | 4);
  EXPECT_TRUE(rules->HasMapPackage(GamingMapPackage::MyMap));
  EXPECT_FALSE(rules->HasMapPackage(GamingMapPackage::GeneralPlayer));
  EXPECT_EQ(GameSharingData::ins()->KillGotScore(), 2);
  EXPECT_EQ(GameSharingData::ins()->KingGotScore(), 5);
  EXPECT_EQ(rules->OverValue, 10);
  EXPECT_THAT(Battle(),
              ElementsAre("battle|JoinOrCreateRoomSetNormalGameRuleDone|true|false|true|false|1|10|2|5|true"));
  EXPECT_EQ(GameSelector::map_game_mode, MapGameMode::Normal);

  // Each row spoils a usable message in one way: a single key value is 0, or the body is absent
  // altogether. The normal rows set all four map flags, unlike the rules already stored.
  struct Case {
    const char* name;
    std::shared_ptr<MsgStream> msg;
  } ignored[] = {
      {"king score 0", Normal(true, true, true, true, 1, 10, 2, 0, true)},
      {"kill score 0", Normal(true, true, true, true, 1, 10, 0, 3, true)},
      {"result value 0", Normal(true, true, true, true, 1, 0, 2, 3, true)},
      {"parkour time 0", Parkour(0, 1, 3, true, 5)},
      {"parkour revive type 0", Parkour(90, 0, 3, true, 5)},
      {"cut short", Message(MsgType::GAME_JOIN_OR_CREATE_ROOM_SETTING_DONE_NORMAL)},
  };
  for (const Case& c : ignored) {
    SCOPED_TRACE(c.name);
    // Emptying the records per row ties the check for no events to this row's message.
    ClearRecords();
    Deliver(c.msg);
    EXPECT_EQ(GameSharingData::ins()->_GamingNormalSettings, rules) << "the earlier rules stay";
    EXPECT_EQ(GameSharingData::ins()->_GamingParkourSettings, nullptr);
    EXPECT_THAT(Battle(), IsEmpty());
  }

  // Parkour rules replace the free-for-all ones; revive type 2 switches checkpoints off.
  ClearRecords();
  // The revive time of 0 is accepted here, unlike a battle time or revive type of 0 in the table
  // above.
  Deliver(Parkour(90, 2, 0, false, 3));
  const auto& parkour = GameSharingData::ins()->_GamingParkourSettings;
  ASSERT_NE(parkour, nullptr);
  EXPECT_EQ(GameSharingData::ins()->_GamingNormalSettings, nullptr);
  EXPECT_FALSE(parkour->EnableRevivePoint);
  EXPECT_EQ(parkour->OverTime, 90);
  EXPECT_EQ(parkour->RoundNum, 3);
  EXPECT_EQ(GameSharingData::ins()->ReviveTime(), 0);
  EXPECT_EQ(GameSelector::map_game_mode, MapGameMode::Parkour);
  EXPECT_THAT(Battle(), ElementsAre("battle|JoinOrCreateRoomSetParkourGameRuleDone|90|2|0|false|3"));

  // Outside the lobby the rules are kept without telling the scripts.
  ClearRecords();
  // This stays false to the end of the test, which is why the later parkour messages produce no
  // battle event either.
  mgr->IsInLobby = false;
  Deliver(Normal(false, true, false, false, 2, 3, 1, 1, false));
  EXPECT_EQ(GameSharingData::ins()->KingGotScore(), 1);
  EXPECT_THAT(Battle(), IsEmpty());

  // A player who joined a running race watches it: told once, the viewer flag stays.
  mgr->WillCheckWhenEnterRoom = true;
  // The first rules to arrive consume WillCheckWhenEnterRoom and turn the player into a viewer.
  // The next ones find the flag cleared, so the pop-up is not repeated although they are parkour
  // rules as well.
  Deliver(Parkour(90, 1, 3, true, 5));
  EXPECT_TRUE(mgr->parkour_mode_viewer);
  EXPECT_FALSE(mgr->WillCheckWhenEnterRoom);
  Deliver(Parkour(80, 1, 3, true, 5));
  EXPECT_THAT(FiredStarting("ui|pop_msg"), ElementsAre("ui|pop_msg|当前处于观战中"));
  EXPECT_THAT(Battle(), IsEmpty());
}

// Follows the sending side through four situations: offline, host, a repeat for a newcomer, and a
// member who is not host. Custom commands 18 and 19 go to the server, message types 34 and 35 to
// the room.
TEST_F(CustomRoomTest, TheOwnerSendsRulesToTheServerAndTheRoomAndOfflineNothing) {
  // Offline: nothing is sent or applied.
  mgr->SendJoinOrCreateRoomSettingDoneNormal(true, true, false, false, 1, 10, 2, 3, true, true);
  mgr->SendJoinOrCreateRoomSettingDoneParkour(90, 1, 3, true, true, 5);
  EXPECT_EQ(GameSharingData::ins()->_GamingNormalSettings, nullptr);
  EXPECT_EQ(GameSharingData::ins()->_GamingParkourSettings, nullptr);

  // From here on the player is connected as host.
  session = Network(true);
  mgr->SendJoinOrCreateRoomSettingDoneNormal(true, false, false, true, 1, 300, 2, 3, true, true);
  EXPECT_THAT(SentKinds(), ElementsAre("C18", "34"));
  // Reading moves through the message, so these checks must stay in the order the fields were
  // written. The server's command carries the result value as a full integer, 300.
  auto cmd = session->SentMessage(0);
  EXPECT_TRUE(cmd->Bool());
  EXPECT_FALSE(cmd->Bool());
  EXPECT_FALSE(cmd->Bool());
  EXPECT_TRUE(cmd->Bool());
  EXPECT_EQ(cmd->Int(), 1);
  EXPECT_EQ(cmd->Int(), 300);
  auto rule = session->SentMessage(1);
  // Skips the four map flags to reach the type and value bytes.
  for (int i = 0; i < 4; ++i) rule->Bool();
  EXPECT_EQ(rule->Byte(), 1);
  // 300 is 0x12C, so the byte sent to the room is 0x2C, which is 44.
  EXPECT_EQ(rule->Byte(), 300 & 0xFF) << "byte values keep their low 8 bits";
  // The host applies what it sent at once (the full value; the others read the byte).
  ASSERT_NE(GameSharingData::ins()->_GamingNormalSettings, nullptr);
  EXPECT_EQ(GameSharingData::ins()->_GamingNormalSettings->OverValue, 300);

  ClearRecords();
  mgr->SendJoinOrCreateRoomSettingDoneParkour(90, 1, 3, false, true, 4);
  // For parkour the room's message goes out before the server's, the reverse of the normal rules.
  EXPECT_THAT(SentKinds(), ElementsAre("35", "C19"));
  EXPECT_TRUE(GameSharingData::ins()->_GamingParkourSettings->EnableRevivePoint);

  // A newcomer hears the stored rules again; the server is not told.
  ClearRecords();
  // Takes no arguments: the values come from the stored parkour rules set just above, hence 90, 1,
  // 3, closed and 4 rounds in the checks below.
  mgr->SendJoinOrCreateRoomSettingDone();
  ASSERT_THAT(SentKinds(), ElementsAre("35"));
  auto again = session->SentMessage(0);
  EXPECT_EQ(again->Int(), 90);
  EXPECT_EQ(again->Byte(), 1);
  EXPECT_EQ(again->Byte(), 3);
  EXPECT_FALSE(again->Bool());
  EXPECT_EQ(again->Byte(), 4);
  ClearRecords();
  // The parkour rules are still stored at this point, so the silence comes from the mode alone.
  GameMgr::mode = BattleMode::Team1;
  mgr->SendJoinOrCreateRoomSettingDone();
  EXPECT_THAT(SentKinds(), IsEmpty());

  // A client that is not host sends but waits for the room's copy.
  GameMgr::mode = BattleMode::CreateOrJoinRoom;
  // Wiping the stored rules first makes the null check at the end meaningful: anything found there
  // would have come from this send.
  GameSharingData::ins()->Clear();
  server->ishost = false;
  mgr->SendJoinOrCreateRoomSettingDoneNormal(true, false, false, false, 1, 10, 2, 3, true, false);
  EXPECT_THAT(SentKinds(), ElementsAre("34"));
  EXPECT_EQ(GameSharingData::ins()->_GamingNormalSettings, nullptr);
}

// Feeds the list reader directly, with no session or download. `count` and `last` together show
// where reading stopped; `last` is 0 where no id is expected.
TEST_F(CustomRoomTest, PushedMapListsAreCappedEndAtZeroAndDropRepeats) {
  struct Case {
    const char* name;
    std::vector<int64_t> pushed;
    size_t count;
    int64_t last;
  } cases[] = {
      {"3001 ids: the first 3000", {}, 3000, 3000},        {"3000 ids: all", {}, 3000, 3000},
      {"a 0 ends the list", {5, 6, 0, 7}, 2, 6},           {"a negative id ends it too", {5, -6, 7}, 1, 5},
      {"repeats are fetched once", {5, 6, 5, 6, 8}, 3, 8}, {"empty", {}, 0, 0},
  };
  // The two long lists are filled here because they are too long to write in the table. With ids
  // equal to their position, a last id of 3000 shows that the cap keeps the front of the list.
  for (int i = 1; i <= 3001; ++i) cases[0].pushed.push_back(i);
  for (int i = 1; i <= 3000; ++i) cases[1].pushed.push_back(i);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Raw bytes: a 3001-id list is larger than one written message may grow.
    auto head = Message(MsgType::GAME_JOIN_OR_CREATE_ROOM_PUSH_MAP);
    // Copies the header of an empty push message, so that the ids appended below start where the
    // reader expects the body.
    std::vector<uint8_t> bytes(head->data(), head->data() + head->length());
    // Eight bytes per id, lowest first: 3001 is 0x0BB9 and becomes B9 0B followed by six zeros.
    // Shifting the unsigned form gives negative ids their two's complement bytes.
    for (int64_t id : c.pushed)
      for (int k = 0; k < 8; ++k) bytes.push_back(uint8_t(uint64_t(id) >> (8 * k)));
    // Taken before the move, because the vector's size can't be relied on once its contents are
    // handed over.
    const int length = int(bytes.size());
    auto parsed = MsgStream::Create(std::move(bytes), length);
    const std::vector<int64_t> ids = GameMgr::ReadPushedMapIds(*parsed);
    EXPECT_EQ(ids.size(), c.count);
    EXPECT_EQ(ids.empty() ? 0 : ids.back(), c.last);
  }
}

// Both maps asked for are already stored locally, one valid and one not, so the test sees a
// success and a failure without touching the network.
TEST_F(CustomRoomTest, PushedMapsAreFetchedAheadAndAFailureKeepsTheBattle) {
  session = Network(false);
  auto* task = rt::GameObject::Create("MapHttpTask")->AddComponent<MapHttpTask>();
  Serializable::Map map;
  map.name = "pushed";
  ASSERT_TRUE(Serializable::SaveToFile("501.json", map.ToJson()));
  // A stored file that is no map document fails without a download.
  ASSERT_TRUE(Serializable::SaveToFile("502.json", "not a map"));
  auto m = Message(MsgType::GAME_JOIN_OR_CREATE_ROOM_PUSH_MAP);
  // The 0 sits before 503 on purpose: it ends the list, so 501 and 502 are the two ids left to
  // fetch.
  m->WriteInt64(501).WriteInt64(502).WriteInt64(0).WriteInt64(503);
  Deliver(m);
  // Gives the fetches started by the message time to finish before the results are checked.
  Frames(2);
  EXPECT_THAT(FiredStarting("ui|pop_msg"), ElementsAre("ui|pop_msg|地图下载失败,请检查网络连接"));
  EXPECT_FALSE(session->disposed) << "another member's map failing does not end this player's battle";
  EXPECT_TRUE(BattleServer::IsNetwork());
  EXPECT_TRUE(task->_running_task.empty()) << "503 after the 0 is never asked for";
}

// Runs the whole start countdown from 8 to the level request, with a second start message thrown
// in after 2.5 seconds and a third after the end. The repeats may list the players again but must
// not restart or double the count.
TEST_F(CustomRoomTest, TheStartListsThePlayersCountsDownOnRealSecondsOnceAndAsksForTheFirstLevel) {
  session = Network(false);
  PlayerRootScript* a = Seat(1, true);
  PlayerRootScript* b = Seat(2);
  a->info->base_info_name = "Ann";
  b->info->base_info_name = "Bo";
  // Tells real time from game time: on scaled time one count would last about 3.3 real seconds (1
  // / 0.3) and the checks on `at` would fail.
  rt::Time::SetTimeScale(0.3f);
  const double t0 = Now();
  Deliver(Message(MsgType::GAME_JOIN_OR_CREATE_ROOM_START_LOADING));
  auto events = Battle();
  // Two player lines, the loading notice and the first count, all fired by the one delivered
  // message.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_THAT(events[0], ::testing::StartsWith("battle|SyncJoinOrCreateLoadingStatus|"));
  EXPECT_THAT(events[0], ::testing::HasSubstr("|1|Ann|"));
  EXPECT_THAT(events[1], ::testing::HasSubstr("|2|Bo|"));
  EXPECT_EQ(events[2], "battle|JoinOrCreateStartLoading");
  EXPECT_EQ(events[3], "battle|JoinOrCreateCountDown|8");
  EXPECT_TRUE(mgr->WaitingJoinOrCreateStart);
  EXPECT_THAT(SentKinds(), ElementsAre("C28"));

  // One second of real time per count, slow motion or not.
  std::vector<double> at;
  // Starts at 1 because count 8 was already fired on delivery. `at` therefore collects the moments
  // of counts 7 down to 1.
  size_t seen = 1;
  bool again = false;
  RunUntil(
      [&] {
        auto counts = FiredStarting("battle|JoinOrCreateCountDown|");
        for (; seen < counts.size(); ++seen) at.push_back(Now() - t0);
        if (!again && Now() - t0 > 2.5) {
          // A second start while the countdown runs: listed and reported again, no second countdown.
          again = true;
          // Receive is used alone because RunUntil is already advancing the frames; Deliver would
          // run an extra one inside the condition.
          session->Receive(*Message(MsgType::GAME_JOIN_OR_CREATE_ROOM_START_LOADING));
        }
        // The flag drops when the countdown is over, which ends the run.
        return !mgr->WaitingJoinOrCreateStart;
      },
      12);
  EXPECT_THAT(
      FiredStarting("battle|JoinOrCreateCountDown|"),
      ElementsAre("battle|JoinOrCreateCountDown|8", "battle|JoinOrCreateCountDown|7", "battle|JoinOrCreateCountDown|6",
                  "battle|JoinOrCreateCountDown|5", "battle|JoinOrCreateCountDown|4", "battle|JoinOrCreateCountDown|3",
                  "battle|JoinOrCreateCountDown|2", "battle|JoinOrCreateCountDown|1"));
  ASSERT_EQ(at.size(), 7u);
  // at[0] belongs to count 7, expected after 1 second, and at[6] to count 1 after 7. The tolerance
  // is one and a half frames at 60 per second, or 0.025 s.
  for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], double(i + 1), 1.5 / 60) << i;
  EXPECT_NEAR(Now() - t0, 8.0, 1.5 / 60);
  EXPECT_EQ(FiredStarting("battle|JoinOrCreateStartLoading").size(), 2u);
  // Two starts with two seated players each make four lines.
  EXPECT_EQ(FiredStarting("battle|SyncJoinOrCreateLoadingStatus").size(), 4u);
  // The first-level request {30, 0, 0} once, after the two preloading notices.
  EXPECT_THAT(SentKinds(), ElementsAre("C28", "C28", "C" + std::to_string(int(CustomMsgType::load_scene_level))));
  // The fields follow the custom request layout: map, king seat, then a 64-bit custom map id.
  auto request = session->SentMessage(LastSent(CustomMsgType::load_scene_level));
  EXPECT_EQ(request->Int(), 30);
  EXPECT_EQ(request->Int(), 0);
  EXPECT_EQ(request->Long(), 0);
  // Never a second countdown in this scene.
  Deliver(Message(MsgType::GAME_JOIN_OR_CREATE_ROOM_START_LOADING));
  // Two seconds are long enough for further counts to show up if a new countdown had begun.
  Frames(2 * 60);
  EXPECT_EQ(FiredStarting("battle|JoinOrCreateCountDown|").size(), 8u);
}

// Sends the same host change twice, with the waiting flag as the one difference, so the flag alone
// decides whether the rules are kept.
TEST_F(CustomRoomTest, AHostChangeWipesTheRulesExceptDuringTheStartCountdown) {
  session = Network(false);
  // Builds a new message for each delivery. Its three fields reach the script event in the same
  // order.
  auto change = [] {
    auto m = Message(MsgType::GAME_JOIN_OR_CREATE_ROOM_CHANGE_HOST);
    m->WriteInt64(4242).Write(std::string("Zed")).Write(std::string("Zed's room"));
    return m;
  };
  Deliver(Normal(true, false, false, false, 1, 10, 2, 3, true));
  // Sets the flag by hand instead of running a real countdown.
  mgr->WaitingJoinOrCreateStart = true;
  ClearRecords();
  Deliver(change());
  EXPECT_NE(GameSharingData::ins()->_GamingNormalSettings, nullptr);
  EXPECT_THAT(Battle(), IsEmpty());
  mgr->WaitingJoinOrCreateStart = false;
  Deliver(change());
  EXPECT_EQ(GameSharingData::ins()->_GamingNormalSettings, nullptr);
  EXPECT_THAT(Battle(), ElementsAre("battle|JoinOrCreateChangeHost|4242|Zed|Zed's room"));
}

// Both conditions have to hold: the kicked id equals the player's own, and the mode is the custom
// room. The rows break one condition at a time.
TEST_F(CustomRoomTest, OnlyAKickOfTheOwnAccountInACustomRoomDropsTheConnection) {
  StaticData::luuid = 777;
  struct Case {
    const char* name;
    BattleMode mode;
    int64_t kicked;
    bool dropped;
  } cases[] = {
      {"own account, custom room", BattleMode::CreateOrJoinRoom, 777, true},
      {"another account", BattleMode::CreateOrJoinRoom, 778, false},
      {"own account, other mode", BattleMode::RandomJoinOrCreate, 777, false},
      {"no account", BattleMode::CreateOrJoinRoom, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A kick disposes the session, so each row connects afresh.
    session = Network(false);
    ClearRecords();
    GameMgr::mode = c.mode;
    auto m = Message(MsgType::GAME_JOIN_OR_CREATE_ROOM_KICK_PLAYER);
    m->WriteInt64(c.kicked);
    Deliver(m);
    EXPECT_EQ(session->disposed, c.dropped);
    EXPECT_EQ(FiredStarting("Battle|BATTLE_BE_KICKED").size(), c.dropped ? 1u : 0u);
    // Removes this row's server at once, before the next row sets up its own.
    rt::Object::DestroyImmediate(server->gameObject());
  }
}

// Several small room duties in one scene: membership, the member count told to the scripts, the
// synced clock and the level requests.
TEST_F(CustomRoomTest, MembersTheBattleClockAndTheFirstLevelRequests) {
  session = Network(false);
  PlayerRootScript* a = Seat(1, true);
  Seat(2);
  // The ids are not seat numbers: seat 1 is known as 1001, and since there is no third player 1003
  // is absent.
  EXPECT_TRUE(mgr->IsInRoom(1001));
  EXPECT_FALSE(mgr->IsInRoom(1003));
  // Called once in the lobby and once outside it. Just the first call reaches the scripts, with
  // the count of 2.
  mgr->JoinOrCreateRoomMemberNumChange();
  mgr->IsInLobby = false;
  mgr->JoinOrCreateRoomMemberNumChange();
  EXPECT_THAT(Battle(), ElementsAre("battle|JoinOrCreateRoomMemberNumChange|2"));
  rt::Object::DestroyImmediate(a->gameObject());
  EXPECT_FALSE(mgr->IsInRoom(1001));

  // The message carries the elapsed time and then the full length, so the time left is 180 - 50 =
  // 130. Its arrival also switches the result check on.
  session->Receive(
      MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::game_sync_time)->WriteInt32(50).WriteInt32(180));
  Frames(1);
  EXPECT_TRUE(mgr->_EnableResultTypeCheck);
  EXPECT_EQ(mgr->ResultTypeCurrentTime, 50);
  EXPECT_EQ(mgr->GetBattleLeftTime(), 130);

  ClearRecords();
  mgr->Team2V2PreLoadingCountDownDone();
  mgr->Team1PreLoadingCountDownDone();
  mgr->ParkourPreLoadingCountDown();
  mgr->MeleePKPreLoadingCountDonw();
  const std::string change = "C" + std::to_string(int(CustomMsgType::load_scene_level));
  // Each of the four calls asks for a level exactly once. The map they ask for is not compared
  // here.
  EXPECT_THAT(SentKinds(), ElementsAre(change, change, change, change));
}

// Moves the synced clock back and forth to show that opening and closing the big countdown use
// different limits: it opens at 10 seconds left, yet once open it survives a jump back to 12.
TEST_F(CustomRoomTest, TheBattleClocksLastTenSecondsShowTheBigCountdown) {
  services->AddComponent<EffectsLoader>();
  session = Network(false);
  GameMgr::mode = BattleMode::Team1;
  mgr->IsInLobby = false;
  // `current` is elapsed time, so the number on screen is max - current; 170 of 180 shows 10.
  auto clock = [&](int current, int max) {
    session->Receive(
        MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::game_sync_time)->WriteInt32(current).WriteInt32(max));
    // One frame to take the message in and 31 more, so a check falls after it wherever the cycle
    // stood.
    Frames(32);  // the check runs once every 31 frames
  };
  // Reads "(none)" both when there is no timer and when the timer has no text.
  auto shown = [&]() -> std::string {
    CountDownTimer* timer = mgr->result_count_down_Timer.get();
    rt::TextMesh* text = timer ? timer->text.get() : nullptr;
    return text ? text->text() : "(none)";
  };
  clock(100, 180);
  EXPECT_EQ(shown(), "(none)");
  clock(170, 180);
  EXPECT_EQ(shown(), "10");
  EXPECT_TRUE(Near(mgr->result_count_down_Timer->transform()->position(), {0, 9.4f, 0.3f}));
  clock(175, 180);
  EXPECT_EQ(shown(), "5");
  EXPECT_EQ(rt::FindObjectsOfType<CountDownTimer>().size(), 1u) << "one countdown";
  clock(168, 180);
  EXPECT_EQ(shown(), "12") << "under 15 s it keeps counting";
  // 20 seconds left is beyond the 15 second limit, so the countdown is removed.
  clock(160, 180);
  EXPECT_EQ(shown(), "(none)");
  // The ordinary time display is hidden while the big countdown is up. Five clock messages yield
  // two events, so it is told on a change and not on every check.
  EXPECT_THAT(FiredStarting("uib|SetGameResultTypeTimeVisible"),
              ElementsAre("uib|SetGameResultTypeTimeVisible|false", "uib|SetGameResultTypeTimeVisible|true"));
}

}  // namespace
}  // namespace leveltest
