/*
 * Checks that the project's conversion of Bullet joints into solver rows gives exactly what
 * Bullet's own gives, byte for byte. A seed builds a random scene of bodies and joints;
 * RunConversion builds it anew for each converter, runs that converter on a Probe, and copies out
 * the solver's rows and the state left in the joints. ExpectSame then compares the two records.
 * This rests on both scenes being equal, so the random values come from one seeded generator, and
 * joint addresses, which differ between scenes, are replaced before they reach the record. A
 * second test pins which joints the project's builder accepts.
 */
#include "runtime/physics/joint_rows.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/physics/row_solver.h"
#include "tests/runtime/physics/chain_scene.h"

namespace physicstest {
namespace {
using rt::physics_detail::RowSolver;
namespace joint_rows = rt::physics_detail::joint_rows;

// Both conversions on one solver: Bullet's and ours.
struct Probe : RowSolver {
  void Begin(std::vector<btCollisionObject*>& bodies, const btContactSolverInfo& info) {
    // Sets up what a full solve would have prepared, so Begin must run before Stock or Ours. With
    // -1 there is no fixed solver body yet, and the first joint on a static body makes one. The
    // override count starts at 0 because conversion raises it to the largest count a joint asks
    // for.
    m_fixedBodyId = -1;
    m_maxOverrideNumSolverIterations = 0;
    convertBodies(bodies.data(), int(bodies.size()), info);
  }
  void Stock(std::vector<btTypedConstraint*>& c, const btContactSolverInfo& info) {
    // The qualified name skips virtual dispatch; a plain call would run RowSolver's version, and
    // the test would compare it with itself.
    btSequentialImpulseConstraintSolver::convertJoints(c.data(), int(c.size()), info);
  }
  void Ours(std::vector<btTypedConstraint*>& c, const btContactSolverInfo& info) {
    convertJoints(c.data(), int(c.size()), info);
  }
  // Everything the conversion leaves in the solver; each row's joint as its place in the list.
  std::vector<uint8_t> Result(const std::vector<btTypedConstraint*>& constraints) const {
    std::vector<uint8_t> out;
    auto put = [&](const void* p, size_t n) {
      out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    const int rows = m_tmpSolverNonContactConstraintPool.size();
    for (int i = 0; i < rows; ++i) {
      // A row holds its joint's address, which differs between the two scenes. The copy gets the
      // joint's place in the list instead, counted from 1, so the third joint reads 3 in both runs
      // and a row tied to the wrong joint still shows.
      btSolverConstraint row = m_tmpSolverNonContactConstraintPool[i];
      const auto* joint = static_cast<btTypedConstraint*>(row.m_originalContactPoint);
      row.m_originalContactPoint =
          reinterpret_cast<void*>(std::find(constraints.begin(), constraints.end(), joint) - constraints.begin() + 1);
      put(&row, sizeof row);
    }
    // One entry of two ints per joint, in list order. A disabled joint leaves its entry here
    // although it has no rows above.
    for (int i = 0; i < m_tmpConstraintSizesPool.size(); ++i) put(&m_tmpConstraintSizesPool[i], sizeof(int) * 2);
    // Static and kinematic bodies are not in the list given to Begin; their solver bodies are made
    // when a joint first needs them. The count shows a converter that makes too many or too few.
    const int bodies = m_tmpSolverBodyPool.size();
    put(&bodies, sizeof bodies);
    put(&m_maxOverrideNumSolverIterations, sizeof(int));
    return out;
  }
};

// Never instantiated. Both factors are protected in Bullet's class; naming them through a derived
// class yields a member pointer that works on the base object itself, with no cast.
struct Factors : btGeneric6DofSpring2Constraint {
  static btScalar A(const btGeneric6DofSpring2Constraint& c) { return c.*(&Factors::m_factA); }
  static btScalar B(const btGeneric6DofSpring2Constraint& c) { return c.*(&Factors::m_factB); }
};

void PushVector(std::vector<uint32_t>& out, const btVector3& v) { PushBits(out, {v.x(), v.y(), v.z()}); }
void PushTransform(std::vector<uint32_t>& out, const btTransform& t) {
  for (int i = 0; i < 3; ++i) PushVector(out, t.getBasis()[i]);
  PushVector(out, t.getOrigin());
}

// What a joint keeps of its row set-up: frames, axes, angles, limit states and parameters.
std::vector<uint32_t> JointState(btTypedConstraint* tc) {
  std::vector<uint32_t> out;
  PushBits(out, {tc->getAppliedImpulse()});
  if (btJointFeedback* fb = tc->getJointFeedback()) {
    PushVector(out, fb->m_appliedForceBodyA);
    PushVector(out, fb->m_appliedTorqueBodyB);
  }
  // A point-to-point joint stops here, with its impulse and feedback as its whole record.
  auto* c = dynamic_cast<btGeneric6DofSpring2Constraint*>(tc);
  if (!c) return out;
  PushTransform(out, c->getCalculatedTransformA());
  PushTransform(out, c->getCalculatedTransformB());
  for (int i = 0; i < 3; ++i) {
    PushVector(out, c->getAxis(i));
    PushBits(out, {c->getAngle(i), c->getRelativePivotPosition(i)});
    const btRotationalLimitMotor2& m = *c->getRotationalLimitMotor(i);
    // These are results as well as settings: on an angular axis whose own stop ERP or CFM was
    // never set, Bullet writes the solver's global value into the motor during conversion.
    PushBits(out, {m.m_stopERP, m.m_stopCFM, m.m_motorERP, m.m_motorCFM, m.m_currentLimitError, m.m_currentLimitErrorHi,
                   m.m_currentPosition});
    out.push_back(uint32_t(m.m_currentLimit));
    const btTranslationalLimitMotor2& l = *c->getTranslationalLimitMotor();
    PushBits(out, {l.m_currentLimitError[i], l.m_currentLimitErrorHi[i], l.m_currentLinearDiff[i]});
    out.push_back(uint32_t(l.m_currentLimit[i]));
  }
  PushBits(out, {Factors::A(*c), Factors::B(*c)});
  return out;
}

// Random values are all drawn from rng_, so two scenes of one seed are equal within a build.
// Adding, dropping or moving a draw shifts the ones after it and changes the scene a seed stands
// for. The scene owns its bodies and joints; the public lists hold plain pointers that end with
// it.
class Scene {
 public:
  explicit Scene(unsigned seed) : rng_(seed) {
    // Dynamic bodies, one static and now and then a kinematic one.
    const int dynamic = 2 + int(U(0, 3));
    // Two to four bodies with mass. With the static one after them there are at least three, so
    // the loop in Joint that redraws until both ends differ can finish.
    for (int i = 0; i < dynamic; ++i) Body(U(0.3f, 6), false);
    Body(0, false);
    if (Chance(0.3f)) Body(0, true);
    const int joints = 2 + int(U(0, 5));
    for (int i = 0; i < joints; ++i) Joint();
    // Joints our rows do not reproduce stay with Bullet's code, in their place in the list.
    if (Chance(0.5f)) {
      Servo();
    }
    if (Chance(0.5f)) {
      auto p2p = std::make_unique<btPoint2PointConstraint>(*Pick(), *Pick(), V(0.5f), V(0.5f));
      constraints.push_back(p2p.get());
      owned_.push_back(std::move(p2p));
    }
    Pose();
    info.m_timeStep = 1.f / 60;
    info.m_erp = Chance(0.5f) ? 0.2f : U(0.05f, 0.9f);
    info.m_globalCfm = Chance(0.5f) ? 0.f : U(0, 0.01f);
    info.m_damping = Chance(0.5f) ? 1.f : U(0.5f, 1);
    info.m_numIterations = Chance(0.5f) ? 10 : int(U(1, 30));
  }
  ~Scene() {
    // Joints refer to bodies and feedback, so they go first. Left to member order, feedback_ would
    // be freed before owned_, while joints still point into it.
    constraints.clear();
    owned_.clear();
  }

