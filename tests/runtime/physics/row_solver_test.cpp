#include "runtime/physics/row_solver.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/physics/physics_world.h"
#include "tests/runtime/physics/chain_scene.h"
#include "tests/runtime/physics/physics_fixture.h"

namespace physicstest {
namespace {
using rt::physics_detail::RowSolver;

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Bullet keeps its split-impulse row function to itself.
struct StockRows : btSequentialImpulseConstraintSolver {
  btSingleConstraintRowSolver push() const { return m_resolveSplitPenetrationImpulse; }
};

class RandomRows {
 public:
  explicit RandomRows(unsigned seed) : rng_(seed) {}
  float U(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  bool Chance(float p) { return U(0, 1) < p; }
  // The padding lane gets noise too: it must not leak into the result.
  btVector3 V(float r) {
    btVector3 v(U(-r, r), U(-r, r), U(-r, r));
    v.m_floats[3] = U(-r, r);
    return v;
  }

  void Body(btSolverBody& b, btRigidBody* original) {
    b.m_deltaLinearVelocity = V(2);
    b.m_deltaAngularVelocity = V(3);
    b.m_pushVelocity = V(0.5f);
    b.m_turnVelocity = V(0.5f);
    const float inv = U(0.05f, 2);
    b.m_invMass = btVector3(inv, inv, inv);
    // Frozen axes as the engine sets them, or arbitrary factors.
    b.m_linearFactor = Chance(0.3f) ? btVector3(0, 1, 1) : Chance(0.5f) ? btVector3(1, 1, 1) : V(1);
    b.m_angularFactor = Chance(0.3f) ? btVector3(1, 0, 0) : Chance(0.5f) ? btVector3(1, 1, 1) : V(1);
    b.m_originalBody = original;
  }

  btSolverConstraint Row() {
    btSolverConstraint c;
    c.m_relpos1CrossNormal = V(1);
    c.m_contactNormal1 = V(1);
    c.m_relpos2CrossNormal = V(1);
    c.m_contactNormal2 = Chance(0.5f) ? -c.m_contactNormal1 : V(1);
    c.m_angularComponentA = V(2);
    c.m_angularComponentB = V(2);
    c.m_appliedImpulse = U(-1, 1);
    c.m_appliedPushImpulse = U(0, 1);
    c.m_friction = U(0, 1);
    // A few rows without effective mass: their residual is infinite or not a number.
    c.m_jacDiagABInv = Chance(0.01f) ? 0.f : U(0.05f, 3);
    c.m_rhs = U(-3, 3);
    c.m_cfm = Chance(0.5f) ? 0.f : U(0, 0.1f);
    c.m_lowerLimit = Chance(0.4f) ? 0.f : U(-2, 0);
    c.m_upperLimit = Chance(0.2f) ? 1e10f : U(0, 2);
    c.m_rhsPenetration = Chance(0.35f) ? 0.f : U(-1, 1);
    return c;
  }

 private:
  std::mt19937 rng_;
};

void ExpectSameBits(const btVector3& want, const btVector3& got, const std::string& what) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Bits(want[i]), Bits(got[i])) << what << "[" << i << "]";
}

TEST(RowSolverTest, RandomRowsGiveTheStockRowFunctionsBitsRowAfterRow) {
  StockRows stock;
  const btSingleConstraintRowSolver push = stock.push();
  ASSERT_NE(push, nullptr);
  struct Kind {
    const char* name;
    btSingleConstraintRowSolver stock, ours;
  } kinds[] = {
      {"generic", stock.getScalarConstraintRowSolverGeneric(), &RowSolver::SolveGeneric},
      {"lower limit", stock.getScalarConstraintRowSolverLowerLimit(), &RowSolver::SolveLowerLimit},
      {"push", push, &RowSolver::SolvePush},
  };
  // Only compared with null, never used.
  btRigidBody original(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, nullptr));

  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    RandomRows random(20261227);
    // Rows chain on a few bodies, the last one fixed, as an island's rows do.
    constexpr int kBodies = 4;
    btSolverBody want[kBodies], got[kBodies];
    for (int i = 0; i < kBodies; ++i) {
      random.Body(want[i], i == kBodies - 1 ? nullptr : &original);
      got[i] = want[i];
    }
    int atLower = 0, atUpper = 0, between = 0, pushless = 0;
    for (int n = 0; n < 4000; ++n) {
      const int a = int(random.U(0, kBodies - 0.001f));
      // Now and then a row of one body with itself: both halves apply, one after the other.
      const int b = random.Chance(0.05f) ? a : (a + 1 + int(random.U(0, kBodies - 1.001f))) % kBodies;
      btSolverConstraint c = random.Row(), d = c;
      const float r1 = kind.stock(want[a], want[b], c);
      const float r2 = kind.ours(got[a], got[b], d);
      ASSERT_EQ(Bits(r1), Bits(r2)) << "residual of row " << n;
      ASSERT_EQ(Bits(c.m_appliedImpulse), Bits(d.m_appliedImpulse)) << "row " << n;
      ASSERT_EQ(Bits(c.m_appliedPushImpulse), Bits(d.m_appliedPushImpulse)) << "row " << n;
      for (int i = 0; i < kBodies; ++i) {
        const std::string at = "row " + std::to_string(n) + " body " + std::to_string(i);
        ExpectSameBits(want[i].m_deltaLinearVelocity, got[i].m_deltaLinearVelocity, at + " linear");
        ExpectSameBits(want[i].m_deltaAngularVelocity, got[i].m_deltaAngularVelocity, at + " angular");
        ExpectSameBits(want[i].m_pushVelocity, got[i].m_pushVelocity, at + " push");
        ExpectSameBits(want[i].m_turnVelocity, got[i].m_turnVelocity, at + " turn");
      }
      const float applied = kind.ours == &RowSolver::SolvePush ? d.m_appliedPushImpulse : d.m_appliedImpulse;
      if (kind.ours == &RowSolver::SolvePush && d.m_rhsPenetration == 0) ++pushless;
      else if (applied == d.m_lowerLimit) ++atLower;
      else if (applied == d.m_upperLimit) ++atUpper;
      else ++between;
      // Keep the velocities in range, as iterations converging do.
      for (btSolverBody* pool : {want, got})
        for (int i = 0; i < kBodies; ++i)
          if (pool[i].m_deltaLinearVelocity.length2() > 1e4f || pool[i].m_pushVelocity.length2() > 1e4f) {
            pool[i].m_deltaLinearVelocity *= 0.01f;
            pool[i].m_deltaAngularVelocity *= 0.01f;
            pool[i].m_pushVelocity *= 0.01f;
            pool[i].m_turnVelocity *= 0.01f;
          }
    }
    // Every outcome of the clamp was exercised.
    EXPECT_GT(atLower, 200);
    EXPECT_GT(between, 200);
    if (kind.ours == &RowSolver::SolveGeneric) {
      EXPECT_GT(atUpper, 200);
    } else {
      EXPECT_EQ(atUpper, 0) << "one-sided rows never stop at the upper limit";
    }
    if (kind.ours == &RowSolver::SolvePush) {
      EXPECT_GT(pushless, 200);
    }
  }
}

