// The parkour cameras: the follow camera's look-ahead and its hold after a turn, the touch-drag
// camera's edges, and the game manager switching mode cameras.
#include <gtest/gtest.h>

#include <memory>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/cameras/follow.h"
#include "characters/cameras/parkou_camera.h"
#include "characters/combat/player_info.h"
#include "game/core/game_mgr.h"
#include "game/modes/wild_milee_camera.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/transform.h"
#include "runtime/render/camera.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

// Moves a target along z by a set amount each physics step, before the cameras step.
class StepMover : public rt::ScriptBehaviour {
 public:
  void FixedUpdate() override {
    rt::Vector3 p = transform()->position();
    transform()->SetPosition({p.x, p.y, p.z + perStep});
  }
  float perStep = 0;
};
const bool kMoverFirst = [] {
  rt::ExecutionOrder::Set<StepMover>(-10);
  return true;
}();

class ParkourCameraTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    rt::ExecutionOrder::Set<StepMover>(-10);
    mgr = rt::GameObject::Create("GameMgr")->AddComponent<GameMgr>();
    auto* level = rt::GameObject::Create("Level")->AddComponent<SceneLevelInfo>();
    auto map = std::make_shared<Serializable::Map>();
    map->map_parkour = std::make_shared<Serializable::MapParkour>();
    map->map_parkour->edgebox_left = 500;
    map->map_parkour->edgebox_right = -500;
    map->map_parkour->edgebox_up = 300;
    map->map_parkour->edgebox_down = -300;
    level->CurrentSerializeMap = map;
    rt::GameObject* runner = rt::GameObject::Create("Runner");
    info = runner->AddComponent<PlayerInfo>();
    info->stepStatus = 1;
    rt::GameObject* hipGo = rt::GameObject::Create("Hip");
    hipGo->transform()->SetParent(runner->transform());
    mover = hipGo->AddComponent<StepMover>();
    hub = runner->AddComponent<PlayerRootScript>();
    hub->hip = hipGo->AddComponent<TagPlayerHip>();
    rt::GameObject* camGo = rt::GameObject::Create("MainCamera");
    camGo->transform()->SetPosition({-10, 0, 0});
    cam = camGo->AddComponent<rt::Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(10);
    cam->SetAspect(16.0f / 9);
    follow = camGo->AddComponent<ParkouCamera>();
    follow->SetController(hub);
    follow->SetHip(hub->hip.get());
    follow->CheckEdge();
    // Smoothing is a template value: this short, every step reaches the point the camera wants.
    follow->_defaultSmoothTime = {0.001f, 0.001f};
  }
  float CamZ() const { return cam->transform()->position().z; }
  float HipZ() const { return hub->hip->transform()->position().z; }

  GameMgr* mgr = nullptr;
  PlayerInfo* info = nullptr;
  StepMover* mover = nullptr;
  PlayerRootScript* hub = nullptr;
  rt::Camera* cam = nullptr;
  ParkouCamera* follow = nullptr;
};

// The trigger is 0.1 units per step (positions in float make exactly 0.1 a coin toss).
TEST_F(ParkourCameraTest, LooksAheadOnlyWhenTheTargetRunsATenthPerStep) {
  EXPECT_FLOAT_EQ(follow->_levelXMin, -500);
  EXPECT_FLOAT_EQ(follow->_levelYMax, 300);
  hub->isLookRightNow = false;  // facing left, running toward +z
  Frames(6);
  mover->perStep = 0.09f;  // slower than the trigger: the camera sits on the target
  Frames(60);
  EXPECT_NEAR(CamZ(), HipZ(), 0.01f);
  mover->perStep = 0.11f;  // fast enough: the camera looks 2 units ahead of it
  Frames(60);
  EXPECT_NEAR(CamZ(), HipZ() + 2, 0.01f);
  mover->perStep = -0.11f;  // the other way (facing unchanged): 2 units ahead that way
  Frames(60);
  EXPECT_NEAR(CamZ(), HipZ() - 2, 0.01f);
}

TEST_F(ParkourCameraTest, AfterATurnItHoldsUntilTheTargetHasRunTwoUnits) {
  hub->isLookRightNow = false;
  mover->perStep = 0.1f;
  Frames(300);
  // The turn: facing right and running toward -z.
  hub->isLookRightNow = true;
  mover->perStep = -0.1f;
  Frames(1);
  const float held = CamZ();
  const float turnedAt = HipZ();
  while (turnedAt - HipZ() < 1.9f) {
    Frames(1);
    EXPECT_NEAR(CamZ(), held, 1e-3f) << "held " << turnedAt - HipZ() << " after the turn";
  }
  Frames(30);
  EXPECT_LT(CamZ(), held - 0.2f) << "following again past 2 units";
  // A target that stops (step state 0) is centred at once, hold or not.
  hub->isLookRightNow = false;
  mover->perStep = 0;
  info->stepStatus = 0;
  Frames(300);
  EXPECT_NEAR(CamZ(), HipZ(), 0.05f);
}

TEST_F(ParkourCameraTest, ABoxNarrowerThanTheViewHoldsTheCameraAtItsMiddle) {
  follow->SetEdge(IFollowEdgeEnum::Left, 12);
  follow->SetEdge(IFollowEdgeEnum::Right, -4);
  follow->SetEdge(IFollowEdgeEnum::Up, 999);  // ignored
  EXPECT_FLOAT_EQ(follow->_levelYMax, 300);
  info->stepStatus = 0;
  mover->perStep = 0.1f;
  Frames(300);
  EXPECT_NEAR(CamZ(), 4, 1e-3f);
}

