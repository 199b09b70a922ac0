// The room pushes of the battle session as the bridge handles them: match found, first entry,
// a newcomer, host switches, the room's maps, a kick; the lost session and the client's own
// close; leaving as after a fatal error; and the eight registrations on the push table.
#include <gmock/gmock.h>

#include <functional>

#include "account/bridge/msg_listener.h"
#include "account/bridge/player_data.h"
#include "app/resources/misc_loader.h"
#include "battle.pb.h"
#include "characters/body/player_root_script.h"
#include "characters/bots/simple_ai2.h"
#include "editor_panels/gallery/map_http_task.h"
#include "foundation/config/static_data.h"
#include "foundation/util/utils.h"
#include "game/core/game_mgr.h"
#include "maps/serializable/serializable.h"
#include "net/battle/et_gate_bridge.h"
#include "tests/game/level_flow_fixture.h"
#include "ui/widgets/ui_common_dialog.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Bytes = std::vector<uint8_t>;

// SetUp makes this both the account id and the luuid, so an entry or a host with this id means
// this client.
constexpr int64_t kSelf = 7001;

// The account goes into the gamer and into its bundle alike, while the name is set in the bundle
// alone.
battle::GamerInfo Gamer(int64_t account, int seat, int color, const std::string& name = "") {
  battle::GamerInfo g;
  g.set_accountid(account);
  g.set_idinroom(seat);
  g.set_color(color);
  g.mutable_bundle()->set_accountid(account);
  g.mutable_bundle()->set_name(name);
  return g;
}

// Copies the message from its first byte, header included, wherever its read position stands.
Bytes BytesOf(const MsgStream& m) { return Bytes(m.data(), m.data() + m.length()); }

// Little-endian bytes of a value, for expected messages.
template <class T>
void Put(Bytes& b, T v) {
  // Shifts by 8 bits for each byte, lowest first: Put<int32_t>(b, 44) appends 44, 0, 0, 0.
  for (size_t i = 0; i < sizeof(T); ++i) b.push_back(uint8_t(uint64_t(v) >> (8 * i)));
}

