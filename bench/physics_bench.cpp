// Eight 14-body ragdolls on a ground: a physics step through our layer against the same bodies,
// constraints and pushes built directly in Bullet, and the allocations our step makes.
//
// Both sides must follow the same trajectory, or Bullet itself does different work on each: the
// rig sits on a 1/64 grid, so that joint frames come out exact whichever way they are computed,
// and the bare side hands its pushes to Bullet as the layer does (the velocity change of the step
// as a force and a torque). The benchmark fails when the final poses disagree.
#include <benchmark/benchmark.h>

#include "bench/support/counting_alloc.h"
#include "bench/support/pairs.h"
#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/engine/rt_engine.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/physics/row_solver.h"
#include "runtime/physics/tree_update.h"

namespace {

constexpr float kStep = 0.02f;
constexpr int kWarmSteps = 100;  // capacities reached and the fall under way by then
constexpr int kRagdolls = 8;
constexpr float kDrag = 2, kAngularDrag = 0.05f, kMaxAngularVelocity = 1000;
constexpr float kHipHeight = 63 / 64.f;
constexpr float kSpacing = 1;

// Steps per run: fewer under callgrind, where a step costs fifty times as much.
int Steps() { return bench::UnderValgrind() ? 400 : 1000; }

enum class Shape { Sphere, Capsule, Box };
struct Part {
  Shape shape;
  float x, y, z;  // sphere/capsule: radius, length (tip to tip); box: size
  float cx, cy;   // centre, hip-local (z is 0), on the 1/64 grid
  float mass;
};
constexpr float G(int sixtyFourths) { return float(sixtyFourths) / 64.f; }
// Head, neck, left arm (upper, fore, hand), right arm, torso, hip, left leg (thigh, shin), right leg.
const Part kParts[14] = {
    {Shape::Sphere, 0.15f, 0, 0, 0, G(54), 4},
    {Shape::Capsule, 0.06f, 0.20f, 0, 0, G(41), 1},
    {Shape::Capsule, 0.055f, 0.30f, 0, -G(15), G(26), 2},
    {Shape::Capsule, 0.05f, 0.28f, 0, -G(15), G(6), 1.5f},
    {Shape::Sphere, 0.06f, 0, 0, -G(15), -G(6), 0.5f},
    {Shape::Capsule, 0.055f, 0.30f, 0, G(15), G(26), 2},
    {Shape::Capsule, 0.05f, 0.28f, 0, G(15), G(6), 1.5f},
    {Shape::Sphere, 0.06f, 0, 0, G(15), -G(6), 0.5f},
    {Shape::Box, 0.30f, 0.44f, 0.22f, 0, G(22), 12},
    {Shape::Box, 0.30f, 0.20f, 0.20f, 0, 0, 8},
    {Shape::Capsule, 0.07f, 0.45f, 0, -G(6), -G(19), 6},
    {Shape::Capsule, 0.065f, 0.45f, 0, -G(6), -G(48), 4},
    {Shape::Capsule, 0.07f, 0.45f, 0, G(6), -G(19), 6},
    {Shape::Capsule, 0.065f, 0.45f, 0, G(6), -G(48), 4},
};
constexpr int kThighL = 10, kThighR = 12, kHead = 0;

struct JointDef {
  int child, parent;
  float ax, ay;       // anchor, hip-local, on the 1/64 grid
  float lo, hi;       // swing about x, degrees
  float twist, side;  // symmetric limits about y and z
};
const JointDef kJoints[13] = {
    {0, 1, 0, G(46), -30, 30, 20, 20},      {1, 8, 0, G(38), -20, 20, 10, 10},
    {8, 9, 0, G(7), -30, 30, 10, 15},       {2, 8, -G(15), G(35), -170, 60, 30, 60},
    {3, 2, -G(15), G(16), -140, 0, 10, 10}, {4, 3, -G(15), -G(3), -30, 30, 10, 10},
    {5, 8, G(15), G(35), -170, 60, 30, 60}, {6, 5, G(15), G(16), -140, 0, 10, 10},
    {7, 6, G(15), -G(3), -30, 30, 10, 10},  {10, 9, -G(6), -G(5), -100, 45, 10, 20},
    {11, 10, -G(6), -G(34), 0, 130, 5, 5},  {12, 9, G(6), -G(5), -100, 45, 10, 20},
    {13, 12, G(6), -G(34), 0, 130, 5, 5},
};

float RagdollZ(int r) { return float(r) * kSpacing; }

// The same pushes for both: a lift on the head and alternating swings of the thighs.
float ThighTorque(int step, int ragdoll) { return ((step / 25 + ragdoll) % 2 ? 30.f : -30.f); }
constexpr float kHeadLift = 500;

struct Pose {
  btVector3 p;
  btQuaternion q;
};

// ---- our layer ----------------------------------------------------------------------------------

struct LayerScene {
  std::vector<rt::Rigidbody*> bodies;  // ragdoll-major, part order

