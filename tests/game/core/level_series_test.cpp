// The level series and the scene work of a change: slow motion, the old level's exit and unload,
// the new level additively by its scene number, the carry to the start points, "loaded", the start;
// changes during a protected load, forced loads and their failure.
#include <gmock/gmock.h>

#include <cmath>

#include "characters/body/player_root_script.h"
#include "characters/combat/team_markers.h"
#include "game/core/game_mgr.h"
#include "tests/game/level_flow_fixture.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/log.h"
#include "ui/widgets/ui_common_dialog.h"

namespace leveltest {
namespace {

using ::testing::ElementsAre;

// Compares field by field; the braced values in the tests give the level number, the king seat and
// the user map id in that order.
bool Same(const LoadMapInfo& a, const LoadMapInfo& b) {
  return a.mapIndex == b.mapIndex && a.kingId == b.kingId && a.customsId == b.customsId;
}

// Log lines that start with `prefix`, while alive.
struct LogLines {
  std::vector<std::string> lines;
  int token;
  // The callback captures this, so the object must stay where it was made until the destructor has
  // taken the callback out.
  explicit LogLines(std::string prefix) {
    token = rt::LogEvents::AddGameThread([this, prefix](const std::string& text, const std::string&, rt::LogType) {
      // rfind with start 0 can match nowhere but at the beginning, which makes it a prefix test.
      if (text.rfind(prefix, 0) == 0) lines.push_back(text);
    });
  }
  // Without this the log would go on calling into a destroyed object.
  ~LogLines() { rt::LogEvents::Remove(token); }
};

// Adds two waits to the level flow fixture: one for play to begin on a first level and one for
// forced loads to finish.
class LevelSeriesTest : public LevelFlowTest {
 protected:
  // Runs a change from the lobby to level `index` until play runs on it.
  SceneLevelInfo* PlayFirstLevel(int index) {
    mgr->ChangeSceneLevel({index, 0, 0});
    // A timeout is recorded but does not stop the test, since a function with a result can't use
    // ASSERT; callers therefore check the returned level themselves.
    EXPECT_TRUE(RunUntil([&] { return mgr->GameHasStartForMap(); }));
    return mgr->topSceneLevelInfo();
  }
  // Runs until no forced load is protected any more.
  bool Settle() {
    // Both conditions are needed: a queued change waits while another is protected, and once it
    // leaves the queue it becomes the protected one itself.
    return RunUntil([&] { return mgr->ProtectMapIndex == 0 && mgr->needLoadMapIndexQueue.empty(); });
  }
};

// Records when each stage of a change first shows and then compares the gaps. The chain is 1.5 s
// of slow motion, 0.5 s until the old level goes, 1.8 s until "loaded" and 1.0 s until the start,
// about 4.8 s in all.
TEST_F(LevelSeriesTest, AnOrdinaryChangeRunsSlowMotionExitLoadCarryLoadedThenTheStart) {
  PlayerRootScript* remote = Seat(1);
  PlayerRootScript* me = Seat(2, true);
  mgr->ShowTime = 0.5f;
  // Kept to show at the end that the levels came in beside the battle scene and did not replace
  // it.
  const rt::Scene battleScene = rt::SceneManager::GetActiveScene();
  // Held as a reference that becomes null on destruction, because the test goes on looking at this
  // level while it is being unloaded.
  rt::Ref<SceneLevelInfo> first = PlayFirstLevel(101);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->gameObject()->name(), "Level1");
  EXPECT_FALSE(mgr->TerrainBox) << "the lobby terrain goes with the first level";
  EXPECT_THAT(mgr->loadedMapIndexs, ElementsAre(101));
  EXPECT_LT((Hip(me) - StartPoint(first.get(), 2)).magnitude(), 0.05f);
  Frames(30);
  const float remoteZ = Hip(remote).z;

