// The scripts' way into custom rooms: the owner's rules, the start of loading, the host change
// announcement, the preloading panels' first-level requests per mode, and the member test.
#include <gmock/gmock.h>

#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/core/game_sharing_data.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/game_object.h"
#include "tests/support/battle_session_double.h"
#include "tests/ui/lua_host_fixture.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class BattleFacadeTest : public LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    Chunk("Main.lua", "heard = {}");
    Pack();
    StartHost();
    rt::GameObject* battle = rt::GameObject::Create("Battle");
    mgr = battle->AddComponent<GameMgr>();
    battle->AddComponent<MultiPlayerMgr>();
  }
  void Run(const std::string& text) { ASSERT_TRUE(host->state()->DoString(text)); }
  void Connect(bool host) {
    server = rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
    server->ishost = host;
    session = RecordingBattleSession::Connect();
  }
  // Types of what was sent ("C<n>" for custom commands).
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    for (size_t i = 0; session && i < session->sent.size(); ++i) {
      auto m = session->SentMessage(i);
      if (m->Type() == MsgType::CUSTOM_CMD && m->CustomType() == CustomMsgType::player_status) continue;
      out.push_back(m->Type() == MsgType::CUSTOM_CMD ? "C" + std::to_string(int(m->CustomType()))
                                                      : std::to_string(int(m->Type())));
    }
    return out;
  }

  GameMgr* mgr = nullptr;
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
  EXPECT_EQ(GameSharingData::ins()->KillGotScore(), 2);
  Run("LuaCodeBridge.GameMgrSendJoinOrCreateRoomSettingDoneParkour(90, 2, 3, false, 4)");
  ASSERT_NE(GameSharingData::ins()->_GamingParkourSettings, nullptr);
  EXPECT_FALSE(GameSharingData::ins()->_GamingParkourSettings->EnableRevivePoint);
  Run("LuaCodeBridge.GameMgrSendJoinOrCreateStartLoading()");
  EXPECT_TRUE(mgr->WaitingJoinOrCreateStart);
  EXPECT_THAT(Sent(), ElementsAre("C18", "34", "35", "C19", "37", "C28"));

  StaticData::luuid = 4242;
  StaticData::name = "Zed";
  StaticData::battle_name = "Zed's room";
  session->sent.clear();
  Run("LuaCodeBridge.GameMsgSendJoinOrCreateChangeHost()");
  ASSERT_THAT(Sent(), ElementsAre("38"));
  auto change = session->SentMessage(0);
  EXPECT_EQ(change->Long(), 4242);
  EXPECT_EQ(change->String(), std::string("Zed", 3) + '\0');
}

TEST_F(BattleFacadeTest, EachPreloadingPanelAsksForTheFirstLevelOnlyInItsMode) {
  Connect(false);
  struct Case {
    BattleMode mode;
    MapGameMode map;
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
      session->sent.clear();
      Run(std::string("LuaCodeBridge.GameMgr") + panel + "PreLoadingDone()");
      if (!Sent().empty()) heard.push_back(panel);
    }
    EXPECT_EQ(heard, c.heard);
  }
  EXPECT_EQ(Text("tostring(LuaCodeBridge.IsInRoom(1))"), "false");
}

TEST_F(BattleFacadeTest, ScriptMessagesGoToTheRoomWithTheirHeaderWritten) {
  Run("m = LuaCodeBridge.CreateMsgLuaMsg():WriteInt32(9) LuaCodeBridge.BattleServerSend(m)");
  EXPECT_THAT(Sent(), IsEmpty()) << "no facade: nothing";
  Connect(false);
  Run("LuaCodeBridge.BattleServerSend(m)");
  Run("LuaCodeBridge.BattleServerSend(LuaCodeBridge.CreateMsgLuaMsgCustom():WriteByte(4))");
  Run("LuaCodeBridge.BattleServerSend(nil)");
  ASSERT_EQ(session->sent.size(), 2u);
  EXPECT_EQ(session->sent[0], (RecordingBattleSession::Bytes{0x01, 0xF0, 9, 0, 0, 0}));
  EXPECT_EQ(session->sent[1], (RecordingBattleSession::Bytes{0x01, 0x07, 0x0E, 4}));
}

}  // namespace
}  // namespace uitest
