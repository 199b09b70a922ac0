/*
 * Runs the diagnostic components inside the engine fixture: an allocation test, sphere queries, a
 * sphere turned by mouse or gyroscope, and a physics load of four fighters, along with the profile
 * check and the data path. The fixture collects logged messages in errors. One test reads a
 * component's report from that list, and the fighter test requires it to stay empty.
 */
#include <gmock/gmock.h>

#include "characters/body/character_builder.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "foundation/config/static_data.h"
#include "foundation/diagnostics/client_profile_check.h"
#include "foundation/diagnostics/data.h"
#include "foundation/diagnostics/msg_stream_gc_test.h"
#include "foundation/diagnostics/physics_performance_test.h"
#include "foundation/diagnostics/sphere_demo.h"
#include "foundation/diagnostics/test_physics_raycast.h"
#include "runtime/engine/application.h"
#include "runtime/input/input.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

class DiagnosticsTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    token = rt::LogEvents::AddThreaded([this](const std::string& m, const std::string&, rt::LogType t) {
      // Plain logs and warnings are dropped; messages of any other type are kept in the order they
      // arrive.
      if (t != rt::LogType::Log && t != rt::LogType::Warning) errors.push_back(m);
    });
  }
  void TearDown() override {
    // The listener captures this, so it has to go before the fixture is destroyed.
    rt::LogEvents::Remove(token);
    EngineTest::TearDown();
  }
  int token = 0;
  std::vector<std::string> errors;
};

TEST_F(DiagnosticsTest, ProfileCheckInstanceAndTheDataFolderTakenAtFirstUse) {
  EXPECT_EQ(ClientProfileCheck::ins(), nullptr);
  auto* check = rt::GameObject::Create("check")->AddComponent<ClientProfileCheck>();
  EXPECT_EQ(ClientProfileCheck::ins(), check);
  ClientProfileCheck::Run();
  rt::Object::DestroyImmediate(check->gameObject());
  EXPECT_EQ(ClientProfileCheck::ins(), nullptr);

  rt::Application::SetPackagePath("/first/package");
  DATA::Init();
  rt::Application::SetPackagePath("/second/package");
  // The path was stored when Init ran, so the later change of package path does not show.
  EXPECT_EQ(DATA::dataPath(), "/first/package");
}

TEST_F(DiagnosticsTest, TheAllocationTestMakesOneObjectAtStartAndEveryFrame) {
  const int before = AAAAA::made;
  rt::GameObject::Create("gc")->AddComponent<MsgStreamGCTest>();
  Frames(1);  // start and the first frame
  // One object comes from the start and one from the first frame; ten more frames then bring the
  // total to twelve.
  EXPECT_EQ(AAAAA::made, before + 2);
  Frames(10);
  EXPECT_EQ(AAAAA::made, before + 12);
}

TEST_F(DiagnosticsTest, SphereQueriesAreReportedInOneText) {
  auto box = [](const char* name, rt::Vector3 at) {
    auto* go = rt::GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->AddComponent<rt::BoxCollider>();
    return go;
  };
  box("inside", {0, 0, 0});
  box("above", {0, 5, 0});
  box("far", {30, 0, 0});
  // The probe queries as soon as it is activated, before any frame, so the box positions must be
  // pushed into the physics scene by hand.
  rt::Physics::SyncTransforms();
  auto* probe = rt::GameObject::Create("probe");
  // Kept inactive while the component is added, so that radius is set before the activation below
  // runs the queries.
  probe->SetActive(false);
  auto* test = probe->AddComponent<TestPhysicsRaycast>();
  test->radius = 1.5f;
  probe->SetActive(true);
  // The probe is scaled to the diameter of the query sphere, 2 * 1.5 = 3.
  EXPECT_EQ(probe->transform()->localScale(), rt::Vector3(3, 3, 3));
  // The box at height 5 lies outside the 1.5 radius, so the overlap misses it, but the moving cast
  // sweeps into it. The one at x = 30 is out of reach for both.
  EXPECT_EQ(test->report(), "OverlapSphere---1\ninside\n\nSphereCastAll---2\ninside, above\n");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "live characters: 0");
  EXPECT_EQ(errors[1], test->report());
}