  struct {
    // -1 means not seen yet; each stage is stamped the first time its condition holds, so later
    // frames don't overwrite it.
    double normalSpeed = -1, exit = -1, newIn = -1, oldGone = -1, placed = -1, loaded = -1, start = -1;
  } at;
  bool slowUntilNormal = true;
  // The start is taken from the event, which gives its exact moment; the other stages are polled
  // once per frame and can be seen a frame late.
  const auto token = GameMgr::GameHasStartEvent.Add([&](bool v) {
    if (v && at.start < 0) at.start = Now();
  });
  const double t0 = Now();
  mgr->ChangeSceneLevel({102, 0, 0});
  // Both effects are there before a frame has run: kills are locked and play has stopped as soon
  // as the change is asked for.
  EXPECT_TRUE(mgr->KillLocking);
  EXPECT_FALSE(mgr->GameHasStartForMap());
  rt::Ref<SceneLevelInfo> second;
  // Gives up after 8 s, well beyond the expected 4.8 s, so a change that hangs fails on the checks
  // below instead of looping on.
  for (int i = 0; i < 8 * 60 && at.start < 0; ++i) {
    const float scale = rt::Time::timeScale();
    // Until the scale is first seen at 1, each sampled frame must have exactly 0.3; one other
    // value makes slowUntilNormal false for good.
    if (at.normalSpeed < 0) {
      if (scale == 1)
        at.normalSpeed = Now();
      else
        slowUntilNormal = slowUntilNormal && scale == 0.3f;
    }
    if (at.exit < 0 && first && LevelState(first.get()) == "chu") at.exit = Now();
    if (at.newIn < 0 && ScenesNamed("Level2") == 1) {
      at.newIn = Now();
      // The newest level is the top one, so as soon as the scene of Level2 is in, this returns the
      // new level even though the old one still exists.
      second = mgr->topSceneLevelInfo();
    }
    // Counted only after the new level was seen, so a gap without any level can't pass as the old
    // one leaving.
    if (at.oldGone < 0 && at.newIn >= 0 && ScenesNamed("Level1") == 0) at.oldGone = Now();
    if (at.placed < 0 && second && (Hip(me) - StartPoint(second.get(), 2)).magnitude() < 0.05f) at.placed = Now();
    if (at.loaded < 0 && mgr->isShowTeam) at.loaded = Now();
    Frames(1);
  }
  GameMgr::GameHasStartEvent.Remove(token);
  // One frame plus a little for rounding. The tolerances are multiples of it, because a polled
  // stage can be noticed a frame or more after it happened.
  const double frame = kFrame + 1e-6;
  EXPECT_TRUE(slowUntilNormal);
  EXPECT_NEAR(at.normalSpeed - t0, 1.5, 2 * frame) << "slow motion for 1.5 s of real time";
  ASSERT_GT(at.exit, 0) << "the old level plays its exit";
  EXPECT_NEAR(at.exit - t0, 1.5, 3 * frame);
  ASSERT_GT(at.newIn, 0);
  EXPECT_LE(at.newIn, at.exit + frame) << "the new level is in before the old one goes";
  ASSERT_GT(at.oldGone, 0);
  EXPECT_NEAR(at.oldGone - at.exit, 0.5, 3 * frame) << "the old level goes 0.5 s after its exit starts";
  ASSERT_GT(at.placed, 0) << "the local character is carried to its seat's start point";
  EXPECT_NEAR(Hip(remote).z, remoteZ, 0.5f) << "remote characters follow their own status, not the carry";
  // The other half of the check above: the remote character is also far from its own seat's start
  // point on the new level, so it really was left out of the carry.
  EXPECT_GT((Hip(remote) - StartPoint(second.get(), 1)).magnitude(), 2);
  ASSERT_GT(at.loaded, 0);
  EXPECT_NEAR(at.loaded - at.oldGone, 1.8, 3 * frame) << "\"loaded\" 1.8 s after the level is in place";
  EXPECT_GT(at.loaded, at.placed);
  ASSERT_GT(at.start, 0);
  EXPECT_NEAR(at.start - at.loaded, 1.0, 2 * frame) << "the offline start 1 s after \"loaded\"";

