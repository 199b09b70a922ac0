#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "characters/body/player_physics_misc.h"
#include "foundation/entities/entity_mgr.h"
#include "foundation/pools/object_pool.h"
#include "tests/runtime/engine/engine_fixture.h"

using enginetest::EngineTest;

namespace {

struct Pooled : Base::ObjectRecycleableBase<Pooled> {
  int ctors = 0, dtors = 0;
  void ctor() override { ++ctors; }
  void dtor() override { ++dtors; }
};

TEST(ObjectPoolTest, AllocRecycleOnceAndTheBound) {
  rt::Statics::ResetAll();
  auto a = Pooled::Alloc();
  EXPECT_EQ(a->ctors, 1);
  EXPECT_TRUE(a->HasAlloced());
  EXPECT_EQ(Base::ObjectPool<Pooled>::Reserve(), 0);
  a->Dispose();
  Pooled::Recycle(a);  // second give-back is ignored
  EXPECT_EQ(Base::ObjectPool<Pooled>::Reserve(), 1);
  EXPECT_EQ(a->dtors, 1);
  auto again = Pooled::Alloc();
  EXPECT_EQ(again, a);
  EXPECT_FALSE(again->has_dispose);
  EXPECT_EQ(again->ctors, 2);

  // The plain pool: a second give-back finds HasAlloced clear and only clears the reference.
  auto b = Base::ObjectPool<Pooled>::Alloc();
  auto keep = b;
  Base::ObjectPool<Pooled>::Recycle(b);
  EXPECT_EQ(b, keep) << "pooled: the caller's reference stays";
  Base::ObjectPool<Pooled>::Recycle(b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(keep->dtors, 1);

  // 128 wait (MaxPoolNum + 1); the 129th is dropped after its dtor.
  rt::Statics::ResetAll();
  std::vector<std::shared_ptr<Pooled>> many;
  for (int i = 0; i < 129; ++i) many.push_back(Base::ObjectPool<Pooled>::Alloc());
  for (int i = 0; i < 128; ++i) Base::ObjectPool<Pooled>::Recycle(many[size_t(i)]);
  EXPECT_EQ(Base::ObjectPool<Pooled>::Reserve(), 128);
  auto last = many[128];
  Base::ObjectPool<Pooled>::Recycle(many[128]);
  EXPECT_EQ(many[128], nullptr);
  EXPECT_EQ(last->dtors, 1);
  EXPECT_TRUE(last->HasAlloced());
  EXPECT_EQ(Base::ObjectPool<Pooled>::Reserve(), 128);
}

struct Shared : Base::ObjectRecycleableBase<Shared> {
  int MaxPoolNum() const override { return 1 << 20; }
};

TEST(ObjectPoolTest, ThreadSafePoolUnderEightThreads) {
  rt::Statics::ResetAll();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        auto a = Base::ObjectPoolThreadSafe<Shared>::Alloc();
        auto b = Base::ObjectPoolThreadSafe<Shared>::Alloc();
        Base::ObjectPoolThreadSafe<Shared>::Recycle(a);
        Base::ObjectPoolThreadSafe<Shared>::Recycle(b);
      }
    });
  for (auto& t : threads) t.join();
  // Every object made is back: at most two per thread were ever out at once.
  int reserve = Base::ObjectPoolThreadSafe<Shared>::Reserve();
  EXPECT_GE(reserve, 2);
  EXPECT_LE(reserve, 16);
}

// Objects of a thread-safe pool given back by Dispose on their own threads: the give-back takes the
// pool's lock too (it used to skip it and corrupt the queue).
struct Disposed : Base::ObjectRecycleableBase<Disposed> {
  static inline std::atomic<int> made{0};
  Disposed() { ++made; }
  int MaxPoolNum() const override { return 1 << 20; }
  void ctor() override { has_dispose = false; }  // each hand-out may be given back once
};

TEST(ObjectPoolTest, ThreadSafePoolObjectsDisposedOnEightThreads) {
  rt::Statics::ResetAll();
  Disposed::made = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 1000; ++i) {
        auto a = Base::ObjectPoolThreadSafe<Disposed>::Alloc();
        auto b = t % 2 ? Disposed::Alloc() : Base::ObjectPoolThreadSafe<Disposed>::Alloc();
        ASSERT_NE(a, b);
        a->Dispose();
        if (i % 2)
          b->Dispose();
        else
          Disposed::Recycle(b);
      }
    });
  for (auto& t : threads) t.join();
  // At most two per thread were ever out at once, and every one came back.
  EXPECT_LE(Disposed::made, 16);
  EXPECT_EQ(Base::ObjectPoolThreadSafe<Disposed>::Reserve(), Disposed::made);
}

