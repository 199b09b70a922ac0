// The battle scene's runner (the connection at start, the tidying when the match leaves the
// lobby) and the room data the scripts fill in before the scene.
#include <gmock/gmock.h>

#include "game/core/game_mgr.h"
#include "net/battle/game_lobby_runner.h"
#include "net/battle/public_data.h"
#include "runtime/lua/lua_state.h"
#include "runtime/lua/type_binder.h"
#include "runtime/ui/canvas.h"
#include "tests/game/level_flow_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// Puts a BattleServer beside the game manager and replaces the session factory, so that each
// connection a runner starts is recorded by address and by session. The sessions stay in opened,
// which lets a test inspect one after the bridge has moved on to the next.
class GameLobbyRunnerTest : public leveltest::LevelFlowTest {
 protected:
  void SetUp() override {
    LevelFlowTest::SetUp();
    server = mgr->gameObject()->AddComponent<BattleServer>();
    ETGateBridge::BattleAdress = "127.0.0.1:4100";
    ETGateBridge::CreateSession = [this](const std::string& address) {
      addresses.push_back(address);
      auto s = std::make_shared<RecordingBattleSession>();
      opened.push_back(s);
      return s;
    };
  }
  // The runner shares the game manager's object, so destroying the manager's object would take the
  // runner with it.
  GameLobbyRunner* AddRunner() { return mgr->gameObject()->AddComponent<GameLobbyRunner>(); }

  std::vector<std::string> addresses;
  std::vector<std::shared_ptr<RecordingBattleSession>> opened;
};

TEST_F(GameLobbyRunnerTest, AtStartTheRunnerSetsFullSpeedAndConnectsToTheRelayOfTheMatch) {
  PublicData::SetBaseData("10.0.0.9", 7000, "55", "v1", 3);  // carried along, not used to connect
  Frames(1);                                                 // the settings load what was stored
  rt::Time::SetTimeScale(0.3f);
  // Assigned after the settings have loaded, since loading would replace it. The runner then has a
  // level to apply that differs from the stored default.
  Settings::_QualityLevel = QualityLevel::Low;
  GameLobbyRunner* first = AddRunner();
  // Adding the component does not connect; that waits for its start in the next frame, which
  // leaves time to fill in the bridge's address.
  EXPECT_TRUE(addresses.empty()) << "not before start";
  Frames(1);
  EXPECT_EQ(GameLobbyRunner::ins(), first);
  EXPECT_EQ(rt::Time::timeScale(), 1.0f);
  // The fallback of 0 differs from the expected 1, so a value that was never stored would fail
  // here.
  EXPECT_EQ(rt::PlayerPrefs::GetInt("QualitySetting", 0), 1) << "the level applied (and stored) again";
  EXPECT_THAT(addresses, testing::ElementsAre("127.0.0.1:4100"));
  EXPECT_TRUE(BattleServer::IsNetwork());
  EXPECT_THAT(opened.at(0)->calls, testing::ElementsAre(BattleOpcode::C2MP_EnterMapReq));

  // A second runner is an error, yet starts a connection too; the first stays the runner.
  testsupport::LogCapture log;
  AddRunner();
  Frames(1);
  EXPECT_EQ(log.Count(rt::LogType::Error, "error "), 1);
  EXPECT_EQ(GameLobbyRunner::ins(), first);
  // The duplicate runner goes through the same connection step, and that step disposes the session
  // already open before the new one takes its place.
  EXPECT_EQ(addresses.size(), 2u);
  EXPECT_TRUE(opened.at(0)->disposed) << "the leftover session closed";
}

