#include "runtime/physics/step_dispatcher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "runtime/physics/room.h"
#include "runtime/physics/worker_pool.h"

namespace rt::physics_detail {

// How the parallel pass stays identical to the serial one. A pair's narrow phase touches its own
// algorithm, its own manifolds and the read-only shapes and poses of its two objects; what it
// shares with other pairs is the manifold list (new manifolds are appended, released ones are
// swapped with the last) and Bullet's pool allocators. The allocators are locked, which changes
// only addresses; list changes are recorded with their pair instead of made, then replayed in pair
// order, so the list goes through the same appends and swaps as in the serial pass, whichever
// thread ran which pair and in what order. Nothing reads the list while the pairs are processed.
// Our layer installs no contact-added, -started, -ended or -destroyed callback, so nothing else
// runs on the workers; the friction and restitution callbacks read materials only.
//
// Pairs differ widely in cost (a limb on the ground mesh against two limbs apart). The threads
// claim runs of neighbouring pairs (which share bodies and lie together in memory) cut to about
// equal cost, the dearest first (longest-processing-time first), so the pass ends close to its
// summed work over the threads instead of waiting for one long run that started late. Taking
// single pairs balanced as well but cost a fifth more work: each thread then touched more bodies.
// What a pair cost is measured as it runs and kept in the pair (Bullet's pair cache and our broad
// phase leave its scratch word unused); the scheduling does not change any result.

thread_local StepDispatcher::Lane* StepDispatcher::t_lane = nullptr;

namespace {

// Ticks of a cheap clock; only compared with each other.
inline uint64_t Ticks() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

// A pair's last measured cost, in its scratch word; 0 before its first split pass.
inline int& PairCost(btBroadphasePair& pair) { return pair.m_internalTmpValue; }

}  // namespace

struct StepDispatcher::Batch {
  StepDispatcher* self;
  btBroadphasePairArray* pairs;
  const btDispatcherInfo* info;
  btNearCallback near;
  const Run* runs;
  int count;
  alignas(64) std::atomic<int> next{0};  // its own line: every thread claims from it
};

StepDispatcher::StepDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {}

StepDispatcher::~StepDispatcher() = default;

void StepDispatcher::Reserve(int manifolds) {
  manifoldRoom_ = std::max(manifoldRoom_, manifolds);
  GrowTo(m_manifoldsPtr, manifolds);
}

void StepDispatcher::RunLane(Batch& b, int worker) {
  Lane& lane = b.self->lanes_[size_t(worker)];
  t_lane = &lane;
  for (int r; (r = b.next.fetch_add(1, std::memory_order_relaxed)) < b.count;) {
    for (int p = b.runs[r].begin; p < b.runs[r].end; ++p) {
      btBroadphasePair& pair = (*b.pairs)[p];
      lane.pair = p;
      const uint64_t start = Ticks();
      b.near(pair, *b.self, *b.info);
      PairCost(pair) = int(std::min<uint64_t>(Ticks() - start, INT32_MAX));
    }
  }
  t_lane = nullptr;
}

bool StepDispatcher::PlanRuns(btBroadphasePairArray& pairs, int threads) {
  const int n = pairs.size();
  // A pair not measured yet (new, or so far only in serial passes) counts as an average one.
  int64_t known = 0;
  int measured = 0;
  for (int i = 0; i < n; ++i)
    if (PairCost(pairs[i]) > 0) {
      known += PairCost(pairs[i]);
      ++measured;
    }
  const int64_t unknown = measured ? std::max<int64_t>(1, known / measured) : 1;
  const int64_t total = known + (n - measured) * unknown;
  const int64_t target = std::max<int64_t>(1, total / (kRunsPerThread * threads));
  // Runs of neighbouring pairs (they share bodies, and their data lie together) of about the
  // target's cost each; a pair that costs more than that is a run of its own.
  runs_.resize(0);
  int begin = 0;
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) {
    const int64_t c = PairCost(pairs[i]) > 0 ? PairCost(pairs[i]) : unknown;
    if (sum > 0 && sum + c > target) {
      runs_.push_back({begin, i, sum});
      begin = i;
      sum = 0;
    }
    sum += c;
  }
  runs_.push_back({begin, n, sum});
  // Dearest first: a few dozen runs, sorted by insertion.
  bool reordered = false;
  for (int i = 1; i < runs_.size(); ++i) {
    const Run r = runs_[i];
    int j = i;
    for (; j > 0 && runs_[j - 1].cost < r.cost; --j) runs_[j] = runs_[j - 1];
    runs_[j] = r;
    reordered = reordered || j != i;
  }
  return reordered;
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
  const int threads = pool_->threadCount();
  // A pass makes few changes (a pair makes or drops a manifold now and then), and one thread may
  // make them all: each lane takes room for a share of the world's manifold room, far above a
  // fight's changes, now and not when the pairs reach a new high. The runs live beside the pairs,
  // in room of the pair array's size.
  if (lanes_.size() < size_t(threads)) lanes_.resize(size_t(threads));
  const int laneRoom = std::max(n, manifoldRoom_) / 6;
  for (Lane& lane : lanes_) GrowTo(lane.changes, laneRoom);
  GrowTo(runs_, pairs.capacity());
  if (PlanRuns(pairs, threads)) ++reorderedPasses_;