  // `threads`: the physics step's thread count, the calling one included. `project`: the pass
  // after each step that closes opened joints; bare Bullet has none, so the pair runs without it.
  void Build(int threads, bool project = false) {
    rt::Statics::ResetAll();
    rt::Engine::Init();
    rt::Physics::SetWorkerThreads(threads);
    rt::Physics::SetProjectJoints(project);
    rt::Physics::SetGravity({0, -20, 0});
    rt::Physics::SetDefaultSolverIterations(12);
    rt::Physics::SetSleepThreshold(0);  // driven every step: never sleeps
    auto* ground = rt::GameObject::Create("Ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<rt::BoxCollider>()->SetSize({40, 1, 40});
    for (int r = 0; r < kRagdolls; ++r) {
      rt::Rigidbody* parts[14];
      for (int i = 0; i < 14; ++i) {
        const Part& p = kParts[i];
        auto* go = rt::GameObject::Create("Part");
        go->transform()->SetPosition({p.cx, kHipHeight + p.cy, RagdollZ(r)});
        if (p.shape == Shape::Sphere) {
          go->AddComponent<rt::SphereCollider>()->SetRadius(p.x);
        } else if (p.shape == Shape::Capsule) {
          auto* c = go->AddComponent<rt::CapsuleCollider>();
          c->SetRadius(p.x);
          c->SetHeight(p.y);
        } else {
          go->AddComponent<rt::BoxCollider>()->SetSize({p.x, p.y, p.z});
        }
        auto* rb = go->AddComponent<rt::Rigidbody>();
        rb->SetMass(p.mass);
        rb->SetDrag(kDrag);
        rb->SetAngularDrag(kAngularDrag);
        rb->SetMaxAngularVelocity(kMaxAngularVelocity);
        parts[i] = rb;
        bodies.push_back(rb);
      }
      for (const JointDef& d : kJoints) {
        const Part& c = kParts[d.child];
        auto* j = parts[d.child]->gameObject()->AddComponent<rt::ConfigurableJoint>();
        j->SetConnectedBody(parts[d.parent]);
        j->SetAnchor({d.ax - c.cx, d.ay - c.cy, 0});
        j->SetAxis({1, 0, 0});
        j->SetSecondaryAxis({0, 1, 0});
        j->SetXMotion(rt::ConfigurableJointMotion::Locked);
        j->SetYMotion(rt::ConfigurableJointMotion::Locked);
        j->SetZMotion(rt::ConfigurableJointMotion::Locked);
        j->SetAngularXMotion(rt::ConfigurableJointMotion::Limited);
        j->SetAngularYMotion(rt::ConfigurableJointMotion::Limited);
        j->SetAngularZMotion(rt::ConfigurableJointMotion::Limited);
        j->SetLowAngularXLimit({d.lo});
        j->SetHighAngularXLimit({d.hi});
        j->SetAngularYLimit({d.twist});
        j->SetAngularZLimit({d.side});
      }
    }
  }
  void Step(int s) {
    for (int r = 0; r < kRagdolls; ++r) {
      rt::Rigidbody** p = &bodies[size_t(r) * 14];
      p[kHead]->AddForce({0, kHeadLift, 0});
      p[kThighL]->AddTorque({ThighTorque(s, r), 0, 0});
      p[kThighR]->AddTorque({-ThighTorque(s, r), 0, 0});
    }
    rt::Physics::Simulate(kStep);
  }
  std::vector<Pose> Poses() const {
    std::vector<Pose> out;
    for (rt::Rigidbody* rb : bodies) {
      rt::Vector3 p = rb->position();
      rt::Quaternion q = rb->rotation();
      out.push_back({btVector3(p.x, p.y, p.z), btQuaternion(q.x, q.y, q.z, q.w)});
    }
    return out;
  }
  void TearDown() {
    bodies.clear();
    rt::Statics::ResetAll();
  }
};

// ---- Bullet directly ----------------------------------------------------------------------------

// A solver that clocks its iterations (split-impulse and velocity passes).
template <class Solver>
struct ClockedIterations : Solver {
  double seconds = 0;
  btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                             btPersistentManifold** manifolds, int numManifolds,
                                             btTypedConstraint** constraints, int numConstraints,
                                             const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override {
    const auto t0 = std::chrono::steady_clock::now();
    const btScalar r = Solver::solveGroupCacheFriendlyIterations(bodies, numBodies, manifolds, numManifolds,
                                                                 constraints, numConstraints, info, debugDrawer);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
  }
};

btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

struct BulletScene {
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  const double* iterationSeconds = nullptr;  // the solver's iterations so far

