// The session road against the local relay: a match push for a room of the relay, the battle
// scene "GameLobby" whose runner connects, the room entered, the first entry making a character
// per seat (bots driven by their brains), host switches, a kick, and the session lost when the
// relay goes.
#include <gmock/gmock.h>

#include <filesystem>

#include "account/bridge/msg_listener.h"
#include "account/bridge/player_data.h"
#include "app/resources/misc_loader.h"
#include "app/resources/scene_loader.h"
#include "app/scene/scene_mgr.h"
#include "characters/body/character_builder.h"
#include "characters/body/player_root_script.h"
#include "characters/bots/simple_ai2.h"
#include "characters/combat/player_info.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/settings.h"
#include "foundation/config/static_data.h"
#include "foundation/entities/entity_mgr.h"
#include "game/core/game_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/et_gate_bridge.h"
#include "net/battle/game_lobby_runner.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/application.h"
#include "runtime/prefs/player_prefs.h"
#include "tests/net/netfw_client_fixture.h"
#include "tests/support/script_event_log.h"
#include "tests/support/temp_dir.h"
#include "ui/widgets/ui_common_dialog.h"

namespace {

using ::testing::ElementsAre;

constexpr int64_t kSelf = 7001;

class BattleRoomRoadTest : public NetfwClientTest {
 protected:
  void SetUp() override {
    NetfwClientTest::SetUp();
    rt::PlayerPrefs::SetFilePath((root / "prefs.dat").string());
    std::filesystem::create_directories(root / "data");
    rt::Application::SetPersistentDataPath((root / "data").string());
    ASSERT_TRUE(CharacterBuilder::ApplyPhysicsSettings());
    rt::GameObject* services = rt::GameObject::Create("Services");
    rt::Object::KeepAcrossScenes(services);
    for (auto add : {+[](rt::GameObject* g) { g->AddComponent<Settings>(); },
                     +[](rt::GameObject* g) { g->AddComponent<ConfigLoader>(); },
                     +[](rt::GameObject* g) { g->AddComponent<SceneLoader>(); },
                     +[](rt::GameObject* g) { g->AddComponent<MiscLoader>(); },
                     +[](rt::GameObject* g) { g->AddComponent<JoyStick>(); },
                     +[](rt::GameObject* g) { g->AddComponent<MobileInput>(); },
                     +[](rt::GameObject* g) { g->AddComponent<SystemRunner>(); },
                     +[](rt::GameObject* g) { g->AddComponent<UICommonDialog>(); }})
      add(services);
    lua = scripttest::InstallScriptEventLog();
    rt::Object::KeepAcrossScenes(lua->gameObject());
    rt::SceneManager::RegisterScene("GameLogin", [](rt::Scene) { rt::GameObject::Create("Login"); });

    // The room on the relay: this client and three bots.
    ticket = host->Run([&](rt::net::Framework&) { return relay->CreateRoom({{kSelf, "me", 5}}, 3, &roomId).at(0); });
    bots = host->Run([&](rt::net::Framework&) { return relay->Bots(roomId); });
    // What the scripts do before the battle scene: the identity, the bot records, the mode.
    PlayerData::AccountID = kSelf;
    StaticData::luuid = kSelf;
    StaticData::colorId = 5;
    StaticData::name = "me";
    for (const battle::GamerInfo& b : bots)
      StaticData::SetAIData(b.idinroom(), b.accountid(), 1, b.bundle().name(), b.bundle().name(), 1, 1, 10, "",
                            uint8_t(b.color()), false, "[]", 1);
    GameMgr::mode = BattleMode::Team1;
    ETGateBridge::OnStart();
  }
  void TearDown() override {
    ETGateBridge::DisConnectToBattleServer();
    NetfwClientTest::TearDown();
    rt::PlayerPrefs::SetFilePath("");
  }

  // The match push names the relay and this client's ticket; the battle scene's runner connects.
  void EnterBattle() {
    battle::MP2C_SyncMapServer push;
    push.set_mapadress(relayAddress);
    push.set_realmid(ticket);
    push.mutable_config()->set_gamemode(3);
    for (const auto& b : bots) *push.add_bots() = b;
    ETGateBridge::MP2C_SyncMapServer(push);
    SceneMgr::LoadLevel("GameLobby");
  }
  static PlayerRootScript* BySeat(int seat) {
    MultiPlayerMgr* room = MultiPlayerMgr::ins();
    SyncablePlayer* s = room ? room->GetSyncPlayer(seat) : nullptr;
    return s ? s->controller.get() : nullptr;
  }
  bool AllSeated() const {
    for (int seat = 1; seat <= 4; ++seat)
      if (!BySeat(seat)) return false;
    return true;
  }
  int64_t RelayHost() {
    return host->Run([&](rt::net::Framework&) { return relay->HostOf(roomId); });
  }
  std::vector<std::string> Dialogs() const { return scripttest::FiredStarting(lua, "UI|ShowDialog"); }

