// Eight 14-body ragdolls on a ground box: a physics step through our layer against the same bodies
// and constraints built directly in Bullet, and the allocations our step makes.
#include <benchmark/benchmark.h>

#include "bench/support/counting_alloc.h"
#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "runtime/engine/rt_engine.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"


namespace {

constexpr float kStep = 0.02f;
constexpr int kSteps = 1000;
constexpr int kRagdolls = 8;
constexpr float kDrag = 2, kAngularDrag = 0.05f, kMaxAngularVelocity = 1000;
constexpr float kHipHeight = 0.98f;

enum class Shape { Sphere, Capsule, Box };
struct Part {
  Shape shape;
  float x, y, z;  // sphere/capsule: radius, length (tip to tip); box: size
  float cx, cy;   // centre, hip-local (z is 0)
  float mass;
};
// Head, neck, left arm (upper, fore, hand), right arm, torso, hip, left leg (thigh, shin), right leg.
const Part kParts[14] = {
    {Shape::Sphere, 0.15f, 0, 0, 0, 0.85f, 4},        {Shape::Capsule, 0.06f, 0.20f, 0, 0, 0.65f, 1},
    {Shape::Capsule, 0.055f, 0.30f, 0, -0.23f, 0.40f, 2}, {Shape::Capsule, 0.05f, 0.28f, 0, -0.23f, 0.10f, 1.5f},
    {Shape::Sphere, 0.06f, 0, 0, -0.23f, -0.10f, 0.5f},  {Shape::Capsule, 0.055f, 0.30f, 0, 0.23f, 0.40f, 2},
    {Shape::Capsule, 0.05f, 0.28f, 0, 0.23f, 0.10f, 1.5f}, {Shape::Sphere, 0.06f, 0, 0, 0.23f, -0.10f, 0.5f},
    {Shape::Box, 0.30f, 0.44f, 0.22f, 0, 0.35f, 12},      {Shape::Box, 0.30f, 0.20f, 0.20f, 0, 0, 8},
    {Shape::Capsule, 0.07f, 0.45f, 0, -0.09f, -0.30f, 6}, {Shape::Capsule, 0.065f, 0.45f, 0, -0.09f, -0.75f, 4},
    {Shape::Capsule, 0.07f, 0.45f, 0, 0.09f, -0.30f, 6},  {Shape::Capsule, 0.065f, 0.45f, 0, 0.09f, -0.75f, 4},
};
constexpr int kThighL = 10, kThighR = 12, kHead = 0;

struct JointDef {
  int child, parent;
  float ax, ay;       // anchor, hip-local
  float lo, hi;       // swing about x, degrees
  float twist, side;  // symmetric limits about y and z
};
const JointDef kJoints[13] = {
    {0, 1, 0, 0.72f, -30, 30, 20, 20},        {1, 8, 0, 0.59f, -20, 20, 10, 10},
    {8, 9, 0, 0.11f, -30, 30, 10, 15},        {2, 8, -0.23f, 0.55f, -170, 60, 30, 60},
    {3, 2, -0.23f, 0.25f, -140, 0, 10, 10},   {4, 3, -0.23f, -0.05f, -30, 30, 10, 10},
    {5, 8, 0.23f, 0.55f, -170, 60, 30, 60},   {6, 5, 0.23f, 0.25f, -140, 0, 10, 10},
    {7, 6, 0.23f, -0.05f, -30, 30, 10, 10},   {10, 9, -0.09f, -0.075f, -100, 45, 10, 20},
    {11, 10, -0.09f, -0.525f, 0, 130, 5, 5},  {12, 9, 0.09f, -0.075f, -100, 45, 10, 20},
    {13, 12, 0.09f, -0.525f, 0, 130, 5, 5},
};

float RagdollZ(int r) { return float(r) * 1.0f; }

// The same pushes for both: a lift on the head and alternating swings of the thighs.
float ThighTorque(int step, int ragdoll) { return ((step / 25 + ragdoll) % 2 ? 30.f : -30.f); }
constexpr float kHeadLift = 500;

// ---- our layer ----------------------------------------------------------------------------------

struct LayerScene {
  std::vector<rt::Rigidbody*> bodies;  // ragdoll-major, part order

  void Build() {
    rt::Statics::ResetAll();
    rt::Engine::Init();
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
  void TearDown() {
    bodies.clear();
    rt::Statics::ResetAll();
  }
};

// ---- Bullet directly ----------------------------------------------------------------------------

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
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;  // ground first
  std::vector<btRigidBody*> parts;                    // ragdoll-major, part order
  std::vector<std::unique_ptr<btTypedConstraint>> constraints;
  std::vector<btTransform> poses;  // read back after each step, as a game reads them

