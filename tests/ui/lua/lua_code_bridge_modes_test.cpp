// The scripts' way into a mode: the game selectors that carry the matched room into the battle
// scene, the tutorial's analytics switch and its map preview.
#include <gmock/gmock.h>

#include "editor_panels/gallery/map_preview_runner.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/modes/ui_offline_mode_battle.h"
#include "game/modes/wild_melee_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/public_data.h"
#include "tests/support/battle_session_double.h"
#include "game/modes/guide_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/time.h"
#include "runtime/ui/canvas.h"
#include "tests/ui/lua_host_fixture.h"

namespace uitest {
namespace {

// The fixture registers two stub scenes whose builders each create one named object, so a test can
// tell from GameObject::Find or the active scene's name that a load took place. The selectors'
// results land in statics such as GameMgr::mode, so a test that expects a value to change or stay
// first plants one it can recognise.
class ModesFacadeTest : public ScriptFacadeTest {
 protected:
  void SetUp() override {
    ScriptFacadeTest::SetUp();
    rt::SceneManager::RegisterScene("MapPreview", [](rt::Scene) { rt::GameObject::Create("preview scene"); });
    rt::SceneManager::RegisterScene("GameLobby", [](rt::Scene) { rt::GameObject::Create("lobby scene"); });
  }
};

// Both previews store the map id, but the guide form also switches the mode to Guide. The test
// separates them by planting a different mode before each preview call.
TEST_F(ModesFacadeTest, TheScriptsSwitchReportingAndOpenTheTutorialOnAMapPreview) {
  Run("LuaCodeBridge.SetNeedReportGuideEvent(true)");
  EXPECT_TRUE(GuideMgr::needReportGuideEvent);
  EXPECT_EQ(Text("tostring(LuaCodeBridge.CheckNeedReportGuideEvent())"), "true");
  Run("LuaCodeBridge.SetNeedReportGuideEvent(false)");
  EXPECT_EQ(Text("tostring(LuaCodeBridge.CheckNeedReportGuideEvent())"), "false");

  // Team1 is a mode that no call in this test sets, so finding it again shows that the empty id
  // stopped the call before the switch to Guide.
  GameMgr::mode = BattleMode::Team1;
  Run("LuaCodeBridge.GoMapPreviewWithGuide('')");
  // Two frames give a wrongly started load the time to finish; without them the missing preview
  // object would prove nothing.
  Frames(2);
  EXPECT_EQ(GameMgr::mode, BattleMode::Team1) << "an empty id changes nothing";
  EXPECT_FALSE(rt::GameObject::Find("preview scene"));

  // Mode and id are read before a frame runs, because the call itself sets them; the scene's
  // object is looked for after the frames.
  Run("LuaCodeBridge.GoMapPreviewWithGuide('900')");
  EXPECT_EQ(GameMgr::mode, BattleMode::Guide);
  EXPECT_EQ(Text("LuaCodeBridge.MapEditorGetCurrentMapPreviewUUID()"), "900");
  Frames(2);
  EXPECT_TRUE(rt::GameObject::Find("preview scene"));

  // The plain preview keeps the mode it finds.
  GameMgr::mode = BattleMode::RandomJoinOrCreate;
  // The id goes from 900 to 901 while the mode stays, so the id is written without passing through
  // the guide's mode switch.
  Run("LuaCodeBridge.MapEditorGoMapPreview('901')");
  EXPECT_EQ(GameMgr::mode, BattleMode::RandomJoinOrCreate);
  EXPECT_EQ(MapEditor::MapPreviewRunner::map_preview_uuid, "901");
}

TEST_F(ModesFacadeTest, TheStoryClockAndTheStarsAnswerOnlyWithTheirManagerAndHud) {
  // Without the race manager or the HUD: nothing, and a clock of 0.
  Run("LuaCodeBridge.DecreaseOfflineModeTime(5)");
  Run("LuaCodeBridge.ParkourRevivePlayerStoryMode()");
  Run("LuaCodeBridge.SetOfflineStarFillamount(1, 0.5)");
  EXPECT_EQ(Text("tostring(LuaCodeBridge.GetOfflineTime())"), "0.0");
  // The end time is a static field, so it is stored even while no ParkourGameMgr object exists.
  Run("LuaCodeBridge.SetOfflineEndTime(90)");
  EXPECT_EQ(ParkourGameMgr::OfflineModeEndTime, 90);

  // From here the manager exists. The clock starts at 70 and the saved time is 40: taking off 5
  // gives 65, and going back discards that for 40. Keeping the two values apart is what makes the
  // restore visible.
  auto* race = rt::GameObject::Create("Race")->AddComponent<ParkourGameMgr>();
  race->OfflineTime = 70;
  race->lastOfflineTime = 40;
  Run("LuaCodeBridge.DecreaseOfflineModeTime(5)");
  EXPECT_EQ(race->OfflineTime, 65);
  Run("LuaCodeBridge.ParkourBackToLastOfflineTime()");
  EXPECT_EQ(Text("tostring(LuaCodeBridge.GetOfflineTime())"), "40.0");
  // The first argument decides the counting: 0 stops it, 1 and 2 run it. The time scale follows, 0
  // when stopped and 1 when running. The order of the rows matters: the third comes after the
  // stop, so it also shows the scale returning from 0 to 1, and it leaves time running for the
  // steps below.
  struct Clock {
    const char* call;
    bool counts;
    float scale;
  } clocks[] = {{"LuaCodeBridge.ParkourOfflineModeEnableTimeCount(1)", true, 1},
                {"LuaCodeBridge.ParkourOfflineModeEnableTimeCount(0, 1)", false, 0},
                {"LuaCodeBridge.ParkourOfflineModeEnableTimeCount(2, 1)", true, 1}};
  for (const Clock& c : clocks) {
    Run(c.call);
    EXPECT_EQ(race->EnableTimeCount, c.counts) << c.call;
    EXPECT_EQ(rt::Time::timeScale(), c.scale) << c.call;
  }

  auto* hud = rt::GameObject::Create("UIOfflineModeBattle")->AddComponent<UIOfflineModeBattle>();
  auto* star = rt::GameObject::Create("star")->AddComponent<rt::Image>();
  star->SetFillAmount(0.25f);
  // The scripts count stars from 1, so index 1 reaches this first entry of imgups and index 0 has
  // no star to name.
  hud->imgups.emplace_back(star);
  Run("LuaCodeBridge.SetOfflineStarFillamount(0, 0.5)");
  EXPECT_FLOAT_EQ(star->fillAmount(), 0.25f) << "index 0 changes nothing";
  // A fill of 1.7 reads back as 1, the upper limit of the fill amount.
  Run("LuaCodeBridge.SetOfflineStarFillamount(1, 1.7)");
  EXPECT_FLOAT_EQ(star->fillAmount(), 1) << "a full star";
}

TEST_F(ModesFacadeTest, EachSelectorStoresTheRoomAndTheModesThenLoadsTheLobby) {
  // The seat column depends on the 3 planted before each call: most selectors reset it to 0,
  // Team2V2Go takes it from its first argument (2), and MeleePK leaves the 3 alone. The create and
  // join rows share all their modes and differ in the log line alone.
  struct Case {
    const char* call;
    BattleMode mode;
    MapGameMode map;
    BattleEntryMode entry;
    int seat;  // after a previous seat of 3
    const char* logLine;
  } cases[] = {
      {"GameSelectorCreateRoom('10.0.0.1', 7000, 'r1', 'v1', 42)", BattleMode::CreateOrJoinRoom, MapGameMode::Normal,
       BattleEntryMode::CreateRoom, 0, "GameSelectorCreateRoom10.0.0.1"},
      {"GameSelectorJoinRoom('10.0.0.1', 7000, 'r1', 'v1', 42)", BattleMode::CreateOrJoinRoom, MapGameMode::Normal,
       BattleEntryMode::CreateRoom, 0, nullptr},
      {"GameSelectorJoinOrCreateRoom('10.0.0.1', 7000, 'r1', 'v1', 42)", BattleMode::RandomJoinOrCreate,
       MapGameMode::Normal, BattleEntryMode::T1Melee, 0, nullptr},
      {"GameSelectorTeam1('10.0.0.1', 7000, 'r1', 'v1', 42)", BattleMode::Team1, MapGameMode::Normal,
       BattleEntryMode::T1Melee, 0, nullptr},
      {"GameSelectorParkour('10.0.0.1', 7000, 'r1', 'v1', 42)", BattleMode::RandomJoinOrCreate, MapGameMode::Parkour,
       BattleEntryMode::T1Parkour, 0, nullptr},
      {"GameSelectorTeam2V2Go(2, '10.0.0.1', 7000, 'r1', 'v1', 42)", BattleMode::Team2V2, MapGameMode::Normal,
       BattleEntryMode::T2V2, 2, nullptr},
      {"GameSelectorWildMelee('10.0.0.1', 7000, 'r1', 'v1', 42, 7)", BattleMode::T1WildMelee, MapGameMode::Normal,
       BattleEntryMode::T1WildMelee, 0, nullptr},
      {"GameSelectorMeleePK('10.0.0.1', 7000, 'r1', 'v1', 42, 7)", BattleMode::T1PK, MapGameMode::Normal,
       BattleEntryMode::T1MeleePK, 3, "GameSelectorMeleePK10.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    PublicData& data = *PublicData::ins();
    // The rows all use the same address, room and token, so the whole record is replaced first;
    // otherwise values left by the row before would satisfy the comparison.
    data = PublicData();
    data.id_in_room = 3;
    // Guide, Illegal and Share occur in no row's expectations, so a selector that skips one of the
    // three assignments fails its row.
    GameMgr::mode = BattleMode::Guide;
    GameMgr::EntryMode = BattleEntryMode::Illegal;
    GameSelector::map_game_mode = MapGameMode::Share;
    WildMeleeMgr::BlockDurationTime = 10;
    rt::Object::Destroy(rt::GameObject::Find("lobby scene"));
    Frames(1);
    Logs logs;
    Run(std::string("LuaCodeBridge.") + c.call);
    EXPECT_EQ(std::make_tuple(data.ip, data.port, data.room_rid, data.room_vid, data.token),
              std::make_tuple(std::string("10.0.0.1"), 7000, std::string("r1"), std::string("v1"), 42));
    EXPECT_EQ(data.id_in_room, c.seat);
    EXPECT_EQ(GameMgr::mode, c.mode);
    EXPECT_EQ(GameSelector::map_game_mode, c.map);
    EXPECT_EQ(GameMgr::EntryMode, c.entry);
    // Just the two melee calls end with a block time, the 7. The other rows must leave the planted
    // 10 untouched.
    const bool melee = c.mode == BattleMode::T1WildMelee || c.mode == BattleMode::T1PK;
    EXPECT_EQ(WildMeleeMgr::BlockDurationTime, melee ? 7.0f : 10.0f);
    // A row with a log line tolerates further errors beside it, while a row without one demands
    // that no error is logged at all.
    if (c.logLine) {
      EXPECT_THAT(logs.Errors(), ::testing::Contains(c.logLine));
    } else {
      EXPECT_THAT(logs.Errors(), ::testing::IsEmpty());
    }
    // The stored values are compared before this frame, which shows the selector sets them itself;
    // the scene is checked after the frame.
    Frames(1);
    EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), "GameLobby");
  }
}

// One PublicData record is carried through three selectors on purpose. Team2V2Go sets seat 3,
// MeleePK replaces the address but keeps the seat, and WildMelee puts it back to 0.
TEST_F(ModesFacadeTest, ASeatOutlivesMeleePKButNotWildMeleeAndAnOldBattleIsDropped) {
  auto* server = rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
  // Planted as true so that its return to false shows the selector also resets the server object's
  // own flag, besides leaving the connection.
  server->IgnoreAnyError = true;
  auto session = RecordingBattleSession::Connect();
  Run("LuaCodeBridge.GameSelectorTeam2V2Go(3, 'a', 1, 'r', 'v', 1)");
  EXPECT_FALSE(BattleServer::IsNetwork()) << "the previous battle is left";
  EXPECT_FALSE(server->IgnoreAnyError);
  Run("LuaCodeBridge.GameSelectorMeleePK('b', 2, 'r2', 'v2', 2, 5)");
  EXPECT_EQ(PublicData::ins()->id_in_room, 3);
  EXPECT_EQ(PublicData::ins()->ip, "b");
  Run("LuaCodeBridge.GameSelectorWildMelee('c', 3, 'r3', 'v3', 3, 5)");
  EXPECT_EQ(PublicData::ins()->id_in_room, 0);
  // The mode still belongs to the WildMelee call above, so this function leaves it as it was.
  Run("LuaCodeBridge.SetNextGameSelectorAutoRandomJoinRoom()");
  EXPECT_EQ(GameMgr::mode, BattleMode::T1WildMelee);
}

}  // namespace
}  // namespace uitest
