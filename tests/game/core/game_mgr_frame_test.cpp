/*
 * Drives GameMgr frame by frame in a networked host battle and checks what it sends and at which
 * moment: black-hole requests on two different schedules, the things that hold their clock, and
 * the disconnect after a round. HostBattle builds the scene and stores a recording session, Frames
 * advances time, and TakeBlackHoles drains the requests sent since its last call. A test that
 * builds several battles has to reset the runtime and the `seen` index between them, because every
 * battle gets a new session. The last test covers the error latch, where the first error ends the
 * battle and calls the Lua handler, and later ones just replace the stored code until the latch is
 * cleared.
 */
#include <gmock/gmock.h>

#include <cstring>

#include "characters/body/player_root_script.h"
#include "game/core/game_mgr.h"
#include "game/core/global_error.h"
#include "game/modes/change_to_boss_ticker.h"
#include "game/modes/wild_melee_mgr.h"
#include "maps/objects/map_object_boss3.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/time.h"
#include "runtime/lua/lua_state.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/battle_session_double.h"
#include "ui/lua/lua_mgr.h"

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

class GameMgrFrameTest : public enginetest::EngineTest {
 protected:
  // A networked host battle: the facade, the room client and the manager out of its lobby.
  GameMgr* HostBattle(BattleMode mode) {
    // The mode is static and is set before the components of the battle are created.
    GameMgr::mode = mode;
    auto* server = rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
    session = RecordingBattleSession::Connect();
    server->SetHost();
    rt::GameObject::Create("MultiPlayerMgr")->AddComponent<MultiPlayerMgr>();
    GameMgr* mgr = rt::GameObject::Create("GameMgr")->AddComponent<GameMgr>();
    mgr->IsInLobby = false;
    return mgr;
  }

  // The black-hole requests sent since the last call: (seconds of game time, type).
  std::vector<std::pair<float, int>> TakeBlackHoles() {
    std::vector<std::pair<float, int>> out;
    // `seen` is a member, so each sent message is looked at once across calls.
    for (; seen < session->sent.size(); ++seen) {
      const auto& bytes = session->sent[seen];
      // The length test comes first and keeps the read of the type byte, and of the last four
      // bytes below, inside the message.
      if (bytes.size() < 14 || bytes[1] != uint8_t(MsgType::GAME_SPAWN_BLACKHOLE)) continue;
      int32_t type;
      // The request type is the last field. Copying the bytes avoids reading an integer from an
      // unaligned address.
      std::memcpy(&type, bytes.data() + bytes.size() - 4, 4);
      // The time is that of this call, not one carried by the message, so a caller that cares
      // about timing must call after every frame.
      out.emplace_back(rt::Time::time(), type);
    }
    return out;
  }

  std::shared_ptr<RecordingBattleSession> session;
  size_t seen = 0;
};

// The first two requests lead up to the two-minute mark by 7 and 4 seconds. The second cycle sends
// its type 0 at 240 s without repeating those two.
TEST_F(GameMgrFrameTest, BlackHolesComeOnTheTwoMinuteSchedule) {
  for (BattleMode mode : {BattleMode::RandomJoinOrCreate, BattleMode::Team1}) {
    GameMgr* mgr = HostBattle(mode);
    std::vector<std::pair<float, int>> got;
    const float start = rt::Time::time();
    // 245 seconds at 60 frames each, just enough to include the mark at 240.
    for (int f = 0; f < 60 * 245; ++f) {
      Frames(1);
      for (auto [t, type] : TakeBlackHoles()) got.emplace_back(t - start, type);
    }
    ASSERT_EQ(got.size(), 4u) << int(mode);
    EXPECT_EQ(got[0].second, 1);
    EXPECT_NEAR(got[0].first, 113, 0.05);
    EXPECT_EQ(got[1].second, 2);
    EXPECT_NEAR(got[1].first, 116, 0.05);
    EXPECT_EQ(got[2].second, 0);
    EXPECT_NEAR(got[2].first, 120, 0.05);
    EXPECT_EQ(got[3].second, 0);
    EXPECT_NEAR(got[3].first, 240, 0.1);
    // One position for the level, on the play plane within the range.
    EXPECT_EQ(mgr->BlockHolePosition.x, 0);
    EXPECT_GE(mgr->BlockHolePosition.y, -10);
    EXPECT_LT(mgr->BlockHolePosition.y, 10);
    EXPECT_LT(mgr->BlockHolePosition.z, 10);
    // Clears the scene and statics so the second mode starts with an unused clock; `seen` goes
    // back to 0 for the new session.
    rt::Statics::ResetAll();
    rt::Engine::Init();
    seen = 0;
  }
}

