// With the joint projection on, locked joints hold under the hardest pushes a fight gives a limb,
// and a light part pressed into the floor by a heavy one comes out.
#include <algorithm>
#include <cmath>

#include "tests/runtime/physics/physics_fixture.h"

namespace physicstest {
using namespace rt;

namespace {

// World gap between a joint's own anchor and its connected one.
float Gap(const Joint* j) {
  const Vector3 own = j->transform()->TransformPoint(j->anchor());
  const Vector3 other = j->connectedBody()->transform()->TransformPoint(j->connectedAnchor());
  return (own - other).magnitude();
}

struct Arm {
  Rigidbody* torso;
  Rigidbody* upper;
  Rigidbody* fore;
  Rigidbody* hand;
  Joint* joints[3];
};

// A fighter's arm, hanging from its torso: shapes of the character template, its masses times ten
// (the hand 5 kg), elbow and wrist limited like the template's.
Arm MakeArm() {
  Arm arm{};
  auto body = [](const char* name, Vector3 at, float mass) {
    auto* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    rb->SetDrag(2);
    rb->SetMaxAngularVelocity(1000);
    return go;
  };
  auto* torso = body("Torso", {0, 1.35f, 0}, 120);
  torso->AddComponent<BoxCollider>()->SetSize({0.30f, 0.44f, 0.22f});
  auto* upper = body("Upper", {-0.23f, 1.40f, 0}, 20);
  auto* upperShape = upper->AddComponent<CapsuleCollider>();
  upperShape->SetRadius(0.055f);
  upperShape->SetHeight(0.30f);
  auto* fore = body("Fore", {-0.23f, 1.10f, 0}, 15);
  auto* foreShape = fore->AddComponent<CapsuleCollider>();
  foreShape->SetRadius(0.05f);
  foreShape->SetHeight(0.28f);
  auto* hand = body("Hand", {-0.23f, 0.90f, 0}, 5);
  hand->AddComponent<SphereCollider>()->SetRadius(0.06f);
  arm.torso = torso->GetComponent<Rigidbody>();
  arm.upper = upper->GetComponent<Rigidbody>();
  arm.fore = fore->GetComponent<Rigidbody>();
  arm.hand = hand->GetComponent<Rigidbody>();
  struct Link {
    GameObject* child;
    Rigidbody* parent;
    float anchorY;  // world height of the anchor
    float low, high, twist, side;
  };
  const Link links[3] = {{upper, arm.torso, 1.55f, -170, 60, 30, 60},
                         {fore, arm.upper, 1.25f, -140, 0, 10, 10},
                         {hand, arm.fore, 0.95f, -30, 30, 10, 10}};
  for (int i = 0; i < 3; ++i) {
    const Link& l = links[i];
    auto* j = PhysicsTest::LockedLinearJoint(l.child, l.parent, {0, l.anchorY - l.child->transform()->position().y, 0});
    j->SetAngularXMotion(ConfigurableJointMotion::Limited);
    j->SetLowAngularXLimit({l.low});
    j->SetHighAngularXLimit({l.high});
    j->SetAngularYMotion(ConfigurableJointMotion::Limited);
    j->SetAngularYLimit({l.twist});
    j->SetAngularZMotion(ConfigurableJointMotion::Limited);
    j->SetAngularZLimit({l.side});
    arm.joints[i] = j;
  }
  return arm;
}

// A new engine with a fight's solver iterations and the joint projection on.
void FreshWorld(ManualClock& clock, const Vector3& gravity) {
  Statics::ResetAll();
  Time::SetClock(&clock);
  Engine::Init();
  Physics::SetGravity(gravity);
  Physics::SetDefaultSolverIterations(12);
  Physics::SetProjectJoints(true);
}

}  // namespace

TEST_F(PhysicsTest, ArmJointsHoldUnderPunchesAndHits) {
  // What a fight does to an arm: the punch drive on the hand for a third of a second, a contact
  // punch's push on the hand or the forearm, a blast's on the upper arm.
  struct Push {
    const char* what;
    int part;  // 1 upper arm, 2 forearm, 3 hand
    Vector3 amount;
    ForceMode mode;
    int steps;
  };
  const Push pushes[] = {
      {"punch drive", 3, {0, 0, 3000}, ForceMode::Acceleration, 20},
      {"punch drive upward", 3, {0, 3000, 3000}, ForceMode::Acceleration, 20},
      {"contact push on the hand", 3, {0, 0, 500}, ForceMode::Impulse, 1},
      {"contact push on the forearm", 2, {0, 200, 500}, ForceMode::Impulse, 1},
      {"blast on the upper arm", 1, {0, 1000, -1000}, ForceMode::Impulse, 1},
  };
  for (const Push& p : pushes) {
    SCOPED_TRACE(p.what);
    FreshWorld(clock, Vector3::zero);
    Arm arm = MakeArm();
    Rigidbody* parts[4] = {arm.torso, arm.upper, arm.fore, arm.hand};
    Steps(2);  // the joints are built at the first step
    float worst = 0;
    for (int i = 0; i < 40; ++i) {
      if (i < p.steps) parts[p.part]->AddForce(p.amount, p.mode);
      Steps(1);
      for (Joint* j : arm.joints) worst = std::max(worst, Gap(j));
    }
    EXPECT_LT(worst, 0.05f);
  }
}

TEST_F(PhysicsTest, AChainPinnedToAFixedBodyComesToThePinAndStaysWhole) {
  // The arm's hand pinned where it is to a fixed body (a locked joint turning freely), the heavy
  // torso pulled away hard, as a fighter's stand lift pulls a racer pinned at the flag by one
  // limb: the chain hangs from the pin in one piece, the pin included.
  for (float pull : {0.f, 3000.f, 8000.f, 12000.f}) {
    SCOPED_TRACE(pull);
    FreshWorld(clock, {0, -20, 0});
    Arm arm = MakeArm();
    auto* anchor = GameObject::Create("Anchor");
    anchor->transform()->SetPosition({-0.23f, 0.90f, 0.5f});
    anchor->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* pin = anchor->AddComponent<ConfigurableJoint>();
    pin->SetXMotion(ConfigurableJointMotion::Locked);
    pin->SetYMotion(ConfigurableJointMotion::Locked);
    pin->SetZMotion(ConfigurableJointMotion::Locked);
    pin->SetAnchor(anchor->transform()->InverseTransformPoint(arm.hand->transform()->position()));
    pin->SetConnectedBody(arm.hand);
    Steps(2);
    float worst = 0, pinWorst = 0;
    for (int i = 0; i < 60; ++i) {
      arm.torso->AddForce({0, pull, pull}, ForceMode::Force);
      Steps(1);
      for (Joint* j : arm.joints) worst = std::max(worst, Gap(j));
      pinWorst = std::max(pinWorst, Gap(pin));
    }
    EXPECT_LT(worst, 0.06f);
    EXPECT_LT(pinWorst, 0.06f);
  }
}

TEST_F(PhysicsTest, ALightPartPressedIntoTheFloorComesOut) {
  // A shin standing 6 cm deep in the floor with a heavy body jointed on top (the weight a
  // fighter's leg carries): its foot must be out of the floor within a few steps and stay out.
  for (float load : {0.f, 60.f, 450.f}) {
    SCOPED_TRACE(load);
    FreshWorld(clock, {0, -20, 0});
    Ground();                        // top at y = 0
    constexpr float kHalf = 0.225f;  // the shin's half length
    auto* shin = GameObject::Create("Shin");
    shin->transform()->SetPosition({0, kHalf - 0.06f, 0});
    auto* shape = shin->AddComponent<CapsuleCollider>();
    shape->SetRadius(0.065f);
    shape->SetHeight(2 * kHalf);
    auto* rb = shin->AddComponent<Rigidbody>();
    rb->SetMass(4);
    if (load > 0) {
      auto* body = Box("Load", {0, 2 * kHalf - 0.06f + 0.2f, 0}, {0.3f, 0.4f, 0.3f}, true, load);
      // Held upright, as a fighter's balance holds its body: the pair may only move up and down.
      body->GetComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints(int(RigidbodyConstraints::FreezeRotation) |
                                                                           int(RigidbodyConstraints::FreezePositionX) |
                                                                           int(RigidbodyConstraints::FreezePositionZ)));
      auto* j = LockedLinearJoint(shin, body->GetComponent<Rigidbody>(), {0, kHalf, 0});
      j->SetAngularXMotion(ConfigurableJointMotion::Locked);
      j->SetAngularYMotion(ConfigurableJointMotion::Locked);
      j->SetAngularZMotion(ConfigurableJointMotion::Locked);
    }
    int deep = 0;  // steps with the foot more than 4 cm into the floor
    for (int i = 0; i < 60; ++i) {
      Steps(1);
      if (rb->position().y < kHalf - 0.04f) ++deep;
    }
    EXPECT_LE(deep, 3);
    // It stands on the floor rather than hopping off it.
    EXPECT_NEAR(rb->position().y, kHalf, 0.04f);
  }
}

}  // namespace physicstest