  btRigidBody* Add(btCollisionShape* shape, float mass, const btVector3& pos) {
    shapes.emplace_back(shape);
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
    ci.m_startWorldTransform.setOrigin(pos);
    ci.m_friction = 0.6f;
    ci.m_restitution = 0;
    auto* b = new btRigidBody(ci);
    b->setFlags(0);
    if (mass > 0) b->setActivationState(DISABLE_DEACTIVATION);
    bodies.emplace_back(b);
    world->addRigidBody(b);
    return b;
  }

  void Build() {
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity({0, -20, 0});
    world->setForceUpdateAllAabbs(false);
    world->getSolverInfo().m_numIterations = 12;
    world->getSolverInfo().m_splitImpulse = true;
    auto* groundShape = new btBoxShape({20, 0.5f, 20});
    groundShape->setMargin(0.005f);
    Add(groundShape, 0, {0, -0.5f, 0});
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
        this->parts.push_back(parts[i]);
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

  void Step(int s) {
    for (int r = 0; r < kRagdolls; ++r) {
      btRigidBody** p = &parts[size_t(r) * 14];
      p[kHead]->applyCentralForce({0, kHeadLift, 0});
      p[kThighL]->applyTorque({ThighTorque(s, r), 0, 0});
      p[kThighR]->applyTorque({-ThighTorque(s, r), 0, 0});
    }
    const float ld = 1 - kDrag * kStep, ad = 1 - kAngularDrag * kStep;
    for (size_t i = 1; i < bodies.size(); ++i) {
      btRigidBody* b = bodies[i].get();
      b->setLinearVelocity(b->getLinearVelocity() * ld);
      btVector3 w = b->getAngularVelocity() * ad;
      if (w.length2() > kMaxAngularVelocity * kMaxAngularVelocity) w *= kMaxAngularVelocity / w.length();
      b->setAngularVelocity(w);
    }
    world->stepSimulation(kStep, 1, kStep);
    for (size_t i = 1; i < bodies.size(); ++i) {
      btRigidBody* b = bodies[i].get();
      btVector3 w = b->getAngularVelocity();
      if (w.length2() > kMaxAngularVelocity * kMaxAngularVelocity)
        b->setAngularVelocity(w * (kMaxAngularVelocity / w.length()));
      poses[i] = b->getWorldTransform();
    }
  }

  void TearDown() {
    for (auto& c : constraints) world->removeConstraint(c.get());
    for (auto& b : bodies) world->removeRigidBody(b.get());
    constraints.clear();
    parts.clear();
    bodies.clear();
    world.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    config.reset();
    shapes.clear();
  }
};

template <class Scene>
double RunSteps(Scene& scene, long& newsInSteadyState) {
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  long before = 0;
  for (int s = 0; s < kSteps; ++s) {
    if (s == 100) before = bench::AllocCount();  // capacities reached by then
    scene.Step(s);
  }
  auto t1 = Clock::now();
  newsInSteadyState = bench::AllocCount() - before;
  return std::chrono::duration<double>(t1 - t0).count();
}

// Both scenes in one run, alternating, so that the ratio compares like with like. The iteration
// time is our layer's; per-step times, the ratio and the allocations are counters.
void BM_RagdollsLayerVsBullet(benchmark::State& state) {
  double layerSeconds = 0, bulletSeconds = 0;
  long layerNews = 0, bulletNews = 0;
  for (auto _ : state) {
    LayerScene layer;
    layer.Build();
    long n = 0;
    double tl = RunSteps(layer, n);
    layerNews += n;
    layer.TearDown();

    BulletScene bullet;
    bullet.Build();
    double tb = RunSteps(bullet, n);
    bulletNews += n;
    bullet.TearDown();

    layerSeconds += tl;
    bulletSeconds += tb;
    state.SetIterationTime(tl);
  }
  const double steps = double(state.iterations()) * kSteps;
  const double steady = double(state.iterations()) * (kSteps - 100);
  state.counters["layer_us_per_step"] = layerSeconds / steps * 1e6;
  state.counters["bullet_us_per_step"] = bulletSeconds / steps * 1e6;
  state.counters["layer_over_bullet"] = layerSeconds / bulletSeconds;
  state.counters["layer_news_per_step"] = double(layerNews) / steady;
  state.counters["bullet_news_per_step"] = double(bulletNews) / steady;
  if (layerNews != 0) state.SkipWithError("our step allocated in the steady state");
}
BENCHMARK(BM_RagdollsLayerVsBullet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
