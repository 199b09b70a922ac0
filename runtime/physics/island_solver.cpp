#include "runtime/physics/island_solver.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <utility>

#include "runtime/physics/room.h"
#include "runtime/physics/row_solver.h"
#include "runtime/physics/worker_pool.h"

namespace rt::physics_detail {

// A solver that takes its room up front: any island may land on any worker, so each solver that
// runs gets room for a solve of the whole world. Its buffers then do not grow during a fight.
class SizedSolver final : public RowSolver {
 public:
  void Reserve(const StepRoom& room, bool twoFrictionDirections) {
    const int contactRows = room.contacts;
    const int frictionRows = (twoFrictionDirections ? 2 : 1) * contactRows;
    // Every moving or kinematic body, and the fixed body that stands for all static ones.
    const int bodies = room.bodies + 1;
    GrowTo(m_tmpSolverBodyPool, bodies);
    GrowTo(m_tmpConstraintSizesPool, room.constraints);
    GrowTo(m_tmpSolverNonContactConstraintPool, room.jointRows);
    GrowTo(m_orderNonContactConstraintPool, room.jointRows);
    GrowTo(m_tmpSolverContactConstraintPool, contactRows);
    GrowTo(m_orderTmpConstraintPool, contactRows);
    GrowTo(m_tmpSolverContactFrictionConstraintPool, frictionRows);
    GrowTo(m_orderFrictionConstraintPool, frictionRows);
    // Rolling friction rows come only with materials that roll, which this layer does not make.
    ReserveIterationRoom(bodies, room.constraints, room.jointRows + contactRows + frictionRows);
  }

