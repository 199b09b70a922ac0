// The room's players and their profiles: the own profile on the wire, profiles and bot records
// applied to characters or kept until the character is made, the enter and leave notices, a
// player's removal in the lobby, the two-against-two escape check, and the registry lookups.
#include <gmock/gmock.h>

#include "app/resources/misc_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/bots/simple_ai2.h"
#include "characters/combat/team_markers.h"
#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "net/battle/syncable_snake.h"
#include "tests/game/level_flow_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Bytes = std::vector<uint8_t>;
using MsgPtr = std::shared_ptr<MsgStream>;

// A received text keeps the writer's final 0 byte.
std::string Z(std::string s) {
  // Appending the literal "\0" would add nothing, because a C string ends at its first 0 byte;
  // push_back adds the byte itself.
  s.push_back('\0');
  return s;
}
// The preloading panel's line of the test profile below.
std::string AnnLine(int seat, int colour, int64_t uuid, const std::string& ids) {
  // Fields stand in the panel's order, not the wire's: seat, sex (1), head type (3), battle name,
  // name, level (12), achievement, colour, uuid, 3D skin ids. The three texts carry the final 0
  // byte because they came through a message.
  return "uib|SyncTeam1PreLoadingPlayerInfo|" + std::to_string(seat) + "|1|3|" + Z("Ann!") + "|" + Z("ann") + "|12|" +
         Z("ace") + "|" + std::to_string(colour) + "|" + std::to_string(uuid) + "|" + ids;
}

// Appends a value low byte first in exactly sizeof(T) bytes, so T must be spelled out at the call
// to fix the width. 777 as int32_t becomes 09 03 00 00. Widening to uint64_t before the shift
// keeps negative values well defined.
template <class T>
void Put(Bytes& b, T v) {
  for (size_t i = 0; i < sizeof(T); ++i) b.push_back(uint8_t(uint64_t(v) >> (8 * i)));
}
// The length in front counts the final 0 byte: "me" becomes 3 as four bytes, then 'm', 'e', 0. An
// empty text still takes five bytes, a length of 1 and the 0.
void PutText(Bytes& b, const std::string& t) {
  Put<int32_t>(b, int32_t(t.size() + 1));
  b.insert(b.end(), t.begin(), t.end());
  b.push_back(0);
}

// A profile as another client sends it.
struct Profile {
  int64_t uuid = 0;
  int seat = 0;
  // Arrives on the character as team_index.
  int32_t head = 3;
  std::string name = "ann", battleName = "Ann!";
  int sex = 1;
  int32_t lv = 12;
  std::string achieve = "ace";
  // Stored by the receiver as JointRenderVisibleVue in the skin record of this uuid.
  int16_t joints = 61;
  std::vector<std::pair<int32_t, std::string>> skins;
  // Sent as it is. The receiver limits it, to 50000 in a kept profile and to 300000 on a
  // character.
  int32_t season = 900;
  uint8_t colour = 6;
  bool temp = false;
  // Sent as a count and numbers; the receiver keeps them as one text such as "[31,32]".
  std::vector<int32_t> ids3d;
  // Writes the fields in wire order, which has to match the order SyncPlayerInfo reads them in,
  // since nothing in the bytes names a field. The written bytes are then parsed again, so the
  // handler gets a message ready for reading, as from the network. Both list counts are single
  // bytes and hold at most 255.
  MsgPtr Message() const {
    auto m = MsgStream::Create(MsgType::GAME_PLAYER_INFO, CustomMsgType::none);
    m->WriteInt64(uuid).WriteByte(uint8_t(seat)).WriteInt32(head).Write(name).Write(battleName);
    m->WriteByte(uint8_t(sex)).WriteInt32(lv).Write(achieve).WriteInt16(joints).WriteByte(uint8_t(skins.size()));
    for (const auto& [part, id] : skins) m->WriteInt32(part).Write(id);
    m->WriteInt32(season).WriteByte(colour).WriteBool(temp).WriteByte(uint8_t(ids3d.size()));
    for (int32_t id : ids3d) m->WriteInt32(id);
    return MsgStream::Parse(m->data(), m->length());
  }
};

