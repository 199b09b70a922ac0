#include <cmath>

#include "tests/runtime/physics/physics_fixture.h"

namespace physicstest {
using namespace rt;

namespace {
// A free box of unequal inertia, turned 30 degrees, with gravity and drag off.
Rigidbody* FreeBox() {
  auto* go = GameObject::Create("Free");
  go->transform()->SetPosition({0, 10, 0});
  go->transform()->SetRotation(Quaternion::Euler(0, 0, 30));
  go->AddComponent<BoxCollider>()->SetSize({1, 2, 3});
  auto* rb = go->AddComponent<Rigidbody>();
  rb->SetMass(2);
  rb->SetUseGravity(false);
  rb->SetDrag(0);
  rb->SetAngularDrag(0);
  rb->SetMaxAngularVelocity(1000);
  return rb;
}

void ExpectNear(const Vector3& a, const Vector3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

struct ModeCase {
  ForceMode mode;
  bool scalesByStep;  // acts over the step
  bool usesMass;      // divided by mass (or inertia)
};
constexpr ModeCase kModes[] = {
    {ForceMode::Force, true, true},
    {ForceMode::Acceleration, true, false},
    {ForceMode::Impulse, false, true},
    {ForceMode::VelocityChange, false, false},
};

TEST_F(PhysicsTest, EachForceModeChangesLinearVelocityAsDefined) {
  const Vector3 f{3, -4, 5};
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(int(c.mode));
    Statics::ResetAll();
    Time::SetClock(&clock);
    Rigidbody* rb = FreeBox();
    Steps(1);
    rb->AddForce(f, c.mode);
    EXPECT_EQ(rb->velocity(), Vector3::zero) << "forces act at the next step";
    Steps(1);
    Vector3 expected = f * ((c.scalesByStep ? 0.02f : 1.f) / (c.usesMass ? 2.f : 1.f));
    ExpectNear(rb->velocity(), expected, 1e-4f);
    Steps(1);
    ExpectNear(rb->velocity(), expected, 1e-4f);  // cleared after acting once
  }
}

TEST_F(PhysicsTest, EachTorqueModeChangesAngularVelocityAsDefined) {
  const Vector3 t{2, 1, -0.5f};
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(int(c.mode));
    Statics::ResetAll();
    Time::SetClock(&clock);
    Rigidbody* rb = FreeBox();
    Steps(1);
    // Box inertia about its own axes: m/12 (b^2 + c^2), ...
    const float m = 2;
    Vector3 I{m / 12 * (4 + 9), m / 12 * (1 + 9), m / 12 * (1 + 4)};
    ExpectNear(rb->inertiaTensor(), I, 1e-4f);
    const Quaternion q = rb->rotation();  // the world inertia of the pose the step starts from
    rb->AddTorque(t, c.mode);
    Steps(1);
    Vector3 expected = t * (c.scalesByStep ? 0.02f : 1.f);
    if (c.usesMass) {
      Vector3 local = Quaternion::Inverse(q) * expected;
      expected = q * Vector3(local.x / I.x, local.y / I.y, local.z / I.z);
    }
    ExpectNear(rb->angularVelocity(), expected, 1e-4f);
  }
}

TEST_F(PhysicsTest, FrozenAxisStaysAtZeroUnderPushAndVelocityWrite) {
  Ground();
  auto* go = Box("Box", {0, 0.5f, 0}, {1, 1, 1}, true);
  auto* rb = go->GetComponent<Rigidbody>();
  rb->SetConstraints(RigidbodyConstraints::FreezePositionX);
  for (int i = 0; i < 20; ++i) {
    rb->AddForce({50, 0, 10});
    Steps(1);
  }
  EXPECT_EQ(go->transform()->position().x, 0.f);
  EXPECT_GT(go->transform()->position().z, 0.1f);
  rb->SetVelocity({5, 0, 2});
  EXPECT_EQ(rb->velocity().x, 0.f);
  EXPECT_EQ(rb->velocity().z, 2.f);
}

TEST_F(PhysicsTest, CentreOfMassDecidesTorqueOfForceAtPosition) {
  auto spin = [&](bool moveCom) {
    Statics::ResetAll();
    Time::SetClock(&clock);
    Rigidbody* rb = FreeBox();
    rb->transform()->SetRotation(Quaternion::identity);
    if (moveCom) rb->SetCenterOfMass({0, 1, 0});
    Steps(1);
    // Pushed along x at the object's origin: no torque about the centre, unless the centre moved.
    rb->AddForceAtPosition({10, 0, 0}, rb->position(), ForceMode::Impulse);
    Steps(1);
    return rb->angularVelocity();
  };
  Vector3 centred = spin(false);
  Vector3 moved = spin(true);
  EXPECT_NEAR(centred.magnitude(), 0, 1e-5f);
  // r = (0, -1, 0), J = (10, 0, 0): r x J = (0, 0, 10), about z.
  EXPECT_GT(moved.z, 1.f);
  EXPECT_NEAR(moved.x, 0, 1e-4f);
  EXPECT_NEAR(moved.y, 0, 1e-4f);
}

TEST_F(PhysicsTest, KinematicMovePositionPushesDynamicBody) {
  Ground();
  auto* pusher = Box("Pusher", {-2, 0.5f, 0}, {1, 1, 1}, true);
  auto* prb = pusher->GetComponent<Rigidbody>();
  prb->SetIsKinematic(true);
  auto* target = Box("Target", {0, 0.5f, 0}, {1, 1, 1}, true);
  Steps(5);
  for (int i = 0; i < 50; ++i) {
    prb->MovePosition(prb->position() + Vector3(0.05f, 0, 0));
    Steps(1);
  }
  EXPECT_NEAR(pusher->transform()->position().x, 0.5f, 1e-4f);
  EXPECT_GT(target->transform()->position().x, 0.9f);
}

// Pushes on a kinematic body act neither while it is kinematic nor once it moves again: a body
// held kinematic through many steps of pushes (a character carried to its start point while its
// gravity system runs) starts again at rest, not with every push it missed.
TEST_F(PhysicsTest, PushesOnAKinematicBodyAreDropped) {
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(int(c.mode));
    Statics::ResetAll();
    Time::SetClock(&clock);
    Rigidbody* rb = FreeBox();
    Steps(1);
    rb->AddForce({0, 0, 7}, c.mode);  // pending when it turns kinematic
    rb->SetIsKinematic(true);
    for (int i = 0; i < 50; ++i) {
      rb->AddForce({0, -10, 0}, c.mode);
      rb->AddTorque({0, 0, 3}, c.mode);
      Steps(1);
    }
    EXPECT_NEAR(rb->transform()->position().y, 10, 1e-5f);
    rb->SetIsKinematic(false);
    Steps(1);
    ExpectNear(rb->velocity(), Vector3::zero, 1e-5f);
    ExpectNear(rb->angularVelocity(), Vector3::zero, 1e-5f);
    // A dynamic body again takes pushes as before.
    rb->AddForce({0, 0, 2}, ForceMode::VelocityChange);
    Steps(1);
    ExpectNear(rb->velocity(), {0, 0, 2}, 1e-4f);
  }
}

