#include <cstring>
#include <string>
#include <vector>

#include "runtime/physics/physics_world.h"
#include "tests/runtime/physics/chain_scene.h"
#include "tests/runtime/physics/physics_fixture.h"

namespace physicstest {
using namespace rt;

namespace {

// Everything observable of a step, as raw bits: a difference in the last bit of any float fails.
struct Recording {
  std::vector<uint32_t> state;  // per step, per body: position, rotation, velocity, angular velocity
  std::vector<std::string> events;
  int maxIslands = 0;        // most islands one step solved apart
  bool sharedGroup = false;  // a step had islands bound together by a shared body
  int jointBreaks = 0;
  bool sleeperSlept = false;  // the box on the pad fell asleep, then the pad woke it
  bool sleeperWoke = false;
};

class EventLog : public ScriptBehaviour {
 public:
  Recording* rec = nullptr;
  int* step = nullptr;
  void Note(const char* kind, const Collision& c) {
    std::vector<uint32_t> bits;
    Vector3 imp = c.impulse(), rel = c.relativeVelocity();
    PushBits(bits, {imp.x, imp.y, imp.z, rel.x, rel.y, rel.z});
    for (const ContactPoint& p : c.contacts()) PushBits(bits, {p.point.x, p.point.y, p.point.z, p.separation});
    std::string e = std::to_string(*step) + " " + gameObject()->name() + " " + kind + " " + c.gameObject()->name();
    for (uint32_t u : bits) e += " " + std::to_string(u);
    rec->events.push_back(std::move(e));
  }
  void OnCollisionEnter(const Collision& c) override { Note("enter", c); }
  void OnCollisionStay(const Collision& c) override { Note("stay", c); }
  void OnCollisionExit(const Collision& c) override { Note("exit", c); }
  void OnJointBreak(float) override {
    ++rec->jointBreaks;
    rec->events.push_back(std::to_string(*step) + " " + gameObject()->name() + " break");
  }
};

// With bulletsWalk the step walks the islands with Bullet's own code, for comparison.
Recording RunScene(int threads, ManualClock& clock, bool bulletsWalk = false) {
  Statics::ResetAll();
  Time::SetClock(&clock);
  Engine::Init();
  Physics::SetWorkerThreads(threads);
  Recording rec;
  int step = 0;
  auto log = [&](Rigidbody* rb) {
    auto* l = rb->gameObject()->AddComponent<EventLog>();
    l->rec = &rec;
    l->step = &step;
  };

  PhysicsTest::Ground();
  std::vector<Rigidbody*> bodies;
  auto add = [&](const std::vector<Rigidbody*>& chain) {
    for (Rigidbody* rb : chain) {
      bodies.push_back(rb);
      log(rb);
    }
  };
  // Two chains that fall onto each other, two apart, and two lying across a kinematic platform.
  add(Chain("A", {0, 0.6f, -1.2f}, 6, 14));
  add(Chain("B", {0, 0.6f, 0.4f}, 6, -16));
  add(Chain("C", {0, 0.6f, 5}, 5, 9));
  add(Chain("D", {0, 0.6f, 9}, 5, -11));
  auto* platform = PhysicsTest::Box("Platform", {0, 1.0f, -8}, {3, 0.4f, 4}, true);
  Rigidbody* kin = platform->GetComponent<Rigidbody>();
  kin->SetIsKinematic(true);
  add(Chain("E", {0.6f, 1.5f, -9.2f}, 4, 80));
  add(Chain("F", {-0.6f, 1.5f, -6.8f}, 4, -80));
  // One link of E also hangs from the platform by a joint.
  {
    auto* j = bodies[bodies.size() - 8]->gameObject()->AddComponent<ConfigurableJoint>();
    j->SetConnectedBody(kin);
    j->SetAngularXMotion(ConfigurableJointMotion::Free);
  }
  // A joint weak enough to break once the chain swings.
  {
    auto* j = bodies[3]->gameObject()->GetComponent<ConfigurableJoint>();
    j->SetBreakForce(60);
  }
  // Lone boxes: islands of one body.
  for (int i = 0; i < 5; ++i) {
    auto* go = PhysicsTest::Box("Lone" + std::to_string(i), {1.5f, 0.5f + 0.6f * i, 3.f * i - 6}, {0.3f, 0.3f, 0.3f},
                                true, 0.5f);
    bodies.push_back(go->GetComponent<Rigidbody>());
    log(bodies.back());
  }

  // A box put to sleep on the ground, until a kinematic pad slides into it.
  auto* pad = PhysicsTest::Box("Pad", {8, 0.3f, 0}, {1, 0.4f, 1}, true)->GetComponent<Rigidbody>();
  pad->SetIsKinematic(true);
  Rigidbody* sleeper = PhysicsTest::Box("Sleeper", {6, 0.21f, 0}, {0.4f, 0.4f, 0.4f}, true)->GetComponent<Rigidbody>();
  log(sleeper);

  physics_detail::World::Ensure().dynamics->SetWalkIslands(!bulletsWalk);
  for (step = 0; step < 400; ++step) {
    kin->MovePosition({0, 1.0f + 0.3f * float(step % 60) / 60.f, -8 + 0.01f * float(step % 120)});
    if (step >= 300) pad->MovePosition({8 - 0.02f * float(step - 300), 0.3f, 0});
    if (step == 100) sleeper->Sleep();
    if (step == 299) rec.sleeperSlept = sleeper->IsSleeping();
    for (size_t i = 0; i < bodies.size(); ++i) {
      float phase = float((step + int(i) * 7) % 80) / 80.f;
      bodies[i]->AddForce({0, 0, (phase < 0.5f ? 6.f : -6.f) * float(1 + i % 4)}, ForceMode::Acceleration);
      bodies[i]->AddTorque({0.4f * (phase - 0.5f), 0, 0.15f * float(i % 3)});
    }
    rt::Engine::Run(1, 0.02);
    if (auto* w = physics_detail::World::Get()) {
      rec.maxIslands = std::max(rec.maxIslands, w->solver->lastIslandCount());
      rec.sharedGroup |= w->solver->lastGroupCount() < w->solver->lastIslandCount();
    }
    for (Rigidbody* rb : bodies) {
      if (!rb) continue;
      Vector3 p = rb->position(), v = rb->velocity(), av = rb->angularVelocity();
      Quaternion q = rb->rotation();
      PushBits(rec.state, {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, av.x, av.y, av.z});
    }
    Vector3 p = sleeper->position(), v = sleeper->velocity();
    PushBits(rec.state, {p.x, p.y, p.z, v.x, v.y, v.z});
  }
  rec.sleeperWoke = !sleeper->IsSleeping();
  Statics::ResetAll();
  Time::SetClock(nullptr);
  return rec;
}

// Every bit of every step, every event and every break the same.
void ExpectSameRun(const Recording& want, const Recording& got) {
  ASSERT_EQ(want.state.size(), got.state.size());
  const size_t perStep = want.state.size() / 400;
  for (size_t i = 0; i < want.state.size(); ++i)
    ASSERT_EQ(want.state[i], got.state[i]) << "step " << i / perStep << ", value " << i % perStep;
  EXPECT_EQ(want.events, got.events);
  EXPECT_EQ(want.jointBreaks, got.jointBreaks);
}

TEST_F(PhysicsTest, IslandsSolvedOnFourThreadsGiveTheSerialBatchedBitsEveryStep) {
  Recording serial = RunScene(1, clock);
  Recording parallel = RunScene(4, clock);

  // The serial run batches islands as the plain solver does; the parallel one really split them,
  // bound the two chains on the platform together and broke the weak joint.
  EXPECT_EQ(serial.maxIslands, 0);
  EXPECT_GE(parallel.maxIslands, 6);
  EXPECT_TRUE(parallel.sharedGroup);
  EXPECT_EQ(serial.jointBreaks, 1);
  auto touched = [&](const std::string& a, const std::string& b) {
    for (const std::string& e : serial.events)
      if (e.find(" " + a) != std::string::npos && e.find(" enter " + b) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(touched("A.", "B.")) << "the two chains collide";
  EXPECT_TRUE(touched("E.", "Platform") && touched("F.", "Platform"));

  ExpectSameRun(serial, parallel);
}

TEST_F(PhysicsTest, OurIslandWalkGivesTheBitsOfBulletsOwnOnOneAndFourThreads) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const Recording want = RunScene(threads, clock, true);
    const Recording got = RunScene(threads, clock, false);
    // The scene went through a sleeping island and its waking by a kinematic body.
    EXPECT_TRUE(want.sleeperSlept && want.sleeperWoke);
    ExpectSameRun(want, got);
  }
}

}  // namespace
}  // namespace physicstest
