// The pushes of a landed hit and of a bullet, at their full size, on a standing fighter: every
// joint holds (its two anchors stay together) while the fighter flies.
#include <algorithm>
#include <cctype>
#include <string>

#include "characters/body/player_root_script.h"
#include "tests/characters/characters_fixture.h"
#include "runtime/physics/joint.h"

namespace chartest {
namespace {

struct Push {
  const char* what;
  int part;            // the struck part
  float partImpulse;   // N s along +z, after its velocity is cut to 0.3 as a landed hit does
  float torsoImpulse;  // N s on the torso as well
  float torsoKick;     // m/s velocity change on the torso as well
  float maxGap;        // m, the most any joint may open
};

// A landed punch: 500 N s on the touched part, 1,000 N s on the victim's torso; the fist that
// lands takes 500 N s itself; a bullet gives its part 100 N s and the torso 10 m/s. A hand, the
// lightest part, takes 100 m/s from a punch and its wrist opens for a few steps.
constexpr Push kPushes[] = {
    {"punch on the head", Part::H, 500, 1000, 0, 0.2f},   {"punch on a hand", Part::HL, 500, 1000, 0, 0.45f},
    {"punch on a forearm", Part::EL, 500, 1000, 0, 0.2f}, {"punch on the torso", Part::T, 500, 1000, 0, 0.2f},
    {"punch on a shin", Part::KR, 500, 1000, 0, 0.2f},    {"the fist that lands", Part::HR, 500, 0, 0, 0.45f},
    {"bullet in a hand", Part::HR, 100, 0, 10, 0.2f},
};

class HitPush : public CharacterTest, public ::testing::WithParamInterface<Push> {
 protected:
  // Largest distance between the two anchors of any of the fighter's joints.
  static float WorstGap(PlayerRootScript* p, int* over5cm, int* joints) {
    float worst = 0;
    for (rt::Joint* j : p->GetComponentsInChildren<rt::Joint>(true)) {
      rt::Rigidbody* a = j->GetComponent<rt::Rigidbody>();
      rt::Rigidbody* b = j->connectedBody();
      if (!a || !b) continue;
      const float gap = rt::Vector3::Distance(a->transform()->TransformPoint(j->anchor()),
                                              b->transform()->TransformPoint(j->connectedAnchor()));
      worst = std::max(worst, gap);
      *over5cm += gap > 0.05f;
      ++*joints;
    }
    return worst;
  }
};

TEST_P(HitPush, EveryJointHolds) {
  const Push& push = GetParam();
  AddRunner();
  PlayerRootScript* p = Create(true);
  Frames(60);
  rt::Rigidbody* part = p->GetRigidbody(push.part);
  rt::Rigidbody* torso = p->GetRigidbody(Part::T);
  part->SetVelocity(part->velocity() * 0.3f);
  part->AddForce({0, 0, push.partImpulse}, rt::ForceMode::Impulse);
  torso->AddForce({0, 0, push.torsoImpulse}, rt::ForceMode::Impulse);
  torso->AddForce({0, 0, push.torsoKick}, rt::ForceMode::VelocityChange);
  const float z0 = Pos(p, Part::Hip).z;
  float worst = 0;
  int over = 0, jointFrames = 0;
  for (int f = 0; f < 60; ++f) {
    Frames(1);
    worst = std::max(worst, WorstGap(p, &over, &jointFrames));
  }
  // The push moved the fighter: the test is not of a body that stayed put.
  EXPECT_GT(Pos(p, Part::Hip).z - z0, 0.05f);
  EXPECT_LT(worst, push.maxGap);
  // Open more than 5 cm in at most one joint-frame in fifty.
  EXPECT_LE(over, jointFrames / 50);
}

INSTANTIATE_TEST_SUITE_P(LargestPushes, HitPush, ::testing::ValuesIn(kPushes), [](const auto& info) {
  std::string name;
  for (const char* c = info.param.what; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
});

}  // namespace
}  // namespace chartest