  template <class Solver>
  std::unique_ptr<btSequentialImpulseConstraintSolver> Clocked() {
    auto s = std::make_unique<ClockedIterations<Solver>>();
    iterationSeconds = &s->seconds;
    return s;
  }
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::unique_ptr<btCollisionObject> ground;
  std::vector<std::unique_ptr<btRigidBody>> bodies;  // ragdoll-major, part order
  std::vector<btVector3> inertia;                    // local, per body
  std::vector<std::unique_ptr<btTypedConstraint>> constraints;
  std::vector<btTransform> poses;  // read back after each step, as a game reads them

  btRigidBody* Add(btCollisionShape* shape, float mass, const btVector3& pos) {
    shapes.emplace_back(shape);
    btVector3 li(0, 0, 0);
    shape->calculateLocalInertia(mass, li);
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, li);
    ci.m_startWorldTransform.setOrigin(pos);
    ci.m_friction = 0.6f;
    ci.m_restitution = 0;
    auto* b = new btRigidBody(ci);
    b->setFlags(0);
    b->setActivationState(DISABLE_DEACTIVATION);
    bodies.emplace_back(b);
    inertia.push_back(li);
    world->addRigidBody(b);
    return b;
  }

  // rowSolver: our solver of the iterations' rows in place of Bullet's stock one.
  void Build(bool rowSolver = false) {
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    if (rowSolver)
      solver = Clocked<rt::physics_detail::RowSolver>();
    else
      solver = Clocked<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity({0, -20, 0});
    world->setForceUpdateAllAabbs(false);
    world->getSolverInfo().m_numIterations = 12;
    world->getSolverInfo().m_splitImpulse = true;
    auto* groundShape = new btBoxShape({20, 0.5f, 20});
    groundShape->setMargin(0.005f);
    shapes.emplace_back(groundShape);
    ground = std::make_unique<btCollisionObject>();
    ground->setCollisionShape(groundShape);
    ground->setWorldTransform(btTransform(btQuaternion::getIdentity(), {0, -0.5f, 0}));
    ground->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    ground->setFriction(0.6f);
    world->addCollisionObject(ground.get());
    for (int r = 0; r < kRagdolls; ++r) {
      btRigidBody* parts[14];
      for (int i = 0; i < 14; ++i) {
        const Part& p = kParts[i];
        btCollisionShape* s = nullptr;
        if (p.shape == Shape::Sphere) {
          s = new btSphereShape(p.x);
        } else if (p.shape == Shape::Capsule) {
          s = new btCapsuleShape(p.x, p.y - 2 * p.x);
        } else {
          s = new btBoxShape({p.x / 2, p.y / 2, p.z / 2});
          s->setMargin(0.005f);
        }
        parts[i] = Add(s, p.mass, {p.cx, kHipHeight + p.cy, RagdollZ(r)});
      }
      for (const JointDef& d : kJoints) {
        btRigidBody* child = parts[d.child];
        btRigidBody* parent = parts[d.parent];
        btVector3 anchor(d.ax, kHipHeight + d.ay, RagdollZ(r));
        btTransform frameParent(btQuaternion::getIdentity(), anchor - parent->getCenterOfMassPosition());
        btTransform frameChild(btQuaternion::getIdentity(), anchor - child->getCenterOfMassPosition());
        // Parent first: the constraint then measures the parent relative to the child, so a swing
        // range lo..hi is entered negated and swapped.
        auto* c = new btGeneric6DofSpring2Constraint(*parent, *child, frameParent, frameChild, RO_XYZ);
        for (int i = 0; i < 6; ++i) {
          c->setLimit(i, 0, 0);
          c->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, i);
          c->setParam(BT_CONSTRAINT_STOP_CFM, 0, i);
        }
        const float k = SIMD_RADS_PER_DEG;
        c->setLimit(3, -d.hi * k, -d.lo * k);
        c->setLimit(4, -d.twist * k, d.twist * k);
        c->setLimit(5, -d.side * k, d.side * k);
        constraints.emplace_back(c);
        world->addConstraint(c, true);
      }
    }
    poses.resize(bodies.size());
  }