TEST_F(DiagnosticsTest, TheSphereLooksAroundByDragOrFollowsTheGyroscope) {
  auto* parent = rt::GameObject::Create("parent");
  auto* sphere = rt::GameObject::Create("sphere");
  sphere->transform()->SetParent(parent->transform());
  auto* demo = sphere->AddComponent<SphereDemo>();
  Frames(1);
  rt::Input::SetMouseButton(0, true);
  rt::Input::SetMousePosition({100, 100});
  // This frame fixes the starting position of the drag, so the next one sees a move of 60 pixels,
  // read as 6 on the axis.
  Frames(1);
  rt::Input::SetMousePosition({160, 100});  // "Mouse X" 6 this frame
  Frames(1);
  EXPECT_LT(demo->_spinX, 0) << "dragging right turns left";
  const rt::Quaternion turned = sphere->transform()->localRotation();
  EXPECT_NE(turned, rt::Quaternion::identity);
  rt::Input::SetMouseButton(0, false);
  Frames(60);
  EXPECT_EQ(demo->_spinX, 0) << "the spin runs down";
  const rt::Quaternion settled = sphere->transform()->localRotation();
  Frames(5);
  // Once the spin has reached zero, the rotation must hold still from frame to frame.
  EXPECT_EQ(sphere->transform()->localRotation(), settled);
  EXPECT_EQ(parent->transform()->localRotation(), rt::Quaternion::identity);

  // Set before the second sphere is created, so that its component takes the gyroscope path
  // instead of the drag one.
  rt::SystemInfo::SetSupportsGyroscope(true);
  auto* parent2 = rt::GameObject::Create("parent2");
  auto* sphere2 = rt::GameObject::Create("sphere2");
  sphere2->transform()->SetParent(parent2->transform());
  sphere2->AddComponent<SphereDemo>();
  rt::Gyroscope g;
  g.attitude = rt::Quaternion::Euler(10, 20, 30);
  rt::Input::SetGyro(g);
  Frames(2);
  EXPECT_TRUE(rt::Input::gyro().enabled);
  // In this mode the parent is turned as well, 90 degrees about x, whereas dragging left the first
  // parent untouched.
  EXPECT_LT(rt::Quaternion::Angle(parent2->transform()->localRotation(), rt::Quaternion::Euler(90, 0, 0)), 0.01f);
  const rt::Quaternion q = sphere2->transform()->localRotation();
  const rt::Quaternion a = g.attitude;
  EXPECT_NEAR(q.x, a.x, 1e-5);
  EXPECT_NEAR(q.y, a.y, 1e-5);
  // The attitude (x, y, z, w) becomes (x, y, -z, -w). Comparing the components pins the signs,
  // which an angle between rotations would not show, since q and -q are the same rotation.
  EXPECT_NEAR(q.z, -a.z, 1e-5);
  EXPECT_NEAR(q.w, -a.w, 1e-5);
  rt::Object::DestroyImmediate(sphere2);
  EXPECT_FALSE(rt::Input::gyro().enabled);
}

TEST_F(DiagnosticsTest, FourControlledFightersOnTheirOwnLayers) {
  ASSERT_TRUE(CharacterBuilder::ApplyPhysicsSettings());
  CharacterBuilder::BuildGround();
  // Set before the test component is added, because the fighters it makes are expected to carry
  // this id.
  StaticData::luuid = 5150;
  auto* test = rt::GameObject::Create("perf")->AddComponent<PhysicsPerformanceTest>();
  Frames(1);
  ASSERT_EQ(test->characters().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    PlayerRootScript* p = test->characters()[size_t(i)].get();
    ASSERT_NE(p, nullptr);
    // The fighters sit on layers 20 to 23, and their child colliders and PlayerInfo must agree.
    EXPECT_EQ(p->gameObject()->layer(), 20 + i);
    for (auto* c : p->GetComponentsInChildren<rt::Collider>(true)) EXPECT_EQ(c->gameObject()->layer(), 20 + i);
    auto* info = p->GetComponent<PlayerInfo>();
    EXPECT_EQ(info->layer, 20 + i);
    EXPECT_EQ(info->luuid(), 5150);
    EXPECT_TRUE(p->HasControl());
  }
  Frames(120);
  // The streamed message is evaluated when the check fails, and then errors has at least one
  // entry, so front() is valid.
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