TEST_F(GameLobbyRunnerTest, TheLobbysObjectsGoOnceWhenTheMatchLeavesTheLobby) {
  GameLobbyRunner* runner = AddRunner();
  // A Ref turns false once its object is destroyed, which is how the checks below tell what the
  // runner removed.
  rt::Ref<rt::GameObject> sign = rt::GameObject::Create("Sign");
  rt::GameObject* gone = rt::GameObject::Create("Gone");
  rt::Ref<rt::GameObject> kept = rt::GameObject::Create("Kept");
  runner->object_to_destory_when_start = {sign, gone};
  rt::GameObject* labelObject = rt::GameObject::Create("Label");
  labelObject->AddComponent<rt::RectTransform>();
  rt::Text* label = labelObject->AddComponent<rt::Text>();
  label->SetText("room 12");
  runner->room_ingame = label;
  // Destroyed while still in the runner's list, so the later tidying meets an entry whose object
  // is already gone and must get past it.
  rt::Object::Destroy(gone);
  mgr->IsInLobby = true;
  Frames(30);
  EXPECT_TRUE(sign) << "still the lobby";
  EXPECT_EQ(label->text(), "room 12");
  EXPECT_FALSE(runner->hasDestory);

  mgr->IsInLobby = false;
  // The extra frame gives deferred destruction time to take effect after the runner has noticed
  // the change.
  Frames(1);
  Frames(1);
  EXPECT_FALSE(sign);
  EXPECT_TRUE(kept);
  EXPECT_EQ(label->text(), "");
  EXPECT_TRUE(runner->hasDestory);
  // Once per scene: back in the lobby and out again changes nothing more.
  label->SetText("again");
  mgr->IsInLobby = true;
  Frames(1);
  mgr->IsInLobby = false;
  Frames(1);
  // hasDestory is a latch: once set, leaving the lobby again neither clears the label nor goes
  // through the list.
  EXPECT_EQ(label->text(), "again");
}

TEST_F(GameLobbyRunnerTest, WithoutAGameManagerTheLobbyStays) {
  // The runner gets its own object here because the manager's is destroyed below, before the first
  // frame. A missing manager must not be read as a match that has left the lobby, so the list
  // stays untouched.
  rt::GameObject* alone = rt::GameObject::Create("Runner");
  auto* runner = alone->AddComponent<GameLobbyRunner>();
  rt::Ref<rt::GameObject> sign = rt::GameObject::Create("Sign");
  runner->object_to_destory_when_start = {sign};
  rt::Object::DestroyImmediate(mgr->gameObject());
  Frames(3);
  EXPECT_TRUE(sign);
  EXPECT_FALSE(runner->hasDestory);
}

// SetBaseData overwrites five fields and leaves the seat and the two ids alone, so scripts may set
// those before or after calling it.
TEST_F(GameLobbyRunnerTest, TheRoomDataKeepsWhatTheBaseDataDoesNotName) {
  PublicData& d = *PublicData::ins();
  d.id_in_room = 3;
  d.openId = "open";
  d.userId = "user";
  PublicData::SetBaseData("1.2.3.4", 81, "rid", "vid", 9);
  EXPECT_EQ(d.ip, "1.2.3.4");
  EXPECT_EQ(d.port, 81);
  EXPECT_EQ(d.room_rid, "rid");
  EXPECT_EQ(d.room_vid, "vid");
  EXPECT_EQ(d.token, 9);
  EXPECT_EQ(d.id_in_room, 3);
  EXPECT_EQ(d.openId, "open");
  EXPECT_EQ(d.userId, "user");
  // The reference d is dead from here on. The checks go through ins() again, which makes a new
  // object with default values.
  PublicData::DestroyInstance();
  EXPECT_EQ(PublicData::ins()->ip, "") << "a fresh one";
  EXPECT_EQ(PublicData::ins()->id_in_room, 0);

  // The scripts read and write every field.
  rt::lua::LuaState L;
  ASSERT_TRUE(rt::lua::BindTypeByName(L, "PublicData"));
  // The script passes d.room_vid back into the call that writes the same field, so the text must
  // come through unchanged, while id_in_room keeps the 2 set before it.
  ASSERT_TRUE(L.DoString(R"(
    local d = PublicData.ins
    d.room_vid = "from lua"
    d.id_in_room = 2
    PublicData.SetBaseData("5.6.7.8", 90, "r", d.room_vid, 4)
  )"));
  EXPECT_EQ(PublicData::ins()->room_vid, "from lua");
  EXPECT_EQ(PublicData::ins()->id_in_room, 2);
  EXPECT_EQ(PublicData::ins()->ip, "5.6.7.8");
  // Reads one value through GetInstance() and the other through ins, which shows that both lead
  // scripts to the same object.
  auto v = L.Eval("return PublicData.GetInstance().port, PublicData.ins.token");
  ASSERT_TRUE(v && v->size() == 2);
  EXPECT_EQ((*v)[0].number(), 90);
  EXPECT_EQ((*v)[1].number(), 4);
}

}  // namespace