  static btVector3 Clamped(const btVector3& w) {
    return w.length2() > kMaxAngularVelocity * kMaxAngularVelocity ? w * (kMaxAngularVelocity / w.length()) : w;
  }

  // A push over the step: the force's velocity change (dragged with the rest of the velocity),
  // handed to the solver as a force.
  static void Push(btRigidBody* b, const btVector3& force, float ld) {
    btVector3 dv = force * kStep * b->getInvMass() * ld;
    b->applyCentralForce(dv / (b->getInvMass() * kStep));
  }
  // A torque over the step: its angular velocity change, clamped, handed back as a torque through
  // the world inertia (from the local diagonal).
  void Twist(size_t i, const btVector3& torque, float ad) {
    btRigidBody* b = bodies[i].get();
    btVector3 w = b->getAngularVelocity();
    btVector3 dw = (b->getInvInertiaTensorWorld() * (torque * kStep)) * ad;
    dw = Clamped(w + dw) - w;
    const btMatrix3x3& basis = b->getWorldTransform().getBasis();
    b->applyTorque(basis * ((dw * basis) * inertia[i]) / kStep);
  }

  void Step(int s) {
    const float ld = 1 - kDrag * kStep, ad = 1 - kAngularDrag * kStep;
    for (auto& body : bodies) {
      btRigidBody* b = body.get();
      b->setLinearVelocity(b->getLinearVelocity() * ld);
      b->setAngularVelocity(Clamped(b->getAngularVelocity() * ad));
    }
    for (int r = 0; r < kRagdolls; ++r) {
      size_t first = size_t(r) * 14;
      Push(bodies[first + kHead].get(), {0, kHeadLift, 0}, ld);
      Twist(first + kThighL, {ThighTorque(s, r), 0, 0}, ad);
      Twist(first + kThighR, {-ThighTorque(s, r), 0, 0}, ad);
    }
    world->stepSimulation(kStep, 1, kStep);
    for (size_t i = 0; i < bodies.size(); ++i) {
      btRigidBody* b = bodies[i].get();
      b->setAngularVelocity(Clamped(b->getAngularVelocity()));
      poses[i] = b->getWorldTransform();
    }
  }

  std::vector<Pose> Poses() const {
    std::vector<Pose> out;
    for (const btTransform& t : poses) out.push_back({t.getOrigin(), t.getRotation()});
    return out;
  }

  void TearDown() {
    for (auto& c : constraints) world->removeConstraint(c.get());
    for (auto& b : bodies) world->removeRigidBody(b.get());
    world->removeCollisionObject(ground.get());
    constraints.clear();
    bodies.clear();
    ground.reset();
    world.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    config.reset();
    shapes.clear();
  }
};

