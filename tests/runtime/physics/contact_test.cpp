#include "tests/runtime/physics/physics_fixture.h"

namespace physicstest {
using namespace rt;

namespace {
struct Log {
  int enter = 0, stay = 0, exit = 0;
  int tEnter = 0, tStay = 0, tExit = 0;
  Vector3 enterNormal;
  Collider* other = nullptr;
  Rigidbody* otherBody = nullptr;
  Vector3 relVel;
  Vector3 impulse;
};

class Listener : public ScriptBehaviour {
 public:
  Log log;
  bool destroySelfOnEnter = false;
  void OnCollisionEnter(const Collision& c) override {
    ++log.enter;
    log.other = c.collider();
    log.otherBody = c.rigidbody();
    log.relVel = c.relativeVelocity();
    log.impulse = c.impulse();
    if (c.contactCount() > 0) log.enterNormal = c.GetContact(0).normal;
    if (destroySelfOnEnter) Destroy(this);
  }
  void OnCollisionStay(const Collision&) override { ++log.stay; }
  void OnCollisionExit(const Collision&) override { ++log.exit; }
  void OnTriggerEnter(Collider* o) override {
    ++log.tEnter;
    log.other = o;
  }
  void OnTriggerStay(Collider*) override { ++log.tStay; }
  void OnTriggerExit(Collider*) override { ++log.tExit; }
};
}  // namespace

TEST_F(PhysicsTest, DroppedBoxEntersOnceStaysEveryStepAndExitsWhenLifted) {
  auto* ground = Ground();
  auto* groundLog = ground->AddComponent<Listener>();
  auto* box = Box("Box", {0, 1.5f, 0}, {1, 1, 1}, true);
  auto* l = box->AddComponent<Listener>();
  // Fall until the first contact.
  int steps = 0;
  while (l->log.enter == 0 && steps < 200) {
    Steps(1);
    ++steps;
  }
  ASSERT_EQ(l->log.enter, 1);
  EXPECT_EQ(groundLog->log.enter, 1);
  EXPECT_NEAR(l->log.enterNormal.y, 1, 1e-3f) << "from the ground toward the box";
  EXPECT_NEAR(groundLog->log.enterNormal.y, -1, 1e-3f);
  EXPECT_EQ(l->log.other, ground->GetComponent<Collider>());
  EXPECT_EQ(l->log.otherBody, nullptr);
  EXPECT_GT(l->log.relVel.y, 3.f) << "ground relative to the falling box, before the solver";
  EXPECT_GT(l->log.impulse.y, 0.f);
  // 10 s of rest: a stay every step, no flicker.
  l->log.stay = 0;
  groundLog->log.stay = 0;
  Steps(500);
  EXPECT_EQ(l->log.enter, 1);
  EXPECT_EQ(l->log.exit, 0);
  EXPECT_EQ(l->log.stay, 500);
  EXPECT_EQ(groundLog->log.stay, 500);
  // Lifted away.
  box->transform()->SetPosition({0, 3, 0});
  box->GetComponent<Rigidbody>()->SetVelocity(Vector3::zero);
  Steps(1);
  EXPECT_EQ(l->log.exit, 1);
  EXPECT_EQ(groundLog->log.exit, 1);
  Steps(3);
  EXPECT_EQ(l->log.exit, 1);
}

TEST_F(PhysicsTest, TriggerReportsEnterAndExitWithoutStoppingTheBody) {
  auto* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, false);
  zone->GetComponent<Collider>()->SetIsTrigger(true);
  auto* zoneLog = zone->AddComponent<Listener>();
  auto* ball = GameObject::Create("Ball");
  ball->transform()->SetPosition({0, 0, -3});
  ball->AddComponent<SphereCollider>()->SetRadius(0.25f);
  auto* rb = ball->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  auto* ballLog = ball->AddComponent<Listener>();
  rb->SetVelocity({0, 0, 5});
  Steps(70);  // 7 m
  EXPECT_EQ(ballLog->log.tEnter, 1);
  EXPECT_EQ(ballLog->log.tExit, 1);
  EXPECT_GT(ballLog->log.tStay, 10);
  EXPECT_EQ(zoneLog->log.tEnter, 1);
  EXPECT_EQ(zoneLog->log.tExit, 1);
  EXPECT_EQ(ballLog->log.other, zone->GetComponent<Collider>());
  EXPECT_EQ(ballLog->log.enter, 0);
  EXPECT_NEAR(rb->velocity().z, 5, 1e-4f);
  EXPECT_NEAR(ball->transform()->position().z, 4, 1e-3f);
}

