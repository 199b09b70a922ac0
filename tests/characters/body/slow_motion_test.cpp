// In a slow-motion pause the stand-up, gravity and stand forces stop; flight goes on.
#include "characters/body/player_root_script.h"
#include "characters/body/body_systems.h"
#include "tests/characters/characters_fixture.h"

namespace chartest {
namespace {

class SlowMotion : public CharacterTest {
 protected:
  // Runs frames until `n` more physics steps have run; returns them.
  int Steps(int n) {
    const float start = rt::Time::fixedTime();
    int guard = 0;
    while (std::lround((rt::Time::fixedTime() - start) / 0.02f) < n && guard++ < 10000) Frames(1);
    return int(std::lround((rt::Time::fixedTime() - start) / 0.02f));
  }
};

TEST_F(SlowMotion, StandForcesStopBelowATenthButFlightDecays) {
  AddRunner();
  PlayerRootScript* p = Create(true);
  // Past the settling bounce after the spawn, whose top lifts the feet off the floor for a frame.
  Frames(120);
  ASSERT_TRUE(p->info->areOnTheTerrained);
  // Set after Settings has started (its creation resets the scale to 1).
  rt::Time::SetTimeScale(0.05f);
  auto& stand = *p->physics->stand;
  stand.forceForGravitationalEnergy = 0.5f;
  stand.enableForce = false;
  p->physics->move->flyNormal = {0, 0, 10};
  int n = Steps(3);
  ASSERT_EQ(n, 3);
  EXPECT_FLOAT_EQ(stand.forceForGravitationalEnergy, 0.5f);
  EXPECT_FALSE(stand.enableForce);
  EXPECT_NEAR(p->physics->move->flyNormal.z, 10 * 0.95f * 0.95f * 0.95f, 1e-4f);

  // Back at full speed the stand-up system runs again.
  rt::Time::SetTimeScale(1);
  Steps(1);
  EXPECT_TRUE(stand.enableForce);
  EXPECT_FLOAT_EQ(stand.forceForGravitationalEnergy, 0);
}

TEST_F(SlowMotion, FlightForcesStillPush) {
  AddRunner();
  PlayerRootScript* p = Create(true, {0, 5, 0});
  Frames(1);
  p->flyAble = true;
  rt::Time::SetTimeScale(0.05f);
  for (auto& rb : p->allRigidbodies) rb->SetVelocity(rt::Vector3::zero);
  p->physics->move->flyNormal = {0, 0, 1};
  Steps(1);
  EXPECT_GT(p->GetRigidbody(Part::T)->velocity().z, 1.0f);
  // The stand-up system is skipped, so the air timer does not add an extra fall pull.
  EXPECT_FLOAT_EQ(p->physics->stand->forceForGravitationalEnergy, 0);
}

// The slow motion of a knock-out: a fighter left standing keeps standing, at the knock-out's time
// scale and at half of it. Frames then carry a physics step only every fourth to seventh frame.
class SlowStanding : public SlowMotion, public ::testing::WithParamInterface<float> {};

TEST_P(SlowStanding, FighterStaysUpright) {
  AddRunner();
  PlayerRootScript* p = Create(true);
  Frames(120);
  ASSERT_TRUE(Upright(p));
  rt::Time::SetTimeScale(GetParam());
  int upright = 0, headAboveHip = 0;
  constexpr int kFrames = 300;  // 5 s
  for (int i = 0; i < kFrames; ++i) {
    Frames(1);
    upright += Upright(p);
    headAboveHip += Pos(p, Part::H).y > Pos(p, Part::Hip).y;
  }
  EXPECT_GE(upright, kFrames * 95 / 100);
  EXPECT_EQ(headAboveHip, kFrames);
  // On its feet, not on its knees.
  EXPECT_GT(Pos(p, Part::Hip).y, 0.7f);
}

INSTANTIATE_TEST_SUITE_P(KnockOutScales, SlowStanding, ::testing::Values(0.3f, 0.15f));

}  // namespace
}  // namespace chartest