  ASSERT_TRUE(second);
  EXPECT_EQ(second->gameObject()->name(), "Level2");
  EXPECT_EQ(LevelState(second.get()), "ru");
  EXPECT_TRUE(second->gameObject()->activeSelf());
  // The number of the old level is taken off the list when it is unloaded, so 101 is gone.
  EXPECT_THAT(mgr->loadedMapIndexs, ElementsAre(102));
  EXPECT_EQ(rt::SceneManager::GetActiveScene(), battleScene) << "levels load additively";
  EXPECT_TRUE(Same(mgr->mLoadMapInfo, {102, 0, 0}));
  EXPECT_FALSE(mgr->KillLocking);
  EXPECT_FALSE(mgr->IsWaitingGameStart);
  EXPECT_EQ(first.get(), nullptr);
}

TEST_F(LevelSeriesTest, ASecondOrdinaryChangeWhileOneRunsIsDropped) {
  Seat(1, true);
  // The change to 101 is still running when the next one comes, and an ordinary change is neither
  // protected nor queued behind: the second request simply disappears.
  mgr->ChangeSceneLevel({101, 0, 0});
  mgr->ChangeSceneLevel({102, 0, 0});
  EXPECT_TRUE(mgr->needLoadMapIndexQueue.empty());
  ASSERT_TRUE(RunUntil([&] { return mgr->GameHasStartForMap(); }));
  // Another second of play, so that a change to 102 that was merely delayed would have time to
  // show.
  Frames(60);
  EXPECT_THAT(mgr->loadedMapIndexs, ElementsAre(101));
  EXPECT_EQ(ScenesNamed("Level2"), 0);
  EXPECT_EQ(mgr->mLoadMapInfo.mapIndex, 101);
}

TEST_F(LevelSeriesTest, ChangesDuringAProtectedLoadLeaveOnlyTheLastWhichRunsAfterIt) {
  Seat(1, true);
  LogLines trimmed("remove more unnecessary");
  // The forced change protects its level number at once, before anything is loaded; from here on,
  // further changes are queued.
  mgr->ChangeSceneLevelForce({101, 0, 0});
  EXPECT_EQ(mgr->ProtectMapIndex, 101);
  // Set by hand, since the checks below need locks that are on when the queued forced change
  // arrives.
  mgr->KillLocking = true;
  mgr->HasSendChangeMap = true;
  // Three requests reach the queue, and each new one pushes out the one before: 102 with king 1,
  // then 101 with king 2. Both are logged as removed, and 102 with king 3 remains.
  mgr->ChangeSceneLevel({102, 1, 0});
  mgr->ChangeSceneLevel({101, 2, 0});
  mgr->ChangeSceneLevelForce({102, 3, 0});
  EXPECT_FALSE(mgr->KillLocking) << "a forced change clears the locks before it is queued";
  EXPECT_FALSE(mgr->HasSendChangeMap);
  ASSERT_EQ(mgr->needLoadMapIndexQueue.size(), 1u);
  EXPECT_TRUE(Same(mgr->needLoadMapIndexQueue.front(), {102, 3, 0}));
  EXPECT_THAT(trimmed.lines, ElementsAre("remove more unnecessary  level=102  custom=0",
                                         "remove more unnecessary  level=101  custom=0"));
  // The queued change waits for the protection to end, then runs as a forced change (which
  // abandons what is left of the first one).
  bool level1Loaded = false;
  // The condition also watches on the way: the first level must really get loaded, and while 101
  // is protected the queued change must still be waiting.
  ASSERT_TRUE(RunUntil([&] {
    level1Loaded = level1Loaded || ScenesNamed("Level1") == 1;
    if (mgr->ProtectMapIndex == 101) {
      EXPECT_FALSE(mgr->needLoadMapIndexQueue.empty());
    }
    return mgr->needLoadMapIndexQueue.empty();
  }));
  EXPECT_TRUE(level1Loaded);
  // Leaving the queue and becoming protected happen together, so there is no moment at which
  // another change could slip in between.
  EXPECT_EQ(mgr->ProtectMapIndex, 102);
  ASSERT_TRUE(Settle());
  Frames(2);
  // Only the last request has left anything behind; level 101 was loaded on the way but is neither
  // listed nor in a scene any more.
  EXPECT_THAT(mgr->loadedMapIndexs, ElementsAre(102));
  EXPECT_EQ(ScenesNamed("Level1"), 0);
  EXPECT_EQ(ScenesNamed("Level2"), 1);
  EXPECT_TRUE(Same(mgr->mLoadMapInfo, {102, 3, 0}));
  EXPECT_TRUE(mgr->GameHasStartForMap());
}

TEST_F(LevelSeriesTest, AForcedLoadOfAListedSceneLeavesOneEntryAndTheNewCopy) {
  PlayerRootScript* me = Seat(1, true);
  mgr->ChangeSceneLevelForce({101, 0, 0});
  ASSERT_TRUE(Settle());
  // Refers to this very copy. The reloaded level has the same name and number, so a null reference
  // is what proves that the old copy went.
  rt::Ref<SceneLevelInfo> before = mgr->topSceneLevelInfo();
  ASSERT_TRUE(before);
  // The boss level's message reloads the same level.
  mgr->ChangeSceneLevelForce(mgr->mLoadMapInfo);
  ASSERT_TRUE(Settle());
  Frames(3);
  // Unloading the old copy takes off one entry and loading adds one for the same number; a
  // duplicate or an empty list would mean the two got mixed up.
  EXPECT_THAT(mgr->loadedMapIndexs, ElementsAre(101));
  EXPECT_EQ(ScenesNamed("Level1"), 1);
  SceneLevelInfo* level = mgr->topSceneLevelInfo();
  ASSERT_NE(level, nullptr);
  EXPECT_FALSE(before) << "the old copy is unloaded, the new one stays";
  EXPECT_TRUE(level->gameObject()->activeInHierarchy());
  EXPECT_TRUE(mgr->GameHasStartForMap());
  EXPECT_LT((Hip(me) - StartPoint(level, 1)).magnitude(), 0.5f);
}

TEST_F(LevelSeriesTest, AForcedLoadOfASceneNumberNoLevelHasLeavesTheBattle) {
  for (int number : {10000, -1}) {
    // Both buttons of the error dialog have to lead to the login, so each is pressed in a battle
    // of its own.
    for (int button : {1, 2}) {
      SCOPED_TRACE("scene " + std::to_string(number) + ", button " + std::to_string(button));
      // The framework has already called SetUp once and will call TearDown once more after the
      // test, so both must bear being repeated.
      SetUp();
      // The scene to leave for has to be registered, or the battle would have nowhere to go when
      // the button is pressed.
      rt::SceneManager::RegisterScene("GameLogin", [](rt::Scene) { rt::GameObject::Create("Login"); });
      // The user map is in the store, so only the scene number fails.
      ASSERT_TRUE(Serializable::SaveToFile("77.json", MapLevelTemplates::PackagedMap("flat_arena")));
      Seat(1, true);
      RecordScriptEvents();
      rt::GameObject::Create("Dialogs")->AddComponent<UICommonDialog>();
      auto session = Network(true);
      Frames(1);
      // The third value is the user map id, and it is this 77, not the scene number, that the
      // dialog text shows.
      mgr->ChangeSceneLevelForce({number, 0, 77});
      Frames(3);
      EXPECT_TRUE(session->disposed) << "the battle connection is dropped";
      EXPECT_FALSE(server->IgnoreAnyError) << "with its error shown";
      EXPECT_THAT(FiredStarting("UI|ShowDialog"),
                  ElementsAre("UI|ShowDialogOKCancleDefaultSort|提示|地图下载失败 [error 77]|function|function"));
      EXPECT_TRUE(mgr->loadedMapIndexs.empty());
      // Calls the function that the dialog was given for this button, as a press would; the battle
      // stays until then although its connection is already gone.
      ASSERT_TRUE(lua->state()->DoString("buttons[" + std::to_string(button) + "]()"));
      Frames(2);
      EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), "GameLogin");
      TearDown();
    }
  }
}