// Starts each test in Team1 mode with an own account (uuid 4711, colour 5) and two recorded bots
// in seats 2 and 3. Tests therefore use seat 4 when they need a seat that no bot record describes.
class RoomProfilesTest : public leveltest::LevelFlowTest {
 protected:
  void SetUp() override {
    LevelFlowTest::SetUp();
    services->AddComponent<MiscLoader>();
    StaticData::luuid = 4711;
    StaticData::colorId = 5;
    GameMgr::mode = BattleMode::Team1;
    // The room's bots, as the scripts record them before the battle scene; the room client
    // announces them when it starts (the first frame).
    StaticData::SetAIData(3, 9003, 2, "bot3", "Bot3", 0, 4, 60000, "b3", 7, true, "[11]", 1);
    // Seat 2 is recorded after seat 3, so an announcement in seat order cannot come from the order
    // of recording. The scores -4 and 60000 lie on either side of the kept range and show both of
    // its ends.
    StaticData::SetAIData(2, 9002, 1, "bot2", "Bot2", 1, 3, -4, "b2", 2, false, "[]", 1);
    RecordScriptEvents();
    // Each request for a player's worn skins leaves an event such as "skins|5002|true", with the
    // uuid and the temporary flag, so tests can count how often the scripts are asked.
    ASSERT_TRUE(lua->state()->DoString(R"(
      function GET_PLAYER_WEARING_SKIN(id, temp) fired[#fired + 1] = "skins|" .. id .. "|" .. tostring(temp) end
    )"));
  }
  PlayerRootScript* BySeat(int seat) const {
    SyncablePlayer* s = room->GetSyncPlayer(seat);
    return s ? s->controller.get() : nullptr;
  }
  // Number of recorded events that NewEvents has already handed out.
  size_t mark = 0;
  // Script events since the last call.
  std::vector<std::string> NewEvents() {
    std::vector<std::string> all = Fired();
    // The min keeps the start inside the list should it have become shorter than at the last call;
    // the result is then empty instead of a range that begins past the end.
    std::vector<std::string> out(all.begin() + ptrdiff_t(std::min(mark, all.size())), all.end());
    mark = all.size();
    return out;
  }
};

TEST_F(RoomProfilesTest, TheOwnProfileGoesOutInWireOrderOnceTheSeatIsKnown) {
  auto session = Network(false);
  StaticData::head = 4;
  StaticData::name = "me";
  StaticData::battle_name = "Me!";
  StaticData::sex = 2;
  StaticData::lv = 9;
  StaticData::achieve = "";
  StaticData::JointRenderVisibleVue = 63;
  StaticData::battle_season_t1_score = 777;
  room->SendPlayerInfo();
  EXPECT_TRUE(session->sent.empty()) << "the own seat is not known yet";

  room->self_id_in_room = 2;
  room->SendPlayerInfo();
  // Two header bytes, the second being the message type. The fields follow in the order
  // Profile::Message writes them.
  Bytes want = {1, 39};
  Put<int64_t>(want, 4711);
  want.push_back(2);
  Put<int32_t>(want, 4);
  PutText(want, "me");
  PutText(want, "Me!");
  want.push_back(2);
  Put<int32_t>(want, 9);
  PutText(want, "");
  Put<int16_t>(want, 63);
  want.push_back(0);  // no skins
  Put<int32_t>(want, 777);
  want.push_back(5);
  want.push_back(0);  // not temporary
  want.push_back(0);  // no 3D skins
  ASSERT_EQ(session->sent.size(), 1u);
  EXPECT_EQ(session->sent[0], want) << "a profile without skins";

  // Worn skins, part by part; empty ids stay home. Temporary skins go instead when in use.
  StaticData::SetSelfSkinId(7, "b");
  // Part 3 is set after part 7, yet is expected first in the message: the skins go out by part
  // number.
  StaticData::SetSelfSkinId(3, "a");
  // The empty id neither goes out nor removes "a", which is still read back for part 3 below.
  StaticData::SetSelfSkinId(3, "");
  StaticData::Set3dSkinId(12);
  room->SendPlayerInfo();
  // Once temporary skins are set they replace both worn lists: the third message has part 5 with
  // ids 40 and 41, and nothing of parts 3 and 7 or id 12.
  StaticData::SetTempSkin(5, "t");
  StaticData::Set3dTempSkin(40);
  StaticData::Set3dTempSkin(41);
  room->SendPlayerInfo();
  ASSERT_EQ(session->sent.size(), 3u);
  // The receiver's reading of them.
  struct Read {
    std::vector<std::pair<int32_t, std::string>> skins;
    bool temp;
    std::vector<int32_t> ids;
  };
  // Reads past the fixed fields to reach the skins. Every read moves the position by the width of
  // its field, so a skipped or swapped call would misread all that follows.
  auto read = [](const Bytes& b) {
    auto m = MsgStream::Create(b, int(b.size()));
    m->Long();
    m->Byte();
    m->Int();
    m->String();
    m->String();
    m->Byte();
    m->Int();
    m->String();
    m->Short();
    Read r;
    for (int n = m->Byte(); n > 0; --n) {
      // Read into a variable first: C++ leaves the order of call arguments open, so two reads
      // inside emplace_back could take the id before the part.
      const int32_t part = m->Int();
      r.skins.emplace_back(part, m->String());
    }
    m->Int();
    m->Byte();
    r.temp = m->Bool();
    for (int n = m->Byte(); n > 0; --n) r.ids.push_back(m->Int());
    // Nothing may be left after the ids, which would catch a field added at the end of the
    // message.
    EXPECT_EQ(m->stream->Remaining(), 0);
    return r;
  };
  const Read worn = read(session->sent[1]);
  EXPECT_THAT(worn.skins, ElementsAre(std::pair<int32_t, std::string>{3, std::string("a\0", 2)},
                                      std::pair<int32_t, std::string>{7, std::string("b\0", 2)}));
  EXPECT_FALSE(worn.temp);
  EXPECT_THAT(worn.ids, ElementsAre(12));
  const Read trial = read(session->sent[2]);
  EXPECT_THAT(trial.skins, ElementsAre(std::pair<int32_t, std::string>{5, std::string("t\0", 2)}));
  EXPECT_TRUE(trial.temp);
  EXPECT_THAT(trial.ids, ElementsAre(40, 41));
}

TEST_F(RoomProfilesTest, AProfileBeforeTheCharacterIsKeptAndAnnouncedAndTheCharacterGetsItWhenMade) {
  Profile p;
  p.uuid = 5002;
  p.seat = 2 + 2;  // a seat without a bot record
  // The explicit length 4 keeps the two 0 bytes inside the string. With the one the writer adds,
  // three arrive and all three must go. The second id ends in a blank, to show that trimming stops
  // at NUL characters.
  p.skins = {{4, std::string("h7\0\0", 4)}, {9, "x0 "}};
  // Above the limit for a kept profile but below the one for a character, so the result tells
  // which limit was applied.
  p.season = 120000;
  p.ids3d = {31, 32};
  // Discards the events so far, so that the next call returns what this profile caused.
  NewEvents();
  room->SyncPlayerInfo(*p.Message());
  const auto& c = room->_cache_player_info.at(4);
  EXPECT_EQ(c.uuid, 5002);
  EXPECT_EQ(c.characterName, Z("Ann!"));
  EXPECT_EQ(c.battle_season_t1_score, 50000) << "kept within 0..50000";
  EXPECT_EQ(c.bs_t1_score, 50000);
  EXPECT_EQ(c.base_info_color_id, 6);
  EXPECT_EQ(c.skinIdsJson, "[31,32]");
  // The skin records are keyed by the uuid as text, not by the seat.
  const auto& skin = StaticData::otherPlayerSkinInfo.at("5002");
  ASSERT_TRUE(skin->typetoid[4] && skin->typetoid[9]);
  EXPECT_THAT(*skin->typetoid[4], ElementsAre("h7")) << "trailing NUL characters go";
  EXPECT_THAT(*skin->typetoid[9], ElementsAre("x0 ")) << "blanks and digits stay";
  EXPECT_EQ(skin->JointRenderVisibleVue, 61);
  EXPECT_THAT(NewEvents(), ElementsAre(AnnLine(4, 6, 5002, "[31,32]")));

  // Made later: the kept profile dresses it, and the panel hears it again.
  PlayerRootScript* made = room->CreatePlayer(4, false, 5002, 1, false, false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->info->base_info_name, Z("ann"));
  EXPECT_EQ(made->info->characterName, Z("Ann!"));
  // The profile was cut to 50000 when it was kept, and the character takes that value. The 120000
  // that was sent is lost, although a character's own limit would have let it through.
  EXPECT_EQ(made->info->t1_score, 50000);
  EXPECT_EQ(made->info->base_info_colorId(), 6);
  EXPECT_THAT(NewEvents(), ElementsAre(AnnLine(4, 6, 5002, "[31,32]")));
}

TEST_F(RoomProfilesTest, AProfileAfterTheCharacterIsAppliedAtOnceAndTheSkinsAreAskedOnce) {
  PlayerRootScript* made = room->CreatePlayer(4, false, 5002, 1, false, false);
  ASSERT_NE(made, nullptr);
  // Remembered because a profile writes color_id directly, while base_info_colorId() must keep
  // what creation gave it.
  const int colourBefore = made->info->base_info_colorId();
  NewEvents();
  struct Case {
    int32_t season;
    int32_t kept;
  };
  // One value below the range, one inside it and one above: -5 becomes 0, 120000 stays, 400000
  // becomes 300000.
  for (Case c : {Case{-5, 0}, Case{120000, 120000}, Case{400000, 300000}}) {
    SCOPED_TRACE(c.season);
    Profile p;
    p.uuid = 5002;
    p.seat = 4;
    p.season = c.season;
    p.colour = 9;
    room->SyncPlayerInfo(*p.Message());
    EXPECT_EQ(made->info->t1_score, c.kept) << "kept within 0..300000 on a character";
    EXPECT_EQ(made->info->base_info_name, Z("ann"));
    EXPECT_EQ(made->info->team_index, 3) << "the head type";
    EXPECT_EQ(made->info->color_id, 9);
  }
  EXPECT_EQ(made->info->base_info_colorId(), colourBefore) << "the colour setter (and the role) stays";
  const std::vector<std::string> events = NewEvents();
  // Creation already asked for the worn skins; trial skins are asked again.
  EXPECT_EQ(std::count(events.begin(), events.end(), "skins|5002|false"), 0);
  // rfind with position 0 tests for a prefix. Each of the three profiles in the loop is announced
  // once.
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& e) { return e.rfind("uib|SyncTeam1PreLoadingPlayerInfo|4|", 0) == 0; }),
            3);
  Profile trial;
  trial.uuid = 5002;
  trial.seat = 4;
  trial.temp = true;
  room->SyncPlayerInfo(*trial.Message());
  // FiredStarting also returns events that NewEvents has handed out, so the request made at
  // creation is listed before the one for the trial skins.
  EXPECT_THAT(FiredStarting("skins|"), ElementsAre("skins|5002|false", "skins|5002|true"));
  room->SyncPlayerInfo(*trial.Message());
  EXPECT_THAT(FiredStarting("skins|"), ElementsAre("skins|5002|false", "skins|5002|true"))
      << "the status now says the trial skins are known";

  // Ignored: a uuid below 1, and a character of another seat under that seat.
  Profile nobody = trial;
  nobody.uuid = 0;
  nobody.name = "zero";
  room->SyncPlayerInfo(*nobody.Message());
  // The room still holds the character under seat 4 while the character itself now says 3. A
  // profile for seat 4 then fits neither.
  made->info->id_in_room = 3;
  Profile other = trial;
  other.name = "moved";
  room->SyncPlayerInfo(*other.Message());
  EXPECT_EQ(made->info->base_info_name, Z("ann"));
  // Both ignored profiles were for seat 4, and neither was kept for a later character.
  EXPECT_FALSE(room->_cache_player_info.contains(4));
}