struct Run {
  double seconds = 0;
  double iterationSeconds = 0;  // the solver's iterations, where the scene clocks them
  long allocs = 0;              // in the measured steps
};

template <class Scene>
double IterationSeconds(const Scene& scene) {
  if constexpr (requires { scene.iterationSeconds; }) return *scene.iterationSeconds;
  return 0;
}

// Warm-up steps, then the measured ones (an instruction-count section under callgrind).
template <class Scene>
Run RunSteps(Scene& scene, const char* label) {
  using Clock = std::chrono::steady_clock;
  const int steps = Steps();
  for (int s = 0; s < kWarmSteps; ++s) scene.Step(s);
  Run r;
  const double iterationsBefore = IterationSeconds(scene);
  long before = bench::AllocCount();
  auto t0 = Clock::now();
  bench::Section(label, steps - kWarmSteps, [&] {
    for (int s = kWarmSteps; s < steps; ++s) scene.Step(s);
  });
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  r.allocs = bench::AllocCount() - before;
  r.iterationSeconds = IterationSeconds(scene) - iterationsBefore;
  return r;
}

// The largest difference of position or rotation component between the two scenes' bodies.
float Disagreement(const std::vector<Pose>& a, const std::vector<Pose>& b) {
  if (a.size() != b.size()) return INFINITY;
  float worst = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    btQuaternion qa = a[i].q, qb = b[i].q;
    if (qa.dot(qb) < 0) qb = -qb;
    for (int k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(a[i].p[k] - b[i].p[k]));
    for (int k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(qa[k] - qb[k]));
  }
  return worst;
}

// Both scenes in one run, alternating, so that the ratio compares like with like. The iteration
// time is our layer's; per-step times, the ratio, the allocations and the pose agreement are
// counters, and the layer's step with the joint projection on (as the fighters run) beside them. Bare Bullet steps on one thread; our layer on `layer_threads` (1 is the like-for-like
// pair; 4 the pool a fighter's host would use), each its own instruction-count pair.
void BM_RagdollsLayerVsBullet(benchmark::State& state) {
  const int threads = int(state.range(0));
  const std::string label = "physics.ragdolls.t" + std::to_string(threads);
  Run layerSum, bulletSum, projectedSum;
  float worst = 0;
  for (auto _ : state) {
    LayerScene layer;
    layer.Build(threads);
    Run l = RunSteps(layer, (label + ".ours").c_str());
    std::vector<Pose> layerPoses = layer.Poses();
    layer.TearDown();

    BulletScene bullet;
    bullet.Build();
    Run b = RunSteps(bullet, (label + ".bare").c_str());
    std::vector<Pose> bulletPoses = bullet.Poses();
    bullet.TearDown();

    // The fighters' setting: the same scene with the joint projection after each step.
    LayerScene projected;
    projected.Build(threads, true);
    Run p = RunSteps(projected, (label + ".projected").c_str());
    projected.TearDown();
    projectedSum.seconds += p.seconds;
    projectedSum.allocs += p.allocs;

    worst = std::max(worst, Disagreement(layerPoses, bulletPoses));
    layerSum.seconds += l.seconds;
    layerSum.allocs += l.allocs;
    bulletSum.seconds += b.seconds;
    bulletSum.allocs += b.allocs;
    state.SetIterationTime(l.seconds);
  }
  const double steps = double(state.iterations()) * (Steps() - kWarmSteps);
  state.counters["layer_us_per_step"] = layerSum.seconds / steps * 1e6;
  state.counters["bullet_us_per_step"] = bulletSum.seconds / steps * 1e6;
  state.counters["projected_us_per_step"] = projectedSum.seconds / steps * 1e6;
  state.counters["projected_allocs_per_step"] = double(projectedSum.allocs) / steps;
  state.counters["time_ratio"] = layerSum.seconds / bulletSum.seconds;
  state.counters["layer_allocs_per_step"] = double(layerSum.allocs) / steps;
  state.counters["bullet_allocs_per_step"] = double(bulletSum.allocs) / steps;
  state.counters["pose_disagreement"] = worst;
  state.counters["layer_threads"] = threads;
  state.counters["bullet_threads"] = 1;
  if (!(worst <= 1e-4f)) state.SkipWithError("the two scenes did not follow the same trajectory");
  // Bullet grows its own buffers now and then (the same on both sides); the layer adds nothing.
  else if (layerSum.allocs > bulletSum.allocs || projectedSum.allocs > bulletSum.allocs)
    state.SkipWithError("our step allocated in the steady state");
}
BENCHMARK(BM_RagdollsLayerVsBullet)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->ArgName("layer_threads")
    ->Arg(1)
    ->Arg(4)
    ->Apply(bench::PairOptions);