  // Bullet's pools (the row copies of the iterations come on top).
  size_t ReservedBytes() const {
    auto rows = [](const btConstraintArray& a) { return size_t(a.capacity()) * sizeof(btSolverConstraint); };
    auto ints = [](const btAlignedObjectArray<int>& a) { return size_t(a.capacity()) * sizeof(int); };
    return size_t(m_tmpSolverBodyPool.capacity()) * sizeof(btSolverBody) +
           size_t(m_tmpConstraintSizesPool.capacity()) * sizeof(btTypedConstraint::btConstraintInfo1) +
           rows(m_tmpSolverContactConstraintPool) + rows(m_tmpSolverNonContactConstraintPool) +
           rows(m_tmpSolverContactFrictionConstraintPool) + rows(m_tmpSolverContactRollingFrictionConstraintPool) +
           ints(m_orderTmpConstraintPool) + ints(m_orderNonContactConstraintPool) + ints(m_orderFrictionConstraintPool);
  }
};

namespace {
// Rough work of a solve, for handing the biggest groups out first: joints and contacts bring
// several rows each.
int CostOf(int bodies, int manifolds, int constraints) { return bodies + 6 * manifolds + 4 * constraints; }
}  // namespace

IslandSolver::IslandSolver(WorkerPool& pool)
    : pool_(pool),
      defaultBatchSize_(btContactSolverInfo().m_minimumSolverBatchSize),
      serial_(std::make_unique<SizedSolver>()) {}

IslandSolver::~IslandSolver() = default;

void IslandSolver::Configure(btContactSolverInfo& info) {
  const bool deferring = pool_.threadCount() > 1;
  const bool twoDirections = (info.m_solverMode & SOLVER_USE_2_FRICTION_DIRECTIONS) != 0;
  info.m_minimumSolverBatchSize = deferring ? 1 : defaultBatchSize_;
  if (deferring == deferring_ && twoDirections == twoFrictionDirections_ &&
      solvers_.size() >= size_t(deferring ? pool_.threadCount() : 0))
    return;
  deferring_ = deferring;
  twoFrictionDirections_ = twoDirections;
  TakeRoom();
}

void IslandSolver::Reserve(const StepRoom& room) {
  const StepRoom need = room.WithFloors();
  if (room_.Covers(need)) return;
  room_.Raise(need);
  TakeRoom();
}

void IslandSolver::TakeRoom() {
  if (!deferring_) {
    serial_->Reserve(room_, twoFrictionDirections_);
    return;
  }
  while (solvers_.size() < size_t(pool_.threadCount())) solvers_.push_back(std::make_unique<SizedSolver>());
  for (auto& s : solvers_) s->Reserve(room_, twoFrictionDirections_);
  // Islands number no more than bodies; a solve meets at most two bodies per manifold or joint.
  GrowTo(bodies_, room_.bodies);
  GrowTo(manifolds_, room_.manifolds);
  GrowTo(constraints_, room_.constraints);
  GrowTo(jobs_, room_.bodies);
  GrowTo(order_, room_.bodies);
  GrowTo(groups_, room_.bodies);
  GrowTo(foreign_, 2 * (room_.manifolds + room_.constraints));
}

int IslandSolver::MaxRows(btTypedConstraint& c) {
  // Bullet's other joints bring six rows at most.
  if (c.getConstraintType() != D6_SPRING_2_CONSTRAINT_TYPE) return 6;
  auto& d = static_cast<btGeneric6DofSpring2Constraint&>(c);
  // Per axis: a range brings two limit rows, a locked axis one, a free one none; a motor and a
  // spring one each.
  auto limitRows = [](btScalar lo, btScalar hi) { return lo > hi ? 0 : lo == hi ? 1 : 2; };
  int rows = 0;
  btTranslationalLimitMotor2& lin = *d.getTranslationalLimitMotor();
  for (int i = 0; i < 3; ++i) {
    rows += limitRows(lin.m_lowerLimit[i], lin.m_upperLimit[i]) + lin.m_enableMotor[i] + lin.m_enableSpring[i];
    btRotationalLimitMotor2& ang = *d.getRotationalLimitMotor(i);
    rows += limitRows(ang.m_loLimit, ang.m_hiLimit) + ang.m_enableMotor + ang.m_enableSpring;
  }
  return rows;
}

size_t IslandSolver::ReservedBytes() const {
  size_t bytes = serial_->ReservedBytes();
  for (const auto& s : solvers_) bytes += s->ReservedBytes();
  return bytes + sizeof(void*) * (bodies_.capacity() + manifolds_.capacity() + constraints_.capacity()) +
         sizeof(Job) * jobs_.capacity() + sizeof(int) * order_.capacity() + sizeof(Group) * groups_.capacity() +
         sizeof(foreign_[0]) * foreign_.capacity();
}

void IslandSolver::prepareSolve(int numBodies, int numManifolds) {
  stepBodies_ = numBodies;
  stepManifolds_ = numManifolds;
  countContacts_ = true;
  if (!deferring_) {
    serial_->prepareSolve(numBodies, numManifolds);
    return;
  }
  bodies_.clear();
  manifolds_.clear();
  constraints_.clear();
  jobs_.clear();
  foreign_.clear();
  groups_.clear();
}

btScalar IslandSolver::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                  int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                  const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                                  btDispatcher* dispatcher) {
  if (std::exchange(countContacts_, false)) {
    // The narrow phase has run: no island, nor batch of islands, has more contact rows than the
    // world has points now.
    int contacts = 0;
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i)
      contacts += dispatcher->getManifoldByIndexInternal(i)->getNumContacts();
    Reserve({stepBodies_, stepManifolds_, contacts, 0, 0});
  }
  if (!deferring_)
    return serial_->solveGroup(bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info,
                               debugDrawer, dispatcher);
  // The world's closing call for a batch it never filled.
  if (numBodies == 0 && numManifolds == 0 && numConstraints == 0) return 0;
  info_ = &info;
  debugDrawer_ = debugDrawer;
  dispatcher_ = dispatcher;
  const int job = int(jobs_.size());
  jobs_.push_back({int(bodies_.size()), numBodies, int(manifolds_.size()), numManifolds, int(constraints_.size()),
                   numConstraints, job});
  bodies_.insert(bodies_.end(), bodies, bodies + numBodies);
  manifolds_.insert(manifolds_.end(), manifolds, manifolds + numManifolds);
  constraints_.insert(constraints_.end(), constraints, constraints + numConstraints);

  const int island = numBodies > 0 ? bodies[0]->getIslandTag() : -1;
  for (int i = 0; i < numManifolds; ++i) {
    NoteForeign(manifolds[i]->getBody0(), island, job);
    NoteForeign(manifolds[i]->getBody1(), island, job);
  }
  for (int i = 0; i < numConstraints; ++i) {
    NoteForeign(&constraints[i]->getRigidBodyA(), island, job);
    NoteForeign(&constraints[i]->getRigidBodyB(), island, job);
  }
  return 0;
}