TEST_F(RoomProfilesTest, TheRoomsBotRecordsAreAnnouncedAtStartInSeatOrderAndApplyToTheirCharacters) {
  // A room client starting while the scripts run: neither bot has a character, both are kept.
  room = rt::GameObject::Create("Room")->AddComponent<MultiPlayerMgr>();
  ASSERT_EQ(MultiPlayerMgr::ins(), room);
  NewEvents();
  // The new room client starts in this frame, which is when it reads the bot records.
  Frames(1);
  // Bot texts have no final 0 byte here, because the records are read directly and do not pass
  // through a message.
  EXPECT_THAT(NewEvents(), ElementsAre("uib|SyncTeam1PreLoadingPlayerInfo|2|1|1|Bot2|bot2|3|b2|2|9002|[]",
                                       "uib|SyncTeam1PreLoadingPlayerInfo|3|0|2|Bot3|bot3|4|b3|7|9003|[11]"));
  EXPECT_EQ(room->_cache_player_info.at(2).battle_season_t1_score, 0);
  EXPECT_EQ(room->_cache_player_info.at(3).battle_season_t1_score, 50000);
  EXPECT_TRUE(room->_cache_player_info.at(3).is_skin_temp);

  // The last argument makes the character a bot, which the SimpleAI2 component below confirms.
  PlayerRootScript* bot = room->CreatePlayer(3, false, 9003, 7, false, true);
  ASSERT_NE(bot, nullptr);
  ASSERT_NE(bot->GetComponent<SimpleAI2>(), nullptr);
  NewEvents();
  // Hands over the record itself, which still says 60000. The character's limit allows that, so it
  // ends with more than the 50000 in the kept copy.
  room->SyncAIPlayerInfo(*StaticData::GetAIData(3));
  EXPECT_EQ(bot->info->t1_score, 60000) << "within 0..300000 on a character";
  EXPECT_EQ(bot->info->base_info_name, "bot3");
  EXPECT_EQ(bot->info->team_index, 2);
  EXPECT_THAT(NewEvents(), testing::Contains("uib|SyncTeam1PreLoadingPlayerInfo|3|0|2|Bot3|bot3|4|b3|7|9003|[11]"));
}

