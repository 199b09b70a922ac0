// Battle cameras: screen fitting, the team modes' follower inside the arena, and spectating after
// the own death.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/cameras/auto_fixed_camera_size.h"
#include "characters/cameras/follow.h"
#include "characters/combat/player_info.h"
#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "game/modes/wild_milee_camera.h"
#include "runtime/engine/transform.h"
#include "runtime/lua/lua_state.h"
#include "runtime/render/camera.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "ui/lua/lua_mgr.h"

namespace {

using ::testing::ElementsAre;

TEST(AutoFixedCameraSizeTest, KeepsTheHalfWidthOnEveryScreenShape) {
  rt::Engine::Init();
  struct Case {
    float aspect;
    float size;
  };
  // The size is 17.78 / aspect, held between 10 and 100. For 4:3 that is 13.335; an aspect of 2
  // would give 8.89 and is raised to 10; an aspect of 0.1 would give 177.8 and is cut to 100.
  for (Case c : {Case{16.0f / 9, 10.0f}, Case{2.0f, 10.0f}, Case{4.0f / 3, 13.335f}, Case{0.1f, 100.0f}}) {
    SCOPED_TRACE(c.aspect);
    auto* cam = rt::GameObject::Create("Cam")->AddComponent<rt::Camera>();
    cam->SetOrthographic(true);
    cam->SetAspect(c.aspect);
    cam->gameObject()->AddComponent<AutoFixedCameraSize>();
    // The component does its work during a frame, so one tick must pass before the size is read.
    rt::Engine::Tick(1.0 / 60);
    EXPECT_NEAR(cam->orthographicSize(), c.size, 0.01f);
  }
  // A perspective camera's field of view shrinks by 10 / (17.78 / aspect).
  auto* persp = rt::GameObject::Create("Persp")->AddComponent<rt::Camera>();
  persp->SetOrthographic(false);
  persp->SetFieldOfView(60);
  persp->SetAspect(4.0f / 3);
  persp->gameObject()->AddComponent<AutoFixedCameraSize>();
  rt::Engine::Tick(1.0 / 60);
  // In numbers: 17.78 / 1.333 is 13.335, 10 / 13.335 is about 0.75, and 60 / 0.75 gives about 80
  // degrees.
  EXPECT_NEAR(persp->fieldOfView(), 60 / (10 / (17.78f / (4.0f / 3))), 0.01f);
}

// A battle scene's cameras, arena walls and four lightweight characters in seats 1 to 4.
class BattleCameraTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Must exist before the walls are made, since they are stored in it.
    mgr = rt::GameObject::Create("GameMgr")->AddComponent<GameMgr>();
    Walls(40, -40, 30, -30);
    rt::GameObject* cameras = rt::GameObject::Create("Cameras");
    for (const char* name : {"MainCamera", "BloomCamera"}) {
      rt::GameObject* go = rt::GameObject::Create(name);
      go->transform()->SetParent(cameras->transform());
      go->transform()->SetPosition({-10000, 0, 0});
      auto* cam = go->AddComponent<rt::Camera>();
      cam->SetOrthographic(true);
      // Half the height is 10, so at 16:9 the view is 20 high and 35.56 wide. The expected
      // positions in the margin test are derived from these figures.
      cam->SetOrthographicSize(10);
      cam->SetAspect(16.0f / 9);
      // Followers start switched off; a test or the spectating code turns them on.
      go->AddComponent<Follow>()->SetEnabled(false);
    }
    main = rt::GameObject::Find("MainCamera");
    bloom = rt::GameObject::Find("BloomCamera");
  }
  // The plain followers alone drive the cameras (the manager's start puts wild-melee cameras on).
  void PlainCamerasOnly() {
    // The manager adds the wild-melee cameras in its start, so a frame has to pass first. Removing
    // them earlier would find nothing, and they would then compete with the plain followers.
    Frames(1);
    for (rt::GameObject* go : {main, bloom})
      if (auto* wild = go->GetComponent<WildMileeCamera>()) rt::Object::DestroyImmediate(wild);
  }
  // Left and right are z values with left the larger, up and down are y values. The walls are bare
  // positions without colliders. Calling this again points the manager at new objects, so a test
  // can resize the arena midway.
  void Walls(float left, float right, float up, float down) {
    auto wall = [](const char* name, rt::Vector3 at) {
      rt::GameObject* go = rt::GameObject::Create(name);
      go->transform()->SetPosition(at);
      return rt::Ref<rt::GameObject>(go);
    };
    mgr->edgebox_gaming.edgebox_left = wall("Left", {0, 0, left});
    mgr->edgebox_gaming.edgebox_right = wall("Right", {0, 0, right});
    mgr->edgebox_gaming.edgebox_up = wall("Up", {0, up, 0});
    mgr->edgebox_gaming.edgebox_down = wall("Down", {0, down, 0});
  }
  // A character of `seat` with a hip at `hip`, listed by the game manager.
  PlayerRootScript* Fighter(int seat, rt::Vector3 hipAt = {}) {
    rt::GameObject* go = rt::GameObject::Create("Fighter" + std::to_string(seat));
    auto* info = go->AddComponent<PlayerInfo>();
    info->id_in_room = seat;
    info->SetUuid(std::to_string(1000 + seat));
    info->base_info_name = "P" + std::to_string(seat);
    rt::GameObject* hipGo = rt::GameObject::Create("Hip");
    hipGo->transform()->SetParent(go->transform());
    hipGo->transform()->SetPosition(hipAt);
    auto* hip = hipGo->AddComponent<TagPlayerHip>();
    auto* p = go->AddComponent<PlayerRootScript>();
    p->hip = hip;
    mgr->characterAllList.emplace_back(p);
    mgr->characterWhoIsNotDeath.emplace_back(p);
    return p;
  }
  Follow* MainFollow() const { return main->GetComponent<Follow>(); }
  // Finds whose hip the main camera targets; 0 means that it matches no listed fighter. The target
  // is read even while the follower is disabled.
  int WatchedSeat() const {
    rt::Transform* t = MainFollow()->target.get();
    for (const auto& ref : mgr->characterAllList)
      if (ref && ref->hip && ref->hip->transform() == t) return ref->info->id_in_room;
    return 0;
  }

  GameMgr* mgr = nullptr;
  rt::GameObject* main = nullptr;
  rt::GameObject* bloom = nullptr;
};

