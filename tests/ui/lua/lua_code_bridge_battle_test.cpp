// The scripts' way into custom rooms: the owner's rules, the start of loading, the host change
// announcement, the preloading panels' first-level requests per mode, and the member test.
#include <gmock/gmock.h>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/core/game_sharing_data.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "tests/support/battle_session_double.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/lua/lua_code_bridge.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs facade calls from Lua against a real game manager and a recorded battle session, then
// compares the messages sent and the state left behind. Each test starts offline, with neither a
// battle server nor a session, so a call can first be shown to do nothing; Connect then creates
// both. From there a script call travels through the facade to the session double, whose sent list
// is read either as type names through Sent or as raw bytes built with Le. Rewards take another
// path and land on characters that a test has put into the manager's list.
class BattleFacadeTest : public ScriptFacadeTest {
 protected:
  void SetUp() override {
    ScriptFacadeTest::SetUp();
    rt::GameObject* battle = rt::GameObject::Create("Battle");
    mgr = battle->AddComponent<GameMgr>();
    battle->AddComponent<MultiPlayerMgr>();
  }
  void Connect(bool host) {
    server = rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
    server->ishost = host;
    session = RecordingBattleSession::Connect();
  }
  // Types of what was sent ("C<n>" for custom commands).
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    // A null session gives an empty list, so this can also be asked before Connect.
    for (size_t i = 0; session && i < session->sent.size(); ++i) {
      auto m = session->SentMessage(i);
      // Player status messages are left out, so a position in this list need not be the same
      // position in session->sent.
      if (m->Type() == MsgType::CUSTOM_CMD && m->CustomType() == CustomMsgType::player_status) continue;
      out.push_back(m->Type() == MsgType::CUSTOM_CMD ? "C" + std::to_string(int(m->CustomType()))
                                                     : std::to_string(int(m->Type())));
    }
    return out;
  }

  // A character of the game manager's list with that account id.
  PlayerRootScript* Character(int64_t luuid) {
    rt::GameObject* go = rt::GameObject::Create("Character" + std::to_string(luuid));
    auto* info = go->AddComponent<PlayerInfo>();
    info->SetLuuid(luuid);
    auto* p = go->AddComponent<PlayerRootScript>();
    p->info = info;
    // List order matters: when two characters share an id, the one added first receives the AI
    // reward.
    mgr->characterAllList.emplace_back(p);
    return p;
  }
  // Appends the low n bytes of v, least significant first: Le({0x01, 0x24}, 12, 8) is 01 24 0C
  // followed by seven zeros. The prefix is taken by value, so one start can be reused for several
  // expected messages.
  static RecordingBattleSession::Bytes Le(RecordingBattleSession::Bytes out, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
    return out;
  }

  GameMgr* mgr = nullptr;
  // Null until Connect, as is the session below.
  BattleServer* server = nullptr;
  std::shared_ptr<RecordingBattleSession> session;
};

TEST_F(BattleFacadeTest, TheOwnersRulesAndStartGoToTheServerAndTheRoom) {
  Run("LuaCodeBridge.GameMgrSendJoinOrCreateRoomSettingDoneNormal(true, false, false, true, 1, 10, 2, 3, true)");
  Run("LuaCodeBridge.GameMgrSendJoinOrCreateStartLoading()");
  EXPECT_EQ(GameSharingData::ins()->_GamingNormalSettings, nullptr) << "offline nothing happens";
  EXPECT_FALSE(mgr->WaitingJoinOrCreateStart);

  Connect(true);
  Run("LuaCodeBridge.GameMgrSendJoinOrCreateRoomSettingDoneNormal(true, false, false, true, 1, 10, 2, 3, true)");
  ASSERT_NE(GameSharingData::ins()->_GamingNormalSettings, nullptr);
  // The 2 is the seventh argument of the call above, so this also catches settings stored in the
  // wrong order.
  EXPECT_EQ(GameSharingData::ins()->KillGotScore(), 2);
  Run("LuaCodeBridge.GameMgrSendJoinOrCreateRoomSettingDoneParkour(90, 2, 3, false, 4)");
  ASSERT_NE(GameSharingData::ins()->_GamingParkourSettings, nullptr);
  EXPECT_FALSE(GameSharingData::ins()->_GamingParkourSettings->EnableRevivePoint);
  Run("LuaCodeBridge.GameMgrSendJoinOrCreateStartLoading()");
  EXPECT_TRUE(mgr->WaitingJoinOrCreateStart);
  // One list for all three calls since Connect: ElementsAre fixes both the order and the number of
  // messages, so an extra or repeated one fails too.
  EXPECT_THAT(Sent(), ElementsAre("C18", "34", "35", "C19", "37", "C28"));

  StaticData::luuid = 4242;
  StaticData::name = "Zed";
  StaticData::battle_name = "Zed's room";
  // Emptied so that message 0 below is the host change and not one of the room settings.
  session->sent.clear();
  Run("LuaCodeBridge.GameMsgSendJoinOrCreateChangeHost()");
  ASSERT_THAT(Sent(), ElementsAre("38"));
  auto change = session->SentMessage(0);
  EXPECT_EQ(change->Long(), 4242);
  // The text is the account name, not the room name, and carries its terminating zero as a fourth
  // character. The zero is added separately because a std::string built from a plain literal stops
  // before it.
  EXPECT_EQ(change->String(), std::string("Zed", 3) + '\0');
}