// Jointed chains thrown onto each other and the ground, a box sliding with friction and boxes
// pushed out of the ground, solved
// by Bullet's solver or ours (islands batched, split impulse on, as the world sets it).
struct SceneRun {
  std::vector<uint32_t> state;
  long iterationsOurs = 0;
  int steps = 0;
};

SceneRun RunScene(bool ours, int iterations, rt::ManualClock& clock) {
  rt::Statics::ResetAll();
  rt::Time::SetClock(&clock);
  rt::Engine::Init();
  rt::Physics::SetWorkerThreads(1);
  rt::Physics::SetDefaultSolverIterations(iterations);
  PhysicsTest::Ground();
  std::vector<rt::Rigidbody*> bodies;
  for (auto* rb : Chain("A", {0, 0.6f, -1.2f}, 7, 14)) bodies.push_back(rb);
  for (auto* rb : Chain("B", {0, 0.6f, 0.4f}, 7, -16)) bodies.push_back(rb);
  for (auto* rb : Chain("C", {0.3f, 3.5f, -0.4f}, 3, 40)) bodies.push_back(rb);
  auto* slider = PhysicsTest::Box("Slider", {0, 0.3f, 4}, {0.6f, 0.5f, 0.8f}, true, 2)->GetComponent<rt::Rigidbody>();
  slider->SetVelocity({0, 0, -6});
  bodies.push_back(slider);
  // Boxes starting deep in the ground and in each other: split-impulse pushes.
  for (int i = 0; i < 3; ++i) {
    auto* go = PhysicsTest::Box("Sunk" + std::to_string(i), {1.2f, 0.1f + 0.35f * i, 2.f + 0.1f * i}, {0.5f, 0.5f, 0.5f},
                                true, 1 + i);
    bodies.push_back(go->GetComponent<rt::Rigidbody>());
  }

  btSequentialImpulseConstraintSolver stock;
  RowSolver rows;
  auto* world = rt::physics_detail::World::Get();
  world->dynamics->setConstraintSolver(ours ? static_cast<btConstraintSolver*>(&rows) : &stock);

  SceneRun run;
  for (int step = 0; step < 360; ++step) {
    for (size_t i = 0; i < bodies.size(); ++i) {
      const float phase = float((step + int(i) * 7) % 80) / 80.f;
      bodies[i]->AddForce({0, 0, (phase < 0.5f ? 6.f : -6.f) * float(1 + i % 4)}, rt::ForceMode::Acceleration);
      bodies[i]->AddTorque({0.4f * (phase - 0.5f), 0, 0.15f * float(i % 3)});
    }
    rt::Engine::Run(1, 0.02);
    ++run.steps;
    for (rt::Rigidbody* rb : bodies) {
      const rt::Vector3 p = rb->position(), v = rb->velocity(), av = rb->angularVelocity();
      const rt::Quaternion q = rb->rotation();
      PushBits(run.state, {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, av.x, av.y, av.z});
    }
  }
  run.iterationsOurs = rows.iterationsSolved();
  world->dynamics->setConstraintSolver(world->solver.get());
  rt::Statics::ResetAll();
  rt::Time::SetClock(nullptr);
  return run;
}

TEST_F(PhysicsTest, ScenesSolvedByOurRowsGiveBulletsBitsEveryStep) {
  for (int iterations : {12, 4}) {
    SCOPED_TRACE("iterations " + std::to_string(iterations));
    const SceneRun want = RunScene(false, iterations, clock);
    const SceneRun got = RunScene(true, iterations, clock);
    EXPECT_EQ(want.iterationsOurs, 0);
    // Velocity and split-impulse iterations every step at least.
    EXPECT_GE(got.iterationsOurs, long(got.steps) * (iterations + 1));
    ASSERT_EQ(want.state.size(), got.state.size());
    const size_t perStep = want.state.size() / size_t(want.steps);
    for (size_t i = 0; i < want.state.size(); ++i)
      ASSERT_EQ(want.state[i], got.state[i]) << "step " << i / perStep << ", value " << i % perStep;
  }
}

}  // namespace
}  // namespace physicstest
