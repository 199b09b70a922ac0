#include "runtime/physics/island_walk.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>

#include "runtime/physics/room.h"

namespace rt::physics_detail {

namespace {

// The island a joint or a manifold belongs to: its first body's, or the second's when the first
// is static (island -1). Bullet's sorts and searches use exactly this.
int IslandOf(const btTypedConstraint* c) {
  const int a = c->getRigidBodyA().getIslandTag();
  return a >= 0 ? a : c->getRigidBodyB().getIslandTag();
}
int IslandOf(const btPersistentManifold* m) {
  const int a = m->getBody0()->getIslandTag();
  return a >= 0 ? a : m->getBody1()->getIslandTag();
}

struct IslandLess {
  template <class Keyed>
  bool operator()(const Keyed& l, const Keyed& r) const {
    return l.island < r.island;
  }
};

// Sorts items by island with Bullet's sort (its order for equal islands is the one solved in), into
// the item and island lists.
template <class T, class Keyed>
void SortByIsland(btAlignedObjectArray<Keyed>& keyed, RoomVector<T*>& items, RoomVector<int>& islands) {
  keyed.quickSort(IslandLess());
  const int n = keyed.size();
  items.resize(size_t(n));
  islands.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    items[size_t(i)] = keyed[i].item;
    islands[size_t(i)] = keyed[i].island;
  }
}

// A dispatcher without manifolds, for Bullet's island pass: it then only sorts the union-find and
// puts whole islands to sleep or wakes them, and leaves its manifold list (which would grow)
// empty. The walk gathers the manifolds itself.
class NoManifolds final : public btDispatcher {
 public:
  btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper*, const btCollisionObjectWrapper*,
                                      btPersistentManifold*, ebtDispatcherQueryType) override {
    return nullptr;
  }
  btPersistentManifold* getNewManifold(const btCollisionObject*, const btCollisionObject*) override { return nullptr; }
  void releaseManifold(btPersistentManifold*) override {}
  void clearManifold(btPersistentManifold*) override {}
  bool needsCollision(const btCollisionObject*, const btCollisionObject*) override { return false; }
  bool needsResponse(const btCollisionObject*, const btCollisionObject*) override { return false; }
  void dispatchAllCollisionPairs(btOverlappingPairCache*, const btDispatcherInfo&, btDispatcher*) override {}
  int getNumManifolds() const override { return 0; }
  btPersistentManifold* getManifoldByIndexInternal(int) override { return nullptr; }
  btPersistentManifold** getInternalManifoldPointer() override { return nullptr; }
  btPoolAllocator* getInternalManifoldPool() override { return nullptr; }
  const btPoolAllocator* getInternalManifoldPool() const override { return nullptr; }
  void* allocateCollisionAlgorithm(int) override { return nullptr; }
  void freeCollisionAlgorithm(void*) override {}
};

}  // namespace

bool IslandWalk::Handles(btCollisionWorld& world, btSimulationIslandManager& islands) {
  return islands.getSplitIslands() && !world.getDispatchInfo().m_deterministicOverlappingPairs;
}

void IslandWalk::Reserve(int objects, int manifolds, int constraints) {
  const StepRoom room = StepRoom{objects, manifolds, 0, constraints, 0}.WithFloors();
  GrowTo(sortedKeyed_, room.constraints);
  GrowTo(sorted_, room.constraints);
  GrowTo(sortedIslands_, room.constraints);
  GrowTo(manifoldsKeyed_, room.manifolds);
  GrowTo(manifolds_, room.manifolds);
  GrowTo(manifoldIslands_, room.manifolds);
  // An island, and so a batch of islands, can hold every object of the world.
  GrowTo(islandBodies_, room.bodies);
  GrowTo(batchBodies_, room.bodies);
  GrowTo(batchManifolds_, room.manifolds);
  GrowTo(batchConstraints_, room.constraints);
}

size_t IslandWalk::ReservedBytes() const {
  return sizeof(Keyed<void>) * (size_t(sortedKeyed_.capacity()) + size_t(manifoldsKeyed_.capacity())) +
         sizeof(int) * (sortedIslands_.capacity() + manifoldIslands_.capacity()) +
         sizeof(void*) * (sorted_.capacity() + manifolds_.capacity() + islandBodies_.capacity() +
                          batchBodies_.capacity() + batchManifolds_.capacity() + batchConstraints_.capacity());
}