TEST_F(PhysicsTest, ForceWakesSleepingBody) {
  Ground();
  auto* go = Box("Box", {0, 0.5f, 0}, {1, 1, 1}, true);
  auto* rb = go->GetComponent<Rigidbody>();
  Steps(10);
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  rb->AddForce({0, 0, 100});
  EXPECT_FALSE(rb->IsSleeping());
  Steps(5);
  EXPECT_GT(go->transform()->position().z, 0.01f);
}

TEST_F(PhysicsTest, DragAndAngularClampActEachStep) {
  Rigidbody* rb = FreeBox();
  rb->SetDrag(2);
  rb->SetMaxAngularVelocity(3);
  Steps(1);
  rb->SetVelocity({10, 0, 0});
  rb->AddTorque({0, 0, 1000}, ForceMode::VelocityChange);
  Steps(1);
  EXPECT_NEAR(rb->velocity().x, 10 * (1 - 2 * 0.02f), 1e-4f);
  EXPECT_NEAR(rb->angularVelocity().magnitude(), 3, 1e-4f);
}

TEST_F(PhysicsTest, WritingTransformOrParentTeleportsBody) {
  auto* parent = GameObject::Create("Parent");
  auto* go = Box("Box", {0, 5, 0}, {1, 1, 1}, true);
  go->transform()->SetParent(parent->transform());
  auto* rb = go->GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  Steps(1);
  go->transform()->SetPosition({3, 5, 0});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({3, 10, 0}, Vector3::down, hit));
  EXPECT_EQ(hit.collider->gameObject(), go);
  parent->transform()->SetPosition({0, 0, 4});
  Steps(1);
  EXPECT_NEAR(go->transform()->position().z, 4, 1e-5f);
  EXPECT_NEAR(go->transform()->position().x, 3, 1e-5f);
  ASSERT_TRUE(Physics::Raycast({3, 10, 4}, Vector3::down, hit));
  EXPECT_EQ(hit.collider->gameObject(), go);
}