TEST_F(BattleCameraTest, TeamFollowerKeepsItsMarginsInsideTheEdges) {
  GameMgr::mode = BattleMode::Team1;
  PlayerRootScript* p = Fighter(1, {0, 0, 0});
  PlainCamerasOnly();
  Follow* f = MainFollow();
  f->target = p->hip->transform();
  f->SetEnabled(true);
  main->transform()->SetPosition({-10, 0, 0});
  struct Case {
    rt::Vector3 hip;
    float y, z;  // where the camera settles
  };
  // View 20 high, 35.56 wide; walls z -40..40, y -30..30: centre y in [-9, 9], z in [-19.22, 19.22].
  for (Case c : {Case{{0, 0, 0}, 0, 0}, Case{{0, 25, 38}, 9, 19.22f}, Case{{0, -29, -39}, -9, -19.22f}}) {
    SCOPED_TRACE(c.hip.z);
    p->hip->transform()->SetPosition(c.hip);
    // Four seconds, because in this mode the camera approaches its place gradually.
    Frames(240);
    EXPECT_NEAR(main->transform()->position().y, c.y, 0.05f);
    EXPECT_NEAR(main->transform()->position().z, c.z, 0.05f);
    EXPECT_FLOAT_EQ(main->transform()->position().x, -10) << "depth is kept";
  }
  // A box smaller than the view: centred on it whatever the target does.
  Walls(10, -6, 4, -8);
  p->hip->transform()->SetPosition({0, 3, 9});
  Frames(240);
  EXPECT_NEAR(main->transform()->position().y, -2, 0.05f);
  EXPECT_NEAR(main->transform()->position().z, 2, 0.05f);
}

