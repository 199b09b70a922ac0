/*
 * Checks the shared building blocks on which other code rests: singletons, tracked objects with
 * deferred disposal, per-frame callbacks, work posted from other threads, a spin lock, a queue and
 * constant tables. Tests that need game objects run on the engine fixture and move time on by
 * calling Frames, so the frame in which something happens can be checked exactly. Several tests
 * listen to the log, because misuse is reported there rather than by a return value. Such a
 * listener can be called from the thread that logs, which is why the lock tests guard what they
 * collect.
 */
#include <gmock/gmock.h>

#include <thread>

#include "foundation/config/const.h"
#include "foundation/core/main_thread.h"
#include "foundation/core/qx_object.h"
#include "foundation/core/singleton.h"
#include "foundation/core/spin_lock.h"
#include "foundation/core/thread_safe_queue.h"
#include "tests/runtime/engine/engine_fixture.h"

using enginetest::EngineTest;
using ::testing::ElementsAre;

namespace {

struct Counter : Singleton<Counter> {
  int value = 0;
};

TEST(SingletonTest, InstanceIsSharedUntilDestroyedAndEarlierOnesStayUsable) {
  auto first = Counter::ins();
  first->value = 5;
  EXPECT_EQ(Counter::GetInstance(), first);
  Counter::DestroyInstance();
  auto second = Counter::ins();
  // The variable first still holds the old instance, so the new one cannot reuse its address and
  // the comparison is meaningful.
  EXPECT_NE(second, first);
  EXPECT_EQ(first->value, 5);
  auto made = Counter::Create();
  EXPECT_NE(made, Counter::ins());
  EXPECT_NE(made, Counter::Create());
}

// Instance() makes this one on first use, on a game object named after the class.
class DebugHelper : public SingletonBehavior<DebugHelper> {};
// Unlike DebugHelper, this one is not made on demand: Instance() stays null until the component is
// added to an object.
class Unique : public SingletonComponent<Unique> {};

TEST_F(EngineTest, SingletonBehaviorCreatesNamedObjectOnDemandAndKeepsItAcrossLoads) {
  rt::SceneManager::RegisterScene("Next", [](rt::Scene) {});
  DebugHelper* h = DebugHelper::Instance();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->gameObject()->name(), "DebugHelper");
  EXPECT_EQ(DebugHelper::Instance(), h);
  rt::SceneManager::LoadScene("Next");
  Frames(1);
  EXPECT_EQ(DebugHelper::Instance(), h);
  EXPECT_TRUE(h->IsAlive());
}

TEST_F(EngineTest, SecondSingletonComponentDestroysItsOwnObjectAndFirstStays) {
  EXPECT_EQ(Unique::Instance(), nullptr);
  auto* first = rt::GameObject::Create("a")->AddComponent<Unique>();
  auto* dupObject = rt::GameObject::Create("b");
  // The Ref turns false once its object is destroyed, so it can be tested after AddComponent, when
  // the raw pointer may no longer be followed. The object goes within the call itself, with no
  // frame in between.
  rt::Ref<rt::GameObject> dupRef = dupObject;
  EXPECT_EQ(dupObject->AddComponent<Unique>(), nullptr);
  EXPECT_FALSE(dupRef);
  EXPECT_EQ(Unique::Instance(), first);
  Frames(1);
  EXPECT_EQ(Unique::Instance(), first);
  rt::Object::Destroy(first->gameObject());
  Frames(1);
  EXPECT_EQ(Unique::Instance(), nullptr);
}

struct Base1 : QXObject {};
struct Derived1 : Base1 {
  bool disposed = false;
  void OnDispose() override { disposed = true; }
};

TEST(QXObjectTest, LiveListValidityAndDeferredDisposal) {
  // track_list is static, so objects left over from earlier tests would upset the exact lists
  // expected below.
  rt::Statics::ResetAll();
  auto a = std::make_shared<Base1>();
  auto b = std::make_shared<Derived1>();
  EXPECT_THAT(QXObject::track_list, ElementsAre(a.get(), b.get()));
  // Disposal has two stages. LazyDispose takes b off track_list and makes IsValid() false at once,
  // while the isValid field still reads true; OnDispose has run by the time the pool is cleared.
  // The shared pointer b keeps the memory valid throughout.
  b->LazyDispose();
  EXPECT_FALSE(b->IsValid());
  EXPECT_TRUE(b->isValid);
  EXPECT_THAT(QXObject::track_list, ElementsAre(a.get()));
  std::vector<std::string> warnings;
  rt::LogEvents::AddThreaded([&](const std::string& m, const std::string&, rt::LogType t) {
    if (t == rt::LogType::Warning) warnings.push_back(m);
  });
  b->LazyDispose();  // already pooled
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "AutoReleasePool:Obj has been in pool Type: class " + b->ClassName());
  AutoReleasePool::ins()->Clear();
  EXPECT_TRUE(b->disposed);
  warnings.clear();
  QXObject::PrintMemoryTrack<Derived1>(true);
  // Start, a (a base of Derived1 counts with subClass), count, end.
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_THAT(warnings[2], ::testing::HasSubstr(": 1 QXObject  Of Type("));
  // Dropping the last shared pointer destroys the object, which takes itself off the list.
  a.reset();
  EXPECT_TRUE(QXObject::track_list.empty());
  warnings.clear();
  QXObject::PrintMemoryTrack();
  EXPECT_THAT(warnings, ElementsAre("[QXObject MemoryTrack]:------------Start------------",
                                    "[QXObject MemoryTrack]: 0 QXObject alive",
                                    "[QXObject MemoryTrack]:------------End------------"));
}

