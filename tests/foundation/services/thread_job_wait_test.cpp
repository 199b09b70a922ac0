/*
 * Runs background-thread jobs and polled conditions under a coroutine that awaits them, and checks
 * the frame in which it resumes. Make attaches a Waiter holding the wait object, Start launches
 * its routine, and the routine records the frame before and after the await. Latches keep each job
 * blocked until the test lets it go, so no result depends on thread timing.
 */
#include <gmock/gmock.h>

#include <latch>
#include <stdexcept>

#include "foundation/services/thread_job_wait.h"
#include "tests/runtime/engine/engine_fixture.h"

using namespace Engine::Base::Async;

namespace {

class Waiter : public rt::ScriptBehaviour {
 public:
  // Make fills this in after AddComponent returns, so it relies on Start running later, in a
  // frame.
  std::shared_ptr<UserTypeWait> wait;
  // -1 means that point of the routine has not been reached; frame counts overwrite it.
  int resumedAtFrame = -1;
  int startedAtFrame = -1;
  void Start() override { StartRoutine(Run()); }
  rt::Routine Run() {
    startedAtFrame = rt::Time::frameCount();
    co_await wait;
    resumedAtFrame = rt::Time::frameCount();
  }
};

class ThreadJobWaitTest : public enginetest::EngineTest {
 protected:
  Waiter* Make(std::shared_ptr<UserTypeWait> w) {
    auto* c = rt::GameObject::Create("waiter")->AddComponent<Waiter>();
    c->wait = std::move(w);
    return c;
  }
};

TEST_F(ThreadJobWaitTest, LatchedJobHoldsRoutineUntilFirstPollAfterItReturns) {
  // Declared before the job because the thread uses it by reference.
  std::latch gate(1);
  auto job = std::make_shared<WaitForThreadJob>([&] { gate.wait(); });
  auto* w = Make(job);
  Frames(10);
  EXPECT_GE(w->startedAtFrame, 0);
  EXPECT_EQ(w->resumedAtFrame, -1);
  EXPECT_FALSE(job->done());
  gate.count_down();
  job->Join();
  EXPECT_TRUE(job->done());
  EXPECT_FALSE(job->failed());
  // Join ends the thread but does not resume the routine. That takes the next frame's poll, hence
  // exactly before + 1.
  const int before = rt::Time::frameCount();
  Frames(1);
  EXPECT_EQ(w->resumedAtFrame, before + 1);
}

TEST_F(ThreadJobWaitTest, ThrowingJobIsLoggedMarkedFailedAndReleasesTheRoutine) {
  ErrorCounter errors;
  std::latch gate(1);
  auto job = std::make_shared<WaitForThreadJob>([&] {
    gate.wait();
    throw std::runtime_error("disk full");
  });
  auto* w = Make(job);
  Frames(3);
  EXPECT_EQ(w->resumedAtFrame, -1);
  gate.count_down();
  job->Join();
  EXPECT_TRUE(job->failed());
  EXPECT_TRUE(job->done());
  EXPECT_EQ(errors.errors, 1);
  const int before = rt::Time::frameCount();
  Frames(1);
  EXPECT_EQ(w->resumedAtFrame, before + 1);
}

TEST_F(ThreadJobWaitTest, DisposalRaisesTheStopFlagAndJoins) {
  std::atomic<bool> sawStop{false};
  std::latch running(1);
  {
    // The lambda cannot capture the job that is still being built, so it spins until this pointer
    // is set. Declared before job, it is destroyed after it, while the thread may still read it.
    std::atomic<WaitForThreadJob*> selfPtr{nullptr};
    auto job = std::make_unique<WaitForThreadJob>([&] {
      running.count_down();
      WaitForThreadJob* me = nullptr;
      while (!(me = selfPtr.load())) {
      }
      while (!me->stopRequested()) std::this_thread::yield();
      sawStop = true;
    });
    selfPtr = job.get();
    // Makes sure the job is already running when the scope ends, so the destructor meets a live
    // thread.
    running.wait();
  }  // the destructor asks the job to stop and waits for it
  EXPECT_TRUE(sawStop);
}

TEST_F(ThreadJobWaitTest, LambadaWaitsWhileTrueAndBaseDoesNotWait) {
  int counter = 0;
  auto lambada = std::make_shared<WaitForLambada>([&] { return ++counter <= 50; });
  auto* w = Make(lambada);
  Frames(1);  // starts the routine, whose await makes the first poll
  const int started = w->startedAtFrame;
  Frames(60);
  // Polls 1 to 50 return true and poll 51 returns false. The first falls in the starting frame, so
  // the 51st comes 50 frames later, and the rest of the 60 frames add no further poll.
  EXPECT_EQ(counter, 51);
  EXPECT_EQ(w->resumedAtFrame, started + 50);

  auto* none = Make(std::make_shared<WaitForLambada>(nullptr));
  auto* base = Make(std::make_shared<UserTypeWait>());
  Frames(1);
  EXPECT_EQ(none->resumedAtFrame, none->startedAtFrame);
  EXPECT_EQ(base->resumedAtFrame, base->startedAtFrame);
}

}  // namespace