TEST_F(LevelSeriesTest, AUserMadeLevelIsFilledFromItsMapDocument) {
  // The component table and the stored document must both be there before the change, since
  // filling the level reads them.
  ASSERT_TRUE(MapLevelTemplates::LoadComponentTable());
  ASSERT_TRUE(Serializable::SaveToFile("77.json", MapLevelTemplates::PackagedMap("flat_arena")));
  PlayerRootScript* me = Seat(1, true);
  mgr->ChangeSceneLevel({103, 0, 77});
  ASSERT_TRUE(RunUntil([&] { return mgr->GameHasStartForMap(); }));
  SceneLevelInfo* level = mgr->topSceneLevelInfo();
  ASSERT_NE(level, nullptr);
  // Number 103 is the generic level: its scene has the same name for any user map, and the content
  // comes from the document.
  EXPECT_EQ(level->gameObject()->name(), "MapLevel");
  ASSERT_NE(level->CurrentSerializeMap, nullptr);
  EXPECT_EQ(level->CurrentSerializeMap->name,
            Serializable::ToObject<Serializable::Map>(MapLevelTemplates::PackagedMap("flat_arena"))->name);
  // The map's start points, not the template's defaults.
  EXPECT_LT((Hip(me) - StartPoint(level, 1)).magnitude(), 0.05f);
}