// In this mode the schedule hangs on the seconds left in the round rather than on the manager's
// own clock, so the test sets the round time directly and runs one frame per step.
TEST_F(GameMgrFrameTest, WildMeleeCountsFromTheRoundsEndOneRequestAFrame) {
  GameMgr* mgr = HostBattle(BattleMode::T1WildMelee);
  mgr->ResultTypeMaxTime = 100;
  // (seconds left, expected requests on that frame)
  const std::pair<int, std::vector<int>> table[] = {
      {18, {}}, {17, {1}}, {17, {}}, {15, {}}, {14, {2}}, {13, {}}, {12, {0}}, {11, {}}, {1, {}},
  };
  for (const auto& [left, expected] : table) {
    // Turns seconds left into elapsed time: 17 left of 100 is 83.
    mgr->ResultTypeCurrentTime = 100 - left;
    Frames(1);
    std::vector<int> types;
    for (auto [t, type] : TakeBlackHoles()) types.push_back(type);
    EXPECT_EQ(types, expected) << left << " s left";
  }
  // A fresh level that starts with little time left still gets one request per frame.
  mgr->HasGenerateBlackHolePosition = mgr->HasSendBlackHoleEffectLoop = mgr->HasSendBlackHoleEntry = false;
  // With 1 second left all three requests are overdue. They still go out on separate frames in the
  // order 1, 2, 0, and the fourth frame adds nothing.
  mgr->ResultTypeCurrentTime = 99;
  std::vector<int> types;
  for (int f = 0; f < 4; ++f) {
    Frames(1);
    for (auto [t, type] : TakeBlackHoles()) types.push_back(type);
  }
  EXPECT_THAT(types, ElementsAre(1, 2, 0));
  // The scripts' block time moves the schedule.
  mgr->HasGenerateBlackHolePosition = false;
  // With a block time of 20 a request is already due at 27 seconds left, whereas the table above
  // had none even at 18.
  WildMeleeMgr::BlockDurationTime = 20;
  mgr->ResultTypeCurrentTime = 100 - 27;
  Frames(1);
  EXPECT_EQ(TakeBlackHoles().size(), 1u);
}

