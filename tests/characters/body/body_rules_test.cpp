// Rules of the body systems seen through the simulation.
#include "characters/body/player_root_script.h"
#include "tests/characters/characters_fixture.h"
#include "foundation/config/const.h"
#include "runtime/physics/collider.h"

namespace chartest {
namespace {

// Characters are stepped through simulated frames and judged by their poses, forces and status
// fields. Each test calls AddRunner, creates its characters, usually lets them settle, then
// changes the stick, a field or a body and runs more frames before it reads the result. Nearly all
// limits are ranges, because the poses come out of the physics simulation.
float HeadHeight(PlayerRootScript* p) { return p->GetRigidbody(Part::H)->position().y; }

TEST_F(CharacterTest, StickDownCrouchesTheOwnCharacterButNotATutorialNpc) {
  AddRunner();
  PlayerRootScript* p = Create(true);
  Frames(60);
  // Taken after a second of settling and before any input; the standing checks below compare with
  // this height.
  float rest = HeadHeight(p);
  stick->mIsDown = true;
  stick->mStickY = -1;
  Frames(60);
  EXPECT_LT(HeadHeight(p), rest - 0.3f) << "crouched";
  stick->mStickY = 0;
  stick->mIsDown = false;
  Frames(120);
  EXPECT_NEAR(HeadHeight(p), rest, 0.15f) << "stands up again";

  // The same character obeyed this very input a moment ago, so the flag is what makes the
  // difference.
  p->isRobot = true;
  stick->mIsDown = true;
  stick->mStickY = -1;
  Frames(60);
  EXPECT_NEAR(HeadHeight(p), rest, 0.15f) << "an NPC ignores the stick";
}

TEST_F(CharacterTest, ExtraFallPullGrowsOverTheFirstSecondInTheAir) {
  AddRunner();
  PlayerRootScript* p = Create(false, {0, 40, 0});
  Frames(2);
  // The pull has just begun after two frames, is full after 62, about one second, and must return
  // to zero once the character has landed from height 40.
  EXPECT_GT(p->physics->stand->forceForGravitationalEnergy, 0);
  EXPECT_LT(p->physics->stand->forceForGravitationalEnergy, 0.2f);
  Frames(60);
  EXPECT_FLOAT_EQ(p->physics->stand->forceForGravitationalEnergy, 1);
  Frames(300);
  ASSERT_TRUE(p->info->areOnTheTerrained);
  EXPECT_FLOAT_EQ(p->physics->stand->forceForGravitationalEnergy, 0);
}

TEST_F(CharacterTest, ADeadCharacterOnlyGetsItsStepStatus) {
  AddRunner();
  PlayerRootScript* p = Create(true);
  Frames(30);
  p->info->isNotAlive = true;
  Frames(1);
  // Set to -10 by the info update, then advanced by the frame.
  EXPECT_NEAR(p->info->timeForPlayerDropFromSky, -10 + 1.0f / 60, 1e-4f);
  // Cleared first, so that any force found afterwards must come from the direct call to Left,
  // which may change only the step status.
  p->physics->move->forceToMoveLeft = rt::Vector3::zero;
  p->info->stepStatus = 0;
  stick->ForceMoveX(-1);
  p->Left();
  EXPECT_EQ(p->info->stepStatus, 1);
  EXPECT_EQ(p->physics->move->forceToMoveLeft, rt::Vector3::zero);
  // The control system skips dead characters altogether.
  p->info->stepStatus = 0;
  Frames(1);
  EXPECT_EQ(p->info->stepStatus, 0);
}

TEST_F(CharacterTest, WalkingIntoAWallRecordsItsNormal) {
  AddRunner();
  auto* wall = rt::GameObject::Create("Wall");
  wall->SetLayer(ConstLayers::Terrain);
  // The box is one deep and centred at z = 2.5, so its near face is at z = 2, the limit the hip
  // must not pass.
  wall->transform()->SetPosition({0, 2, 2.5f});
  wall->AddComponent<rt::BoxCollider>()->SetSize({4, 4, 1});
  PlayerRootScript* p = Create(true);
  Frames(30);
  // The value has to be high before the walk, or the low reading afterwards would not show a new
  // contact.
  ASSERT_GT(p->info->timeVertialTerrain, 0.4f);
  stick->ForceMoveX(-1);
  Frames(90);
  EXPECT_LT(p->info->timeVertialTerrain, 0.1f);
  EXPECT_NEAR(p->info->verticalTerrainDirNormal.z, -1, 0.1f);
  EXPECT_LT(Pos(p, Part::Hip).z, 2.0f) << "stopped by the wall";
}

TEST_F(CharacterTest, EightFightersSideBySideStayStableForThirtySeconds) {
  AddRunner();
  std::vector<PlayerRootScript*> all;
  // Only the first is the local character. They stand one apart from z = -4 to 3, each on its own
  // layer from 20 to 27.
  for (int i = 0; i < 8; ++i) all.push_back(Create(i == 0, {0, 0.98f, float(i) - 4}, 20 + i, 100 + i));
  Frames(1800);
  for (PlayerRootScript* p : all) {
    for (int part = 0; part < PlayerRigidbodiesRoot::Max; ++part) {
      rt::Vector3 v = Pos(p, part);
      ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
      EXPECT_LT(std::fabs(v.y), 5);
    }
    EXPECT_TRUE(Upright(p)) << p->info->luuid();
  }
}

TEST_F(CharacterTest, RecoversFromADropAndAShove) {
  AddRunner();
  // Starts two above the 0.98 at which the fighters in the row above are created.
  PlayerRootScript* p = Create(true, {0, 2.98f, 0});
  Frames(180);
  EXPECT_TRUE(Upright(p));
  p->GetRigidbody(Part::T)->AddForce({0, 0, 5}, rt::ForceMode::VelocityChange);
  Frames(180);
  EXPECT_TRUE(Upright(p));
}

}  // namespace
}  // namespace chartest

namespace chartest {
namespace {

TEST_F(CharacterTest, WalkingAlternatesTheStepPhase) {
  AddRunner();
  PlayerRootScript* p = Create(true);
  Frames(60);
  int toggles = 0;
  bool last = p->info->isLeft;
  stick->ForceMoveX(-1);
  // One frame per pass, so that a phase change and its reversal cannot both slip by between two
  // readings.
  for (int f = 0; f < 120; ++f) {
    Frames(1);
    if (p->info->isLeft != last) ++toggles;
    last = p->info->isLeft;
  }
  EXPECT_GE(toggles, 2);
  // Standing still never changes the phase.
  stick->StopForceX();
  // Lets a step still under way finish before the phase is sampled; the next 120 frames must then
  // leave it alone.
  Frames(120);
  last = p->info->isLeft;
  Frames(120);
  EXPECT_EQ(p->info->isLeft, last);
}

}  // namespace
}  // namespace chartest