// The same bare Bullet scene with our row solver and with Bullet's, alternating: the whole step's
// time each, the iterations' time each, and the ratios. The results must be the same to the bit.
void BM_RagdollsRowSolverVsStock(benchmark::State& state) {
  Run rowsSum, stockSum;
  float worst = 0;
  for (auto _ : state) {
    BulletScene rows;
    rows.Build(true);
    Run r = RunSteps(rows, "physics.rows.ours");
    std::vector<Pose> rowsPoses = rows.Poses();
    rows.TearDown();

    BulletScene stock;
    stock.Build(false);
    Run b = RunSteps(stock, "physics.rows.bare");
    std::vector<Pose> stockPoses = stock.Poses();
    stock.TearDown();

    worst = std::max(worst, Disagreement(rowsPoses, stockPoses));
    rowsSum.seconds += r.seconds;
    stockSum.seconds += b.seconds;
    rowsSum.iterationSeconds += r.iterationSeconds;
    stockSum.iterationSeconds += b.iterationSeconds;
    state.SetIterationTime(r.seconds);
  }
  const double steps = double(state.iterations()) * (Steps() - kWarmSteps);
  state.counters["rows_us_per_step"] = rowsSum.seconds / steps * 1e6;
  state.counters["stock_us_per_step"] = stockSum.seconds / steps * 1e6;
  state.counters["time_ratio"] = rowsSum.seconds / stockSum.seconds;
  state.counters["rows_iterations_us_per_step"] = rowsSum.iterationSeconds / steps * 1e6;
  state.counters["stock_iterations_us_per_step"] = stockSum.iterationSeconds / steps * 1e6;
  state.counters["iterations_ratio"] = rowsSum.iterationSeconds / stockSum.iterationSeconds;
  if (worst != 0) state.SkipWithError("the row solver's poses differ from Bullet's");
}
BENCHMARK(BM_RagdollsRowSolverVsStock)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Apply(bench::PairOptions);

// The joints' row set-up alone: our rows against Bullet's conversion of the same joints (the
// ragdolls after the warm-up, given angular drives as fighters have), one conversion of all the
// joints per operation.
struct JointConversion : rt::physics_detail::RowSolver {
  std::vector<btCollisionObject*> bodies;
  std::vector<btTypedConstraint*> joints;
  btContactSolverInfo info;
  void Begin() {
    m_fixedBodyId = -1;
    convertBodies(bodies.data(), int(bodies.size()), info);
  }
  void Ours() { convertJoints(joints.data(), int(joints.size()), info); }
  void Stock() { btSequentialImpulseConstraintSolver::convertJoints(joints.data(), int(joints.size()), info); }
};