  testsupport::TempDir root{"room_road"};
  LuaMgr* lua = nullptr;
  int64_t roomId = 0, ticket = 0;
  std::vector<battle::GamerInfo> bots;
};

TEST_F(BattleRoomRoadTest, TheBattleSceneEntersTheRelaysRoomAndMakesACharacterPerSeat) {
  EnterBattle();
  ASSERT_TRUE(Frames([&] { return AllSeated(); })) << "a character per seat";
  EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), "GameLobby");
  ASSERT_NE(GameLobbyRunner::ins(), nullptr);
  EXPECT_TRUE(BattleServer::IsNetwork());
  ASSERT_TRUE(Frames([] { return BattleServer::IsHost(); })) << "the relay names the first player host";
  EXPECT_EQ(ETGateBridge::Host, kSelf);
  EXPECT_EQ(MultiPlayerMgr::ins()->self_id_in_room, 1);
  EXPECT_TRUE(GameMgr::ins()->IsInLobby);
  for (int seat = 1; seat <= 4; ++seat) {
    SCOPED_TRACE(seat);
    PlayerRootScript* p = BySeat(seat);
    EXPECT_EQ(p->info->id_in_room, seat);
    EXPECT_EQ(PlayerRootScript::IsSelf(p), seat == 1);
    const bool bot = seat > 1;
    EXPECT_EQ(p->GetComponent<SimpleAI2>() != nullptr, bot) << "bots are driven by their brains";
    if (bot)
      EXPECT_EQ(p->info->base_info_name, "Bot " + std::to_string(seat)) << "from the bot record";
    else
      EXPECT_EQ(p->info->luuid(), kSelf);
  }
  EXPECT_EQ(GameMgr::ins()->characterAllList.size(), 4u);
  // The preloading panel heard the bot records kept when the room client started, then each
  // character as it was made: the others in the room's order, the own one last.
  std::vector<std::string> seats;
  for (const std::string& e : scripttest::FiredStarting(lua, "uib|SyncTeam1PreLoadingPlayerInfo|"))
    seats.push_back(e.substr(e.rfind("Info|") + 5, 1));
  EXPECT_THAT(seats, ElementsAre("2", "3", "4", "2", "3", "4", "1"));

  // The relay names another host and back.
  const int64_t botAccount = bots.at(0).accountid();
  host->Run([&](rt::net::Framework&) { relay->SetHost(roomId, botAccount); });
  ASSERT_TRUE(Frames([] { return !BattleServer::IsHost(); }));
  EXPECT_EQ(ETGateBridge::Host, botAccount);
  host->Run([&](rt::net::Framework&) { relay->SetHost(roomId, kSelf); });
  ASSERT_TRUE(Frames([] { return BattleServer::IsHost(); }));
  EXPECT_THAT(Dialogs(), ElementsAre());
}

TEST_F(BattleRoomRoadTest, AKickTellsTheUserAndClosesTheSession) {
  EnterBattle();
  ASSERT_TRUE(Frames([&] { return AllSeated() && RelayHost() == kSelf; }));
  host->Run([&](rt::net::Framework&) { relay->Kick(kSelf); });
  ASSERT_TRUE(Frames([&] { return !Dialogs().empty(); }));
  EXPECT_THAT(Dialogs(),
              ElementsAre("UI|ShowDialogOKCancleDefaultSort|提示|您挂机太久已被房主请出房间|function|function"));
  EXPECT_FALSE(BattleServer::IsNetwork());
  // The relay closes a room its last player left.
  ASSERT_TRUE(Frames([&] { return host->Run([&](rt::net::Framework&) { return relay->Seats(roomId).empty(); }); }));
}

TEST_F(BattleRoomRoadTest, TheRelayGoingAwayIsALostSession) {
  EnterBattle();
  ASSERT_TRUE(Frames([&] { return AllSeated() && RelayHost() == kSelf; }));
  host.reset();
  ASSERT_TRUE(Frames([&] { return !Dialogs().empty(); }));
  EXPECT_THAT(Dialogs(), ElementsAre("UI|ShowDialogOKCancleDefaultSort|提示|您与战斗服断开连接|function|function"));
  EXPECT_FALSE(BattleServer::IsNetwork());
  EXPECT_TRUE(BattleServer::IsHost()) << "offline again: this client does what a host does";
  // Either button: the menu scene, and the scripts hear the battle was quit.
  ASSERT_TRUE(lua->state()->DoString("buttons[1]()"));
  EXPECT_THAT(scripttest::FiredStarting(lua, "game|"), ElementsAre("game|quit|0"));
  rt::Engine::Tick(1.0 / 60);
  EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), "GameLogin");
  EXPECT_THAT(Dialogs().size(), 1u) << "once";
}

}  // namespace
