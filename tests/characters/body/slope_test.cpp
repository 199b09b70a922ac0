// Standing on a 10 degree slope. The balance push is an outside force on a shin along the summed
// thigh lean, and nothing pushes back but friction. Facing uphill the legs settle into a split
// whose lean points downhill; the push acts on a light shin while friction holds the whole heavy
// body, so the fighter holds either way, as a loose box on the same slope does.
#include "characters/body/player_root_script.h"
#include "tests/characters/characters_fixture.h"
#include "foundation/config/const.h"
#include "runtime/physics/collider.h"

namespace chartest {
namespace {

constexpr float kSlopeDegrees = 10;

class Slope : public CharacterTest {
 protected:
  void SetUp() override {
    CharacterTest::SetUp();
    rt::Object::DestroyImmediate(rt::GameObject::Find("Ground"));
    // Rises toward +z; its top passes through the origin.
    rt::GameObject* g = rt::GameObject::Create("Slope");
    g->SetLayer(ConstLayers::Terrain);
    rt::Quaternion q = rt::Quaternion::Euler(-kSlopeDegrees, 0, 0);
    g->transform()->SetRotation(q);
    g->transform()->SetPosition(q * rt::Vector3(0, -0.5f, 0));
    g->AddComponent<rt::BoxCollider>()->SetSize({20, 1, 400});
    AddRunner();
  }
  // Hip travel along z over `seconds` after settling 0.5 s, facing up (+z) or down the slope.
  float Drift(bool facingDownhill, float seconds, bool* stayedUp) {
    PlayerRootScript* p = Create(true, {0, 1.18f, 0});
    p->isLookRightNow = facingDownhill;
    Frames(30);
    float z0 = Pos(p, Part::Hip).z;
    *stayedUp = true;
    for (int f = 0; f < int(seconds * 60); ++f) {
      Frames(1);
      if (!Upright(p)) *stayedUp = false;
    }
    return Pos(p, Part::Hip).z - z0;
  }
};

TEST_F(Slope, ALooseBoxHolds) {
  auto* box = rt::GameObject::Create("box");
  box->transform()->SetPosition({3, 0.16f, 0});
  box->transform()->SetRotation(rt::Quaternion::Euler(-kSlopeDegrees, 0, 0));
  box->AddComponent<rt::BoxCollider>()->SetSize({0.3f, 0.3f, 0.3f});
  box->AddComponent<rt::Rigidbody>()->SetMass(5);
  Frames(30);
  float z0 = box->transform()->position().z;
  Frames(300);
  EXPECT_LT(std::fabs(box->transform()->position().z - z0), 0.02f);
}

// Either way it faces, a fighter holds its place for five seconds and stays up.
class SlopeFacing : public Slope, public ::testing::WithParamInterface<bool> {};

TEST_P(SlopeFacing, TheFighterHoldsFiveSeconds) {
  bool up = false;
  float dz = Drift(GetParam(), 5, &up);
  EXPECT_LT(std::fabs(dz), 0.4f);
  EXPECT_TRUE(up);
}

INSTANTIATE_TEST_SUITE_P(DownhillAndUphill, SlopeFacing, ::testing::Values(true, false));

}  // namespace
}  // namespace chartest
