/*
 * Runs joints through the engine's own components and checks how the bodies end up: pinned to the
 * world, stopped at angular limits, freed by a break, or drawn back by a spring. Each test builds
 * boxes, applies loads, advances the world with Steps and reads transforms afterwards. Most hold
 * one body kinematic, so that the other's motion alone shows what the joint does.
 */
#include <cmath>

#include "tests/runtime/physics/physics_fixture.h"

namespace physicstest {
using namespace rt;

namespace {
// Twist of `child` about world x relative to `parent`, in degrees.
float TwistX(Transform* parent, Transform* child) {
  // A turn about x by an angle has x = sin(half) and w = cos(half), so a 60 degree turn gives 0.5
  // and 0.866, and twice the arctangent gives 60 back with its sign.
  Quaternion rel = Quaternion::Inverse(parent->rotation()) * child->rotation();
  return 2 * std::atan2(rel.x, rel.w) * Math::Rad2Deg;
}
}  // namespace

TEST_F(PhysicsTest, FixedJointWithoutConnectedBodyPinsToTheWorld) {
  auto* go = Box("Pinned", {1, 5, 2}, {1, 1, 1}, true);
  go->AddComponent<FixedJoint>();
  // A control with no joint: its fall shows that gravity acts, so the pinned box is held by its
  // joint and not by a still world.
  auto* free = Box("Free", {4, 5, 2}, {1, 1, 1}, true);
  Steps(100);
  EXPECT_NEAR(go->transform()->position().y, 5, 0.01f);
  EXPECT_NEAR(go->transform()->position().x, 1, 0.01f);
  EXPECT_LT(free->transform()->position().y, 0);
}

TEST_F(PhysicsTest, ConfigurableJointKeepsAsymmetricAngularLimits) {
  // Each way, a torque pushes the child about the joint's x axis until it rests at the limit: a
  // strong one (one step of it would carry the child past the limit) and a gentle one, under the
  // default speed cap and under the high cap ragdolls use.
  struct Case {
    float torque;
    float limit;
    float maxAngularVelocity;
  };
  for (Case c : {Case{400, 60, 7}, Case{-400, -20, 7}, Case{4, 60, 7}, Case{-4, -20, 7}, Case{400, 60, 1000},
                 Case{-400, -20, 1000}}) {
    SCOPED_TRACE(testing::Message() << c.torque << " N m, cap " << c.maxAngularVelocity);
    // Each case needs a world without the last case's boxes. The reset comes first, and the clock
    // and gravity are set again after it.
    Statics::ResetAll();
    Time::SetClock(&clock);
    Physics::SetGravity(Vector3::zero);
    auto* parent = Box("Parent", {0, 5, 0}, {1, 1, 1}, true);
    parent->GetComponent<Rigidbody>()->SetIsKinematic(true);
    auto* child = Box("Child", {0, 4, 0}, {0.5f, 1, 0.5f}, true);
    // Half a unit above the child's centre is world (0, 4.5, 0), the middle of the parent's lower
    // face; the last check compares against that point.
    auto* j = LockedLinearJoint(child, parent->GetComponent<Rigidbody>(), {0, 0.5f, 0});
    j->SetAxis({1, 0, 0});
    j->SetSecondaryAxis({0, 1, 0});
    j->SetAngularXMotion(ConfigurableJointMotion::Limited);
    j->SetAngularYMotion(ConfigurableJointMotion::Locked);
    j->SetAngularZMotion(ConfigurableJointMotion::Locked);
    // The two limits differ in size, so swapped or mirrored signs would stop the child at the
    // wrong angle.
    j->SetLowAngularXLimit({-20});
    j->SetHighAngularXLimit({60});
    auto* rb = child->GetComponent<Rigidbody>();
    rb->SetMaxAngularVelocity(c.maxAngularVelocity);
    float extreme = 0;
    for (int i = 0; i < 400; ++i) {
      rb->AddTorque({c.torque, 0, 0});
      Steps(1);
      float a = TwistX(parent->transform(), child->transform());
      // Keeps the sign of the largest swing, so an overshoot during the run counts even if the
      // child later settles back.
      if (std::fabs(a) > std::fabs(extreme)) extreme = a;
    }
    // Folds both directions into one test: for the -20 limit, a swing of -20.5 becomes 20.5 and
    // passes against 21. A swing the wrong way would pass too, but the check of the final angle
    // catches it.
    float sign = c.limit > 0 ? 1.f : -1.f;
    EXPECT_LE(extreme * sign, c.limit * sign + 1.f) << "beyond the limit";
    EXPECT_NEAR(TwistX(parent->transform(), child->transform()), c.limit, 1.f);
    // The anchor stays where it was.
    EXPECT_LT(Vector3::Distance(child->transform()->TransformPoint({0, 0.5f, 0}), {0, 4.5f, 0}), 0.01f);
  }
}

TEST_F(PhysicsTest, HingeLimitsUseTheSameAngleSign) {
  Physics::SetGravity(Vector3::zero);
  auto* parent = Box("Parent", {0, 5, 0}, {1, 1, 1}, true);
  parent->GetComponent<Rigidbody>()->SetIsKinematic(true);
  auto* child = Box("Child", {0, 4, 0}, {0.5f, 1, 0.5f}, true);
  auto* h = child->AddComponent<HingeJoint>();
  h->SetConnectedBody(parent->GetComponent<Rigidbody>());
  h->SetAnchor({0, 0.5f, 0});
  h->SetAxis({1, 0, 0});
  h->SetUseLimits(true);
  h->SetLimits({-10, 45});
  auto* rb = child->GetComponent<Rigidbody>();
  for (int i = 0; i < 300; ++i) {
    rb->AddTorque({3, 0, 0});
    Steps(1);
  }
  // The measured twist and the hinge's own angle must agree, so a sign error in either one shows.
  EXPECT_NEAR(TwistX(parent->transform(), child->transform()), 45, 1.f);
  EXPECT_NEAR(h->angle(), 45, 1.f);
  // The torque turns round without a reset, so the child travels 55 degrees from one limit to the
  // other.
  for (int i = 0; i < 300; ++i) {
    rb->AddTorque({-3, 0, 0});
    Steps(1);
  }
  EXPECT_NEAR(h->angle(), -10, 1.f);
}

TEST_F(PhysicsTest, JointBreaksOnceAndFreesItsBodies) {
  auto* anchorGo = Box("Anchor", {0, 5, 0}, {1, 1, 1}, true);
  anchorGo->GetComponent<Rigidbody>()->SetIsKinematic(true);
  // Its top is at 4.4 and the anchor's bottom at 4.5, so the joint alone carries it and no contact
  // does.
  auto* hanging = Box("Hanging", {0, 3.9f, 0}, {1, 1, 1}, true);
  auto* j = hanging->AddComponent<FixedJoint>();
  j->SetConnectedBody(anchorGo->GetComponent<Rigidbody>());
  j->SetBreakForce(100);
  struct Breaks : ScriptBehaviour {
    int count = 0;
    float force = 0;
    void OnJointBreak(float f) override {
      ++count;
      force = f;
    }
  };
  auto* b = hanging->AddComponent<Breaks>();
  Steps(20);
  EXPECT_EQ(b->count, 0) << "its weight (9.81 N) holds";
  EXPECT_NEAR(hanging->transform()->position().y, 3.9f, 0.01f);
  auto* rb = hanging->GetComponent<Rigidbody>();
  // The first push already exceeds the limit of 100; the further ones check that a broken joint
  // does not report again. The joint is gone afterwards, so j must not be used past this point.
  for (int i = 0; i < 5; ++i) {
    rb->AddForce({0, -500, 0});
    Steps(1);
  }
  EXPECT_EQ(b->count, 1);
  // The callback receives the joint's break force, not the load that broke it.
  EXPECT_EQ(b->force, 100.f);
  EXPECT_EQ(hanging->GetComponent<FixedJoint>(), nullptr);
  Steps(30);
  EXPECT_EQ(b->count, 1);
  EXPECT_LT(hanging->transform()->position().y, 2.f);
}

TEST_F(PhysicsTest, SpringJointPullsBackToItsRange) {
  Physics::SetGravity(Vector3::zero);
  auto* a = Box("A", {0, 0, 0}, {1, 1, 1}, true);
  a->GetComponent<Rigidbody>()->SetIsKinematic(true);
  auto* b = Box("B", {0, 0, 3}, {1, 1, 1}, true);
  auto* s = b->AddComponent<SpringJoint>();
  s->SetConnectedBody(a->GetComponent<Rigidbody>());
  s->SetSpring(50);
  s->SetDamper(5);
  // The connected anchor is then given by hand as A's centre, so the distance is B's plain
  // distance from the origin: 3 at the start, 2 beyond the allowed range.
  s->SetAutoConfigureConnectedAnchor(false);
  s->SetConnectedAnchor({0, 0, 0});
  s->SetMaxDistance(1);
  Steps(300);
  // Nothing stops it passing the anchor; the spring catches it at the range's edge on either side.
  EXPECT_NEAR(std::fabs(b->transform()->position().z), 1, 0.05f);
}

}  // namespace physicstest