void IslandSolver::NoteForeign(const btCollisionObject* body, int island, int job) {
  // The island's own bodies first: most of them are, and the tag is on the object itself.
  if (island >= 0 && body->getIslandTag() == island) return;
  // The solver gives a body of its own to every moving or kinematic rigid body it meets; static
  // ones share its fixed body, which nothing writes.
  const btRigidBody* rb = btRigidBody::upcast(body);
  if (!rb || (rb->getInvMass() == 0 && !rb->isKinematicObject())) return;
  foreign_.emplace_back(body, job);
}

int IslandSolver::Root(int job) {
  while (jobs_[size_t(job)].root != job) {
    int parent = jobs_[size_t(job)].root;
    jobs_[size_t(job)].root = jobs_[size_t(parent)].root;
    job = parent;
  }
  return job;
}

void IslandSolver::Unite(int a, int b) {
  a = Root(a);
  b = Root(b);
  if (a == b) return;
  // The earlier island leads, so a group's order is island order.
  if (b < a) std::swap(a, b);
  jobs_[size_t(b)].root = a;
}

void IslandSolver::FormGroups() {
  std::sort(foreign_.begin(), foreign_.end());
  for (size_t i = 1; i < foreign_.size(); ++i)
    if (foreign_[i].first == foreign_[i - 1].first) Unite(foreign_[i - 1].second, foreign_[i].second);

  order_.resize(jobs_.size());
  for (size_t i = 0; i < jobs_.size(); ++i) {
    order_[i] = int(i);
    jobs_[i].root = Root(int(i));
  }
  if (!foreign_.empty())
    std::sort(order_.begin(), order_.end(), [&](int a, int b) {
      int ra = jobs_[size_t(a)].root, rb = jobs_[size_t(b)].root;
      return ra != rb ? ra < rb : a < b;
    });
  groups_.clear();
  for (size_t i = 0; i < order_.size(); ++i) {
    const Job& j = jobs_[size_t(order_[i])];
    int cost = CostOf(j.numBodies, j.numManifolds, j.numConstraints);
    if (i > 0 && j.root == jobs_[size_t(order_[i - 1])].root) {
      groups_.back().count += 1;
      groups_.back().cost += cost;
    } else {
      groups_.push_back({int(i), 1, cost});
    }
  }
  // Biggest first, so that the small ones fill the gaps at the end.
  std::sort(groups_.begin(), groups_.end(),
            [](const Group& a, const Group& b) { return a.cost != b.cost ? a.cost > b.cost : a.first < b.first; });
}

void IslandSolver::SolveJob(RowSolver& solver, const Job& j) {
  solver.solveGroup(j.numBodies ? &bodies_[size_t(j.bodies)] : nullptr, j.numBodies,
                    j.numManifolds ? &manifolds_[size_t(j.manifolds)] : nullptr, j.numManifolds,
                    j.numConstraints ? &constraints_[size_t(j.constraints)] : nullptr, j.numConstraints, *info_,
                    debugDrawer_, dispatcher_);
}

void IslandSolver::allSolved(const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
  if (!deferring_ || jobs_.empty()) {
    serial_->allSolved(info, debugDrawer);
    return;
  }
  if (jobs_.size() == 1) {
    SolveJob(*solvers_[0], jobs_[0]);
    ReportSolved(jobs_[0]);
    return;
  }
  FormGroups();
  pool_.ParallelFor(int(groups_.size()), [&](int g, int worker) {
    const Group& group = groups_[size_t(g)];
    for (int i = group.first; i < group.first + group.count; ++i)
      SolveJob(*solvers_[size_t(worker)], jobs_[size_t(order_[size_t(i)])]);
    for (int i = group.first; i < group.first + group.count; ++i) ReportSolved(jobs_[size_t(order_[size_t(i)])]);
  });
}

void IslandSolver::ReportSolved(const Job& j) {
  if (solvedFn_ && j.numBodies > 0) solvedFn_(solvedCtx_, &bodies_[size_t(j.bodies)], j.numBodies);
}

void IslandSolver::reset() {
  serial_->reset();
  for (auto& s : solvers_) s->reset();
}

}  // namespace rt::physics_detail
