// The body systems, not stiff joints, keep a fighter up.
#include "characters/body/player_root_script.h"
#include "tests/characters/characters_fixture.h"

namespace chartest {
namespace {

// Samples the fighter after each of 600 frames, ten seconds at 60 a second, so a topple that
// recovers still fails.
TEST_F(CharacterTest, StandsTenSecondsWithTheRunner) {
  AddRunner();
  PlayerRootScript* p = Create(true);
  int firstFail = -1;
  float minHead = 10, maxTilt = 0;
  for (int f = 0; f < 600; ++f) {
    Frames(1);
    float headAbove = Pos(p, Part::H).y - Pos(p, Part::Hip).y;
    float tilt = rt::Vector3::Angle(p->GetRigidbody(Part::T)->transform()->up(), rt::Vector3::up);
    minHead = std::min(minHead, headAbove);
    maxTilt = std::max(maxTilt, tilt);
    // Keeps the first bad frame; without the sign check later ones would overwrite it.
    if (!Upright(p) && firstFail < 0) firstFail = f;
  }
  EXPECT_EQ(firstFail, -1) << "min head above hip " << minHead << ", max tilt " << maxTilt;
  EXPECT_TRUE(p->info->areOnTheTerrained);
  for (int i = 0; i < PlayerRigidbodiesRoot::Max; ++i) {
    rt::Vector3 v = Pos(p, i);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  }
}

// The control for the test above: without AddRunner the same fighter has to fall. fellAt ends as 0
// to 179, or stays -1 after 180 upright frames.
TEST_F(CharacterTest, FallsWithinThreeSecondsWithoutTheRunner) {
  PlayerRootScript* p = Create(true);
  int fellAt = -1;
  for (int f = 0; f < 180 && fellAt < 0; ++f) {
    Frames(1);
    if (!Upright(p)) fellAt = f;
  }
  EXPECT_GE(fellAt, 0) << "stood 3 s without the body systems";
}

}  // namespace
}  // namespace chartest