TEST_F(PhysicsTest, CombinedFrictionAveragesMaterials) {
  // Slides on a slope whose friction average is below tan(angle), holds when above.
  auto slide = [&](float groundFriction) {
    Statics::ResetAll();
    Time::SetClock(&clock);
    auto* ground = Box("Slope", {0, 0, 0}, {20, 1, 20}, false);
    ground->transform()->SetRotation(Quaternion::Euler(20, 0, 0));  // tan 20 = 0.36
    auto* mat = Object::New<PhysicMaterial>("m");
    mat->dynamicFriction = mat->staticFriction = groundFriction;
    ground->GetComponent<Collider>()->SetSharedMaterial(mat);
    auto* box = Box("Box", ground->transform()->TransformPoint({0, 1.01f, 0}), {1, 1, 1}, true);
    box->transform()->SetRotation(ground->transform()->rotation());
    Vector3 start = box->transform()->position();
    Steps(100);
    return Vector3::Distance(box->transform()->position(), start);
  };
  EXPECT_GT(slide(0.0f), 1.0f);  // (0.6 + 0) / 2 = 0.3 < 0.36: slides
  EXPECT_LT(slide(0.6f), 0.1f);  // 0.6 holds
}

// A body's collider changed and then the body itself before the next step (as a level freezing
// does: its pieces become triggers, then their bodies kinematic): the body never reads the part's
// old shape, and the next step builds it from what the colliders are now.
TEST_F(PhysicsTest, ABodyChangedRightAfterItsColliderStepsWithTheNewShape) {
  struct Case {
    const char* name;
    bool compound;  // two colliders, so the body's shape holds the part's
    bool trigger;   // the change: the part becomes a trigger, or twice as tall
  };
  for (const Case& c : {Case{"one collider made a trigger", false, true}, Case{"one collider resized", false, false},
                        Case{"one of two made a trigger", true, true}}) {
    SCOPED_TRACE(c.name);
    Ground();
    GameObject* go = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, true);
    if (c.compound) {
      auto* other = GameObject::Create("Lid");
      other->transform()->SetParent(go->transform(), false);
      other->transform()->SetLocalPosition({0, 0.6f, 0});
      other->AddComponent<BoxCollider>()->SetSize({1, 0.2f, 1});
    }
    auto* rb = go->GetComponent<Rigidbody>();
    Steps(5);
    auto* box = go->GetComponent<BoxCollider>();
    if (c.trigger)
      box->SetIsTrigger(true);
    else
      box->SetSize({1, 2, 1});
    rb->SetIsKinematic(true);
    rb->SetDetectCollisions(false);
    rb->SetDetectCollisions(true);
    rb->SetIsKinematic(false);
    Steps(30);
    if (c.trigger && !c.compound) {
      EXPECT_LT(rb->position().y, -1.0f) << "a body of triggers only falls through the floor";
    } else if (c.trigger) {
      // It rests on the lid's bottom (its centre 0.5 above the body's).
      EXPECT_NEAR(rb->position().y, -0.5f, 0.05f);
    } else {
      EXPECT_NEAR(rb->position().y, 1.0f, 0.05f) << "it stands on its new height";
    }
    for (auto* o : FindObjectsOfType<GameObject>()) Object::DestroyImmediate(o);
  }
}

}  // namespace physicstest