namespace physicstest {

// A limb lying on the floor hit down into it: the floor pushes the struck link out while its
// joints pull it back toward the chain, and the passes that put both right must go on until
// they agree rather than stop with the joints open (0.1-0.4 m after ten passes).
TEST_F(PhysicsTest, AChainOnTheFloorHitDownIntoItHoldsItsJoints) {
  struct Hit {
    const char* what;
    Vector3 push;  // on the chain's end link, as an impulse each step
    int steps;
  };
  const Hit hits[] = {{"one hard blow", {0, -3000, 500}, 1}, {"five blows in a row", {0, -500, 300}, 5}};
  for (const Hit& h : hits) {
    SCOPED_TRACE(h.what);
    FreshWorld(clock, {0, -20, 0});
    Ground();
    std::vector<Rigidbody*> chain = JointedChain({0, 0.5f, 0});
    Steps(60);  // it settles on the floor
    float worst = 0;
    for (int i = 0; i < 40; ++i) {
      if (i < h.steps) chain.back()->AddForce(h.push, ForceMode::Impulse);
      Steps(1);
      for (Rigidbody* rb : chain)
        for (Joint* j : rb->GetComponents<Joint>()) worst = std::max(worst, Gap(j));
    }
    EXPECT_LT(worst, 0.05f);
  }
}

}  // namespace physicstest