  Batch batch{this, &pairs, &info, getNearCallback(), &runs_[0], runs_.size()};
  // One job per thread, each claiming runs until none is left; job 0 runs on this thread, the
  // side job first. A job that starts after the pairs ran out returns at once.
  pool_->ParallelFor(threads, [this, &batch](int job, int worker) {
    if (job == 0 && sideJob_) {
      sideJob_(sideCtx_);
      sideRan_ = true;
      ++sideJobsRun_;
    }
    RunLane(batch, worker);
  });
  Replay();
}

void StepDispatcher::Replay() {
  // One thread ran each pair, so a pair's changes are in one lane, in the order it made them:
  // each lane sorted by pair, then the lanes merged.
  for (Lane& lane : lanes_)
    std::sort(lane.changes.begin(), lane.changes.end(),
              [](const Change& a, const Change& b) { return a.pair != b.pair ? a.pair < b.pair : a.seq < b.seq; });
  for (;;) {
    Lane* first = nullptr;
    for (Lane& lane : lanes_)
      if (lane.next < int(lane.changes.size()) &&
          (!first || lane.changes[size_t(lane.next)].pair < first->changes[size_t(first->next)].pair))
        first = &lane;
    if (!first) break;
    const int pair = first->changes[size_t(first->next)].pair;
    for (; first->next < int(first->changes.size()) && first->changes[size_t(first->next)].pair == pair;
         ++first->next) {
      const Change& c = first->changes[size_t(first->next)];
      if (c.created) {
        c.manifold->m_index1a = m_manifoldsPtr.size();
        m_manifoldsPtr.push_back(c.manifold);
        ++deferredCreations_;
      } else {
        btCollisionDispatcher::releaseManifold(c.manifold);
        ++deferredReleases_;
      }
    }
  }
  for (Lane& lane : lanes_) {
    lane.changes.clear();
    lane.next = 0;
  }
}

btPersistentManifold* StepDispatcher::getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) {
  Lane* lane = t_lane;
  if (!lane) return btCollisionDispatcher::getNewManifold(b0, b1);
  btPersistentManifold* m;
  {
    // Bullet's own construction, taken back off the list at once: the replay appends it.
    std::lock_guard lock(allocMutex_);
    m = btCollisionDispatcher::getNewManifold(b0, b1);
    m_manifoldsPtr.pop_back();
  }
  lane->changes.push_back({m, lane->pair, int(lane->changes.size()), true});
  return m;
}

void StepDispatcher::releaseManifold(btPersistentManifold* manifold) {
  Lane* lane = t_lane;
  if (!lane) {
    btCollisionDispatcher::releaseManifold(manifold);
    return;
  }
  lane->changes.push_back({manifold, lane->pair, int(lane->changes.size()), false});
}

void* StepDispatcher::allocateCollisionAlgorithm(int size) {
  if (!t_lane) return btCollisionDispatcher::allocateCollisionAlgorithm(size);
  std::lock_guard lock(allocMutex_);
  return btCollisionDispatcher::allocateCollisionAlgorithm(size);
}

void StepDispatcher::freeCollisionAlgorithm(void* ptr) {
  if (!t_lane) {
    btCollisionDispatcher::freeCollisionAlgorithm(ptr);
    return;
  }
  std::lock_guard lock(allocMutex_);
  btCollisionDispatcher::freeCollisionAlgorithm(ptr);
}

}  // namespace rt::physics_detail