TEST_F(EngineTest, MonoUpdaterCallsInOrderAndDefersAdditions) {
  auto* u = rt::GameObject::Create("u")->AddComponent<MonoUpdater>();
  std::vector<std::string> calls;
  u->Add([&] { calls.push_back("A"); });
  u->Add(nullptr);
  u->Add([&] {
    calls.push_back("B");
    // The size test lets C be added once only: it is 2 when B runs in the first frame and 4 in the
    // second. C joins the calls a frame after it was added.
    if (calls.size() < 3) u->Add([&] { calls.push_back("C"); });
  });
  Frames(1);
  EXPECT_THAT(calls, ElementsAre("A", "B"));
  Frames(1);
  EXPECT_THAT(calls, ElementsAre("A", "B", "A", "B", "C"));
}

class MainThreadTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    mt = rt::GameObject::Create("Main")->AddComponent<MainThread>();
  }
  MainThread* mt = nullptr;
};

TEST_F(MainThreadTest, PostsFromAThreadRunInOrderNextFrameAndSurviveExceptions) {
  std::vector<int> ran;
  std::thread worker([&] {
    MainThread::Post([&] { ran.push_back(1); });
    MainThread::Post([&] { throw std::runtime_error("swallowed"); });
    MainThread::Post(nullptr);
    MainThread::Post([&] {
      ran.push_back(3);
      MainThread::Post([&] { ran.push_back(4); });  // runs a frame later
    });
  });
  // Joining first means that the posts are all queued, so the empty check shows that the worker
  // ran none of them itself. The vector is then touched by the main thread alone.
  worker.join();
  EXPECT_TRUE(ran.empty());
  Frames(1);
  EXPECT_THAT(ran, ElementsAre(1, 3));
  Frames(1);
  EXPECT_THAT(ran, ElementsAre(1, 3, 4));
  EXPECT_EQ(MainThread::ins(), mt);
}

TEST_F(MainThreadTest, OnePerFrameTaskEachFrame) {
  std::vector<int> ran;
  mt->PostPerFrameTask([&] { ran.push_back(1); });
  mt->PostPerFrameTask([&] { ran.push_back(2); });
  Frames(1);
  EXPECT_THAT(ran, ElementsAre(1));
  Frames(1);
  EXPECT_THAT(ran, ElementsAre(1, 2));
}

TEST_F(MainThreadTest, HeartbeatFiresStrictlyAfterTheInterval) {
  Frames(6000);  // time 100 s
  mt->StartHeartBeat(60);
  // A frame lasts 1/60 s, so 6000 frames make 100 s and 3600 more make 160 s, exactly the start
  // plus the interval.
  Frames(3600);  // exactly 160 s: not strictly above
  EXPECT_EQ(mt->heartbeats(), 0);
  Frames(1);
  EXPECT_EQ(mt->heartbeats(), 1);
  mt->StopHeartBeat();
  // Five minutes pass while stopped, without a beat. The first frame after the resume beats at
  // once, so stopping does not restart the interval: the time spent stopped counts towards it.
  Frames(60 * 300);
  EXPECT_EQ(mt->heartbeats(), 1);
  mt->ResumeHeartBeat();
  Frames(1);
  EXPECT_EQ(mt->heartbeats(), 2);
}

TEST(SpinLockTest, OwnerChecksAndExclusion) {
  rt::Debug::SetConsoleOutput(false);
  std::vector<std::string> errors;
  std::mutex m;
  int token = rt::LogEvents::AddThreaded([&](const std::string& msg, const std::string&, rt::LogType t) {
    // The callback runs on the thread that logs, and one of the errors below comes from a second
    // thread.
    std::lock_guard<std::mutex> lock(m);
    if (t == rt::LogType::Error) errors.push_back(msg);
  });
  SpinLock lock;
  lock.Lock();
  // Locking again on the owning thread logs an error and returns instead of waiting for itself for
  // ever. It takes no second hold: the single successful Release below is enough to free the lock.
  lock.Lock();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], ::testing::StartsWith("SpinLock Warning This Thread has own this lock tid="));
  int owner = lock.owner();
  // A Release from a thread that does not own the lock is refused. The error names the owner's id,
  // not the caller's, and the hold remains.
  std::thread([&] { lock.Release(); }).join();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1], "SpinLock Warning This Thread has not own this lock tid=" + std::to_string(owner));
  lock.Release();
  EXPECT_EQ(lock.owner(), -1);

  // A plain long has no protection of its own, so the exact total of 8 * 10000 = 80000 relies on
  // the lock keeping the increments apart.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        SpinLockGuard g(lock);
        ++counter;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
  rt::LogEvents::Remove(token);
  rt::Debug::SetConsoleOutput(true);
}