void BM_JointRowsVsStock(benchmark::State& state) {
  BulletScene scene;
  scene.Build(false);
  for (int s = 0; s < kWarmSteps; ++s) scene.Step(s);
  JointConversion conversion;
  for (auto& b : scene.bodies) conversion.bodies.push_back(b.get());
  for (auto& c : scene.constraints) {
    auto* j = static_cast<btGeneric6DofSpring2Constraint*>(c.get());
    for (int i = 3; i < 6; ++i) {
      j->enableSpring(i, true);
      j->setStiffness(i, 40);
      j->setDamping(i, 2);
    }
    conversion.joints.push_back(j);
  }
  conversion.info = scene.world->getSolverInfo();
  conversion.Begin();
  auto ours = bench::MakeSide([&](long n) {
    for (long i = 0; i < n; ++i) conversion.Ours();
  });
  auto bare = bench::MakeSide([&](long n) {
    for (long i = 0; i < n; ++i) conversion.Stock();
  });
  bench::RunPair(state, "physics.joint_rows", 200, ours, bare, false);
  scene.TearDown();
}
BENCHMARK(BM_JointRowsVsStock)->Apply(bench::PairOptions);

// A broad-phase tree of a fight's size (60 boxes of limb size over a few metres): our move of a
// leaf against btDbvt's update, the same moves on twin trees, one move per operation. Every move
// leaves its leaf's volume, so each goes through the tree. The twins must stay alike.
struct TreeTwin {
  btDbvt tree;
  std::vector<btDbvtNode*> leaves;
  size_t next = 0;
};

void BM_TreeMoveVsStock(benchmark::State& state) {
  struct Move {
    int leaf;
    btDbvtVolume volume;
    btVector3 velocity;
  };
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1, 1);
  constexpr int kLeaves = 60;
  std::vector<btVector3> centres;
  std::vector<btDbvtVolume> start;
  auto box = [&](const btVector3& c) {
    const btVector3 half(0.1f + 0.2f * std::abs(u(rng)), 0.1f + 0.3f * std::abs(u(rng)),
                         0.1f + 0.2f * std::abs(u(rng)));
    return btDbvtVolume::FromMM(c - half, c + half);
  };
  for (int i = 0; i < kLeaves; ++i) {
    centres.emplace_back(0, 1.5f * u(rng) + 1.5f, 4 * u(rng));
    start.push_back(box(centres.back()));
  }
  std::vector<Move> moves;
  for (int m = 0; m < 4096; ++m) {
    const int i = int(rng() % kLeaves);
    btVector3& c = centres[size_t(i)];
    c += btVector3(0.05f * u(rng), 0.4f * u(rng), 0.4f * u(rng));
    moves.push_back({i, box(c), btVector3(0.02f * u(rng), 0.1f * u(rng), 0.1f * u(rng))});
  }
  TreeTwin ours, bare;
  for (TreeTwin* t : {&ours, &bare})
    for (int i = 0; i < kLeaves; ++i) t->leaves.push_back(t->tree.insert(start[size_t(i)], nullptr));
  // Inside its volume a leaf does not move: each move first takes the leaf's volume away.
  auto run = [&](TreeTwin& t, long n, bool mine) {
    for (long k = 0; k < n; ++k) {
      const Move& m = moves[t.next];
      t.next = (t.next + 1) % moves.size();
      btDbvtNode* leaf = t.leaves[size_t(m.leaf)];
      btDbvtVolume v = m.volume;
      if (leaf->volume.Contain(v)) v.Expand(btVector3(1, 1, 1));
      if (mine)
        rt::physics_detail::MoveLeaf(t.tree, leaf, v, m.velocity, 0.05f);
      else
        t.tree.update(leaf, v, m.velocity, 0.05f);
    }
  };
  auto oursSide = bench::MakeSide([&](long n) { run(ours, n, true); });
  auto bareSide = bench::MakeSide([&](long n) { run(bare, n, false); });
  bench::RunPair(state, "physics.tree_move", 2000, oursSide, bareSide, false);
  bool same = ours.next == bare.next;
  for (int i = 0; same && i < kLeaves; ++i)
    same = std::memcmp(&ours.leaves[size_t(i)]->volume, &bare.leaves[size_t(i)]->volume, sizeof(btDbvtVolume)) == 0 &&
           (ours.leaves[size_t(i)]->parent == nullptr) == (bare.leaves[size_t(i)]->parent == nullptr);
  if (!same) state.SkipWithError("the twin trees parted");
}
BENCHMARK(BM_TreeMoveVsStock)->Apply(bench::PairOptions);

}  // namespace

BENCHMARK_MAIN();