// Records which entities the systems see.
std::vector<DOTS::Entity*> g_frameSeen, g_stepSeen;
void FrameSystem(const DOTS::EntityTable& list) {
  for (auto& [k, e] : list)
    if (!e->IsDirty) g_frameSeen.push_back(e.get());
}
void StepSystem(const DOTS::EntityTable& list) {
  for (auto& [k, e] : list)
    if (!e->IsDirty) g_stepSeen.push_back(e.get());
}
const bool kSystems = [] {
  DOTS::SystemMgr::SystemUpdater::Register(&FrameSystem);
  DOTS::SystemMgr::SystemFixedUpdater::Register(&StepSystem);
  return true;
}();

class EntityTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(kSystems);
    g_frameSeen.clear();
    g_stepSeen.clear();
    rt::GameObject::Create("Runner")->AddComponent<SystemRunner>();
    Frames(1, 0.02);
  }
  DOTS::EntityPtr MakeCharacter() {
    // The physics hub registers its own entity at creation.
    auto* go = rt::GameObject::Create("Player");
    return go->AddComponent<PlayerPhysicsMisc>()->entity;
  }
};

TEST_F(EntityTest, NewEntityJoinsAtTheNextFramesFirstPassNotAPhysicsStep) {
  auto e = MakeCharacter();
  EXPECT_EQ(DOTS::EntityMgr::ins().Create(nullptr), nullptr);
  // One frame of exactly one fixed step: the step runs before the frame's pass adds the entity.
  Frames(1, 0.02);
  EXPECT_THAT(g_stepSeen, ::testing::Not(::testing::Contains(e.get())));
  EXPECT_THAT(g_frameSeen, ::testing::Contains(e.get()));
  g_stepSeen.clear();
  Frames(1, 0.02);
  EXPECT_THAT(g_stepSeen, ::testing::Contains(e.get()));
  DOTS::EntityMgr::ins().AddEntity(e);
  EXPECT_EQ(DOTS::EntityMgr::ins().list().size(), 1u);
}

TEST_F(EntityTest, MarkedEntityLeavesTheTableAndReturnsToThePool) {
  rt::Time::SetFixedDeltaTime(10);  // frames only: no physics step sweeps
  auto e = MakeCharacter();
  Frames(1, 0.01);
  int reserveBefore = Base::ObjectPool<DOTS::Entity>::Reserve();
  e->MarkDestroyed();
  g_frameSeen.clear();
  Frames(1, 0.01);
  EXPECT_TRUE(DOTS::EntityMgr::ins().list().empty());
  EXPECT_TRUE(g_frameSeen.empty());
  EXPECT_EQ(Base::ObjectPool<DOTS::Entity>::Reserve(), reserveBefore + 1);
  EXPECT_FALSE(e->gameObject);
}

TEST_F(EntityTest, LostBodyMakesEntityDirtyThenQueued) {
  rt::Time::SetFixedDeltaTime(10);
  // An entity whose physics hub goes away without marking it (the hub marks only its own).
  auto* go = rt::GameObject::Create("Player");
  auto e = DOTS::EntityMgr::ins().Create(go);
  e->misc = go->AddComponent<PlayerPhysicsMisc>();
  Frames(1, 0.01);
  ASSERT_EQ(DOTS::EntityMgr::ins().list().count(e->serial), 1u);
  rt::Object::DestroyImmediate(e->misc.get());
  Frames(1, 0.01);  // sweep marks it dirty
  EXPECT_TRUE(e->IsDirty);
  EXPECT_EQ(DOTS::EntityMgr::ins().list().count(e->serial), 1u);
  Frames(1, 0.01);  // next sweep queues it, the flush removes it
  EXPECT_TRUE(DOTS::EntityMgr::ins().list().empty());
}

TEST_F(EngineTest, SecondRunnerTakesOverAndNoRunnerMeansNoSystems) {
  ErrorCounter errors;
  auto* first = rt::GameObject::Create("r1")->AddComponent<SystemRunner>();
  auto* second = rt::GameObject::Create("r2")->AddComponent<SystemRunner>();
  EXPECT_EQ(errors.errors, 1);
  EXPECT_EQ(SystemRunner::ins(), second);
  rt::Object::DestroyImmediate(first);
  EXPECT_EQ(SystemRunner::ins(), second);
  rt::Object::DestroyImmediate(second);
  EXPECT_EQ(SystemRunner::ins(), nullptr);
  DOTS::EntityMgr::ins().Create(rt::GameObject::Create("p"));
  Frames(2);
  EXPECT_EQ(DOTS::EntityMgr::ins().createdCount(), 1u);
}

}  // namespace