TEST_F(RoomProfilesTest, AnEnterNoticeIsDueFromTheNewcomerUntilItsProfileComes) {
  auto session = Network(false);
  mgr->IsInLobby = false;
  auto newcomer = MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::new_player_enter);
  // Seat, uuid and one more byte. No name is sent, so the notice has to wait for the profile.
  newcomer->WriteInt32(4).WriteInt64(5004).WriteByte(3);
  session->Receive(*newcomer);
  Frames(1);
  EXPECT_TRUE(room->mBroadCastEnterRoomDict.at(4));
  NewEvents();
  Profile p;
  p.uuid = 5004;
  p.seat = 4;
  room->SyncPlayerInfo(*p.Message());
  // The same profile again, to show that the notice is not repeated.
  room->SyncPlayerInfo(*p.Message());
  const std::vector<std::string> events = NewEvents();
  EXPECT_EQ(std::count(events.begin(), events.end(), "uib|PlayerEnterRoom|" + Z("ann")), 1)
      << "once, from the kept profile";
  // The entry stays in the map and turns false; at() would throw if it had been erased.
  EXPECT_FALSE(room->mBroadCastEnterRoomDict.at(4));

  // Two against two announces no entries.
  GameMgr::mode = BattleMode::Team2V2;
  room->AddToBroadCastEnterRoomDict(3);
  EXPECT_FALSE(room->mBroadCastEnterRoomDict.contains(3));
}