TEST_F(ParkourCameraTest, TheSliderDropsAMoveThatCrossesAnEdge) {
  rt::GameObject* go = rt::GameObject::Create("SliderCam");
  auto* c = go->AddComponent<rt::Camera>();
  c->SetOrthographic(true);
  c->SetOrthographicSize(5);
  auto* slider = go->AddComponent<ParkourCameraSlider>();
  Frames(1);
  ASSERT_TRUE(slider->ENABLE) << "offline the map's parkour section is read in a frame";
  EXPECT_FLOAT_EQ(slider->edge_left, 513);
  EXPECT_FLOAT_EQ(slider->edge_down, -305);
  slider->SCREEN_WIDTH = 1000;
  slider->SCREEN_HEIGHT = 500;
  // View 10 high, 20 wide. Left edge 30: z may go up to 10; lower edge -20: y down to -10.
  slider->edge_left = 30;
  slider->edge_down = -20;
  go->transform()->SetPosition({0, 0, 8});
  slider->Slide(1.5f, 0);
  EXPECT_FLOAT_EQ(go->transform()->position().z, 9.5f);
  slider->Slide(1, 0);  // to 10.5: past the limit, dropped whole
  EXPECT_FLOAT_EQ(go->transform()->position().z, 9.5f);
  slider->Slide(1, 4);  // z dropped, y moves down by 4
  EXPECT_FLOAT_EQ(go->transform()->position().z, 9.5f);
  EXPECT_FLOAT_EQ(go->transform()->position().y, -4);
  slider->Slide(0, 7);  // to -11: dropped
  EXPECT_FLOAT_EQ(go->transform()->position().y, -4);
  slider->Slide({-50, 0});  // pixels: a move of -1 unit
  EXPECT_FLOAT_EQ(go->transform()->position().z, 8.5f);
}

// The battle cameras and the game manager's switches between mode cameras.
class ModeCameraTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    mgr = rt::GameObject::Create("GameMgr")->AddComponent<GameMgr>();
    level = rt::GameObject::Create("Level")->AddComponent<SceneLevelInfo>();
    level->CurrentSerializeMap = std::make_shared<Serializable::Map>();
    rt::GameObject* cameras = rt::GameObject::Create("Cameras");
    for (const char* name : {"MainCamera", "BloomCamera"}) {
      rt::GameObject* go = rt::GameObject::Create(name);
      go->transform()->SetParent(cameras->transform());
      go->transform()->SetPosition({-30, 5, 7});
      go->AddComponent<rt::Camera>()->SetOrthographic(true);
      battle.push_back(go);
    }
    Frames(1);  // the manager's start puts wild-melee cameras on
  }
  GameMgr* mgr = nullptr;
  SceneLevelInfo* level = nullptr;
  std::vector<rt::GameObject*> battle;
};

TEST_F(ModeCameraTest, ResetCameraNormalPutsThePlainCamerasBack) {
  ASSERT_EQ(mgr->_cameras_parkour.size(), 2u);
  mgr->HasChangeCamera = true;
  GameMgr::EntryMode = BattleEntryMode::T1Parkour;
  mgr->ResetCameraNormal();
  EXPECT_EQ(mgr->_cameras_parkour.size(), 2u) << "a parkour entry keeps its cameras";
  GameMgr::EntryMode = BattleEntryMode::T1Melee;
  mgr->ResetCameraNormal();
  EXPECT_TRUE(mgr->_cameras_parkour.empty());
  EXPECT_FALSE(mgr->HasChangeCamera);
  for (rt::GameObject* go : battle) {
    EXPECT_FALSE(go->GetComponent<WildMileeCamera>());
    ASSERT_TRUE(go->GetComponent<Follow>()) << "one is added";
    EXPECT_TRUE(go->GetComponent<Follow>()->enabled());
    EXPECT_EQ(go->transform()->position(), rt::Vector3(-10000, 0, 0));
  }
  // Nothing attached: nothing to do.
  battle[0]->transform()->SetPosition({1, 2, 3});
  mgr->ResetCameraNormal();
  EXPECT_EQ(battle[0]->transform()->position(), rt::Vector3(1, 2, 3));
}

TEST_F(ModeCameraTest, ParkourCamerasReplaceEachOther) {
  level->CurrentSerializeMap->map_parkour = std::make_shared<Serializable::MapParkour>();
  level->CurrentSerializeMap->map_parkour->edgebox_left = 40;
  mgr->EnableParkourCameraSlider();
  EXPECT_TRUE(mgr->_cameras_parkour.empty()) << "the wild-melee cameras went";
  ASSERT_EQ(mgr->_cameras_parkour_slider.size(), 2u);
  Frames(1);
  for (rt::GameObject* go : battle) EXPECT_FALSE(go->GetComponent<WildMileeCamera>());
  mgr->EnableParkourCameraFollowCharacter();
  Frames(1);
  EXPECT_TRUE(mgr->_cameras_parkour_slider.empty());
  ASSERT_EQ(mgr->_cameras_parkour.size(), 2u);
  for (rt::GameObject* go : battle) {
    EXPECT_FALSE(go->GetComponent<ParkourCameraSlider>());
    auto* p = go->GetComponent<ParkouCamera>();
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->_levelXMax, 40) << "the edges are read at once";
  }
}

}  // namespace