  // New poses and velocities after the joints were made, so that their kept state is stale.
  void Pose() {
    for (auto& b : bodies_) {
      // A kinematic body here has zero mass and so carries the static flag too. The second check
      // lets it through to get a pose, while the plain static body stays at the origin.
      if (b->isStaticObject() && !b->isKinematicObject()) continue;
      btQuaternion q(V(1), U(-3, 3));
      if (q.length2() < 1e-4f) q = btQuaternion::getIdentity();
      b->setCenterOfMassTransform(btTransform(q.normalized(), V(2)));
      if (b->isKinematicObject()) continue;
      b->setLinearVelocity(V(4));
      b->setAngularVelocity(V(6));
      // The loads matter to the rows: Bullet adds the velocity they give over the step when it
      // works out a row's right-hand side.
      b->clearForces();
      b->applyCentralForce(V(30));
      b->applyTorque(V(10));
      b->updateInertiaTensor();
    }
  }

  std::vector<btCollisionObject*> dynamicBodies;
  std::vector<btTypedConstraint*> constraints;
  btContactSolverInfo info;

 private:
  float U(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  bool Chance(float p) { return U(0, 1) < p; }
  btVector3 V(float r) { return {U(-r, r), U(-r, r), U(-r, r)}; }
  btTransform T() {
    btQuaternion q(V(1), U(-3, 3));
    if (q.length2() < 1e-4f) q = btQuaternion::getIdentity();
    return btTransform(q.normalized(), V(0.6f));
  }

  void Body(float mass, bool kinematic) {
    btVector3 inertia(0, 0, 0);
    // Drawn for each axis rather than computed from the sphere, whose three values would be equal
    // and would hide a mix-up of axes.
    if (mass > 0) inertia = btVector3(U(0.01f, 1), U(0.01f, 1), U(0.01f, 1));
    auto b = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, &shape_, inertia));
    if (kinematic) b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (mass > 0) {
      if (Chance(0.3f)) b->setAngularFactor(btVector3(1, 0, 0));
      if (Chance(0.3f)) b->setLinearFactor(btVector3(0, 1, 1));
      dynamicBodies.push_back(b.get());
    }
    bodies_.push_back(std::move(b));
  }
  // The upper bound stops just short of the count, so truncation cannot run past the end: with 4
  // bodies the draw lies in 0 to 3.99 and gives index 0 to 3.
  btRigidBody* Pick() { return bodies_[size_t(U(0, float(bodies_.size()) - 0.01f))].get(); }