TEST_F(RoomProfilesTest, ALeaveNoticeNamesTheCharacterOrTheKeptProfileByMode) {
  Profile kept;
  kept.uuid = 5004;
  kept.seat = 4;
  room->SyncPlayerInfo(*kept.Message());
  PlayerRootScript* two = room->CreatePlayer(1, false, 5001, 1, false, false);
  ASSERT_NE(two, nullptr);
  // Replaces the name so that the character's notice cannot be confused with one from a kept
  // profile.
  two->info->base_info_name = "one";
  struct Case {
    BattleMode mode;
    int seat;
    std::vector<std::string> events;
  };
  // Seat 1 has a character, seat 4 a kept profile, seat 2 a bot record and seat 7 nothing. For
  // kept data the mode picks the name: the battle name in Team1 and T1WildMelee, the plain name in
  // CreateOrJoinRoom.
  const std::vector<Case> cases = {
      {BattleMode::Team1, 1, {"uib|PlayerLeaveRoom|one"}},
      {BattleMode::CreateOrJoinRoom, 1, {"uib|PlayerLeaveRoom|one"}},
      {BattleMode::T1WildMelee, 4, {"uib|PlayerLeaveRoom|" + Z("Ann!")}},      // the kept battle name
      {BattleMode::CreateOrJoinRoom, 4, {"uib|PlayerLeaveRoom|" + Z("ann")}},  // the kept name
      {BattleMode::Team1, 2, {"uib|PlayerLeaveRoom|Bot2"}},                    // the bot record kept at start
      {BattleMode::Team1, 7, {}},                                              // known by nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode) * 10 + c.seat);
    GameMgr::mode = c.mode;
    NewEvents();
    room->BroadcastLeaveRoom(c.seat);
    EXPECT_EQ(NewEvents(), c.events);
  }
  // Created after the loop, so the count covers just the call in Guide mode. The searched text
  // must match the logged spelling.
  testsupport::LogCapture log;
  GameMgr::mode = BattleMode::Guide;
  room->BroadcastLeaveRoom(1);
  EXPECT_EQ(log.Count(rt::LogType::Error, "unsuport mode="), 1);
  mgr->has_run_game_round_over = true;
  // Back to a mode that did announce seat 1 above, so the silence must come from the finished
  // round.
  GameMgr::mode = BattleMode::Team1;
  room->BroadcastLeaveRoom(1);
  // The loop took its last events before the Guide call, so this shows that neither that call nor
  // the last one fired anything.
  EXPECT_THAT(NewEvents(), IsEmpty()) << "nothing after the round";
}

