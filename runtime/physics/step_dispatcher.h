#pragma once
// Internal to the physics layer: the collision dispatcher of the world, which runs the narrow phase
// of the overlapping pairs on several threads and still leaves every manifold, contact point and
// the manifold list exactly as one pass over the pairs in order would.
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace rt::physics_detail {

class WorkerPool;

class StepDispatcher final : public btCollisionDispatcher {
 public:
  explicit StepDispatcher(btCollisionConfiguration* config);
  ~StepDispatcher() override;

  // Null or a one-thread pool: the plain serial pass.
  void SetPool(WorkerPool* pool) { pool_ = pool; }
  // Work of the caller's that reads nothing the pairs' narrow phase writes and writes nothing it
  // reads: when the pass is split over threads, the calling thread does it first, while the
  // workers take the first pairs. Taken back once the pass ran; whether it ran is returned by
  // TakeSideJob.
  using SideJob = void (*)(void* ctx);
  void SetSideJob(SideJob job, void* ctx) {
    sideJob_ = job;
    sideCtx_ = ctx;
    sideRan_ = false;
  }
  // Clears the side job; true when the last pass ran it.
  bool TakeSideJob() {
    sideJob_ = nullptr;
    sideCtx_ = nullptr;
    return std::exchange(sideRan_, false);
  }
  // Room in the manifold list for this many manifolds.
  void Reserve(int manifolds);
  // Passes split over threads so far, and the manifolds they created and released.
  long parallelPasses() const { return parallelPasses_; }
  long deferredCreations() const { return deferredCreations_; }
  long deferredReleases() const { return deferredReleases_; }
  // Passes so far that ran a side job beside the pairs.
  long sideJobsRun() const { return sideJobsRun_; }
  // Split passes so far whose pairs were claimed in another order than theirs.
  long reorderedPasses() const { return reorderedPasses_; }

  void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;
  btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;
  void releaseManifold(btPersistentManifold* manifold) override;
  void* allocateCollisionAlgorithm(int size) override;
  void freeCollisionAlgorithm(void* ptr) override;

  // Fewer pairs than this run serially: the hand-off would cost more than it saves. With the runs
  // cut by cost, a pass of 12-23 pairs (often limbs on the ground mesh) already ends sooner split.
  static constexpr int kMinParallelPairs = 12;
  // Runs of pairs of about equal cost a parallel pass makes per thread.
  static constexpr int kRunsPerThread = 4;

 private:
  // A change to the manifold list made while a pair's narrow phase ran; replayed in pair order
  // afterwards, a pair's own changes in the order it made them.
  struct Change {
    btPersistentManifold* manifold;
    int pair;
    int seq;  // place in its lane as made
    bool created;
  };
  struct alignas(64) Lane {  // one per thread, a line each: threads write their own
    std::vector<Change> changes;
    int pair = 0;  // the pair the thread works on
    int next = 0;  // the replay's place in the list
  };
  // Neighbouring pairs [begin, end) that one thread runs, and what they cost in the last pass.
  struct Run {
    int begin, end;
    int64_t cost;
  };
  struct Batch;
  // Claims runs of the batch until none is left.
  static void RunLane(Batch& b, int worker);
  // Splits the pairs into runs of about equal cost (by the last pass) in runs_, the dearest
  // first; true when that is not the pairs' own order.
  bool PlanRuns(btBroadphasePairArray& pairs, int threads);
  // Applies the lanes' changes to the manifold list in pair order.
  void Replay();
  // The lane of the thread, while it runs pairs of a split pass.
  static thread_local Lane* t_lane;

  WorkerPool* pool_ = nullptr;
  SideJob sideJob_ = nullptr;
  void* sideCtx_ = nullptr;
  bool sideRan_ = false;
  long sideJobsRun_ = 0;
  long parallelPasses_ = 0;
  long deferredCreations_ = 0;
  long deferredReleases_ = 0;
  long reorderedPasses_ = 0;
  int manifoldRoom_ = 0;
  std::vector<Lane> lanes_;
  btAlignedObjectArray<Run> runs_;  // the pass's runs in claim order
  // Bullet's pool allocators are not thread-safe in this build.
  std::mutex allocMutex_;
};

}  // namespace rt::physics_detail