  void Joint() {
    btRigidBody* a = Pick();
    btRigidBody* b = Pick();
    while (b == a) b = Pick();
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(*a, *b, T(), T(), RO_XYZ);
    for (int i = 0; i < 6; ++i) {
      // Axes 0 to 2 are linear, in length units, and 3 to 5 angular, in radians, hence the wider
      // range.
      const float r = i < 3 ? 0.3f : 2.5f;
      const float kind = U(0, 1);
      // About a third of the axes are locked (both limits 0), a fifth free (low above high, which
      // Bullet reads as no limit), and the rest limited to a range around 0.
      if (kind < 0.35f)
        c->setLimit(i, 0, 0);
      else if (kind < 0.55f)
        c->setLimit(i, 1, -1);
      else
        c->setLimit(i, -U(0, r), U(0, r));
      if (Chance(0.4f)) {
        c->enableSpring(i, true);
        // The last argument tells Bullet whether it may lower a value too high for the time step.
        // The rare large draws, with the flag on or off, exercise both the lowered and the raw
        // value.
        c->setStiffness(i, Chance(0.2f) ? 1e5f : U(0, 400), Chance(0.5f));
        c->setDamping(i, Chance(0.2f) ? 1e4f : U(0, 30), Chance(0.5f));
        c->setEquilibriumPoint(i, U(-r, r));
      }
      if (Chance(0.25f)) {
        c->enableMotor(i, true);
        c->setTargetVelocity(i, U(-5, 5));
        c->setMaxMotorForce(i, U(0, 50));
      }
      if (Chance(0.2f)) c->setBounce(i, U(0, 1));
      // Each parameter is set on some axes and left alone on others, so both a joint's own value
      // and the fallback to the solver's global one are exercised.
      if (Chance(0.5f)) c->setParam(BT_CONSTRAINT_STOP_ERP, U(0.1f, 0.9f), i);
      if (Chance(0.5f)) c->setParam(BT_CONSTRAINT_STOP_CFM, U(0, 0.01f), i);
      if (Chance(0.2f)) c->setParam(BT_CONSTRAINT_ERP, U(0.1f, 0.9f), i);
      if (Chance(0.2f)) c->setParam(BT_CONSTRAINT_CFM, U(0, 0.01f), i);
    }
    if (Chance(0.2f)) c->setBreakingImpulseThreshold(U(0.01f, 2));
    // Feeds the solver's maximum override count, which Result records after the rows.
    if (Chance(0.2f)) c->setOverrideNumSolverIterations(int(U(1, 40)));
    if (Chance(0.1f)) c->setEnabled(false);
    if (Chance(0.5f)) {
      feedback_.push_back(std::make_unique<btJointFeedback>());
      // Starts nonzero so that JointState shows whether a converter clears old feedback.
      feedback_.back()->m_appliedForceBodyA = V(5);
      c->setJointFeedback(feedback_.back().get());
    }
    constraints.push_back(c.get());
    owned_.push_back(std::move(c));
  }