TEST_F(RoomProfilesTest, APlayerLeavingTheLobbyGoesWithEverythingTheRoomHeldOfIt) {
  // A Ref tests false once its object is destroyed, so it can be checked after the removal where a
  // plain pointer would dangle.
  rt::Ref<PlayerRootScript> p = room->CreatePlayer(4, false, 5004, 1, false, false);
  ASSERT_TRUE(p);
  // Copied now, because the character's info cannot be read after the removal.
  const int layer = p->info->layer;
  StaticData::CreateNewPlayerSKinInfo("5004");
  room->lazyCreatePlayers.push_back({4, false, 5004, 1, false});
  room->lazyCreatePlayers.push_back({1, false, 5001, 1, false});
  room->lazyCreatePlayers.push_back({4, false, 5004, 1, false});
  room->RemovePlayer(4);
  Frames(1);
  EXPECT_FALSE(p);
  EXPECT_EQ(room->GetSyncPlayer(4), nullptr);
  EXPECT_FALSE(room->PlayerList.contains(5004));
  EXPECT_FALSE(StaticData::otherPlayerSkinInfo.contains("5004"));
  // Entry 0 stands for layer 20, so layer 23 would be entry 3.
  EXPECT_FALSE(room->mLayers[size_t(layer - 20)]) << "the layer is free again";
  // Of the queue 4, 1, 4 the first entry goes, which leaves 1, 4. The next call takes the other 4,
  // and the third finds no entry for the seat and leaves seat 1 alone.
  ASSERT_EQ(room->lazyCreatePlayers.size(), 2u) << "the first queued creation of the seat";
  EXPECT_EQ(room->lazyCreatePlayers[0].id, 1);
  room->RemovePlayer(4);  // a second leave: only the queue
  EXPECT_EQ(room->lazyCreatePlayers.size(), 1u);
  room->RemovePlayer(4);
  EXPECT_EQ(room->lazyCreatePlayers.size(), 1u);

  // After the round nothing goes.
  rt::Ref<PlayerRootScript> q = room->CreatePlayer(4, false, 5004, 1, false, false);
  ASSERT_TRUE(q);
  // With the round marked as over, the same call must leave the character in place, even after the
  // frame in which it would have been destroyed.
  mgr->has_run_game_round_over = true;
  room->RemovePlayer(4);
  Frames(1);
  EXPECT_TRUE(q);
}