TEST_F(PhysicsTest, LayersIgnoredInTheMatrixPassThrough) {
  Physics::IgnoreLayerCollision(8, 9);
  auto* ground = Ground();
  ground->SetLayer(8);
  auto* a = Box("A", {0, 1, 0}, {1, 1, 1}, true);
  a->SetLayer(9);
  auto* b = Box("B", {3, 1, 0}, {1, 1, 1}, true);
  b->SetLayer(10);
  auto* la = a->AddComponent<Listener>();
  Steps(50);
  EXPECT_LT(a->transform()->position().y, -1.f) << "fell through the ground";
  EXPECT_NEAR(b->transform()->position().y, 0.5f, 0.02f);
  EXPECT_EQ(la->log.enter, 0);
  // Moving the resting one to the ignored layer drops it too.
  b->SetLayer(9);
  Steps(20);
  EXPECT_LT(b->transform()->position().y, 0.f);
}

TEST_F(PhysicsTest, IgnoredColliderPairPassesThrough) {
  auto* ground = Ground();
  auto* a = Box("A", {0, 1, 0}, {1, 1, 1}, true);
  Physics::IgnoreCollision(a->GetComponent<Collider>(), ground->GetComponent<Collider>());
  Steps(50);
  EXPECT_LT(a->transform()->position().y, -1.f);
}

TEST_F(PhysicsTest, ChildColliderReportsThroughItsBodyAndDestroyedReceiverGetsNoMore) {
  Ground();
  auto* body = GameObject::Create("Body");
  body->transform()->SetPosition({0, 1, 0});
  auto* rb = body->AddComponent<Rigidbody>();
  auto* child = GameObject::Create("Child", body->transform());
  child->transform()->SetLocalPosition({0, -0.25f, 0});
  child->AddComponent<BoxCollider>()->SetSize({1, 0.5f, 1});
  auto* onBody = body->AddComponent<Listener>();
  auto* onChild = child->AddComponent<Listener>();
  auto* doomed = child->AddComponent<Listener>();
  doomed->destroySelfOnEnter = true;
  auto* afterDoomed = child->AddComponent<Listener>();
  doomed->SetEnabled(false);  // disabled behaviours still get contact callbacks
  Ref<Listener> doomedRef(doomed);
  Steps(100);
  EXPECT_EQ(onBody->log.enter, 1);
  EXPECT_EQ(onChild->log.enter, 1);
  EXPECT_EQ(afterDoomed->log.enter, 1);
  EXPECT_FALSE(doomedRef);
  EXPECT_EQ(rb->transform()->position().y, body->transform()->position().y);
  EXPECT_NEAR(body->transform()->position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, DestroyedByEarlierCallbackInSameDeliveryGetsNothingMore) {
  // Two boxes land in the same step; the first one's receiver destroys the second's.
  Ground();
  auto* a = Box("A", {-2, 1, 0}, {1, 1, 1}, true);
  auto* b = Box("B", {2, 1, 0}, {1, 1, 1}, true);
  static int calls;
  calls = 0;
  struct Killer : ScriptBehaviour {
    Ref<ScriptBehaviour> victim;
    void OnCollisionEnter(const Collision&) override {
      ++calls;
      if (auto* v = victim.get()) Destroy(v);
    }
  };
  auto* ka = a->AddComponent<Killer>();
  auto* kb = b->AddComponent<Killer>();
  ka->victim = kb;
  kb->victim = ka;
  Steps(100);
  EXPECT_EQ(calls, 1);
}

}  // namespace physicstest

namespace physicstest {
using namespace rt;

namespace {
// Takes a collider out of the world when the joint on its object breaks.
class DisableOnBreak : public ScriptBehaviour {
 public:
  Collider* target = nullptr;
  void OnJointBreak(float) override { target->SetEnabled(false); }
};
}  // namespace

// Contacts are collected while the poses are written back, before joints break: a break whose
// callback takes a touching collider away must leave no pair of it behind, so that collider
// enters anew when it comes back (on the serial step and on the pool alike).
TEST_F(PhysicsTest, AColliderTakenAwayByABreakCallbackEntersAnewWhenItComesBack) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Statics::ResetAll();
    Time::SetClock(&clock);
    Engine::Init();
    Physics::SetWorkerThreads(threads);
    Ground();
    auto* resting = Box("Resting", {0, 0.5f, 0}, {1, 1, 1}, true);
    auto* log = resting->AddComponent<Listener>();
    auto* anchor = Box("Anchor", {4, 5, 0}, {1, 1, 1}, true);
    anchor->GetComponent<Rigidbody>()->SetIsKinematic(true);
    auto* hanging = Box("Hanging", {4, 3.9f, 0}, {1, 1, 1}, true);
    auto* joint = hanging->AddComponent<FixedJoint>();
    joint->SetConnectedBody(anchor->GetComponent<Rigidbody>());
    joint->SetBreakForce(100);
    auto* breaker = hanging->AddComponent<DisableOnBreak>();
    breaker->target = resting->GetComponent<Collider>();
    Steps(10);
    ASSERT_EQ(log->log.enter, 1);
    ASSERT_GT(log->log.stay, 0);
    // The pull that breaks the joint, in one step.
    hanging->GetComponent<Rigidbody>()->AddForce({0, -5000, 0});
    Steps(1);
    ASSERT_EQ(hanging->GetComponent<FixedJoint>(), nullptr);
    ASSERT_FALSE(breaker->target->enabled());
    const int stays = log->log.stay;
    breaker->target->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(log->log.enter, 2) << "back on the ground: a new contact";
    EXPECT_EQ(log->log.stay, stays);
  }
}