void IslandWalk::Solve(btCollisionWorld& world, const btAlignedObjectArray<btTypedConstraint*>& constraints,
                       btSimulationIslandManager& islands, btConstraintSolver& solver, btContactSolverInfo& info,
                       btIDebugDraw* debugDrawer) {
  btDispatcher* dispatcher = world.getDispatcher();
  const int numManifolds = dispatcher->getNumManifolds();
  Reserve(world.getNumCollisionObjects(), numManifolds, constraints.size());

  sortedKeyed_.resize(constraints.size());
  for (int i = 0; i < constraints.size(); ++i) sortedKeyed_[i] = {IslandOf(constraints[i]), constraints[i]};
  SortByIsland(sortedKeyed_, sorted_, sortedIslands_);

  solver_ = &solver;
  info_ = &info;
  debugDrawer_ = debugDrawer;
  dispatcher_ = dispatcher;
  batchBodies_.clear();
  batchManifolds_.clear();
  batchConstraints_.clear();
  solver.prepareSolve(world.getNumCollisionObjects(), numManifolds);

  NoManifolds none;
  islands.buildIslands(&none, &world);

  // The manifolds of awake pairs that respond, as Bullet's island pass gathers them: a kinematic
  // body wakes what it touches, in manifold order (a woken body counts for the manifolds after).
  manifoldsKeyed_.resize(0);
  // The bodies' pointers sit at a manifold's end, a line apart from what else the step touched:
  // fetched a few manifolds ahead. They lie just before its public ids (the two lines cover them
  // whatever the manifold's alignment).
  btPersistentManifold* const* ahead = numManifolds ? dispatcher->getInternalManifoldPointer() : nullptr;
  constexpr int kFetchAhead = 6;
  for (int i = 0; i < numManifolds; ++i) {
    if (ahead && i + kFetchAhead < numManifolds) {
      const char* ids = reinterpret_cast<const char*>(&ahead[i + kFetchAhead]->m_companionIdA);
      __builtin_prefetch(ids);
      __builtin_prefetch(ids - 32);
    }
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    if ((!a || a->getActivationState() == ISLAND_SLEEPING) && (!b || b->getActivationState() == ISLAND_SLEEPING))
      continue;
    if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING && a->hasContactResponse()) b->activate();
    if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING && b->hasContactResponse()) a->activate();
    if (dispatcher->needsResponse(a, b)) manifoldsKeyed_.push_back({IslandOf(m), m});
  }
  SortByIsland(manifoldsKeyed_, manifolds_, manifoldIslands_);

  // The islands in union-find order (sorted by island), each with its run of manifolds.
  btCollisionObjectArray& objects = world.getCollisionObjectArray();
  btUnionFind& uf = islands.getUnionFind();
  const int numElem = uf.getNumElements();
  const int numIslandManifolds = int(manifolds_.size());
  int startManifold = 0, endManifold = 1;
  for (int start = 0, end = 1; start < numElem; start = end) {
    const int islandId = uf.getElement(start).m_id;
    bool sleeping = true;
    for (end = start; end < numElem && uf.getElement(end).m_id == islandId; ++end) {
      btCollisionObject* co = objects[uf.getElement(end).m_sz];
      islandBodies_.push_back(co);
      if (co->isActive()) sleeping = false;
    }
    int count = 0;
    btPersistentManifold** first = nullptr;
    if (startManifold < numIslandManifolds && manifoldIslands_[size_t(startManifold)] == islandId) {
      first = &manifolds_[size_t(startManifold)];
      for (endManifold = startManifold + 1;
           endManifold < numIslandManifolds && manifoldIslands_[size_t(endManifold)] == islandId; ++endManifold) {
      }
      count = endManifold - startManifold;
    }
    if (!sleeping) ProcessIsland(islandBodies_.data(), int(islandBodies_.size()), first, count, islandId);
    if (count) startManifold = endManifold;
    islandBodies_.clear();
  }

  SolveBatch();
  solver.allSolved(info, debugDrawer);
}

void IslandWalk::ProcessIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                               int numManifolds, int islandId) {
  // The island's joints: a run of the sorted list.
  const auto [from, to] = std::equal_range(sortedIslands_.begin(), sortedIslands_.end(), islandId);
  const int count = int(to - from);
  btTypedConstraint** first = count ? &sorted_[size_t(from - sortedIslands_.begin())] : nullptr;

  if (info_->m_minimumSolverBatchSize <= 1) {
    solver_->solveGroup(bodies, numBodies, manifolds, numManifolds, first, count, *info_, debugDrawer_, dispatcher_);
    return;
  }
  batchBodies_.insert(batchBodies_.end(), bodies, bodies + numBodies);
  batchManifolds_.insert(batchManifolds_.end(), manifolds, manifolds + numManifolds);
  batchConstraints_.insert(batchConstraints_.end(), first, first + count);
  if (int(batchConstraints_.size() + batchManifolds_.size()) > info_->m_minimumSolverBatchSize) SolveBatch();
}

void IslandWalk::SolveBatch() {
  solver_->solveGroup(batchBodies_.empty() ? nullptr : batchBodies_.data(), int(batchBodies_.size()),
                      batchManifolds_.empty() ? nullptr : batchManifolds_.data(), int(batchManifolds_.size()),
                      batchConstraints_.empty() ? nullptr : batchConstraints_.data(), int(batchConstraints_.size()),
                      *info_, debugDrawer_, dispatcher_);
  batchBodies_.clear();
  batchManifolds_.clear();
  batchConstraints_.clear();
}

}  // namespace rt::physics_detail