// Each row puts one holder in place, runs 10 seconds, removes it and runs one more. The clock must
// pause, not reset.
TEST_F(GameMgrFrameTest, ABossOrTheLobbyKeepsTheBlackHoleClockStill) {
  enum class Hold { Nothing, BossCharacter, BossLevelObject, BossHat, Lobby };
  struct Case {
    const char* name;
    Hold hold;
    float clock;  // after 10 s
  } cases[] = {
      {"nothing holds it", Hold::Nothing, 10},
      {"a character in boss form", Hold::BossCharacter, 0},
      {"the boss-3 level object", Hold::BossLevelObject, 0},
      {"the boss hat", Hold::BossHat, 0},
      {"the lobby", Hold::Lobby, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameMgr* mgr = HostBattle(BattleMode::Team1);
    rt::GameObject* holder = nullptr;
    // The boss character is registered on the manager, while the level object and the hat merely
    // have to exist in the scene.
    switch (c.hold) {
      case Hold::Nothing:
        break;
      case Hold::BossCharacter:
        holder = rt::GameObject::Create("boss");
        mgr->BossController = holder->AddComponent<PlayerRootScript>();
        break;
      case Hold::BossLevelObject:
        holder = rt::GameObject::Create("boss3");
        holder->AddComponent<MapObjectBoss3>();
        break;
      case Hold::BossHat:
        holder = rt::GameObject::Create("hat");
        holder->AddComponent<ChangeToBossTicker>();
        break;
      case Hold::Lobby:
        mgr->IsInLobby = true;
        break;
    }
    Frames(600);
    EXPECT_NEAR(mgr->BlackHoleTime, c.clock, 1e-3);
    // Once the holder is gone the clock runs again.
    if (holder) rt::Object::DestroyImmediate(holder);
    mgr->IsInLobby = false;
    Frames(60);
    // 60 frames add one second, so a held clock reads 1 and the free one 11, both far short of the
    // first request at 113.
    EXPECT_NEAR(mgr->BlackHoleTime, c.clock + 1, 1e-3);
    EXPECT_TRUE(TakeBlackHoles().empty());
    rt::Statics::ResetAll();
    rt::Engine::Init();
    seen = 0;
  }
}

// The wait is 2.5 real seconds: 149 frames are about 2.48 s and 151 about 2.52 s. On scaled time
// the same 151 frames would count for only about 0.75 s.
TEST_F(GameMgrFrameTest, RoundOverDisconnectsOnceOnRealTimeUnderSlowMotion) {
  GameMgr* mgr = HostBattle(BattleMode::Team1);
  rt::Time::SetTimeScale(0.3f);
  mgr->has_run_game_round_over = true;
  // Marks the moment from which the wait is measured.
  mgr->time_delay_disconnected = rt::Time::realtimeSinceStartup();
  Frames(149);
  EXPECT_FALSE(session->disposed);
  Frames(2);
  EXPECT_TRUE(session->disposed);
  // The largest float serves as "not pending", so the wait cannot run out a second time.
  EXPECT_EQ(mgr->time_delay_disconnected, std::numeric_limits<float>::max());
  // Nothing else runs once the round is over.
  const float clock = mgr->BlackHoleTime;
  Frames(600);
  EXPECT_EQ(mgr->BlackHoleTime, clock);
  EXPECT_TRUE(TakeBlackHoles().empty());
  // The time scale is global, so it is put back to normal.
  rt::Time::SetTimeScale(1);
}

class GlobalErrorTest : public enginetest::EngineTest {};

// Raises two errors under one latch, clears it, then raises a third on a new connection.
TEST_F(GlobalErrorTest, AnErrorIsHandledOncePerLatch) {
  rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
  auto session = RecordingBattleSession::Connect();
  auto* host = rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>();
  // Stands in for the scripts' handler and keeps the codes in call order.
  ASSERT_TRUE(
      host->state()->DoString("calls = {} function GLOBAL_ERROR_PHYSICS_CHARACTER(code) calls[#calls + 1] = code end"));
  // Copies the Lua list into a vector; a failed evaluation gives an empty one.
  auto calls = [&] {
    std::vector<int> out;
    auto v = host->state()->Eval("local t = {} for i, c in ipairs(calls) do t[i] = c end return table.unpack(t)");
    if (v)
      for (const auto& x : *v) out.push_back(int(x.number()));
    return out;
  };
  using E = GlobalError::ErrorCode;
  // The first error sets the latch, disposes the session and reaches the handler with 10001. The
  // second finds the latch set, so it changes the stored code but makes no call.
  GlobalError::SetIsErrorPhysicsCharacter(true, E::ErrorCodePhysics_SyncPlayer1);
  GlobalError::SetIsErrorPhysicsCharacter(true, E::ErrorCodePhysics_GameMgrParkour);
  EXPECT_TRUE(session->disposed);
  EXPECT_THAT(calls(), ElementsAre(10001));
  EXPECT_EQ(GlobalError::_ErrorCodePhysicsNow, E::ErrorCodePhysics_GameMgrParkour);

  GlobalError::SetIsErrorPhysicsCharacter(false, E::None);
  EXPECT_FALSE(GlobalError::_IsErrorPhysicsCharacter);
  // The first session is already disposed, so a fresh one is needed to see the disconnect happen
  // again.
  auto again = RecordingBattleSession::Connect();
  GlobalError::SetIsErrorPhysicsCharacter(true, E::ErrorCodePhysics_SyncPlayer2);
  EXPECT_TRUE(again->disposed);
  EXPECT_THAT(calls(), ElementsAre(10001, 10002));
}

}  // namespace