// A guard releases only a hold its own Lock took: a nested guard on one thread leaves the outer
// hold in place, so another thread still waits for the outer guard.
TEST(SpinLockTest, ANestedGuardLeavesTheOuterHold) {
  rt::Debug::SetConsoleOutput(false);
  // Atomic because both this thread and the other one could log.
  std::atomic<int> errors{0};
  int token = rt::LogEvents::AddThreaded([&](const std::string&, const std::string&, rt::LogType t) {
    if (t == rt::LogType::Error) ++errors;
  });
  SpinLock lock;
  std::atomic<bool> otherGot{false};
  std::thread other;
  {
    SpinLockGuard outer(lock);
    {
      SpinLockGuard inner(lock);  // Lock's own error line: this thread holds it already
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(lock.owner(), CurrentThreadId());
    other = std::thread([&] {
      SpinLockGuard g(lock);
      otherGot = true;
    });
    for (int i = 0; i < 100000; ++i) std::this_thread::yield();  // time for a wrongly freed lock to be taken
    EXPECT_FALSE(otherGot);
  }
  // The join must come after the outer guard's scope has closed. Inside it, the other thread would
  // wait for the lock while this one waited for the thread.
  other.join();
  EXPECT_TRUE(otherGot);
  EXPECT_EQ(lock.owner(), -1);
  EXPECT_EQ(errors, 1);
  rt::LogEvents::Remove(token);
  rt::Debug::SetConsoleOutput(true);
}

TEST(ThreadSafeQueueTest, FifoAndNullWhenEmpty) {
  ThreadSafeQueue<std::shared_ptr<int>> q;
  // Taking from an empty queue returns a null pointer at once rather than blocking.
  EXPECT_EQ(q.Dequeue(), nullptr);
  q.Enqueue(std::make_shared<int>(1));
  q.Enqueue(std::make_shared<int>(2));
  EXPECT_EQ(q.Count(), 2);
  EXPECT_EQ(*q.Dequeue(), 1);
  q.Clear();
  EXPECT_TRUE(q.Empty());
}

TEST(SharedConstants, LayersMasksAndColours) {
  // Index n gives bit n - 1: 1 gives 1 and 31 gives 1 << 30. Zero and negative indexes give 0, and
  // the shift wraps at 32, so 33 gives 1 again. Layer30 below fits the same rule: 1 << 29 is
  // 536870912.
  struct {
    int index, mask;
  } masks[] = {{0, 0}, {1, 1}, {13, ConstLayerMask::Terrain}, {-3, 0}, {31, 1 << 30}, {33, 1}};
  for (auto& c : masks) EXPECT_EQ(ConstLayerMask::GetLayerMaskWithIndex(c.index), c.mask) << c.index;
  // Both edges are covered from each side: 20 and 26 are the first and last player layers, while
  // 19 and 27 fall outside.
  struct {
    int layer;
    bool player;
  } layers[] = {{19, false}, {20, true}, {26, true}, {27, false}, {29, false}};
  for (auto& c : layers) EXPECT_EQ(CONST::Layer::IsPlayerLayer(c.layer), c.player) << c.layer;
  EXPECT_EQ(ConstLayerMask::Layer30, 536870912);
  EXPECT_EQ(HCommonDefine::COLOR_MAX, 7);
  EXPECT_EQ(rt::Color32(HCommonDefine::RoleColor(2)), rt::Color32(35, 234, 255, 255));
  EXPECT_EQ(rt::Color32(HCommonDefine::RoleColor(7)), rt::Color32(220, 101, 255, 255));
  // One past COLOR_MAX starts over: 8 gives the colour of 1.
  EXPECT_EQ(rt::Color32(HCommonDefine::RoleColor(8)), rt::Color32(HCommonDefine::RoleColor(1)));
  EXPECT_EQ(rt::Color32(HCommonDefine::RoleColor(0)), rt::Color32(255, 196, 36, 255));
  EXPECT_EQ(ConstData::CHARACTER_PATH(), "Game/Character/Character.prefab");
  ConstData::_character_path = "Other.prefab";
  EXPECT_EQ(ConstData::CHARACTER_PATH(), "Other.prefab");
}

}  // namespace