TEST_F(BattleFacadeTest, EachPreloadingPanelAsksForTheFirstLevelOnlyInItsMode) {
  Connect(false);
  struct Case {
    BattleMode mode;
    MapGameMode map;
    // Panels whose call sent something, in the order they are tried below.
    std::vector<std::string> heard;
  } cases[] = {
      {BattleMode::Team2V2, MapGameMode::Normal, {"Team2V2"}},
      {BattleMode::Team1, MapGameMode::Normal, {"Team1"}},
      {BattleMode::T1WildMelee, MapGameMode::Normal, {"Team1"}},
      {BattleMode::T1PK, MapGameMode::Normal, {"MeleePK"}},
      {BattleMode::CreateOrJoinRoom, MapGameMode::Parkour, {"Parkour"}},
      {BattleMode::CreateOrJoinRoom, MapGameMode::Normal, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    GameMgr::mode = c.mode;
    GameSelector::map_game_mode = c.map;
    std::vector<std::string> heard;
    for (const char* panel : {"Team2V2", "Team1", "Parkour", "MeleePK"}) {
      // Cleared before each panel, so whatever is found afterwards came from that panel alone. In
      // T1WildMelee, for example, only the Team1 call leaves a message.
      session->sent.clear();
      Run(std::string("LuaCodeBridge.GameMgr") + panel + "PreLoadingDone()");
      if (!Sent().empty()) heard.push_back(panel);
    }
    EXPECT_EQ(heard, c.heard);
  }
  // No character has been added in this test, so the id is not found.
  EXPECT_EQ(Text("tostring(LuaCodeBridge.IsInRoom(1))"), "false");
}

TEST_F(BattleFacadeTest, ScriptMessagesGoToTheRoomWithTheirHeaderWritten) {
  // The message is kept in the script global m, so the very same object can be sent again once
  // there is a session.
  Run("m = LuaCodeBridge.CreateMsgLuaMsg():WriteInt32(9) LuaCodeBridge.BattleServerSend(m)");
  EXPECT_THAT(Sent(), IsEmpty()) << "no facade: nothing";
  Connect(false);
  Run("LuaCodeBridge.BattleServerSend(m)");
  Run("LuaCodeBridge.BattleServerSend(LuaCodeBridge.CreateMsgLuaMsgCustom():WriteByte(4))");
  // A nil message is accepted and adds nothing: the count below stays at two.
  Run("LuaCodeBridge.BattleServerSend(nil)");
  ASSERT_EQ(session->sent.size(), 2u);
  // The second byte is the message type; for a custom command it is 0x07 and the custom type
  // follows, here 0x0E. The script's own data comes after that, with the int32 9 as 09 00 00 00.
  EXPECT_EQ(session->sent[0], (RecordingBattleSession::Bytes{0x01, 0xF0, 9, 0, 0, 0}));
  EXPECT_EQ(session->sent[1], (RecordingBattleSession::Bytes{0x01, 0x07, 0x0E, 4}));
}

TEST_F(BattleFacadeTest, PushedMapsAreQueuedOnlyWhileNetworkedAndSentOnceAsWholeIds) {
  Run("LuaCodeBridge.GameMgrStartPushMyMap('12')");
  EXPECT_THAT(LuaCodeBridge::_my_map, IsEmpty()) << "offline nothing is queued";
  Connect(true);
  // Ids are queued as plain text and not checked here; 'abc' and '0' are dropped when the list is
  // sent.
  Run("for _, id in ipairs({'12', 'abc', '0'}) do LuaCodeBridge.GameMgrStartPushMyMap(id) end");
  EXPECT_THAT(LuaCodeBridge::_my_map, ElementsAre("12", "abc", "0"));
  // Without a battle session the list waits for a later call.
  ETGateBridge::BattleServerSession.reset();
  Run("LuaCodeBridge.GameMgrEndPushMap()");
  EXPECT_EQ(LuaCodeBridge::_my_map.size(), 3u);
  // Replaces only the session; the battle server from Connect is still there.
  session = RecordingBattleSession::Connect();
  Run("LuaCodeBridge.GameMgrEndPushMap()");
  ASSERT_THAT(Sent(), ElementsAre("C17", "36"));
  // Both messages carry the one valid id, 12, as eight bytes. The type bytes match the names
  // above: 0x11 is C17 and 0x24 is 36.
  EXPECT_EQ(session->sent[0], Le({0x01, 0x07, 0x11}, 12, 8));
  EXPECT_EQ(session->sent[1], Le({0x01, 0x24}, 12, 8));
  EXPECT_THAT(LuaCodeBridge::_my_map, IsEmpty());
  // An empty queue sends nothing; a queue of no valid id still sends both, empty.
  session->sent.clear();
  Run("LuaCodeBridge.GameMgrEndPushMap()");
  EXPECT_THAT(Sent(), IsEmpty());
  // A negative id and one with trailing text are both rejected as a whole: '7x' is not read as 7.
  Run("LuaCodeBridge.GameMgrStartPushMyMap('-4') LuaCodeBridge.GameMgrStartPushMyMap('7x') LuaCodeBridge.GameMgrEndPushMap()");
  EXPECT_EQ(session->sent, (std::vector<RecordingBattleSession::Bytes>{{0x01, 0x07, 0x11}, {0x01, 0x24}}));
  EXPECT_THAT(LuaCodeBridge::_my_map, IsEmpty());
}

TEST_F(BattleFacadeTest, RewardMessagesCarryTheirFieldsInWireOrder) {
  // Offline the messages are written and dropped.
  Run("LuaCodeBridge.SendPlayerGameOverReward(5, 1, 2, 3, 4, 6)");
  Connect(true);
  Run("LuaCodeBridge.SendPlayerGameOverReward(5, 100, 200, 30, 4, 2)");  // no coin_extra: 0
  Run("LuaCodeBridge.SendPlayerGameOverReward(5, 100, 200, 30, 4, 2, 1.5)");
  Run("LuaCodeBridge.SendPlayerGameOverPassReward(5, 11, 22, 33, 44, 3)");
  // The message written while offline does not turn up later, so three calls give three entries.
  ASSERT_THAT(Sent(), ElementsAre("40", "40", "41"));
  // uuid, gen_coin, gen_exp, exp_multi, t1_score, t1_score_gen, coin_extra
  RecordingBattleSession::Bytes reward = Le({0x01, 0x28}, 5, 8);
  // The script passes the multiplier last, but it travels third: arguments 100, 200, 30, 4, 2
  // become 100, 200, 2, 30, 4 on the wire.
  for (uint32_t v : {100u, 200u, 2u, 30u, 4u}) reward = Le(reward, v, 4);
  EXPECT_EQ(session->sent[0], Le(reward, 0, 4));
  // coin_extra is sent as the four bytes of a float, so the expected value is the bit pattern of
  // 1.5f; for the default 0 the four bytes are all zero.
  EXPECT_EQ(session->sent[1], Le(reward, 0x3FC00000u, 4));  // 1.5f
  // uuid, pass_score_gen_now, battle_box_coin_gen, multi, t1_score, t1_score_gen
  RecordingBattleSession::Bytes pass = Le({0x01, 0x29}, 5, 8);
  // The same reordering as above: 11, 22, 33, 44, 3 in the call, with the multiplier 3 moved to
  // third place.
  for (uint32_t v : {11u, 22u, 3u, 33u, 44u}) pass = Le(pass, v, 4);
  EXPECT_EQ(session->sent[2], pass);
}

TEST_F(BattleFacadeTest, RewardsLandOnTheLocalSyncedPlayerAndTheFirstCharacterOfAnId) {
  PlayerRootScript* me = Character(7);
  PlayerRootScript* twinA = Character(9);
  PlayerRootScript* twinB = Character(9);
  Run("LuaCodeBridge.SetLocalPlayerSyncReward(1, 2, 3) LuaCodeBridge.SetLocalPlayerSyncSeasonScore(4, 5)");
  EXPECT_EQ(me->info->gen_coin, 0) << "no local synced player: nothing";
  auto* sync = me->gameObject()->AddComponent<SyncablePlayer>();
  // Rewards reach the character's info through this controller, so it is set before the manager is
  // given the synced player.
  sync->controller = me;
  MultiPlayerMgr::ins()->LocalPlayerSync = sync;
  // A leftover value, so that the default 0 shows up as an overwrite and not as an untouched
  // field.
  me->info->coin_extra = 9;
  Run("LuaCodeBridge.SetLocalPlayerSyncReward(1, 2, 3)");  // coin_extra defaults to 0
  Run("LuaCodeBridge.SetLocalPlayerSyncSeasonScore(4, 5) LuaCodeBridge.SetLocalPlayerSyncPassReward(6, 7, 8)");
  const PlayerInfo& i = *me->info;
  // Three calls fill eight fields with eight different values, so any two swapped arguments would
  // show.
  EXPECT_EQ(std::vector<int>({i.gen_coin, i.gen_exp, i.exp_multi, i.t1_score, i.t1_score_gen, i.pass_score_gen_now,
                              i.battle_box_coin_gen, i.multi}),
            std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(i.coin_extra, 0);

  // Set beforehand because the AI reward takes neither value, yet must reset both to 0 on the
  // character it finds.
  twinA->info->exp_multi = 4;
  twinA->info->coin_extra = 2;
  twinB->info->exp_multi = 4;
  // Id 404 belongs to nobody and is passed over without an error.
  Run("LuaCodeBridge.SetAIPlayerSyncReward(9, 50, 60) LuaCodeBridge.SetAIPlayerSyncReward(404, 1, 1)");
  EXPECT_EQ(std::vector<int>({twinA->info->gen_coin, twinA->info->gen_exp, twinA->info->exp_multi}),
            std::vector<int>({50, 60, 0}));
  EXPECT_EQ(twinA->info->coin_extra, 0);
  // The second character with id 9 keeps its multiplier of 4, which shows that the search stops at
  // the first match.
  EXPECT_EQ(std::vector<int>({twinB->info->gen_coin, twinB->info->gen_exp, twinB->info->exp_multi}),
            std::vector<int>({0, 0, 4}));
  EXPECT_TRUE(Global("LuaCodeBridge.IsInRoom(9)").as<bool>());
}

TEST_F(BattleFacadeTest, ModesByNameAndTheBattleServersSmallState) {
  const std::pair<BattleMode, const char*> names[] = {{BattleMode::RandomJoinOrCreate, "RandomJoinOrCreate"},
                                                      {BattleMode::CreateOrJoinRoom, "CreateOrJoinRoom"},
                                                      {BattleMode::Team2V2, "Team2V2"},
                                                      {BattleMode::Team1, "Team1"},
                                                      {BattleMode::T1WildMelee, "T1WildMelee"},
                                                      {BattleMode::Guide, "Guide"},
                                                      {BattleMode::T1PK, "T1PK"}};
  for (const auto& [mode, name] : names) {
    GameMgr::mode = mode;
    EXPECT_EQ(Text("LuaCodeBridge.GetBattleMode()"), name);
  }
  // Without a battle server the ping is -1.
  EXPECT_EQ(Number("LuaCodeBridge.BattleServerPingg()"), -1);
  // Sets the battle server's own BattleGameMode, which is a different enum from the GameMgr::mode
  // that GetBattleMode names above.
  Run("LuaCodeBridge.SetBattleMode(1)");
  EXPECT_EQ(BattleServer::GetBattleMode(), BattleServer::BattleGameMode::StoryMode);
  Connect(true);
  EXPECT_EQ(Number("LuaCodeBridge.BattleServerPingg()"), server->Ping2());
  EXPECT_EQ(Global("LuaCodeBridge.IsLoadingMap()").as<bool>(), mgr->IsLoadingMap());
  Run("LuaCodeBridge.BattleServerTryDisconnected(true)");
  EXPECT_TRUE(server->IgnoreAnyError);
  EXPECT_FALSE(BattleServer::IsNetwork());
}

}  // namespace
}  // namespace uitest