TEST_F(RoomProfilesTest, TwoAgainstTwoCountsNamedLeaversByTeam) {
  GameMgr::mode = BattleMode::Team2V2;
  PlayerRootScript* named = room->CreatePlayer(4, false, 5004, 1, false, false);
  ASSERT_NE(named, nullptr);
  named->info->base_info_name = "four";
  room->RemovePlayer(4);
  // Seat 4 counts for team 2, and seat 1 further down for team 1.
  EXPECT_EQ(room->GetTeamLeavePlayer(2), 1);
  // The seat can be filled again directly after RemovePlayer, with no frame in between.
  PlayerRootScript* unnamed = room->CreatePlayer(4, false, 5005, 1, false, false);
  ASSERT_NE(unnamed, nullptr);
  unnamed->info->base_info_name.clear();
  room->RemovePlayer(4);
  EXPECT_EQ(room->GetTeamLeavePlayer(2), 1) << "no name, not counted";
  PlayerRootScript* mate = room->CreatePlayer(1, false, 5001, 1, false, false);
  ASSERT_NE(mate, nullptr);
  mate->info->base_info_name = "one";
  room->RemovePlayer(1);
  EXPECT_EQ(room->GetTeamLeavePlayer(1), 1);
  EXPECT_EQ(room->GetTeamLeavePlayer(2), 1);
  GameMgr::mode = BattleMode::Team1;
  PlayerRootScript* solo = room->CreatePlayer(4, false, 5006, 1, false, false);
  ASSERT_NE(solo, nullptr);
  solo->info->base_info_name = "solo";
  room->RemovePlayer(4);
  EXPECT_EQ(room->GetTeamLeavePlayer(2), 1) << "counted only in two against two";
}