  void Servo() {
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(*Pick(), *Pick(), T(), T(), RO_XYZ);
    c->setLimit(3, -1, 1);
    c->enableMotor(3, true);
    // The servo flag is what sets this joint apart: Joint also turns on motors, but never a servo,
    // and Builds refuses one.
    c->setServo(3, true);
    c->setServoTarget(3, 0.5f);
    c->setMaxMotorForce(3, 10);
    c->setTargetVelocity(3, 2);
    constraints.push_back(c.get());
    owned_.push_back(std::move(c));
  }

  std::mt19937 rng_;
  // Bodies keep a pointer to this shape, so it is declared before them and outlives them.
  btSphereShape shape_{0.2f};
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  std::vector<std::unique_ptr<btTypedConstraint>> owned_;
  // Held by pointer, so a feedback's address stays the same when the vector grows.
  std::vector<std::unique_ptr<btJointFeedback>> feedback_;
};

struct Converted {
  std::vector<uint8_t> solver;
  std::vector<std::vector<uint32_t>> joints;
};

// Converts the scene's joints on fresh poses (the same ones for every call) and records the result.
template <class Convert>
Converted RunConversion(unsigned seed, Convert&& convert) {
  // A new scene for each call, because converting changes the joints: a second converter on the
  // same scene would start from the first one's leftovers. The record holds copies, so it outlives
  // the scene.
  Scene scene(seed);
  Probe probe;
  probe.Begin(scene.dynamicBodies, scene.info);
  convert(probe, scene);
  Converted out{probe.Result(scene.constraints), {}};
  for (btTypedConstraint* c : scene.constraints) out.joints.push_back(JointState(c));
  return out;
}

void ExpectSame(const Converted& ours, const Converted& stock, unsigned seed) {
  // A failed ASSERT or FAIL leaves only this function, so the calling test has to look at
  // HasFailure itself.
  ASSERT_EQ(ours.solver.size(), stock.solver.size()) << "seed " << seed;
  for (size_t i = 0; i < ours.solver.size(); ++i) {
    // Bytes are compared, not numbers, so 0 and -0 count as different.
    if (ours.solver[i] == stock.solver[i]) continue;
    const size_t row = i / sizeof(btSolverConstraint);
    std::string fields;
    for (size_t f = 0; f < 32 && (row * 144 + f * 4) < ours.solver.size(); ++f) {
      float a, b;
      std::memcpy(&a, &ours.solver[row * sizeof(btSolverConstraint) + f * 4], 4);
      std::memcpy(&b, &stock.solver[row * sizeof(btSolverConstraint) + f * 4], 4);
      // Each four bytes print as a float whatever they hold. Fields 0 and -0 are joined by " = ",
      // and small integers such as body ids 1 and 2 both read 0.000000, so the byte offset in the
      // message is the surer guide.
      fields += std::to_string(f) + ": " + std::to_string(a) + (a == b ? " = " : " vs ") + std::to_string(b) + "\n";
    }
    FAIL() << "seed " << seed << ": byte " << i % sizeof(btSolverConstraint) << " of row " << row << "\n" << fields;
  }
  ASSERT_EQ(ours.joints.size(), stock.joints.size());
  for (size_t j = 0; j < ours.joints.size(); ++j)
    EXPECT_EQ(ours.joints[j], stock.joints[j]) << "seed " << seed << " joint " << j;
}

TEST(JointRowsTest, RowsAndJointStateAreBulletsBitForBit) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    const Converted stock = RunConversion(seed, [](Probe& p, Scene& s) { p.Stock(s.constraints, s.info); });
    const Converted ours = RunConversion(seed, [](Probe& p, Scene& s) { p.Ours(s.constraints, s.info); });
    ExpectSame(ours, stock, seed);
    // Stops at the first seed that differs, so one fault does not print hundreds of times.
    if (HasFailure()) return;
  }
}