// A body thrown at a floor faster than its thickness per step stops on it: it neither ends inside
// the floor nor passes through. The floor is a 1 m slab, a hit's throw tens of metres a second.
TEST_F(PhysicsTest, FastBodyStopsOnTheFloorInsteadOfPassingIn) {
  struct Throw {
    Vector3 size;  // a box the size of a part of a fighter
    Vector3 velocity;
  };
  for (const Throw& t : {Throw{{0.12f, 0.12f, 0.12f}, {0, -80, 0}}, Throw{{0.13f, 0.45f, 0.13f}, {0, -40, 30}},
                         Throw{{0.30f, 0.44f, 0.22f}, {0, -83, -20}}}) {
    SCOPED_TRACE(t.velocity.y);
    Ground();  // top at y = 0, bottom at y = -1
    auto* go = Box("Thrown", {0, 0.6f, 0}, t.size, true);
    auto* rb = go->GetComponent<Rigidbody>();
    rb->SetVelocity(t.velocity);
    float lowest = 1e9f;
    for (int i = 0; i < 30; ++i) {
      Steps(1);
      lowest = std::min(lowest, rb->position().y);
    }
    // Its centre never went below the floor's top by more than its half height.
    EXPECT_GT(lowest, -0.5f * t.size.y);
    EXPECT_GT(rb->position().y, 0);
    Object::DestroyImmediate(go);
    for (auto* g : FindObjectsOfType<GameObject>()) Object::DestroyImmediate(g);  // the floor
  }
}

// Small bodies left lying in or on a floor: their speed stays that of what happens to them. A
// body without a collider (or with a trigger only) touches nothing and falls freely through the
// floor; a small box set down with its centre inside the floor is pushed out and comes to rest.
// None may be held in place while its speed grows step by step (released, it would be flung).
TEST_F(PhysicsTest, SmallBodiesInAFloorKeepTheSpeedOfWhatHappensToThem) {
  struct Case {
    const char* name;
    bool collider;
    float startY;  // the floor's top is at 0, its bottom at -1
    bool trigger = false;
  };
  for (const Case& c :
       {Case{"no collider, above the floor", false, 0.2f}, Case{"no collider, in the floor", false, -0.1f},
        Case{"small box, half in the floor", true, 0.0f}, Case{"small box, inside the floor", true, -0.1f},
        Case{"trigger box, above the floor", false, 0.2f, true}}) {
    SCOPED_TRACE(c.name);
    Ground();
    auto* go = GameObject::Create("Small");
    go->transform()->SetPosition({0, c.startY, 0});
    if (c.collider || c.trigger) go->AddComponent<BoxCollider>()->SetSize({0.05f, 0.03f, 0.08f});
    if (c.trigger) go->GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetMass(0.05f);
    const int steps = 60;
    for (int i = 0; i < steps; ++i) Steps(1);
    const float g = std::fabs(Physics::gravity().y), t = steps * 0.02f;
    if (c.collider) {
      EXPECT_LT(rb->velocity().magnitude(), 0.5f) << "at rest on the floor";
      EXPECT_GT(rb->position().y, 0.0f) << "pushed out of the floor";
    } else {
      // Free fall from rest (no drag): v = g t, and far below the floor by now.
      EXPECT_NEAR(rb->velocity().y, -g * t, 0.05f * g * t);
      EXPECT_LT(rb->position().y, -1.5f) << "fell through";
    }
    for (auto* o : FindObjectsOfType<GameObject>()) Object::DestroyImmediate(o);
  }
}

}  // namespace physicstest