// Calls the bridge's push handlers directly in most tests and reads the outcome from three places:
// the script calls recorded in the fired list, the recording battle sessions, and the state of the
// room, the server and the scene.
class BattlePushesTest : public leveltest::LevelFlowTest {
 protected:
  // The base set-up comes first because it provides the services object and the script state used
  // here. The account ids are set before any push, since the own player is picked out by them.
  void SetUp() override {
    LevelFlowTest::SetUp();
    services->AddComponent<MiscLoader>();
    services->AddComponent<UICommonDialog>();
    PlayerData::AccountID = kSelf;
    StaticData::luuid = kSelf;
    StaticData::colorId = 5;
    RecordScriptEvents();
    // Replaces the script functions the bridge calls. The arguments are joined with bars, so a
    // call shows up as rpc|id|service|method|body or fatal|code in the fired list, which is why
    // recording is switched on first.
    ASSERT_TRUE(lua->state()->DoString(R"(
      function __CALL_LUA_RPC__JSON(id, service, method, body)
        fired[#fired + 1] = table.concat({"rpc", tostring(id), service, method, body}, "|")
      end
      function GLOBAL_ERROR_PHYSICS_CHARACTER(code) fired[#fired + 1] = "fatal|" .. tostring(code) end
    )"));
    // The menu scene has to be known to the scene manager before a button can lead there.
    rt::SceneManager::RegisterScene("GameLogin", [](rt::Scene) { rt::GameObject::Create("Login"); });
  }
  std::vector<std::string> Dialogs() const { return FiredStarting("UI|ShowDialog"); }
  // Runs a dialog's callback kept on the script side; 1 and 2 stand for the two functions passed
  // to the dialog.
  void Press(int button) { ASSERT_TRUE(lua->state()->DoString("buttons[" + std::to_string(button) + "]()")); }
  std::string ActiveScene() const { return rt::SceneManager::GetActiveScene().name(); }

  // The bridge opens its battle sessions as recording ones.
  std::vector<std::shared_ptr<RecordingBattleSession>> opened;
  // Keeps a second owner of each session, so a test can still look at one after the bridge has let
  // it go.
  void RecordSessions() {
    ETGateBridge::CreateSession = [this](const std::string&) {
      auto s = std::make_shared<RecordingBattleSession>();
      opened.push_back(s);
      return s;
    };
  }
  // Connects and answers the enter request (or fails it with `enterFails`).
  std::shared_ptr<RecordingBattleSession> EnterRoom(bool enterFails = false) {
    ETGateBridge::ConnectToBattleServer();
    // This is an EXPECT because gtest's ASSERT macros need a function that returns void.
    EXPECT_FALSE(opened.empty());
    auto s = opened.back();
    // Connecting must send the enter request and nothing else before the answer; pending then
    // holds the callback that takes the answer, and null plays a failed call.
    EXPECT_THAT(s->calls, ElementsAre(BattleOpcode::C2MP_EnterMapReq));
    battle::MP2C_EnterMapAck ack;
    s->pending.at(0)(enterFails ? nullptr : &ack);
    return s;
  }
};

TEST_F(BattlePushesTest, AMatchFoundPushKeepsTheRelayAndHandsTheRoomToTheScriptsAsAServerRequest) {
  // Given in microseconds; the bodies below carry it in seconds, as 1700000000.
  clock.SetUtcMicros(1'700'000'000'000'000LL);
  struct Case {
    int gameMode;
    const char* method;
    int countedKey;  // 0: none
  };
  // Modes 0 to 3 each have a script method and a counter key. Mode 7 has neither, yet the call is
  // still made, with an empty method name and nothing counted.
  const std::vector<Case> cases = {{0, "T1_MeleeMatchSuccess", 1},
                                   {1, "T1_ParkourMatchSuccess", 3},
                                   {2, "T1_WildMeleeMatchSuccess", 4},
                                   {3, "T1_Team1V1MatchSuccess", 5},
                                   {7, "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gameMode);
    // The counters carry on from case to case, so the check below is on the difference.
    const int before[] = {Utils::GetGameModeNumOfTime(1), Utils::GetGameModeNumOfTime(3),
                          Utils::GetGameModeNumOfTime(4), Utils::GetGameModeNumOfTime(5)};
    battle::MP2C_SyncMapServer push;
    push.set_mapadress("127.0.0.1:4567");
    // Larger than 32 bits, so an id cut short on its way into RealmId or the token would show.
    push.set_realmid(9'000'000'001LL + c.gameMode);
    push.mutable_config()->set_gamemode(c.gameMode);
    const size_t fired = Fired().size();
    ETGateBridge::MP2C_SyncMapServer(push);
    EXPECT_EQ(ETGateBridge::BattleAdress, "127.0.0.1:4567");
    EXPECT_EQ(ETGateBridge::RealmId, 9'000'000'001LL + c.gameMode);
    const std::vector<std::string> all = Fired();
    ASSERT_EQ(all.size(), fired + 1);
    // The relay's port 4567 does not reach the scripts: the body says 666, and the realm id
    // travels as the token.
    EXPECT_EQ(all.back(),
              "rpc|0|lTeam|" + std::string(c.method) +
                  "|{\"vid\":0,\"timestamp\":1700000000,\"ai_entry_mode\":1,\"port\":666,\"ip\":\"127.0.0.1\","
                  "\"token\":" +
                  std::to_string(9'000'000'001LL + c.gameMode) + ",\"rid\":666,\"robot_list\":{}}");
    const int keys[] = {1, 3, 4, 5};
    // The comparison adds 1 for the counted key and 0 for the others; a countedKey of 0 matches
    // none of them.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(Utils::GetGameModeNumOfTime(keys[i]), before[i] + (keys[i] == c.countedKey)) << "key " << keys[i];
  }

  // Bots: keyed by account, coloured by seat (not by their colour).
  battle::MP2C_SyncMapServer push;
  // Neither mode nor address is set on this push: the mode reads as 0, hence the melee method, and
  // the body's ip is the same as before.
  push.set_realmid(12);
  *push.add_bots() = Gamer(900000013, 3, 9, "Bot 3");
  *push.add_bots() = Gamer(900000014, 4, 8, "Bot 4");
  ETGateBridge::MP2C_SyncMapServer(push);
  EXPECT_EQ(
      Fired().back(),
      "rpc|0|lTeam|T1_MeleeMatchSuccess|{\"vid\":0,\"timestamp\":1700000000,\"ai_entry_mode\":1,\"port\":666,"
      "\"ip\":\"127.0.0.1\",\"token\":12,\"rid\":666,\"robot_list\":{"
      "\"900000013\":{\"colorId\":3,\"timestamp\":1700000000,\"name\":\"Bot 3\",\"head_type\":2,\"bs_t1_score\":10,"
      "\"sex\":2,\"uuid\":900000013,\"id_in_room\":3},"
      "\"900000014\":{\"colorId\":4,\"timestamp\":1700000000,\"name\":\"Bot 4\",\"head_type\":2,\"bs_t1_score\":10,"
      "\"sex\":2,\"uuid\":900000014,\"id_in_room\":4}}}");
}

TEST_F(BattlePushesTest, AFirstEntryBecomesAJoinRoomBodyOfTheOthersEachToBeMadeLater) {
  // The own entry stands second in the list, so it has to be found by account and not by place.
  battle::MP2C_FirstEnterMap push;
  *push.add_gamers() = Gamer(900000012, 2, 3);
  *push.add_gamers() = Gamer(kSelf, 1, 5);
  *push.add_gamers() = Gamer(7003, 3, 6);
  push.set_roomid(1);
  push.set_curstage(0);
  push.set_customsid(44);
  // The body is built here without being handled, so its bytes can be compared before the room
  // changes.
  std::shared_ptr<MsgStream> body = ETGateBridge::FirstEnterJoinRoom(push);
  ASSERT_TRUE(body);
  Bytes want = {1, 7, 1};  // a command header; the body is what the room client reads
  Put<int32_t>(want, 0);   // the room's stage: the lobby
  Put<int32_t>(want, 0);   // no king
  Put<int64_t>(want, 44);
  Put<int32_t>(want, 1);  // the own seat
  want.push_back(2);      // two others, in list order, none made at once
  Put<int64_t>(want, 900000012);
  // After the account come seat, a zero byte and colour: seat 2 with colour 3 gives 2, 0, 3.
  want.insert(want.end(), {2, 0, 3});
  Put<int64_t>(want, 7003);
  want.insert(want.end(), {3, 0, 6});
  EXPECT_EQ(BytesOf(*body), want);
  EXPECT_EQ(body->stream->read_pos, 3) << "read from the body on";

  // Without the own entry the push is dropped.
  battle::MP2C_FirstEnterMap strangers;
  *strangers.add_gamers() = Gamer(7003, 3, 6);
  EXPECT_FALSE(ETGateBridge::FirstEnterJoinRoom(strangers));
  auto session = Network(false);
  ETGateBridge::MP2C_FirstEnterMap(strangers);
  // The own seat stays 0 and nothing is sent, so the dropped push leaves no trace in the room.
  EXPECT_EQ(room->self_id_in_room, 0);
  EXPECT_TRUE(session->sent.empty());

  // Handled: the own seat, the room's lobby with everyone made, and the own profile sent.
  StaticData::SetAIData(2, 900000012, 1, "b", "B", 1, 1, 10, "", 3, false, "[]", 1);
  ETGateBridge::MP2C_FirstEnterMap(push);
  EXPECT_EQ(room->self_id_in_room, 1);
  EXPECT_TRUE(mgr->IsInLobby);
  // The body marks the others as made later, yet in the lobby the waiting list is empty as soon as
  // the call returns.
  EXPECT_TRUE(room->lazyCreatePlayers.empty());
  for (auto [seat, uuid] : {std::pair{1, kSelf}, {2, int64_t(900000012)}, {3, int64_t(7003)}}) {
    SyncablePlayer* s = room->GetSyncPlayer(seat);
    ASSERT_TRUE(s && s->controller) << seat;
    EXPECT_EQ(s->controller->info->luuid(), uuid);
    EXPECT_EQ(PlayerRootScript::IsSelf(s->controller.get()), seat == 1);
    EXPECT_EQ(s->controller->GetComponent<SimpleAI2>() != nullptr, seat == 2) << "a bot of the room";
  }
  const auto profiles = std::count_if(session->sent.begin(), session->sent.end(), [](const Bytes& b) {
    // Byte 1 of a message is its type; the size test comes first so that a short message is not
    // read past its end.
    return b.size() > 2 && b[1] == uint8_t(MsgType::GAME_PLAYER_INFO);
  });
  EXPECT_EQ(profiles, 1);
}

TEST_F(BattlePushesTest, ANewcomerPushWaitsInTheQueueBehindTheRelayedMessages) {
  auto session = Network(false);
  // A relayed message goes in first, so a push handled at once instead of queued would leave a
  // count of 1.
  session->Receive(*MsgStream::Create(MsgType::GAME_PLAYER_INFO, CustomMsgType::none));
  ETGateBridge::MP2C_GamerEnterMap([] {
    battle::MP2C_GamerEnterMap m;
    *m.mutable_gamer() = Gamer(7004, 4, 2);
    return m;
  }());
  ASSERT_EQ(ETGateBridge::PlumeMsgQueue.size(), 2u);
  // After the three header bytes come the seat in four bytes, the account in eight and the colour
  // in one.
  Bytes want = {1, 7, 6};
  Put<int32_t>(want, 4);
  Put<int64_t>(want, 7004);
  want.push_back(2);
  battle::MP2C_GamerEnterMap again;
  *again.mutable_gamer() = Gamer(7004, 4, 2);
  EXPECT_EQ(BytesOf(*ETGateBridge::GamerEnterNewPlayer(again)), want);
  // The flag is set before the frame runs, because the newcomer is made while the queue is worked
  // off in the lobby.
  mgr->IsInLobby = true;
  Frames(1);
  SyncablePlayer* four = room->GetSyncPlayer(4);
  ASSERT_TRUE(four && four->controller) << "made by the message loop in the lobby";
  EXPECT_EQ(four->controller->info->luuid(), 7004);
}

TEST_F(BattlePushesTest, AHostSwitchToTheOwnAccountMakesThisClientHostAndAwayFromItEndsThat) {
  // The count in raised is for HostChangeEvent: it fires when this client is or was the host, even
  // if the host stays the same, and stays silent for a change between two others.
  struct Case {
    const char* what;
    int64_t previous, next;
    bool hostBefore, hostAfter;
    int raised;
  };
  const std::vector<Case> cases = {
      {"to this client", 7002, kSelf, false, true, 1},
      {"to this client again", kSelf, kSelf, true, true, 1},
      {"away from this client", kSelf, 7002, true, false, 1},
      {"between two others", 7002, 7003, false, false, 0},
  };
  auto session = Network(false);
  int raised = 0;
  BattleServer::HostChangeEvent.Add([&] { ++raised; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case sets its own starting point, so it does not depend on how the one before ended.
    ETGateBridge::Host = c.previous;
    server->ishost = c.hostBefore;
    raised = 0;
    battle::MP2C_SwitchHost push;
    push.set_host(c.next);
    // Nothing waits in the queue, so the switch takes effect within the call and no frame has to
    // run.
    ETGateBridge::MP2C_SwitchHost(push);
    EXPECT_EQ(ETGateBridge::Host, c.next);
    EXPECT_EQ(server->ishost, c.hostAfter);
    EXPECT_EQ(BattleServer::IsHost(), c.hostAfter);
    EXPECT_EQ(raised, c.raised);
  }
}

// A client whose frames run late still holds battle messages the relay sent before the switch:
// the switch waits behind them, so the host's last statistics are read as the player who got
// them, not dropped as the new host.
TEST_F(BattlePushesTest, AHostSwitchBehindQueuedBattleMessagesTakesEffectAfterThem) {
  auto session = Network(false);
  PlayerRootScript* other = Seat(2);
  ASSERT_TRUE(other);
  // Builds a message with the given score by writing it into the player for a moment and putting
  // the old one back, so the local score changes only when the message is read.
  const auto statistics = [&](int score) {
    const int kept = other->info->score;
    other->info->score = score;
    auto msg = MsgStream::Create(MsgType::GAME_STATISTICS_SYNC, CustomMsgType::none);
    msg->WriteByte(1).WriteByte(2);
    other->info->WriteStatistics(*msg);
    other->info->score = kept;
    return msg;
  };
  struct Case {
    const char* what;
    int64_t previous, next;
    bool hostBefore, hostAfter;
  };
  for (const Case& c :
       {Case{"to this client", 7002, kSelf, false, true}, Case{"away from it", kSelf, 7002, true, false}}) {
    SCOPED_TRACE(c.what);
    ETGateBridge::Host = c.previous;
    server->ishost = c.hostBefore;
    other->info->score = 0;
    // The statistics enter the queue ahead of the switch, and this is what makes the switch wait.
    session->Receive(*statistics(9));
    battle::MP2C_SwitchHost push;
    push.set_host(c.next);
    ETGateBridge::MP2C_SwitchHost(push);
    // The new host's account is noted at once; this client's own role follows when the queue has
    // been worked off.
    EXPECT_EQ(ETGateBridge::Host, c.next);
    EXPECT_EQ(BattleServer::IsHost(), c.hostBefore) << "not before the messages received ahead of it";
    Frames(1);
    EXPECT_EQ(BattleServer::IsHost(), c.hostAfter);
    // A host ignores the statistics (they are its own); the player who got them reads them.
    EXPECT_EQ(other->info->score, c.hostBefore ? 0 : 9);
  }
  // With nothing waiting the switch is at once.
  battle::MP2C_SwitchHost push;
  push.set_host(kSelf);
  ETGateBridge::MP2C_SwitchHost(push);
  EXPECT_TRUE(BattleServer::IsHost());
}

TEST_F(BattlePushesTest, AKickClosesTheSessionAndEitherButtonLeavesForTheMenuWithTheQuitEvent) {
  for (int button : {1, 2}) {
    SCOPED_TRACE(button);
    // Rebuilds the fixture for each button, because pressing one leaves the scene and adds to the
    // recorded script calls. The calls stay paired with gtest's own SetUp before and TearDown
    // after the test.
    TearDown();
    SetUp();
    RecordSessions();
    auto session = EnterRoom();
    // The quit event must carry this id, as game|quit|31.
    mgr->mLoadMapInfo.customsId = 31;
    ETGateBridge::MP2C_KickGamer(battle::MP2C_KickGamer{});
    EXPECT_TRUE(session->disposed);
    EXPECT_FALSE(ETGateBridge::IsBattleserverConnected());
    EXPECT_THAT(Dialogs(),
                ElementsAre("UI|ShowDialogOKCancleDefaultSort|提示|您挂机太久已被房主请出房间|function|function"))
        << "the kick's dialog only, not the lost session's";
    Press(button);
    EXPECT_THAT(FiredStarting("game|"), ElementsAre("game|quit|31"));
    // One frame is run for the scene change to take effect.
    Frames(1);
    EXPECT_EQ(ActiveScene(), "GameLogin");
  }
}

TEST_F(BattlePushesTest, OnlyASessionLostAfterEnteringTheRoomShowsTheLostConnectionDialog) {
  RecordSessions();
  const std::string lost = "UI|ShowDialogOKCancleDefaultSort|提示|您与战斗服断开连接|function|function";
  // A way for a session to end; dialogs holds those this road itself must add, in order.
  struct Road {
    const char* what;
    std::function<void()> run;
    std::vector<std::string> dialogs;
  };
  const std::vector<Road> roads = {
      {"the relay drops the session in the room", [this] { EnterRoom()->Lose(); }, {lost}},
      {"the client closes it",
       [this] {
         auto s = EnterRoom();
         // The client's own close disposes the session too, but must not be taken for a loss, so
         // no dialog is due.
         ETGateBridge::DisConnectToBattleServer();
         EXPECT_TRUE(s->disposed);
       },
       {}},
      {"the enter call failed", [this] { EnterRoom(true)->Lose(); }, {}},
      {"dropped before the enter answer",
       [this] {
         // EnterRoom is not used here, since it would answer the request; the session drops with
         // the answer still pending.
         ETGateBridge::ConnectToBattleServer();
         opened.back()->Lose();
       },
       {}},
      {"a new connection replaces the held session",
       [this] {
         auto first = EnterRoom();
         // The second connect finds the first session still held and closes it, which must not
         // look like a loss either.
         auto second = EnterRoom();
         EXPECT_TRUE(first->disposed) << "closed, quietly";
         EXPECT_EQ(ETGateBridge::BattleServerSession, second);
       },
       {}},
  };
  for (const Road& r : roads) {
    SCOPED_TRACE(r.what);
    const size_t before = Dialogs().size();
    r.run();
    std::vector<std::string> dialogs = Dialogs();
    // Dialogs pile up over the roads, so those recorded before this one are cut off.
    dialogs.erase(dialogs.begin(), dialogs.begin() + ptrdiff_t(before));
    EXPECT_EQ(dialogs, r.dialogs);
    // Closes what the road may have left open, so the next one starts without a session.
    ETGateBridge::DisConnectToBattleServer();
  }
  // Lost once: the dialog once, the session let go, nothing queued.
  auto s = EnterRoom();
  // Puts a message in the queue, so that finding it empty after the loss shows it was cleared.
  s->Receive(*MsgStream::Create(MsgType::GAME_PLAYER_INFO, CustomMsgType::none));
  const size_t before = Dialogs().size();
  s->Lose();
  // The second loss must change nothing, or the count below would be two higher.
  s->Lose();
  EXPECT_EQ(Dialogs().size(), before + 1);
  EXPECT_FALSE(ETGateBridge::BattleServerSession);
  EXPECT_TRUE(ETGateBridge::PlumeMsgQueue.empty());
  // The flag reads true here although the relay, not the client, ended the session.
  EXPECT_TRUE(ETGateBridge::IsBattleSessionActivelyDispose);
}

TEST_F(BattlePushesTest, LeavingAsAfterAFatalErrorDropsTheConnectionAndTellsTheScriptsOrGoesToTheMenu) {
  RecordSessions();
  server = rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
  auto s = EnterRoom();
  // With the scripts present, KickSelf closes the session, calls their error function with code 0
  // and leaves the scene to them.
  ETGateBridge::KickSelf();
  EXPECT_TRUE(s->disposed);
  EXPECT_THAT(FiredStarting("fatal|"), ElementsAre("fatal|0"));
  EXPECT_THAT(Dialogs(), IsEmpty()) << "the client's own close";
  Frames(1);
  EXPECT_NE(ActiveScene(), "GameLogin");

  // Destroyed at once rather than at the end of the frame, so the next call finds no scripts to
  // tell and loads the menu itself.
  rt::Object::DestroyImmediate(lua->gameObject());
  ETGateBridge::KickSelf();
  Frames(1);
  EXPECT_EQ(ActiveScene(), "GameLogin");
}

TEST_F(BattlePushesTest, AMapOfTheRoomThatCannotBeHadOffersOnlyTheWayBackToTheMenu) {
  services->AddComponent<MapHttpTask>();
  Serializable::Map map;
  map.name = "kept";
  // Map 76 is stored and valid, so the dialog must name 77 alone.
  ASSERT_TRUE(Serializable::SaveToFile("76.json", map.ToJson()));
  // A stored file that is no map document fails without a download.
  ASSERT_TRUE(Serializable::SaveToFile("77.json", "not a map"));
  battle::MP2C_SyncAllMaps push;
  push.add_maps(76);
  push.add_maps(77);
  ETGateBridge::MP2C_SyncAllMaps(push);
  // Frames have to run before the failure is reported, so the dialogs are read after two of them.
  Frames(2);
  EXPECT_THAT(Dialogs(),
              ElementsAre("UI|ShowDialogOKCancleDefaultSort|提示|地图下载失败 [error 77]|function|function"));
  Press(1);
  // A kick reports game|quit on the way to the menu; this dialog's button goes there without it.
  EXPECT_THAT(FiredStarting("game|"), IsEmpty()) << "no quit event";
  Frames(1);
  EXPECT_EQ(ActiveScene(), "GameLogin");
}

TEST_F(BattlePushesTest, TheBridgesStartPutsTheEightRoomPushesOnThePushTableAndItsEndTakesThemOff) {
  // A count of exactly 1 for each kind also catches a handler that was registered twice.
  const ListenerType kinds[] = {ListenerType::MP2C_GamerEnterMap, ListenerType::MP2C_SyncMapServer,
                                ListenerType::MP2C_FirstEnterMap, ListenerType::MP2C_MapChange,
                                ListenerType::MP2C_SwitchHost,    ListenerType::MP2C_SyncAllMaps,
                                ListenerType::A2A_PlumeMsg,       ListenerType::MP2C_KickGamer};
  ETGateBridge::OnStart();
  for (ListenerType k : kinds) EXPECT_EQ(MsgListener::Count(k), 1u) << ListenerTypeName(k);
  battle::MP2C_SwitchHost host;
  host.set_host(4242);
  // Sent through the table instead of calling the handler, so a kind tied to the wrong handler
  // would show in Host.
  MsgListener::Send(host);
  EXPECT_EQ(ETGateBridge::Host, 4242);
  auto session = Network(false);
  battle::A2A_PlumeMsg plume;
  // The two bytes are given with an explicit length. The message stays in the queue because no
  // frame runs before the count.
  plume.set_bytes(std::string("\x01\x27", 2));
  MsgListener::Send(plume);
  EXPECT_EQ(ETGateBridge::PlumeMsgQueue.size(), 1u);

  ETGateBridge::OnEnd();
  for (ListenerType k : kinds) EXPECT_EQ(MsgListener::Count(k), 0u) << ListenerTypeName(k);
  host.set_host(1);
  // Nothing listens any more, so Host keeps the 4242 from before.
  MsgListener::Send(host);
  EXPECT_EQ(ETGateBridge::Host, 4242);
  // OnEnd has to pair with an OnStart; a second call finds nothing to remove and throws.
  EXPECT_THROW(ETGateBridge::OnEnd(), std::logic_error) << "the first removal emptied the entries";
}

}  // namespace