TEST_F(BattleCameraTest, TeamFollowerGlidesElsewhereItSnaps) {
  PlayerRootScript* p = Fighter(1, {0, 2, 5});
  PlainCamerasOnly();
  Follow* f = MainFollow();
  f->target = p->hip->transform();
  // The first offset is along z and the second along y, with the separate y added on top: z is 5 +
  // 1 = 6 and y is 2 + 0.5 + 1 = 3.5.
  f->SetOffset(1, 0.5f);
  f->y = 1;
  f->SetEnabled(true);
  main->transform()->SetPosition({-10, 0, 0});
  GameMgr::mode = BattleMode::RandomJoinOrCreate;
  Frames(1);
  EXPECT_EQ(main->transform()->position(), rt::Vector3(-10, 3.5f, 6)) << "placed at once";
  GameMgr::mode = BattleMode::Team2V2;
  p->hip->transform()->SetPosition({0, 2, 10});
  Frames(1);
  // One frame closes distance / 0.4 per second of the gap: a sixtieth of 2.5 times it.
  const float z = main->transform()->position().z;
  // The hip moved to z 10, so the camera wants 11, a gap of 5 from 6. One frame covers 1/24 of
  // that, about 0.21, and ends near 6.21.
  EXPECT_NEAR(z, 6 + 5 * (1.0f / 60 / 0.4f), 0.01f);
}