TEST(JointRowsTest, BuildsOnlyTheJointsItReproduces) {
  btSphereShape shape(0.2f);
  btRigidBody a(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &shape, {1, 1, 1}));
  btRigidBody b(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &shape, {1, 1, 1}));
  const btTransform id = btTransform::getIdentity();
  btGeneric6DofSpring2Constraint plain(a, b, id, id, RO_XYZ);
  btGeneric6DofSpring2Constraint otherOrder(a, b, id, id, RO_ZYX);
  btGeneric6DofSpring2Constraint servo(a, b, id, id, RO_XYZ);
  // Index 4 is an angular axis. The motor alone would be accepted, as linearMotor shows for axis
  // 1; the servo flag turns the joint down.
  servo.enableMotor(4, true);
  servo.setServo(4, true);
  btGeneric6DofSpring2Constraint linearMotor(a, b, id, id, RO_XYZ);
  linearMotor.enableMotor(1, true);
  btGeneric6DofSpring2Constraint stiffStops(a, b, id, id, RO_XYZ);  // as the world makes its joints
  for (int i = 0; i < 6; ++i) stiffStops.setParam(BT_CONSTRAINT_STOP_CFM, 0, i);
  btPoint2PointConstraint point(a, b, {0, 0, 0}, {0, 0, 0});
  // Adds nothing to its base, yet must be refused: a subclass could override how its rows are
  // made, so Builds has to tell the exact type, which a dynamic_cast would not.
  struct Derived : btGeneric6DofSpring2Constraint {
    using btGeneric6DofSpring2Constraint::btGeneric6DofSpring2Constraint;
  } derived(a, b, id, id, RO_XYZ);
  const struct {
    const char* name;
    const btTypedConstraint& c;
    bool builds;
  } cases[] = {{"6-DoF spring", plain, true},       {"other order", otherOrder, false}, {"servo", servo, false},
               {"linear motor", linearMotor, true}, {"stiff stops", stiffStops, true},  {"point", point, false},
               {"subclass", derived, false}};
  for (const auto& c : cases) EXPECT_EQ(joint_rows::Builds(c.c), c.builds) << c.name;
}

}  // namespace
}  // namespace physicstest