TEST_F(LevelSeriesTest, AUserMapLevelWithoutAMapIdLogsAndGoesOnBare) {
  Seat(1, true);
  LogLines missing("will load custom level");
  // A user map id of 0 means none. The generic level then logs the error once but goes on to the
  // start, with no map attached.
  mgr->ChangeSceneLevel({103, 0, 0});
  ASSERT_TRUE(RunUntil([&] { return mgr->GameHasStartForMap(); }));
  EXPECT_THAT(missing.lines, ElementsAre("will load custom level, but custom id is null .error code 10001"));
  ASSERT_NE(mgr->topSceneLevelInfo(), nullptr);
  EXPECT_EQ(mgr->topSceneLevelInfo()->CurrentSerializeMap, nullptr);
}

// Networked, the client loads by itself but waits for the server twice: for the countdown after
// reporting its load, and for the start after that.
TEST_F(LevelSeriesTest, NetworkedTheServersMessagesDriveTheChangeTheCountdownAndTheStart) {
  auto session = Network(true);
  PlayerRootScript* me = Seat(1, true);
  mgr->ShowTime = 0.5f;
  Frames(1);
  auto custom = [](CustomMsgType type) { return MsgStream::Create(MsgType::CUSTOM_CMD, type); };
  // The level decision: map 1, king seat 1, no user map, nothing to fetch ahead.
  session->Receive(custom(CustomMsgType::load_scene_level)->Write(101).Write(1).Write(int64_t(0)).Write(int64_t(0)));
  Frames(1);
  EXPECT_TRUE(mgr->KillLocking);
  EXPECT_FALSE(mgr->IsInLobby);
  // The same message type serves both directions: the client sends it to report its load, and the
  // server later sends it to begin the countdown.
  ASSERT_TRUE(RunUntil([&] { return !Custom(*session, CustomMsgType::game_state_load_done).empty(); }));
  EXPECT_EQ(mgr->mLoadMapInfo.mapIndex, 101);
  // Offline, "loaded" comes after 1.8 s and the start 1 s later, 2.8 s together; 3 s without
  // either shows that those timers don't run here.
  Frames(3 * 60);
  EXPECT_FALSE(mgr->isShowTeam) << "nothing runs before the server's countdown";
  EXPECT_FALSE(mgr->GameHasStartForMap());
  // The countdown and the start as the server sends them: map, user map id, king seat.
  session->Receive(custom(CustomMsgType::game_state_load_done)->Write(101).Write(int64_t(0)).Write(1));
  Frames(1);
  EXPECT_TRUE(mgr->isShowTeam);
  EXPECT_FALSE(mgr->GameHasStartForMap());
  session->Receive(custom(CustomMsgType::game_state_game)->Write(101).Write(int64_t(0)).Write(1));
  Frames(1);
  EXPECT_TRUE(mgr->GameHasStartForMap());
  EXPECT_EQ(me->info->king_ids_num, 1);
  // Coming back from the background: a check of the level that plays.
  mgr->GameHasStartForMap(false);
  session->Receive(custom(CustomMsgType::game_sync_background)->Write(101).Write(int64_t(0)).Write(int16_t(5)));
  Frames(1);
  EXPECT_TRUE(mgr->GameHasStartForMap());
  EXPECT_EQ(me->info->king_ids_num, 1) << "a check starts nothing anew";
  // The host role goes and comes back.
  session->Receive(*custom(CustomMsgType::kick_you_host));
  Frames(1);
  EXPECT_FALSE(BattleServer::IsHost());
  session->Receive(*custom(CustomMsgType::you_are_host));
  Frames(1);
  EXPECT_TRUE(BattleServer::IsHost());
  // A boss level comes: the same level again, at once.
  session->Receive(custom(CustomMsgType::game_boss_info)->Write(int16_t(1)));
  Frames(1);
  EXPECT_EQ(mgr->_BossType, BossType::_3V1);
  // The protected number shows that the boss message starts a forced load of the current level,
  // which doesn't pass through the ordinary change and its slow motion.
  EXPECT_EQ(mgr->ProtectMapIndex, 101);
  ASSERT_TRUE(Settle());
  Frames(3);
  EXPECT_EQ(ScenesNamed("Level1"), 1);
}

