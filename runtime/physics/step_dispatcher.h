#pragma once
// Internal to the physics layer: the collision dispatcher of the world, which runs the narrow phase
// of the overlapping pairs on several threads and still leaves every manifold, contact point and
// the manifold list exactly as one pass over the pairs in order would.
#include <btBulletCollisionCommon.h>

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

  void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;
  btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;
  void releaseManifold(btPersistentManifold* manifold) override;
  void* allocateCollisionAlgorithm(int size) override;
  void freeCollisionAlgorithm(void* ptr) override;

  // Fewer pairs than this run serially: the hand-off would cost more than it saves.
  static constexpr int kMinParallelPairs = 24;
  // Runs of pairs a parallel pass makes per thread.
  static constexpr int kRunsPerThread = 3;

 private:
  // A change to the manifold list made while a job ran; replayed in job order afterwards.
  struct Change {
    btPersistentManifold* manifold;
    bool created;
  };
  struct alignas(64) Job {  // a line each: jobs of different threads write their own lists
    int begin = 0, end = 0;
    std::vector<Change> changes;
  };
  struct Batch;
  static void RunJob(const Batch& b, int index);
  // The changes of the job the current thread runs, while it runs one.
  static thread_local std::vector<Change>* t_changes;

  WorkerPool* pool_ = nullptr;
  SideJob sideJob_ = nullptr;
  void* sideCtx_ = nullptr;
  bool sideRan_ = false;
  long sideJobsRun_ = 0;
  long parallelPasses_ = 0;
  long deferredCreations_ = 0;
  long deferredReleases_ = 0;
  int manifoldRoom_ = 0;
  std::vector<Job> jobs_;
  // Bullet's pool allocators are not thread-safe in this build.
  std::mutex allocMutex_;
};

}  // namespace rt::physics_detail
