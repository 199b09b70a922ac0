#include "runtime/physics/island_solver.h"

#include <algorithm>

#include "runtime/physics/row_solver.h"
#include "runtime/physics/worker_pool.h"

namespace rt::physics_detail {

// A solver that takes its room up front. Any island may land on any worker, so each worker's gets
// room for the step's biggest island before the islands run; the serial one (all islands in
// batches) starts with room for a few fighters. Their buffers then do not grow during a fight.
class SizedSolver final : public RowSolver {
 public:
  struct Need {
    int bodies = 0, constraints = 0, jointRows = 0, contactRows = 0;
  };
  void Reserve(const Need& n) {
    Grow(m_tmpSolverBodyPool, n.bodies);
    Grow(m_tmpConstraintSizesPool, n.constraints);
    Grow(m_tmpSolverNonContactConstraintPool, n.jointRows);
    Grow(m_orderNonContactConstraintPool, n.jointRows);
    Grow(m_tmpSolverContactConstraintPool, n.contactRows);
    Grow(m_orderTmpConstraintPool, 2 * n.contactRows);
    Grow(m_tmpSolverContactFrictionConstraintPool, 2 * n.contactRows);
    Grow(m_orderFrictionConstraintPool, 2 * n.contactRows);
    Grow(m_tmpSolverContactRollingFrictionConstraintPool, 3 * n.contactRows);
    ReserveIterationRoom(n.bodies, n.jointRows + 3 * n.contactRows);
  }

 private:
  template <class Array>
  static void Grow(Array& a, int n) {
    if (a.capacity() >= n) return;
    int cap = 16;
    while (cap < n) cap *= 2;
    a.reserve(cap);
  }
};

namespace {
// A manifold holds at most four points; a joint brings at most six rows, and may bring a
// kinematic body as a contact may. The floor is room for a few fighters, so that a fight
// reserves before it gets going rather than in the middle of it.
constexpr SizedSolver::Need kFewFighters{128, 128, 768, 1024};

// Rough work of a solve, for handing the biggest groups out first: joints and contacts bring
// several rows each.
int CostOf(int bodies, int manifolds, int constraints) { return bodies + 6 * manifolds + 4 * constraints; }
}  // namespace

IslandSolver::IslandSolver(WorkerPool& pool)
    : pool_(pool),
      defaultBatchSize_(btContactSolverInfo().m_minimumSolverBatchSize),
      serial_(std::make_unique<SizedSolver>()) {
  serial_->Reserve(kFewFighters);
  // Room for a busy scene, so that steps do not grow these as islands come and go.
  constraints_.reserve(256);
  jobs_.reserve(64);
  foreign_.reserve(64);
  order_.reserve(64);
  groups_.reserve(64);
}

IslandSolver::~IslandSolver() = default;

void IslandSolver::Configure(btContactSolverInfo& info) {
  deferring_ = pool_.threadCount() > 1;
  info.m_minimumSolverBatchSize = deferring_ ? 1 : defaultBatchSize_;
}

void IslandSolver::prepareSolve(int numBodies, int numManifolds) {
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
  bodies_.reserve(size_t(numBodies));
  manifolds_.reserve(size_t(numManifolds));
}

btScalar IslandSolver::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                  int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                  const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                                  btDispatcher* dispatcher) {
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
  // The solver gives a body of its own to every moving or kinematic rigid body it meets; static
  // ones share its fixed body, which nothing writes.
  const btRigidBody* rb = btRigidBody::upcast(body);
  if (!rb || (rb->getInvMass() == 0 && !rb->isKinematicObject())) return;
  if (island >= 0 && rb->getIslandTag() == island) return;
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
  while (solvers_.size() < size_t(pool_.threadCount())) solvers_.push_back(std::make_unique<SizedSolver>());
  SizedSolver::Need need = kFewFighters;
  for (const Job& j : jobs_) {
    need.bodies = std::max(need.bodies, j.numBodies + 1 + 2 * (j.numManifolds + j.numConstraints));
    need.constraints = std::max(need.constraints, j.numConstraints);
    need.jointRows = std::max(need.jointRows, 6 * j.numConstraints);
    need.contactRows = std::max(need.contactRows, 4 * j.numManifolds);
  }
  for (auto& s : solvers_) s->Reserve(need);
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