TEST_F(RoomProfilesTest, TenSecondsAfterTheTeamLobbyOpensTheScriptsHearWhenOpponentsAreMissing) {
  GameMgr::mode = BattleMode::Team2V2;
  struct Case {
    const char* what;
    std::vector<int> opponents;  // seats 3 and 4 made
    int queued;                  // queued creations of any seat
    int left;                    // named opponents that left
    std::vector<std::string> events;
  };
  // The cases fit one sum: opponents present, queued and left are taken from two. With 0 missing
  // nothing fires, with 1 PlayerEscape2v2, with 2 PlayerEscapeAll2v2. An opponent that left counts
  // as accounted for, so "none there, one left" has one missing.
  const std::vector<Case> cases = {
      {"both there", {3, 4}, 0, 0, {}},
      {"one there", {3}, 0, 0, {"uib|PlayerEscape2v2"}},
      {"none there", {}, 0, 0, {"uib|PlayerEscapeAll2v2"}},
      {"one there, one queued", {3}, 1, 0, {}},
      {"none there, one left", {}, 0, 1, {"uib|PlayerEscape2v2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh room for each case, since characters, queue and leave counts would otherwise carry
    // over. SetUp puts the mode back to Team1, so it must be set again afterwards.
    TearDown();
    SetUp();
    GameMgr::mode = BattleMode::Team2V2;
    room->self_id_in_room = 1;
    ASSERT_NE(room->CreatePlayer(1, true, 4711, 5, false, false), nullptr);
    for (int seat : c.opponents) ASSERT_NE(room->CreatePlayer(seat, false, 5000 + seat, 1, false, false), nullptr);
    // Seat 2 is on the player's own side, yet its queued creation fills the gap of a missing
    // opponent.
    for (int i = 0; i < c.queued; ++i) room->lazyCreatePlayers.push_back({2, false, 5002, 1, false});
    // The player sits in seat 1, so the opponents are team 2.
    if (c.left) room->mTeamLeaveNum[2] = c.left;
    NewEvents();
    room->CheckEscapeInTeam2V2(10);
    // At 60 frames a second this is 9 s; the 90 frames below bring it to 10.5 s, just past the
    // delay.
    Frames(60 * 9);
    EXPECT_THAT(FiredStarting("uib|PlayerEscape"), IsEmpty()) << "not before 10 s";
    Frames(90);
    EXPECT_EQ(FiredStarting("uib|PlayerEscape"), c.events);
  }

  // Queued creations count only in two against two.
  room->lazyCreatePlayers = {{1, false, 1, 1, false}, {4, false, 4, 1, false}, {7, false, 7, 1, false}};
  // The mode is still Team2V2 from the last case. Seat 4 belongs to team 2, so seats 1 and 7 make
  // the two.
  EXPECT_EQ(room->GetLazyCreatePlayerNumByTeamId(1), 2);
  GameMgr::mode = BattleMode::Team1;
  EXPECT_EQ(room->GetLazyCreatePlayerNumByTeamId(1), 0);
}

TEST_F(RoomProfilesTest, RegistryLookupsByAccountAndSnakeId) {
  PlayerRootScript* one = room->CreatePlayer(1, false, 5001, 1, false, false);
  PlayerRootScript* four = room->CreatePlayer(4, false, 5004, 1, false, false);
  // Created with uuid 0, so the lookup of 9002 can succeed only through the record of seat 2.
  PlayerRootScript* bot = room->CreatePlayer(2, false, 0, 1, false, true);
  ASSERT_TRUE(one && four && bot);
  EXPECT_EQ(room->GetSyncPlayerWithUUID(5004), four->syncPlayer.get());
  EXPECT_EQ(room->GetSyncPlayerWithUUID(5001), one->syncPlayer.get());
  EXPECT_EQ(room->GetSyncPlayerWithUUID(9002), bot->syncPlayer.get()) << "a bot by its record's uuid";
  EXPECT_EQ(room->GetSyncPlayerWithUUID(5002), nullptr);

  auto* a = rt::GameObject::Create("SnakeA")->AddComponent<SyncableSnake>();
  auto* b = rt::GameObject::Create("SnakeB")->AddComponent<SyncableSnake>();
  a->id = b->id = 40;
  room->AddSyncSnake(a);
  EXPECT_TRUE(room->HasSyncSnake(a));
  room->AddSyncSnake(b);
  EXPECT_FALSE(room->HasSyncSnake(a)) << "the same id: replaced";
  EXPECT_TRUE(room->HasSyncSnake(b));
  // The entry for id 40 now holds b. Removal must compare the snake itself and not just the id, or
  // it would drop b here.
  room->RemoveSyncSnake(a);
  EXPECT_EQ(room->GetSyncSnake(40), b) << "another snake's removal leaves the entry";
  room->RemoveSyncSnake(b);
  EXPECT_EQ(room->GetSyncSnake(40), nullptr);
}

TEST_F(RoomProfilesTest, ACharacterTemplatePlacedInTheSceneIsHiddenWhenTheRoomClientIsMade) {
  rt::GameObject* holder = rt::GameObject::Create("Room");
  // Inactive, so that adding the component does not yet run its creation step; the template can be
  // assigned first.
  holder->SetActive(false);
  auto* second = holder->AddComponent<MultiPlayerMgr>();
  rt::GameObject* tpl = rt::GameObject::Create("CharacterTemplate");
  second->characterTemplate = tpl;
  EXPECT_TRUE(tpl->activeSelf());
  holder->SetActive(true);  // made now
  EXPECT_EQ(MultiPlayerMgr::ins(), second);
  EXPECT_FALSE(tpl->activeSelf());
}

}  // namespace
