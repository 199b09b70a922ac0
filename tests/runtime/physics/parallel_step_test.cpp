// The step's parallel passes must not change a single bit: a busy scene run on one thread and on
// several gives the same bodies and the same contact events at every step.
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "runtime/physics/physics_world.h"
#include "tests/runtime/physics/physics_fixture.h"

namespace physicstest {
using namespace rt;

namespace {

// Appends the raw bits of floats to a trace.
struct Trace {
  std::vector<uint32_t> bits;
  void Add(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    bits.push_back(u);
  }
  void Add(const Vector3& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  void Add(const Quaternion& q) {
    Add(q.x);
    Add(q.y);
    Add(q.z);
    Add(q.w);
  }
  void Tag(uint32_t t) { bits.push_back(t); }
};

struct SceneLog {
  Trace trace;
  std::map<const Collider*, uint32_t> tags;  // stable names of colliders across runs
  int enters = 0, exits = 0, triggerEnters = 0;
  uint32_t TagOf(const Collider* c) const {
    auto it = tags.find(c);
    return it == tags.end() ? 0xffffffffu : it->second;
  }
};

// Writes every event it receives, with its contacts, into the scene's trace.
class Recorder : public ScriptBehaviour {
 public:
  SceneLog* log = nullptr;
  uint32_t tag = 0;
  void Record(uint32_t kind, const Collision& c) {
    log->trace.Tag(kind);
    log->trace.Tag(tag);
    log->trace.Tag(log->TagOf(c.collider()));
    log->trace.Add(c.relativeVelocity());
    log->trace.Add(c.impulse());
    log->trace.Tag(uint32_t(c.contactCount()));
    for (int i = 0; i < c.contactCount(); ++i) {
      const ContactPoint& p = c.GetContact(i);
      log->trace.Add(p.point);
      log->trace.Add(p.normal);
      log->trace.Add(p.separation);
      log->trace.Tag(log->TagOf(p.thisCollider));
      log->trace.Tag(log->TagOf(p.otherCollider));
    }
  }
  void OnCollisionEnter(const Collision& c) override {
    ++log->enters;
    Record(1, c);
  }
  void OnCollisionStay(const Collision& c) override { Record(2, c); }
  void OnCollisionExit(const Collision& c) override {
    ++log->exits;
    Record(3, c);
  }
  void OnTriggerEnter(Collider* o) override {
    ++log->triggerEnters;
    log->trace.Tag(4);
    log->trace.Tag(tag);
    log->trace.Tag(log->TagOf(o));
  }
  void OnTriggerExit(Collider* o) override {
    log->trace.Tag(5);
    log->trace.Tag(tag);
    log->trace.Tag(log->TagOf(o));
  }
};

// A bumpy static terrain of triangles.
GameObject* Terrain() {
  auto* go = GameObject::Create("Terrain");
  std::vector<Vector3> v;
  std::vector<int> t;
  const int n = 12;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j)
      v.push_back({-6 + 12.f * float(i) / n, 0.25f * std::sin(float(i) * 1.3f) * std::cos(float(j) * 0.9f),
                   -6 + 12.f * float(j) / n});
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      int a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
      t.insert(t.end(), {a, b, c, b, d, c});
    }
  go->AddComponent<MeshCollider>()->SetMesh(std::move(v), std::move(t));
  return go;
}

// Everything our layer builds: a terrain mesh, a static box, a jointed chain, a compound body, a
// convex hull and a pile of boxes, spheres and capsules, with a trigger in their way. Forces push
// things around so that contacts start and end all the time. With `sweep`, every body sweeps for
// continuous collision from the second step on (our layer never asks for it; Bullet does it).
// Forces push only in the first `pushSteps` steps (all of them when negative): then things settle
// and fall asleep.
void RunScene(SceneLog& log, int steps, bool sweep = false, int pushSteps = -1) {
  std::vector<Rigidbody*> bodies;
  std::vector<Collider*> colliders;
  auto record = [&](GameObject* go) {
    auto* r = go->AddComponent<Recorder>();
    r->log = &log;
    r->tag = uint32_t(log.tags.size());
    for (Collider* c : go->GetComponentsInChildren<Collider>()) log.tags[c] = uint32_t(log.tags.size());
    if (auto* rb = go->GetComponent<Rigidbody>()) bodies.push_back(rb);
  };
  record(Terrain());
  record(PhysicsTest::Box("Wall", {0, 1, 5.5f}, {12, 2, 0.5f}, false));
  auto* trigger = PhysicsTest::Box("Trigger", {0, 1.5f, 0}, {3, 1, 3}, false);
  trigger->GetComponent<BoxCollider>()->SetIsTrigger(true);
  record(trigger);

  for (Rigidbody* rb : PhysicsTest::JointedChain({-2, 1, 0})) record(rb->gameObject());
  // A body of several colliders on children: a compound shape.
  for (int k = 0; k < 2; ++k) {
    auto* compound = GameObject::Create("Compound" + std::to_string(k));
    compound->transform()->SetPosition({1.5f, 2.5f + 1.5f * k, -1.f + 2 * k});
    compound->AddComponent<Rigidbody>()->SetMass(2);
    auto* arm = GameObject::Create("Arm", compound->transform());
    arm->transform()->SetLocalPosition({0.5f, 0, 0});
    arm->AddComponent<BoxCollider>()->SetSize({1, 0.2f, 0.2f});
    auto* head = GameObject::Create("Head", compound->transform());
    head->transform()->SetLocalPosition({-0.3f, 0.3f, 0});
    head->AddComponent<SphereCollider>()->SetRadius(0.3f);
    record(compound);
  }
  {
    auto* hull = GameObject::Create("Hull");
    hull->transform()->SetPosition({0, 4, 2});
    auto* mc = hull->AddComponent<MeshCollider>();
    mc->SetMesh({{0, 0, 0}, {0.8f, 0, 0}, {0, 0.8f, 0}, {0, 0, 0.8f}, {0.6f, 0.6f, 0.6f}},
                {0, 1, 2, 0, 1, 3, 0, 2, 3, 1, 2, 4, 1, 3, 4, 2, 3, 4});
    mc->SetConvex(true);
    hull->AddComponent<Rigidbody>();
    record(hull);
  }
  for (int i = 0; i < 18; ++i) {
    Vector3 p{-3 + 1.1f * float(i % 6), 2.f + 0.9f * float(i / 6), -2.5f + 0.7f * float(i % 4)};
    auto* go = GameObject::Create("Loose" + std::to_string(i));
    go->transform()->SetPosition(p);
    go->transform()->SetRotation(Quaternion::Euler(7.f * i, 11.f * i, 3.f * i));
    if (i % 3 == 0)
      go->AddComponent<BoxCollider>()->SetSize({0.6f, 0.5f, 0.7f});
    else if (i % 3 == 1)
      go->AddComponent<SphereCollider>()->SetRadius(0.35f);
    else
      go->AddComponent<CapsuleCollider>()->SetHeight(1.f);
    go->AddComponent<Rigidbody>()->SetMass(0.5f + 0.1f * float(i));
    record(go);
  }

  for (int s = 0; s < steps; ++s) {
    if (sweep && s == 1) {
      auto& moving = physics_detail::World::Get()->dynamics->getNonStaticRigidBodies();
      for (int i = 0; i < moving.size(); ++i) {
        moving[i]->setCcdMotionThreshold(0.01f);
        moving[i]->setCcdSweptSphereRadius(0.1f);
      }
    }
    // Every body is flung up now and then, so contacts end and start again.
    for (size_t i = 0; (pushSteps < 0 || s < pushSteps) && i < bodies.size(); ++i) {
      bodies[i]->AddForce({(s % 60 < 30 ? 2.f : -2.f), 0, (s % 40 < 20 ? 1.5f : -1.5f) * float(i % 3)},
                          ForceMode::Acceleration);
      if ((s + int(i) * 7) % 90 == 0) bodies[i]->AddForce({0, 6, 0}, ForceMode::VelocityChange);
      bodies[i]->AddTorque({0.2f, 0.1f * float(i % 4), 0});
    }
    Engine::Run(1, 0.02);
    log.trace.Tag(0xfeedu);
    for (Rigidbody* rb : bodies) {
      log.trace.Add(rb->position());
      log.trace.Add(rb->rotation());
      log.trace.Add(rb->velocity());
      log.trace.Add(rb->angularVelocity());
      log.trace.Tag(rb->IsSleeping() ? 1u : 0u);
    }
  }
}

// Index of the first word where two traces part, for a readable failure.
size_t FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

TEST_F(PhysicsTest, ParallelStepGivesTheBodiesAndContactEventsOfTheSerialStepBitForBit) {
  // Every step here is to integrate in the islands' jobs: no body sweeps for going fast.
  constexpr int kSteps = 400;
  Physics::SetWorkerThreads(1);
  Physics::SetSweepFastBodies(false);
  SceneLog serial;
  RunScene(serial, kSteps);
  EXPECT_EQ(physics_detail::World::Get()->dispatcher->parallelPasses(), 0);
  EXPECT_EQ(physics_detail::World::Get()->dispatcher->sideJobsRun(), 0);
  EXPECT_EQ(physics_detail::World::Get()->dynamics->stepsIntegratedInIslands(), 0);

  for (int threads : {2, 4}) {
    Statics::ResetAll();
    Time::SetClock(&clock);
    Engine::Init();
    Physics::SetWorkerThreads(threads);
    Physics::SetSweepFastBodies(false);
    SceneLog parallel;
    RunScene(parallel, kSteps);
    // Most steps have enough pairs to be split over the threads, and the split passes both create
    // manifolds and release them (compound children drifting apart), which is what the replay
    // has to order.
    const auto& d = *physics_detail::World::Get()->dispatcher;
    EXPECT_GT(d.parallelPasses(), kSteps / 2) << threads << " threads";
    EXPECT_GT(d.deferredCreations(), 0) << threads << " threads";
    EXPECT_GT(d.deferredReleases(), 0) << threads << " threads";
    // The threads took the pairs dearest first, not in pair order, which the replay has to undo.
    EXPECT_GT(d.reorderedPasses(), 0) << threads << " threads";
    // Every split pass found the step's islands beside the pairs.
    EXPECT_EQ(d.sideJobsRun(), d.parallelPasses()) << threads << " threads";
    EXPECT_EQ(physics_detail::World::Get()->dynamics->stepsIntegratedInIslands(), kSteps) << threads << " threads";
    ASSERT_EQ(parallel.trace.bits.size(), serial.trace.bits.size()) << threads << " threads";
    EXPECT_TRUE(parallel.trace.bits == serial.trace.bits)
        << threads << " threads: traces part at word " << FirstDifference(parallel.trace.bits, serial.trace.bits)
        << " of " << serial.trace.bits.size();
  }
  // The scene is busy: contacts start and end, the trigger is crossed.
  EXPECT_GT(serial.enters, 100);
  EXPECT_GT(serial.exits, 50);
  EXPECT_GT(serial.triggerEnters, 5);
}

TEST_F(PhysicsTest, ParallelStepPutsTheSameBodiesToSleepAtTheSameStepsAsTheSerialStep) {
  // Every step here is to integrate in the islands' jobs: no body sweeps for going fast.
  // Pushed for a second, then left alone for long enough to rest and sleep (the trace records who
  // sleeps after every step).
  constexpr int kSteps = 700, kPushSteps = 50;
  auto sleepers = [] {
    int n = 0;
    for (Rigidbody* rb : physics_detail::World::Get()->bodies) n += rb->IsSleeping() ? 1 : 0;
    return n;
  };
  Physics::SetWorkerThreads(1);
  Physics::SetSweepFastBodies(false);
  SceneLog serial;
  RunScene(serial, kSteps, false, kPushSteps);
  EXPECT_GT(sleepers(), 1);

  Statics::ResetAll();
  Time::SetClock(&clock);
  Engine::Init();
  Physics::SetWorkerThreads(4);
  Physics::SetSweepFastBodies(false);
  SceneLog parallel;
  RunScene(parallel, kSteps, false, kPushSteps);
  EXPECT_GT(physics_detail::World::Get()->dynamics->stepsIntegratedInIslands(), kSteps / 2);
  ASSERT_EQ(parallel.trace.bits.size(), serial.trace.bits.size());
  EXPECT_TRUE(parallel.trace.bits == serial.trace.bits)
      << "traces part at word " << FirstDifference(parallel.trace.bits, serial.trace.bits) << " of "
      << serial.trace.bits.size();
}

TEST_F(PhysicsTest, BodiesThatSweepForContinuousCollisionStepOnOneThreadAndGiveItsBits) {
  constexpr int kSteps = 300;
  Physics::SetWorkerThreads(1);
  SceneLog serial;
  RunScene(serial, kSteps, true);

  Statics::ResetAll();
  Time::SetClock(&clock);
  Engine::Init();
  Physics::SetWorkerThreads(4);
  SceneLog parallel;
  RunScene(parallel, kSteps, true);
  // Only the first step, before the bodies sweep, integrates in the islands' jobs.
  EXPECT_EQ(physics_detail::World::Get()->dynamics->stepsIntegratedInIslands(), 1);
  ASSERT_EQ(parallel.trace.bits.size(), serial.trace.bits.size());
  EXPECT_TRUE(parallel.trace.bits == serial.trace.bits)
      << "traces part at word " << FirstDifference(parallel.trace.bits, serial.trace.bits) << " of "
      << serial.trace.bits.size();
  EXPECT_GT(serial.enters, 50);
}

}  // namespace physicstest
