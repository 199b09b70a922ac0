#include "runtime/physics/row_solver.h"

#include <cmath>
#include <cstring>
#include <memory>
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

  // Factors one (as most of a fighter's bodies have), or frozen axes as the engine sets them, or
  // arbitrary ones.
  void Body(btSolverBody& b, btRigidBody* original, bool unitLinear, bool unitAngular) {
    b.m_deltaLinearVelocity = V(2);
    b.m_deltaAngularVelocity = V(3);
    b.m_pushVelocity = V(0.5f);
    b.m_turnVelocity = V(0.5f);
    const float inv = U(0.05f, 2);
    b.m_invMass = btVector3(inv, inv, inv);
    b.m_linearFactor = unitLinear ? btVector3(1, 1, 1) : Chance(0.5f) ? btVector3(0, 1, 1) : V(1);
    b.m_angularFactor = unitAngular ? btVector3(1, 1, 1) : Chance(0.5f) ? btVector3(1, 0, 0) : V(1);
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
    // Rows chain on a few bodies, as an island's rows do: two with every factor one, one with
    // other angular factors, one with other linear ones, the last one fixed.
    constexpr int kBodies = 5;
    btSolverBody want[kBodies], got[kBodies];
    for (int i = 0; i < kBodies; ++i) {
      random.Body(want[i], i == kBodies - 1 ? nullptr : &original, i != 3, i != 2);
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
      if (kind.ours == &RowSolver::SolvePush && d.m_rhsPenetration == 0)
        ++pushless;
      else if (applied == d.m_lowerLimit)
        ++atLower;
      else if (applied == d.m_upperLimit)
        ++atUpper;
      else
        ++between;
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
    auto* go = PhysicsTest::Box("Sunk" + std::to_string(i), {1.2f, 0.1f + 0.35f * i, 2.f + 0.1f * i},
                                {0.5f, 0.5f, 0.5f}, true, 1 + i);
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

// A bare Bullet world with what the fighters' scenes lack: joint rows with iteration counts of
// their own (more and fewer than the world's, two of them on one pair of bodies), a body held to the fixed body, a
// kinematic body shoving boxes, a joint without rows to a kinematic body nothing else touches, rolling friction, boxes
// sunk into the ground, and the early stop on a residual.
struct RawCase {
  const char* name;
  int iterations;
  float residualThreshold;
  bool overrides;  // joints asking for 3 or three times the world's iterations
  bool coneTwist;  // a constraint that solves itself: the whole solve is Bullet's
};

struct RawRun {
  std::vector<uint32_t> state;
  long iterationsOurs = 0;
  int earlyStops = 0;
};

class RawScene {
 public:
  RawScene(bool ours, const RawCase& k) {
    // Bullet's own ways of combining friction and restitution (the engine's world sets its own).
    gCalculateCombinedFrictionCallback = &btManifoldResult::calculateCombinedFriction;
    gCalculateCombinedRestitutionCallback = &btManifoldResult::calculateCombinedRestitution;
    if (ours)
      solver_ = std::make_unique<RowSolver>();
    else
      solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher_, &broadphase_, solver_.get(), &config_);
    world_->setGravity({0, -10, 0});
    btContactSolverInfo& info = world_->getSolverInfo();
    info.m_numIterations = k.iterations;
    info.m_splitImpulse = true;
    info.m_leastSquaresResidualThreshold = k.residualThreshold;
    maxIterations_ = k.overrides ? 3 * k.iterations : k.iterations;

    btRigidBody* ground = Add(new btBoxShape({20, 0.5f, 20}), 0, {0, -0.5f, 0});
    ground->setRollingFriction(0.3f);
    // Two chains hung from the fixed body, their joints added in turn (neighbouring rows of
    // different bodies); the second chain's joints have a free axis and no spring (fewer rows).
    btRigidBody* prev[2] = {nullptr, nullptr};
    for (int i = 0; i < 5; ++i) {
      for (int chain = 0; chain < 2; ++chain) {
        btRigidBody* link = Add(new btBoxShape({0.2f, 0.4f, 0.15f}), 1 + 0.3f * float(i),
                                {1.5f * float(chain), 4.f - 0.85f * float(i), 0.1f * float(i)});
        if (!prev[chain]) {
          Join(new btPoint2PointConstraint(*link, {0, 0.45f, 0}));
        } else {
          btTransform fa(btQuaternion::getIdentity(), {0, -0.42f, 0}), fb(btQuaternion::getIdentity(), {0, 0.42f, 0});
          if (k.coneTwist && chain == 0 && i == 3) {
            Join(new btConeTwistConstraint(*prev[chain], *link, fa, fb));
          } else {
            auto* j = new btGeneric6DofSpring2Constraint(*prev[chain], *link, fa, fb);
            if (chain == 0) {
              j->setAngularLowerLimit({-0.7f, -0.4f, -0.3f});
              j->setAngularUpperLimit({1.0f, 0.4f, 0.3f});
              j->enableSpring(3, true);
              j->setStiffness(3, 40);
              j->setDamping(3, 2);
            } else {
              j->setAngularLowerLimit({-0.5f, 1, -0.2f});
              j->setAngularUpperLimit({0.6f, -1, 0.2f});
            }
            if (k.overrides) j->setOverrideNumSolverIterations(i % 2 ? 3 * k.iterations : 3);
            Join(j);
            if (k.overrides && chain == 1 && i == 2) {
              // A second joint on the same pair, right after the first: one run of rows whose
              // joints ask for different iteration counts.
              auto* twin = new btGeneric6DofSpring2Constraint(*prev[chain], *link, fa, fb);
              twin->setAngularLowerLimit({-0.2f, -0.1f, 1});
              twin->setAngularUpperLimit({0.2f, 0.1f, -1});
              twin->setOverrideNumSolverIterations(2 * k.iterations);
              Join(twin);
            }
          }
        }
        link->setLinearVelocity({0, 0, (i + chain) % 2 ? 3.f : -2.f});
        prev[chain] = link;
      }
    }
    kinematic_ = Add(new btBoxShape({0.4f, 0.4f, 0.4f}), 0, {0, 0.4f, -3});
    kinematic_->setCollisionFlags(kinematic_->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    for (int i = 0; i < 3; ++i)
      Add(new btBoxShape({0.3f, 0.3f, 0.3f}), 1 + float(i), {0.05f * float(i), 0.1f + 0.4f * float(i), -1.5f});
    btRigidBody* ball = Add(new btSphereShape(0.3f), 2, {2, 0.3f, 0});
    ball->setRollingFriction(0.3f);
    ball->setLinearVelocity({0, 0, 4});
    // Far from everything, held by a joint with every axis free.
    btRigidBody* hanger = Add(new btBoxShape({0.2f, 0.2f, 0.2f}), 1, {8, 0.2f, 8});
    btRigidBody* loner = Add(new btBoxShape({0.2f, 0.2f, 0.2f}), 0, {8, 3, 8});
    loner->setCollisionFlags(loner->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    auto* free =
        new btGeneric6DofSpring2Constraint(*hanger, *loner, btTransform::getIdentity(), btTransform::getIdentity());
    free->setLinearLowerLimit({1, 1, 1});
    free->setLinearUpperLimit({-1, -1, -1});
    free->setAngularLowerLimit({1, 1, 1});
    free->setAngularUpperLimit({-1, -1, -1});
    Join(free);
  }

  ~RawScene() {
    gCalculateCombinedFrictionCallback = friction_;
    gCalculateCombinedRestitutionCallback = restitution_;
    for (auto& j : joints_) world_->removeConstraint(j.get());
    for (auto& b : bodies_) world_->removeRigidBody(b.get());
  }

  // Every step's poses and velocities, and how many iterations the solve took.
  RawRun Run(int steps) {
    RawRun run;
    for (int step = 0; step < steps; ++step) {
      // The kinematic box sweeps through the small boxes and back.
      btTransform t = kinematic_->getWorldTransform();
      t.setOrigin({0, 0.4f, -3.f + 2.5f * std::sin(float(step) * 0.05f)});
      motion_[0]->setWorldTransform(t);
      world_->stepSimulation(1.f / 60.f, 0);
      for (auto& b : bodies_) {
        const btTransform& w = b->getWorldTransform();
        const btQuaternion q = w.getRotation();
        const btVector3 p = w.getOrigin(), v = b->getLinearVelocity(), av = b->getAngularVelocity();
        PushBits(run.state,
                 {p.x(), p.y(), p.z(), q.x(), q.y(), q.z(), q.w(), v.x(), v.y(), v.z(), av.x(), av.y(), av.z()});
      }
      const btSolverAnalyticsData& a = solver_->m_analyticsData;
      PushBits(run.state, {float(a.m_numIterationsUsed), float(a.m_remainingLeastSquaresResidual)});
      if (a.m_numIterationsUsed < maxIterations_) ++run.earlyStops;
    }
    if (auto* rows = dynamic_cast<RowSolver*>(solver_.get())) run.iterationsOurs = rows->iterationsSolved();
    return run;
  }

 private:
  btRigidBody* Add(btCollisionShape* shape, float mass, btVector3 at) {
    shapes_.emplace_back(shape);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
    ci.m_startWorldTransform.setOrigin(at);
    ci.m_friction = 0.7f;
    bodies_.push_back(std::make_unique<btRigidBody>(ci));
    btRigidBody* b = bodies_.back().get();
    b->setActivationState(DISABLE_DEACTIVATION);
    if (mass == 0 && bodies_.size() > 1 && !kinematicMotion_) {
      // The first body after the ground without mass is the moving kinematic one.
      kinematicMotion_ = true;
      motion_.push_back(std::make_unique<btDefaultMotionState>(ci.m_startWorldTransform));
      b->setMotionState(motion_.back().get());
    }
    world_->addRigidBody(b);
    return b;
  }
  void Join(btTypedConstraint* j) {
    joints_.emplace_back(j);
    world_->addConstraint(j, true);
  }

  CalculateCombinedCallback friction_ = gCalculateCombinedFrictionCallback;
  CalculateCombinedCallback restitution_ = gCalculateCombinedRestitutionCallback;
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btDefaultMotionState>> motion_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  std::vector<std::unique_ptr<btTypedConstraint>> joints_;
  btRigidBody* kinematic_ = nullptr;
  bool kinematicMotion_ = false;
  int maxIterations_ = 0;
};

TEST(RowSolverTest, BareWorldsSolvedByOurRowsGiveBulletsBitsEveryStep) {
  const RawCase cases[] = {
      {"12 iterations", 12, 0.f, false, false},
      {"joints with iteration counts of their own", 6, 0.f, true, false},
      {"early stop on the residual", 12, 1e-2f, false, false},
      {"cone twist", 12, 0.f, true, true},
  };
  constexpr int kSteps = 240;
  for (const RawCase& k : cases) {
    SCOPED_TRACE(k.name);
    RawRun want, got;
    {
      RawScene stock(false, k);
      want = stock.Run(kSteps);
    }
    {
      RawScene ours(true, k);
      got = ours.Run(kSteps);
    }
    if (k.coneTwist) {
      EXPECT_EQ(got.iterationsOurs, 0);
    } else {
      EXPECT_GE(got.iterationsOurs, long(kSteps) * (k.residualThreshold > 0 ? 2 : k.iterations + 1));
    }
    if (k.residualThreshold > 0) {
      EXPECT_GT(want.earlyStops, 0) << "the residual never stopped the iterations";
    }
    ASSERT_EQ(want.state.size(), got.state.size());
    const size_t perStep = want.state.size() / kSteps;
    for (size_t i = 0; i < want.state.size(); ++i)
      ASSERT_EQ(want.state[i], got.state[i]) << "step " << i / perStep << ", value " << i % perStep;
  }
}

// Two floating pairs of boxes, each held by a joint; the second pair has no rotational inertia, so
// its joint's angular rows have a zero diagonal and a NaN residual (0 times the inverse of 0),
// ahead of its linear rows. The two joints share no body: their rows are solved side by side, and
// the residual must still restart after the NaN as Bullet's fold over the rows in order does (the
// first joint's residuals do not count then).
TEST(RowSolverTest, ResidualsAfterANaNAreFoldedAsBulletsAre) {
  struct Run {
    std::vector<uint32_t> state;
    long iterationsOurs = 0;
  };
  auto run = [](bool ours) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    if (ours)
      solver = std::make_unique<RowSolver>();
    else
      solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, solver.get(), &config);
    world.setGravity({0, 0, 0});
    world.getSolverInfo().m_numIterations = 8;
    btBoxShape shape({0.2f, 0.2f, 0.2f});
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    auto add = [&](btVector3 at, bool turns) {
      btVector3 inertia(0, 0, 0);
      if (turns) shape.calculateLocalInertia(1, inertia);
      btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &shape, inertia);
      ci.m_startWorldTransform.setOrigin(at);
      bodies.push_back(std::make_unique<btRigidBody>(ci));
      bodies.back()->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(bodies.back().get());
      return bodies.back().get();
    };
    const btTransform left(btQuaternion::getIdentity(), {0.25f, 0, 0}),
        right(btQuaternion::getIdentity(), {-0.25f, 0, 0});
    // The first pair starts far apart along every axis: the residuals of all its rows are large,
    // the last of them just ahead of the NaN.
    btRigidBody* a = add({0, 0, 0}, true);
    btRigidBody* b = add({1.5f, 0.4f, 0.3f}, true);
    btGeneric6DofSpring2Constraint first(*a, *b, left, right);
    // The second pair rests where its joint holds it, every axis locked: the residuals of its
    // linear rows are zero, so the iteration's residual, restarted after the NaN, is zero too.
    btRigidBody* c = add({5, 0, 0}, false);
    btRigidBody* d = add({5.5f, 0, 0}, false);
    btGeneric6DofSpring2Constraint second(*c, *d, left, right);
    second.setAngularLowerLimit({0, 0, 0});
    second.setAngularUpperLimit({0, 0, 0});
    world.addConstraint(&first, true);
    world.addConstraint(&second, true);
    Run out;
    for (int step = 0; step < 60; ++step) {
      world.stepSimulation(1.f / 60.f, 0);
      for (auto& body : bodies) {
        const btVector3 p = body->getWorldTransform().getOrigin(), v = body->getLinearVelocity();
        PushBits(out.state, {p.x(), p.y(), p.z(), v.x(), v.y(), v.z()});
      }
      PushBits(out.state, {float(solver->m_analyticsData.m_remainingLeastSquaresResidual)});
    }
    world.removeConstraint(&second);
    world.removeConstraint(&first);
    for (auto& body : bodies) world.removeRigidBody(body.get());
    if (auto* rows = dynamic_cast<RowSolver*>(solver.get())) out.iterationsOurs = rows->iterationsSolved();
    return out;
  };
  const Run want = run(false), got = run(true);
  EXPECT_GT(got.iterationsOurs, 0);
  ASSERT_EQ(want.state.size(), got.state.size());
  for (size_t i = 0; i < want.state.size(); ++i) ASSERT_EQ(want.state[i], got.state[i]) << "value " << i;
}

}  // namespace
}  // namespace physicstest
