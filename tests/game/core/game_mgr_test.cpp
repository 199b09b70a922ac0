/*
 * Checks GameMgr in a bare engine scene, together with the parts it owns or resets: the edge box
 * walls, the level list of SceneLevelInfo and the match statistics. Much of that state is static,
 * so the tests plant values first and then look at what creating or destroying a manager does to
 * them. Where the manager reads its scene references as it comes up, the game object is made
 * inactive, filled and then activated. Time moves through Frames, and a destroyed object shows up
 * as an rt::Ref that has become null.
 */
#include <gmock/gmock.h>

#include "app/resources/resources_mgr.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "characters/combat/team_markers.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "game/modes/battle_map_statistic.h"
#include "game/core/game_mgr.h"
#include "maps/serializable/serializable.h"
#include "game/core/game_sharing_data.h"
#include "maps/level/scene_level_info.h"
#include "net/battle/battle_server.h"
#include "runtime/assets/resources.h"
#include "runtime/assets/text_asset.h"
#include "runtime/engine/transform.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/battle_session_double.h"

namespace {

using ::testing::ElementsAre;

class GameMgrTest : public enginetest::EngineTest {
 protected:
  // The object is active when the component is added, so the manager has already set itself up
  // when this returns; the tests rely on GameMgr::ins() right after the call.
  GameMgr* AddManager() { return rt::GameObject::Create("GameMgr")->AddComponent<GameMgr>(); }
  // Gives a wall distinct values on all three axes, so a test can tell which coordinate a setter
  // changed and which it kept.
  rt::GameObject* Wall(const char* name, rt::Vector3 at) {
    auto* go = rt::GameObject::Create(name);
    go->transform()->SetPosition(at);
    return go;
  }
};

TEST_F(GameMgrTest, ConstructionAndCreation) {
  // Leftovers of an earlier battle: the season score has to be copied into the new manager, while
  // the rank and the friend-win flag have to be cleared by its creation.
  StaticData::battle_season_t1_score = 321;
  StaticData::myRank = 3;
  StaticData::t2v2_team_friend_win = true;
  GameMgr* mgr = AddManager();
  EXPECT_EQ(GameMgr::ins(), mgr);
  EXPECT_TRUE(mgr->IsInLobby);
  EXPECT_TRUE(mgr->IsWaitingGameStart);
  EXPECT_TRUE(mgr->loadMapDone);
  // -1 stands for no level chosen yet; 0 would already read as an index.
  EXPECT_EQ(mgr->mLoadMapInfo.mapIndex, -1);
  EXPECT_EQ(mgr->leftTwoAudioTimer, -1);
  EXPECT_EQ(mgr->TeamNumFirstRoundOver, 1);
  EXPECT_EQ(mgr->PlayerNumFirstRoundOver, 1);
  EXPECT_EQ(mgr->PlayerAvgSeasonT1Score, 321);
  EXPECT_EQ(StaticData::myRank, 0);
  EXPECT_FALSE(StaticData::t2v2_team_friend_win);
}

TEST_F(GameMgrTest, StartingPlayRaisesTheEventBeforeStoring) {
  GameMgr* mgr = AddManager();
  std::vector<std::pair<bool, bool>> seen;  // (raised value, stored value at that moment)
  // The handler runs inside the setter and reads the stored flag there. The first call shows
  // (true, false) because storing comes after raising; the second shows (true, true), so setting
  // the same value again still raises the event.
  auto token = GameMgr::GameHasStartEvent.Add([&](bool v) { seen.emplace_back(v, mgr->GameHasStartForMap()); });
  mgr->GameHasStartForMap(true);
  mgr->GameHasStartForMap(true);
  GameMgr::GameHasStartEvent.Remove(token);
  // The handler is gone by now, so this call can add nothing to seen; what it checks is that false
  // gets stored.
  mgr->GameHasStartForMap(false);
  EXPECT_THAT(seen, ElementsAre(std::pair(true, false), std::pair(true, true)));
  EXPECT_FALSE(mgr->GameHasStartForMap());
}

TEST_F(GameMgrTest, LeftTimeCountsANegativeElapsedAsZero) {
  GameMgr* mgr = AddManager();
  mgr->ResultTypeMaxTime = 180;
  // The elapsed time is floored at zero, 180 - 0 = 180, but the result is not: 200 s elapsed gives
  // 180 - 200 = -20, so callers must cope with a negative time left.
  mgr->ResultTypeCurrentTime = -5;
  EXPECT_EQ(mgr->GetBattleLeftTime(), 180);
  mgr->ResultTypeCurrentTime = 200;
  EXPECT_EQ(mgr->GetBattleLeftTime(), -20);
  mgr->team2v2BattleJuShu = 4;
  EXPECT_EQ(mgr->GetCurrentTeam2V2BattleJuShu(), 4);
}

TEST_F(GameMgrTest, TheNewestLevelIsTheTopLevel) {
  GameMgr* mgr = AddManager();
  EXPECT_EQ(mgr->topSceneLevelInfo(), nullptr);
  auto* first = rt::GameObject::Create("Level1")->AddComponent<SceneLevelInfo>();
  auto* second = rt::GameObject::Create("Level2")->AddComponent<SceneLevelInfo>();
  // Levels put themselves on the list when they are created, the newest at the end. The top level
  // is that last entry and the old one is the first.
  EXPECT_EQ(mgr->topSceneLevelInfo(), second);
  EXPECT_EQ(SceneLevelInfo::GetOldMapInfo(), first);
}

TEST_F(GameMgrTest, DestructionResetsTheModesAndTheBattleState) {
  // Both modes are static and outlive the manager, so they get values other than the ones
  // destruction should put back.
  GameMgr::mode = BattleMode::Team1;
  GameMgr::EntryMode = BattleEntryMode::T1Melee;
  GameMgr* mgr = AddManager();
  // An empty handler that is never removed here, so the event keeps a subscriber unless the
  // manager's end clears it.
  GameMgr::BattleLoadingFinishEvent.Add([](bool) {});
  GameSharingData::ins()->_GamingNormalSettings = std::make_shared<GamingNormalSettings>();
  // RemoveMapInfo leaves a lone entry in place, as LevelListRemovalRules shows, so the empty list
  // below has to come from the manager's destruction.
  rt::GameObject::Create("Level")->AddComponent<SceneLevelInfo>();
  rt::Object::DestroyImmediate(mgr->gameObject());
  EXPECT_EQ(GameMgr::ins(), nullptr);
  EXPECT_EQ(GameMgr::mode, BattleMode::CreateOrJoinRoom);
  EXPECT_EQ(GameMgr::EntryMode, BattleEntryMode::Illegal);
  EXPECT_FALSE(GameMgr::BattleLoadingFinishEvent.HasSubscribers());
  EXPECT_EQ(GameSharingData::ins()->_GamingNormalSettings, nullptr);
  EXPECT_TRUE(SceneLevelInfo::GlobalMapInfoList.empty());
}

TEST_F(GameMgrTest, StartShowsTheLobbyTerrainOfTheMode) {
  for (BattleMode mode : {BattleMode::CreateOrJoinRoom, BattleMode::Team1}) {
    GameMgr::mode = mode;
    auto* go = rt::GameObject::Create("GameMgr");
    // Kept inactive so that the three terrain references are set before the manager's lifecycle
    // runs; on an active object it would start without them.
    go->SetActive(false);
    auto* mgr = go->AddComponent<GameMgr>();
    mgr->TerrainBox = rt::GameObject::Create("TerrainBox");
    mgr->TerrainWithoutBox = rt::GameObject::Create("TerrainWithoutBox");
    mgr->Terrain3 = rt::GameObject::Create("Terrain3");
    go->SetActive(true);
    // Start runs with the first frame, not on activation, and it is what switches the terrains.
    Frames(1);
    const bool custom = mode == BattleMode::CreateOrJoinRoom;
    EXPECT_EQ(mgr->Terrain3->activeSelf(), custom);
    EXPECT_EQ(mgr->TerrainBox->activeSelf(), !custom);
    EXPECT_FALSE(mgr->TerrainWithoutBox->activeSelf());
    // Destruction also puts the static mode back, which is why the loop sets the mode before
    // making the next manager.
    rt::Object::DestroyImmediate(go);
  }
}

TEST_F(GameMgrTest, TeamMemberQueries) {
  GameMgr* mgr = AddManager();
  // Adds a character to the manager's full list in call order, which decides who is found first.
  // Team 0 means no TeamKeeper at all rather than a keeper with id 0.
  auto hub = [&](const char* uuid, int team, bool dead) {
    auto* go = rt::GameObject::Create(uuid);
    auto* p = go->AddComponent<PlayerRootScript>();
    p->info = go->AddComponent<PlayerInfo>();
    p->info->SetUuid(uuid);
    p->info->isNotAlive = dead;
    if (team) {
      p->teamHolder = go->AddComponent<TeamKeeper>();
      p->teamHolder->id = team;
    }
    mgr->characterAllList.emplace_back(p);
    return p;
  };
  PlayerRootScript* me = hub("1", 1, false);
  PlayerRootScript* enemy = hub("2", 2, false);
  PlayerRootScript* deadMate = hub("3", 1, true);
  PlayerRootScript* mate = hub("4", 1, false);
  PlayerRootScript* loner = hub("5", 0, false);
  // Team 1 holds 1, 3 and 4. The living search passes over the dead 3 and finds 4, while the id
  // search ignores death and returns the first other member, 3.
  EXPECT_EQ(GameMgr::GetAliveTeamMember(me), mate);
  EXPECT_EQ(GameMgr::GetTeamMemberId(me), "3");
  // Character 2 is alone on its team, so there is no mate to return; the character itself does not
  // count.
  EXPECT_EQ(GameMgr::GetAliveTeamMember(enemy), nullptr);
  // Without a team marker the answer is an empty string, not a match with others that have no
  // team.
  EXPECT_EQ(GameMgr::GetTeamMemberId(loner), "");
  // Without a local character, the account's uuid names the own one.
  EXPECT_EQ(GameMgr::GetMyAliveTeamMember(), nullptr);
  // Character 4 becomes the own one, and its living team mate is 1.
  StaticData::uuid = std::make_shared<std::string>("4");
  EXPECT_EQ(GameMgr::GetMyAliveTeamMember(), me);
  // The list was not touched by hand, so the query must get past whatever remains of the destroyed
  // character and arrive at 4.
  rt::Object::DestroyImmediate(deadMate->gameObject());
  EXPECT_EQ(GameMgr::GetTeamMemberId(me), "4");
}

TEST_F(GameMgrTest, MultiKillsCountIntoTheLevelStatistics) {
  GameMgr* mgr = AddManager();
  mgr->BattleMapStaticDoubleKill();  // no record yet: nothing
  // From here the two calls have a record to count into. A double and a triple kill each add one
  // to the same counter, so mkill ends at 2, not at a number of kills.
  mgr->mapStatistic = std::make_shared<BattleMapStatistic>(77, MapGameMode::Normal, BattleMode::Team2V2, 4);
  mgr->BattleMapStaticDoubleKill();
  mgr->BattleMapStaticTrippleKill();
  EXPECT_EQ(mgr->mapStatistic->mkill, 2);
  EXPECT_EQ(mgr->mapStatistic->mapId, "77");
  // The stored mode is a number derived from both enums: two against two gives 2 on a normal map
  // but 3 on a parkour map.
  EXPECT_EQ(mgr->mapStatistic->mode, 2);
  EXPECT_EQ(BattleMapStatistic(1, MapGameMode::Parkour, BattleMode::Team2V2, 2).mode, 3);
  // Made after the valid records, so it counts just the errors of the next one: a combination
  // without a number falls back to 0 and logs once.
  ErrorCounter errors;
  EXPECT_EQ(BattleMapStatistic(1, MapGameMode::Share, BattleMode::Team1, 2).mode, 0);
  EXPECT_EQ(errors.errors, 1);
}

TEST_F(GameMgrTest, RoundOverDropsTheConnectionOnce) {
  rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
  auto session = RecordingBattleSession::Connect();
  GameMgr* mgr = AddManager();
  Frames(60);
  mgr->has_run_game_round_over = true;
  // The delay is measured from this stamp in real time. At 60 frames a second, 145 frames are
  // about 2.42 s and the 10 after them bring it to about 2.58 s, which brackets the 2.5 s limit.
  mgr->time_delay_disconnected = rt::Time::realtimeSinceStartup();
  Frames(145);  // just under 2.5 s
  EXPECT_FALSE(session->disposed);
  Frames(10);
  EXPECT_TRUE(session->disposed);
  // The stamp is moved out of reach, so the elapsed time can't pass the limit again and the
  // connection is dropped a single time.
  EXPECT_EQ(mgr->time_delay_disconnected, std::numeric_limits<float>::max());
}

TEST_F(GameMgrTest, EdgeBoxKeepsTheScenePlaces) {
  GameMgr* mgr = nullptr;
  {
    auto* go = rt::GameObject::Create("GameMgr");
    // The walls have to be in place before the manager comes up, because their positions at that
    // moment become the scene places used by the setters and Reset.
    go->SetActive(false);
    mgr = go->AddComponent<GameMgr>();
    auto& box = mgr->edgebox_gaming;
    box.edgebox_left = Wall("left", {1, 0, 12});
    box.edgebox_right = Wall("right", {1, 0, -12});
    box.edgebox_up = Wall("up", {0, 40, 5});
    box.edgebox_down = Wall("down", {2, -3, 0});
    go->SetActive(true);
  }
  auto& box = mgr->edgebox_gaming;
  // Moving a wall keeps its other coordinates from the scene, not from where it is now.
  box.GetEdgebox_upTransform()->SetPosition({0, 40, 9});
  // The wall was just moved to z = 9, yet the result is (0, 30, 5): y comes from the argument, x
  // and z from the stored scene place.
  box.SetUp(30);
  EXPECT_EQ(box.GetEdgebox_upTransform()->position(), rt::Vector3(0, 30, 5));
  // Left and right move along z, up and down along y, so the left wall goes from (1, 0, 12) to (1,
  // 0, 20).
  box.SetLeft(20);
  box.SetDown(-8);
  EXPECT_EQ(box.GetEdgebox_leftTransform()->position(), rt::Vector3(1, 0, 20));
  // All three coordinates differ from the scene now; Reset has to restore the whole position, not
  // just the axis that SetDown changes.
  box.GetEdgebox_downTransform()->SetPosition({7, -8, 3});
  box.Reset();
  EXPECT_EQ(box.GetEdgebox_leftTransform()->position(), rt::Vector3(1, 0, 12));
  EXPECT_EQ(box.GetEdgebox_downTransform()->position(), rt::Vector3(2, -3, 0));
  EXPECT_EQ(box.GetEdgebox_upTransform()->position(), rt::Vector3(0, 40, 5));
}

TEST_F(GameMgrTest, EdgeBoxTakesTheParkourBoundsBeforeTheWideOnes) {
  EdgeBoxGaming box;
  box.edgebox_left = Wall("left", {1, 0, 12});
  box.edgebox_right = Wall("right", {1, 0, -12});
  box.edgebox_up = Wall("up", {0, 40, 5});
  box.edgebox_down = Wall("down", {2, -3, 0});
  // There is no manager here to do it, so the scene places are stored by hand; this has to follow
  // the wall assignments.
  box.Init();
  // Reads the walls in the order left, right, down, up, which the expected lists below follow;
  // SetEdgeBox instead takes up before down.
  auto at = [&] {
    return std::vector<rt::Vector3>{
        box.GetEdgebox_leftTransform()->position(), box.GetEdgebox_rightTransform()->position(),
        box.GetEdgebox_downTransform()->position(), box.GetEdgebox_upTransform()->position()};
  };
  const auto scene = at();
  Serializable::Map map;
  box.Apply(&map);  // neither part: nothing moves
  box.Apply(nullptr);
  EXPECT_EQ(at(), scene);
  map.map_expansion = std::make_shared<Serializable::MapExpansion>();
  // The arguments are left, right, up, down: 50 and -50 become z values, 35 and -20 become y
  // values.
  map.map_expansion->SetEdgeBox(50, -50, 35, -20);
  box.Apply(&map);
  EXPECT_THAT(
      at(), ElementsAre(rt::Vector3(1, 0, 50), rt::Vector3(1, 0, -50), rt::Vector3(2, -20, 0), rt::Vector3(0, 35, 5)));
  // The map carries both parts from now on, and the parkour one wins: the left wall goes to 30,
  // not to the expansion's 50.
  map.map_parkour = std::make_shared<Serializable::MapParkour>();
  map.map_parkour->edgebox_left = 30;
  map.map_parkour->edgebox_right = 60;  // applied as given, even past the left bound
  map.map_parkour->edgebox_down = -5;
  map.map_parkour->edgebox_up = 8;
  box.Apply(&map);
  EXPECT_THAT(at(),
              ElementsAre(rt::Vector3(1, 0, 30), rt::Vector3(1, 0, 60), rt::Vector3(2, -5, 0), rt::Vector3(0, 8, 5)));
  // Reset returns to the places stored by Init, not to the bounds applied before the last ones.
  box.Reset();
  EXPECT_EQ(at(), scene);
}

TEST_F(GameMgrTest, LevelListRemovalRules) {
  auto* a = rt::GameObject::Create("A")->AddComponent<SceneLevelInfo>();
  // One entry: removing it leaves it.
  SceneLevelInfo::RemoveMapInfo(a);
  ASSERT_EQ(SceneLevelInfo::GlobalMapInfoList.size(), 1u);
  auto* b = rt::GameObject::Create("B")->AddComponent<SceneLevelInfo>();
  auto* c = rt::GameObject::Create("C")->AddComponent<SceneLevelInfo>();
  // A dies while it is not the newest: it leaves by itself.
  rt::Object::DestroyImmediate(a->gameObject());
  ASSERT_EQ(SceneLevelInfo::GlobalMapInfoList.size(), 2u);
  auto* d = rt::GameObject::Create("D")->AddComponent<SceneLevelInfo>();
  // The list is now dead, B, C, D. Removing C also drops the dead entry in front of it, which
  // leaves B and D.
  SceneLevelInfo::GlobalMapInfoList.insert(SceneLevelInfo::GlobalMapInfoList.begin(), rt::Ref<SceneLevelInfo>());
  // A dead entry before the one removed goes on the way.
  SceneLevelInfo::RemoveMapInfo(c);
  ASSERT_EQ(SceneLevelInfo::GlobalMapInfoList.size(), 2u);
  EXPECT_EQ(SceneLevelInfo::GlobalMapInfoList[0].get(), b);
  EXPECT_EQ(SceneLevelInfo::GlobalMapInfoList[1].get(), d);
  // The newest is never removed by the call.
  SceneLevelInfo::RemoveMapInfo(d);
  EXPECT_EQ(SceneLevelInfo::GetLatestMapInfo(), d);
}

TEST_F(GameMgrTest, ALevelOnTheLowestTierSweepsUnusedAssetsWhenItGoes) {
  // Either the memory or the processor being on its lowest tier is enough for the sweep, but it
  // also needs a resources manager.
  struct Case {
    const char* name;
    MemoryUseageType memory;
    CpuUseageType cpu;
    bool resources;  // a resources manager exists
    bool swept;
  } cases[] = {
      {"lowest memory tier", MemoryUseageType::Tie, CpuUseageType::Normal, true, true},
      {"lowest processor tier", MemoryUseageType::Normal, CpuUseageType::Tie, true, true},
      {"middle tier", MemoryUseageType::Normal, CpuUseageType::Normal, true, false},
      {"top tier", MemoryUseageType::CacheMore, CpuUseageType::Full, true, false},
      {"lowest tier without a resources manager", MemoryUseageType::Tie, CpuUseageType::Tie, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.resources) rt::GameObject::Create("ResourcesMgr")->AddComponent<ResourcesMgr>();
    // The manager sorts the device when it is made: the case's tier comes after it.
    DevConfig::MemoryUseageType = c.memory;
    DevConfig::CpuUseageType = c.cpu;
    // The reference turns null once the asset is destroyed, so it tells afterwards whether the
    // sweep took place.
    rt::Ref<rt::TextAsset> unused = rt::Object::New<rt::TextAsset>(std::string("left over"));
    rt::Resources::AdoptOrphans({rt::Ref<rt::Object>(unused.get())});
    auto* level = rt::GameObject::Create("Level")->AddComponent<SceneLevelInfo>();
    rt::Object::DestroyImmediate(level->gameObject());
    EXPECT_EQ(!unused, c.swept);
    // Clears the manager, the tiers and the level list between cases; otherwise the resources
    // manager of an earlier case would still exist in the last one, which needs to run without it.
    rt::Statics::ResetAll();
    rt::Engine::Init();
  }
}

}  // namespace