// The first of the living list is the winner. Without teams it alone gets the win; in two against
// two its whole team does, even members no longer on that list, as seat 3 in the second case.
TEST_F(LevelSeriesTest, TheLevelWinGoesToTheSurvivorOrItsWholeTeam) {
  struct Case {
    BattleEntryMode entry;
    std::vector<int> teams;  // per seat; the living list starts with seat 2
    std::vector<int> wins;
  };
  for (const Case& c :
       {Case{BattleEntryMode::T1Melee, {0, 0, 0}, {0, 1, 0}}, Case{BattleEntryMode::T2V2, {1, 2, 2}, {0, 1, 1}},
        Case{BattleEntryMode::T2V2, {1, 0, 1}, {0, 0, 0}}}) {
    SetUp();
    GameMgr::EntryMode = c.entry;
    std::vector<PlayerRootScript*> seats;
    for (int s = 1; s <= 3; ++s) {
      PlayerRootScript* p = Seat(s);
      // A 0 leaves the character without a TeamKeeper, which is not the same as a team numbered 0.
      if (c.teams[size_t(s - 1)]) {
        p->teamHolder = p->gameObject()->AddComponent<TeamKeeper>();
        p->teamHolder->id = c.teams[size_t(s - 1)];
      }
      seats.push_back(p);
    }
    // Seat 2 is put first on purpose: it is the position in the list, not the seat order, that
    // decides.
    mgr->characterWhoIsNotDeath = {seats[1], seats[0]};
    mgr->CalculateWinLevelCount();
    for (size_t i = 0; i < seats.size(); ++i) EXPECT_EQ(seats[i]->info->win_level_count, c.wins[i]) << "seat " << i + 1;
    TearDown();
  }
}

TEST_F(LevelSeriesTest, TheBossLevelsEndAsksWithTheBossKillersCrown) {
  auto session = Network(true);
  for (int s = 1; s <= 3; ++s) Seat(s);
  GameMgr::LeftPlayerToStartNextGame = 0;
  // The uuid of seat 2. It overrides the missing king of the first request and is used up by it,
  // so the second request goes out with seat 0.
  mgr->OverrideKingUUID = 1002;
  mgr->RequestEndLevel(nullptr);
  GameMgr::LeftPlayerToStartNextGame = 1;
  mgr->RequestEndLevel(nullptr);
  auto sent = Custom(*session, CustomMsgType::load_scene_level);
  ASSERT_EQ(sent.size(), 2u);
  for (size_t i = 0; i < sent.size(); ++i) {
    auto msg = MsgStream::Create(sent[i], int(sent[i].size()));
    EXPECT_EQ(msg->Int(), 10);
    EXPECT_EQ(msg->Int(), i == 0 ? 2 : 0) << "the crown goes to the boss killer's seat";
    // The last field is checked as a range from 1 to 4 because its value isn't fixed from run to
    // run.
    const int64_t r = msg->Long();
    EXPECT_GE(r, 1);
    EXPECT_LE(r, 4);
  }
  // A value left here would give the crown to the same player again at the end of the next level.
  EXPECT_EQ(mgr->OverrideKingUUID, 0);
  EXPECT_EQ(GameMgr::LeftPlayerToStartNextGame, 1);
}

}  // namespace
}  // namespace leveltest