class SpectatingTest : public BattleCameraTest {
 protected:
  void SetUp() override {
    BattleCameraTest::SetUp();
    GameMgr::mode = BattleMode::Team1;
    host = rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>();
    // Replaces the Lua event dispatcher with a recorder that joins the arguments with "|". It has
    // to be in place before spectating starts, or the events would not be seen.
    ASSERT_TRUE(host->state()->DoString(R"(
      fired = {}
      Events = { fire = function(...)
        local t = {}
        for i, v in ipairs({...}) do t[i] = tostring(v) end
        fired[#fired + 1] = table.concat(t, "|")
      end }
    )"));
    // Seats count from 1 and the vector from 0, so seat 3 is fighters[2]. The distinct hips let
    // the camera's target be traced back to a seat.
    for (int seat = 1; seat <= 4; ++seat) fighters.push_back(Fighter(seat, {0, 0, float(seat) * 3}));
    StaticData::uuid = std::make_shared<std::string>("1003");  // the own seat is 3
    fighters[2]->info->isNotAlive = true;
    // Lets the manager's start run, which puts the wild-melee cameras in place.
    Frames(1);
  }
  // Returns the recorded events and clears them. Lua joins them with newlines and they are split
  // again here, so an event whose text held a newline would come back as two. Nothing recorded
  // gives an empty list, not one empty string.
  std::vector<std::string> Fired() {
    std::vector<std::string> out;
    auto all = host->state()->Eval("return table.concat(fired, '\\n')");
    host->state()->DoString("fired = {}");
    std::string text = all && !all->empty() ? (*all)[0].as<std::string>() : "";
    for (size_t start = 0; !text.empty() && start <= text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      out.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }
  void StartWatching() {
    mgr->StartCorutine_Team1WatchBattle(fighters[2]);
    // The wait is 120 frames; one more lets the routine resume and set the cameras.
    Frames(121);  // 2 s of waiting
  }

  LuaMgr* host = nullptr;
  std::vector<PlayerRootScript*> fighters;
};

TEST_F(SpectatingTest, AutomaticOrderAfterDeathWithSeatThree) {
  StartWatching();
  EXPECT_THAT(Fired(), ElementsAre("ui|pop_msg|当前进入观战模式", "Team1WatchBattle|SetBtnCameraStatus|true",
                                   "Team1WatchBattle|SetTxtCameraStatus|自由"));
  EXPECT_TRUE(mgr->NowCameraStatusIsAutomaticChange);
  EXPECT_TRUE(MainFollow()->enabled());
  EXPECT_TRUE(bloom->GetComponent<Follow>()->enabled());
  std::vector<int> watched{WatchedSeat()};
  fighters[1]->info->isNotAlive = true;  // seat 2 dies: it is skipped
  for (int i = 0; i < 3; ++i) {
    Frames(300);  // 5 s each
    watched.push_back(WatchedSeat());
  }
  // Seats are taken in ascending order from the own one, wrapping round: 4, then 1, then past the
  // dead 2 and the own 3 to 4 again.
  EXPECT_THAT(watched, ElementsAre(4, 1, 4, 1));
  EXPECT_EQ(mgr->NowFollowPlayerNameIdInRoom, 1);
  EXPECT_EQ(bloom->GetComponent<Follow>()->target.get(), MainFollow()->target.get());
}

TEST_F(SpectatingTest, OrderWithEveryoneAliveAndTheWatchedOneDying) {
  StartWatching();
  std::vector<int> watched{WatchedSeat()};
  for (int i = 0; i < 3; ++i) {
    Frames(300);
    watched.push_back(WatchedSeat());
  }
  // With seat 2 alive the round has three stops, and the own seat 3 is still left out.
  EXPECT_THAT(watched, ElementsAre(4, 1, 2, 4));
  // The watched character dies while switching automatically: the cameras move on at once.
  fighters[3]->info->isNotAlive = true;
  mgr->NowFollowPlayerDie(fighters[3]);
  EXPECT_EQ(WatchedSeat(), 1);
  // Nobody else alive: the cameras stay on whom they watch.
  fighters[0]->info->isNotAlive = true;
  fighters[1]->info->isNotAlive = true;
  Frames(300);
  // Seat 1 is dead by now as well, but with no one left to switch to, the target is kept.
  EXPECT_EQ(WatchedSeat(), 1);
}

TEST_F(SpectatingTest, NoSpectatingWithOneOtherAlive) {
  // With seat 3 already dead, only seat 4 is left.
  fighters[0]->info->isNotAlive = true;
  fighters[1]->info->isNotAlive = true;
  StartWatching();
  EXPECT_TRUE(Fired().empty());
  EXPECT_FALSE(mgr->NowCameraStatusIsAutomaticChange);
  EXPECT_FALSE(MainFollow()->enabled());
}

TEST_F(SpectatingTest, ChangeButtonShowsEachOtherOnceThenReturnsToAutomatic) {
  StartWatching();  // watching seat 4
  // Discards the events of the start, so that the next check sees the button's alone.
  Fired();
  mgr->BtnChangeCameraFollowPlayer();
  mgr->BtnChangeCameraFollowPlayer();
  EXPECT_THAT(Fired(), ElementsAre("Team1WatchBattle|SetTxtCameraStatus|P1", "Team1WatchBattle|SetTxtCameraStatus|P2"));
  EXPECT_EQ(WatchedSeat(), 2);
  // Seat 4 was on screen before the first press, so after seats 1 and 2 all three others have been
  // shown. The press count returns to 0 for the next round.
  mgr->BtnChangeCameraFollowPlayer();  // the third press: back to automatic, starting at seat 4
  EXPECT_THAT(Fired(), ElementsAre("Team1WatchBattle|SetBtnCameraStatus|true",
                                   "Team1WatchBattle|SetTxtCameraStatus|自由", "Team1WatchBattle|ResetClickCount"));
  EXPECT_EQ(WatchedSeat(), 4);
  EXPECT_EQ(mgr->clickChangeCameraBtnCount, 0);
  // Manual watching keeps the cameras on a body that died.
  mgr->StopAutomaticChangeCameraAndStillFollow();
  EXPECT_THAT(Fired(), ElementsAre("Team1WatchBattle|SetTxtCameraStatus|P4"));
  fighters[3]->info->isNotAlive = true;
  mgr->NowFollowPlayerDie(fighters[3]);
  // Ten seconds, two full switching periods, in which automatic mode would have moved on.
  Frames(600);
  EXPECT_EQ(WatchedSeat(), 4);
}

TEST_F(SpectatingTest, OverRestoresTheBattleCameras) {
  // The manager's start put a wild-melee camera on each battle camera.
  auto* wildMain = main->GetComponent<WildMileeCamera>();
  auto* wildBloom = bloom->GetComponent<WildMileeCamera>();
  ASSERT_TRUE(wildMain && wildBloom);
  EXPECT_EQ(mgr->_cameras_parkour.size(), 2u);
  StartWatching();
  // Both components place the same camera, so the wild-melee one is switched off while the
  // follower is in charge.
  EXPECT_FALSE(wildMain->enabled());
  EXPECT_FALSE(wildBloom->enabled());
  Fired();
  mgr->Team1WatchBattleOver();
  EXPECT_THAT(Fired(), ElementsAre("Team1WatchBattle|SetBtnCameraStatus|false", "Team1WatchBattle|ResetClickCount"));
  EXPECT_TRUE(wildMain->enabled());
  EXPECT_TRUE(wildBloom->enabled());
  EXPECT_FALSE(MainFollow()->enabled());
  // The stored seat goes back to 1 whoever was being watched; here that was seat 4.
  EXPECT_EQ(mgr->NowFollowPlayerNameIdInRoom, 1);
  // The end disables the follower but its target can still be read. A routine left running would
  // change it within the 600 frames, as it switches every 300.
  const int before = WatchedSeat();
  Frames(600);
  EXPECT_EQ(WatchedSeat(), before) << "the switching routine stopped";
}

}  // namespace
