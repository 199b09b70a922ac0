#include "runtime/physics/step_dispatcher.h"

#include <algorithm>

#include "runtime/physics/room.h"
#include "runtime/physics/worker_pool.h"

namespace rt::physics_detail {

// How the parallel pass stays identical to the serial one. A pair's narrow phase touches its own
// algorithm, its own manifolds and the read-only shapes and poses of its two objects; what it
// shares with other pairs is the manifold list (new manifolds are appended, released ones are
// swapped with the last) and Bullet's pool allocators. The allocators are locked, which changes
// only addresses; list changes are recorded per job instead of made, then replayed job by job,
// pairs in order, so the list goes through the same appends and swaps as in the serial pass.
// Nothing reads the list while the pairs are processed. Our layer installs no contact-added,
// -started, -ended or -destroyed callback, so nothing else runs on the workers; the friction and
// restitution callbacks read materials only.

thread_local std::vector<StepDispatcher::Change>* StepDispatcher::t_changes = nullptr;

struct StepDispatcher::Batch {
  StepDispatcher* self;
  btBroadphasePairArray* pairs;
  const btDispatcherInfo* info;
  btNearCallback near;
};

StepDispatcher::StepDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {}

StepDispatcher::~StepDispatcher() = default;

void StepDispatcher::Reserve(int manifolds) {
  manifoldRoom_ = std::max(manifoldRoom_, manifolds);
  GrowTo(m_manifoldsPtr, manifolds);
}

void StepDispatcher::RunJob(const Batch& b, int index) {
  Job& job = b.self->jobs_[size_t(index)];
  t_changes = &job.changes;
  for (int i = job.begin; i < job.end; ++i) b.near((*b.pairs)[i], *b.self, *b.info);
  t_changes = nullptr;
}

void StepDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                               btDispatcher* dispatcher) {
  btBroadphasePairArray& pairs = pairCache->getOverlappingPairArray();
  const int n = pairs.size();
  // A pair makes at most one manifold of its own on its first pass (a compound pair one per pair
  // of parts that touch, which is rare): room for all of them before the pass.
  GrowTo(m_manifoldsPtr, m_manifoldsPtr.size() + n);
  // The sorted pass of the deterministic option and caches that remove pairs while they are
  // walked keep Bullet's own loop.
  if (!pool_ || pool_->threadCount() <= 1 || n < kMinParallelPairs || info.m_deterministicOverlappingPairs ||
      pairCache->hasDeferredRemoval() || dispatcher != this) {
    btCollisionDispatcher::dispatchAllCollisionPairs(pairCache, info, dispatcher);
    return;
  }
  ++parallelPasses_;
  // A few runs of pairs per thread, taken as threads come free: pairs differ widely in cost (a limb
  // on the ground mesh against two limbs apart), and a thread that starts late leaves its runs to
  // the others. The replay goes by run order, so the split does not change the result.
  const int runs = kRunsPerThread * pool_->threadCount();
  const int per = (n + runs - 1) / runs;
  const int count = (n + per - 1) / per;
  // Each pair may make a manifold and release one. Every run that may come takes its share of the
  // room now, so that the lists do not grow as the pairs (and with them the runs) reach a new high.
  if (jobs_.size() < size_t(runs)) jobs_.resize(size_t(runs));
  const int share = std::max(per, (manifoldRoom_ + runs - 1) / runs);
  for (int j = 0; j < runs; ++j) GrowTo(jobs_[size_t(j)].changes, 2 * share);
  for (int j = 0; j < count; ++j) {
    Job& job = jobs_[size_t(j)];
    job.begin = j * per;
    job.end = std::min(n, (j + 1) * per);
  }
  const Batch batch{this, &pairs, &info, getNearCallback()};
  if (sideJob_) {
    // Job 0 runs on this thread: the side job, then whatever runs of pairs are left.
    pool_->ParallelFor(count + 1, [this, &batch](int job, int) {
      if (job == 0) {
        sideJob_(sideCtx_);
        sideRan_ = true;
        ++sideJobsRun_;
      } else {
        RunJob(batch, job - 1);
      }
    });
  } else {
    pool_->ParallelFor(count, [&batch](int job, int) { RunJob(batch, job); });
  }
  for (int j = 0; j < count; ++j) {
    std::vector<Change>& changes = jobs_[size_t(j)].changes;
    for (const Change& c : changes) {
      if (c.created) {
        c.manifold->m_index1a = m_manifoldsPtr.size();
        m_manifoldsPtr.push_back(c.manifold);
        ++deferredCreations_;
      } else {
        btCollisionDispatcher::releaseManifold(c.manifold);
        ++deferredReleases_;
      }
    }
    changes.clear();
  }
}

btPersistentManifold* StepDispatcher::getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) {
  std::vector<Change>* changes = t_changes;
  if (!changes) return btCollisionDispatcher::getNewManifold(b0, b1);
  btPersistentManifold* m;
  {
    // Bullet's own construction, taken back off the list at once: the replay appends it.
    std::lock_guard lock(allocMutex_);
    m = btCollisionDispatcher::getNewManifold(b0, b1);
    m_manifoldsPtr.pop_back();
  }
  changes->push_back({m, true});
  return m;
}

void StepDispatcher::releaseManifold(btPersistentManifold* manifold) {
  std::vector<Change>* changes = t_changes;
  if (!changes) {
    btCollisionDispatcher::releaseManifold(manifold);
    return;
  }
  changes->push_back({manifold, false});
}

void* StepDispatcher::allocateCollisionAlgorithm(int size) {
  if (!t_changes) return btCollisionDispatcher::allocateCollisionAlgorithm(size);
  std::lock_guard lock(allocMutex_);
  return btCollisionDispatcher::allocateCollisionAlgorithm(size);
}

void StepDispatcher::freeCollisionAlgorithm(void* ptr) {
  if (!t_changes) {
    btCollisionDispatcher::freeCollisionAlgorithm(ptr);
    return;
  }
  std::lock_guard lock(allocMutex_);
  btCollisionDispatcher::freeCollisionAlgorithm(ptr);
}

}  // namespace rt::physics_detail
