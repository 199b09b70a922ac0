// Once a scene's bodies and joints exist, the physics step allocates nothing, however its islands
// merge later on, and Bullet's objects made and dropped as pairs meet and part reuse memory.
// Allocations are counted by this binary's own operator new, which the physics library's recycler
// for Bullet takes its blocks from, and by Bullet's unaligned allocator hook, which Bullet's default
// allocator would call were the recycler not installed; both count from the start and forward to
// malloc and free.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <LinearMath/btAlignedAllocator.h>

#include "runtime/engine/recycled_blocks.h"
#include "runtime/physics/bullet_memory.h"
#include "runtime/physics/physics_world.h"
#include "tests/runtime/physics/physics_fixture.h"

namespace {
std::atomic<long> g_allocs{0};
void* Counted(size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* CountedAligned(size_t n, size_t align) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  return std::aligned_alloc(align, (std::max(n, size_t(1)) + align - 1) / align * align);
}
void* BulletAlloc(size_t n) { return Counted(n); }
void BulletFree(void* p) { std::free(p); }
}  // namespace

void* operator new(size_t n) {
  if (void* p = Counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, std::align_val_t a) {
  if (void* p = CountedAligned(n, size_t(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
// Out of line: inlined into a caller, free() would meet the operator new it stands beside and
// the compiler would take the pair for a mismatch.
namespace {
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }
}  // namespace
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Release(p); }

namespace physicstest {
namespace {
using namespace rt;

// Bodies of the biggest island in the world now.
int BiggestIsland(std::vector<int>& tags) {
  tags.clear();
  const btCollisionObjectArray& objects = physics_detail::World::Get()->dynamics->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i)
    if (!objects[i]->isStaticOrKinematicObject()) tags.push_back(objects[i]->getIslandTag());
  std::sort(tags.begin(), tags.end());
  int best = 0;
  for (size_t i = 0, run = 0; i < tags.size(); ++i) {
    run = i > 0 && tags[i] == tags[i - 1] ? run + 1 : 1;
    best = std::max(best, int(run));
  }
  return best;
}

class WarmStepTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    btAlignedAllocSetCustom(&BulletAlloc, &BulletFree);
  }
  void TearDown() override {
    btAlignedAllocSetCustom(nullptr, nullptr);
    PhysicsTest::TearDown();
  }
  // A new world on the given number of physics threads, with its ground.
  void FreshScene(int threads) {
    Statics::ResetAll();
    Time::SetClock(&clock);
    Engine::Init();
    Physics::SetWorkerThreads(threads);
    Ground();
  }
};

TEST_F(WarmStepTest, ChainsThatFallTogetherLateAllocateNothingAfterTheFirstStep) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    FreshScene(threads);
    // Five jointed towers of boxes a little apart, pushed toward the middle one: separate islands
    // at first, one heap of them later. (Plain boxes: pairs of compound bodies bring collision
    // algorithms of Bullet's that allocate when they first meet.)
    std::vector<Rigidbody*> bodies;
    for (int c = 0; c < 5; ++c) {
      Rigidbody* below = nullptr;
      for (int i = 0; i < 5; ++i) {
        auto* go = Box("T" + std::to_string(c) + "." + std::to_string(i),
                       {0, 0.45f + 0.9f * float(i), -6.f + 3.f * float(c)}, {0.5f, 0.8f, 0.4f}, true);
        if (below) {
          auto* j = LockedLinearJoint(go, below, {0, -0.45f, 0});
          j->SetAngularXMotion(ConfigurableJointMotion::Limited);
          j->SetLowAngularXLimit({-40});
          j->SetHighAngularXLimit({60});
          j->SetAngularXDrive({40, 2, 200});
        }
        below = go->GetComponent<Rigidbody>();
        bodies.push_back(below);
      }
    }
    Steps(1);  // the scene's first step: its bodies, joints and room come with it
    std::vector<int> tags;
    tags.reserve(bodies.size() + 8);
    const int first = BiggestIsland(tags);

    physics_detail::World* world = physics_detail::World::Get();
    long during = 0;
    int biggest = first;
    for (int step = 1; step < 300; ++step) {
      for (size_t i = 0; i < bodies.size(); ++i) {
        const float toMiddle = bodies[i]->position().z < 0 ? 8.f : -8.f;
        bodies[i]->AddForce({0, 0, toMiddle}, ForceMode::Acceleration);
      }
      const long before = g_allocs.load();
      world->Step(0.02f);
      during += g_allocs.load() - before;
      biggest = std::max(biggest, BiggestIsland(tags));
    }
    EXPECT_EQ(during, 0);
    // The room stays that of a small scene: a few hundred kilobytes for each solving thread.
    const size_t room = world->solver->ReservedBytes() + world->dynamics->islandWalk().ReservedBytes();
    EXPECT_GT(room, 0u);
    EXPECT_LT(room, size_t(threads) * 300 * 1024);
    // The islands did merge after the first step, into one holding most of the chains.
    EXPECT_LE(first, 5);
    EXPECT_GE(biggest, 15);
  }
}

// The process's first fight: a world of four fighters' worth of jointed bodies on four solving
// threads, into which weapons come one after another mid-fight, taking the world past the body
// counts its lists had room for. The lists grow through sizes the process has not seen, carved
// from the recycler's first slabs: no step calls the heap.
TEST_F(WarmStepTest, TheFirstWorldsStepsTakeNoSlabAsBodiesComeInMidFight) {
  if (!physics_detail::BulletMemoryRecycled()) GTEST_SKIP() << "sanitizer builds leave Bullet on the heap";
  FreshScene(4);
  // Four fighters of fifteen jointed parts, side by side.
  for (int f = 0; f < 4; ++f) {
    Rigidbody* below = nullptr;
    for (int i = 0; i < 15; ++i) {
      auto* go = Box("F" + std::to_string(f) + "." + std::to_string(i),
                     {0, 0.25f + 0.45f * float(i), -6.f + 4.f * float(f)}, {0.3f, 0.4f, 0.3f}, true);
      if (below) LockedLinearJoint(go, below, {0, -0.22f, 0});
      below = go->GetComponent<Rigidbody>();
    }
  }
  Steps(1);
  physics_detail::World* world = physics_detail::World::Get();
  long during = 0;
  int dropped = 0;
  for (int step = 1; step < 400; ++step) {
    // A weapon (a body of its own) drops in every twenty steps.
    if (step % 20 == 0) {
      Box("W" + std::to_string(dropped), {0, 8, -6.f + float(dropped % 13)}, {0.2f, 0.2f, 0.8f}, true);
      ++dropped;
    }
    const long before = g_allocs.load();
    world->Step(0.02f);
    during += g_allocs.load() - before;
  }
  EXPECT_EQ(dropped, 19);
  EXPECT_GT(world->dynamics->getNumCollisionObjects(), 64 + 8);
  EXPECT_EQ(during, 0);
}

// Two bodies of two boxes each (compound shapes): a kinematic one comes down onto the other, rests
// on it and is lifted clear, again and again. Each meeting makes Bullet's compound-compound
// algorithm (its child pair cache, child algorithms and manifolds) and each parting drops it; after
// the first meeting the memory of the one before serves the next.
TEST_F(WarmStepTest, CompoundBodiesThatMeetAndPartAllocateNothingAfterTheFirstMeeting) {
  if (!physics_detail::BulletMemoryRecycled()) GTEST_SKIP() << "sanitizer builds leave Bullet on the heap";
  for (int threads : {1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    FreshScene(threads);
    auto twoBoxes = [](const std::string& name, Vector3 pos) {
      auto* go = GameObject::Create(name);
      go->transform()->SetPosition(pos);
      for (float x : {-0.6f, 0.6f}) {
        auto* box = go->AddComponent<BoxCollider>();
        box->SetSize({1, 0.5f, 0.8f});
        box->SetCenter({x, 0, 0});
      }
      return go->AddComponent<Rigidbody>();
    };
    Rigidbody* below = twoBoxes("Below", {0, 0.25f, 0});
    Rigidbody* above = twoBoxes("Above", {0, 4, 0});
    above->SetIsKinematic(true);
    below->SetConstraints(RigidbodyConstraints::FreezeAll);

    physics_detail::World* world = physics_detail::World::Get();
    // Manifolds with points between the two bodies (the ground is the only static one).
    auto touching = [&] {
      int n = 0;
      btDispatcher* d = world->dynamics->getDispatcher();
      for (int i = 0; i < d->getNumManifolds(); ++i) {
        const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        if (m->getNumContacts() > 0 && !m->getBody0()->isStaticObject() && !m->getBody1()->isStaticObject()) ++n;
      }
      return n;
    };
    constexpr int kCycle = 80;
    long during = 0;
    int meetings = 0;
    for (int step = 0; step < 5 * kCycle; ++step) {
      // Down from 4 m to resting on the lower body (0.5 m above it) and back up, 2 m clear.
      const int t = step % kCycle;
      const float y = 4.f - 3.25f * float(t < kCycle / 2 ? t : kCycle - t) / float(kCycle / 2 - 10);
      above->MovePosition({0, std::max(y, 0.74f), 0});
      const long before = g_allocs.load();
      world->Step(0.02f);
      if (step >= kCycle) during += g_allocs.load() - before;
      if (t == kCycle / 2) meetings += touching() > 0 ? 1 : 0;
    }
    EXPECT_EQ(meetings, 5);
    EXPECT_EQ(during, 0);
  }
}

// What a fight makes mid-way, as a weapon copy or a shot: a body of two boxes with a trigger below
// it, a capsule body jointed to it with a sphere of its own, and a static block. They come
// (enabled), fall for a few steps and go (disabled) again and again, fight after fight, each
// fight in a new world. The first fight is the process's first sight of them; in the fights after
// it their records, lists, shapes and Bullet objects come from memory the ones before freed.
TEST_F(WarmStepTest, BodiesMadeMidFightAllocateNothingOnceTheirKindExisted) {
  if (!physics_detail::BulletMemoryRecycled()) GTEST_SKIP() << "sanitizer builds leave Bullet on the heap";
  for (int threads : {1, 4}) {
    for (int fight = 0; fight < 3; ++fight) {
      FreshScene(threads);
      // The engine's start lists of a new scene (two, taking turns) get their room from objects
      // without physics: only the physics layer's calls are left to count.
      for (int turn = 0; turn < 2; ++turn) {
        for (int i = 0; i < 16; ++i) GameObject::Create("Filler");
        Steps(1);
      }
      // Roots made inactive; their children come and go with them.
      auto inactive = [](const std::string& name, Vector3 pos, GameObject* parent = nullptr) {
        auto* go = GameObject::Create(name);
        if (parent)
          go->transform()->SetParent(parent->transform());
        else
          go->SetActive(false);
        go->transform()->SetPosition(pos);
        return go;
      };
      GameObject* gun = inactive("Gun", {0, 3, 0});
      for (float x : {-0.4f, 0.4f}) {
        auto* box = gun->AddComponent<BoxCollider>();
        box->SetSize({0.6f, 0.2f, 0.2f});
        box->SetCenter({x, 0, 0});
      }
      auto* grip = inactive("Grip", {0, 2.7f, 0}, gun);
      auto* sensor = grip->AddComponent<BoxCollider>();
      sensor->SetIsTrigger(true);
      auto* gunBody = gun->AddComponent<Rigidbody>();
      GameObject* strap = inactive("Strap", {0, 3.6f, 0});
      strap->AddComponent<CapsuleCollider>()->SetHeight(0.6f);
      auto* knob = inactive("Knob", {0.2f, 3.8f, 0}, strap);
      knob->AddComponent<SphereCollider>()->SetRadius(0.1f);
      strap->AddComponent<Rigidbody>();
      auto* hinge = LockedLinearJoint(strap, gunBody, {0, -0.3f, 0});
      hinge->SetAngularXMotion(ConfigurableJointMotion::Limited);
      hinge->SetLowAngularXLimit({-30});
      hinge->SetHighAngularXLimit({30});
      GameObject* block = inactive("Block", {3, 0.5f, 0});
      block->AddComponent<BoxCollider>();

      physics_detail::World* world = physics_detail::World::Get();
      for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("threads " + std::to_string(threads) + ", fight " + std::to_string(fight) + ", round " +
                     std::to_string(round));
        const size_t objectsBefore = world->objects.size();
        const long before = g_allocs.load();
        for (GameObject* go : {gun, strap, block}) go->SetActive(true);
        for (int step = 0; step < 5; ++step) world->Step(0.02f);
        const size_t objectsIn = world->objects.size();
        const bool jointBuilt = world->joints.size() == 1 && world->joints[0]->constraint != nullptr;
        int gunParts = 0;
        bool sensorFollows = false;
        for (auto& o : world->objects) {
          if (o->body == gunBody && o->IsBodyObject() && o->compound) gunParts = o->compound->getNumChildShapes();
          if (o->collider == sensor) sensorFollows = o->body == gunBody;
        }
        for (GameObject* go : {gun, strap, block}) go->SetActive(false);
        world->Step(0.02f);
        const long made = g_allocs.load() - before;
        // Gun, its trigger, strap and block; all gone again.
        EXPECT_EQ(objectsIn, objectsBefore + 4);
        EXPECT_EQ(world->objects.size(), objectsBefore);
        EXPECT_TRUE(jointBuilt);
        EXPECT_EQ(gunParts, 2);
        EXPECT_TRUE(sensorFollows);
        if (fight > 0) {
          EXPECT_EQ(made, 0);
        }
      }
    }
  }
}

// The rows a joint is given room for are at least the rows Bullet asks of it, at rest and with its
// limits reached.
TEST(JointRoomTest, TheRowBoundCoversTheRowsOfEveryAxisSetUp) {
  struct Case {
    const char* name;
    btScalar lo, hi;  // every axis
    bool motor, spring;
    int bound;
  };
  const Case cases[] = {
      {"locked", 0, 0, false, false, 6},          {"free", 1, -1, false, false, 0},
      {"ranges", -0.3f, 0.3f, false, false, 12},  {"ranges, springs", -0.3f, 0.3f, false, true, 18},
      {"locked, springs", 0, 0, false, true, 12}, {"ranges, motors and springs", -0.3f, 0.3f, true, true, 24},
  };
  btDefaultMotionState motion;
  btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
  btRigidBody a(1, &motion, &shape, btVector3(1, 1, 1)), b(1, &motion, &shape, btVector3(1, 1, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (btScalar twist : {btScalar(0), btScalar(0.6f)}) {
      a.setWorldTransform(btTransform::getIdentity());
      b.setWorldTransform(btTransform(btQuaternion(btVector3(1, 0, 0), twist), btVector3(0.8f * twist, 1, 0)));
      btGeneric6DofSpring2Constraint joint(a, b, btTransform::getIdentity(), btTransform::getIdentity(), RO_XYZ);
      for (int axis = 0; axis < 6; ++axis) {
        joint.setLimit(axis, c.lo, c.hi);
        if (c.motor) joint.enableMotor(axis, true);
        if (c.spring) joint.enableSpring(axis, true);
      }
      btTypedConstraint::btConstraintInfo1 info;
      joint.getInfo1(&info);
      EXPECT_EQ(physics_detail::IslandSolver::MaxRows(joint), c.bound);
      EXPECT_GE(physics_detail::IslandSolver::MaxRows(joint), info.m_numConstraintRows) << "twist " << twist;
    }
  }
}

// Blocks of a size class with no free block are carved from the slab the blocks took before: a size
// first asked for mid-fight costs no heap call, and blocks taken one after another lie in ascending
// order, each its own room.
TEST(RecycledBlocksTest, NewSizeClassesAreCarvedFromTheSlabInAscendingOrder) {
  if (!detail::kRecycleBlocks) GTEST_SKIP() << "sanitizer builds allocate every block";
  static detail::RecycledBlocks<16, 257> blocks;  // kept alive: its blocks are never handed back
  struct Taken {
    unsigned char* p;
    size_t size;
  };
  std::vector<Taken> taken;
  taken.reserve(200);
  taken.push_back({static_cast<unsigned char*>(blocks.Take(8)), 8});
  const long before = g_allocs.load();
  for (size_t size = 17; size <= 2000; size += 13)
    taken.push_back({static_cast<unsigned char*>(blocks.Take(size)), size});
  EXPECT_EQ(g_allocs.load() - before, 0) << "every class's first block from the slab";
  for (size_t i = 0; i < taken.size(); ++i) {
    std::fill(taken[i].p, taken[i].p + taken[i].size, static_cast<unsigned char>(i));
    if (i > 0) {
      EXPECT_GE(taken[i].p, taken[i - 1].p + taken[i - 1].size) << "block " << i;
    }
  }
  for (size_t i = 0; i < taken.size(); ++i)
    EXPECT_EQ(std::count(taken[i].p, taken[i].p + taken[i].size, static_cast<unsigned char>(i)), long(taken[i].size));
  // A freed block is still the next of its class, before the slab's next room.
  blocks.Give(taken[5].p, taken[5].size);
  EXPECT_EQ(blocks.Take(taken[5].size), taken[5].p);
}

// Bullet's blocks, small and large and of any alignment, come from slabs too once one exists.
TEST(RecycledBlocksTest, BulletBlocksOfSizesNotSeenBeforeTakeNoHeapCall) {
  if (!physics_detail::BulletMemoryRecycled()) GTEST_SKIP() << "sanitizer builds leave Bullet on the heap";
  std::vector<void*> held;
  held.reserve(64);
  held.push_back(btAlignedAlloc(40, 16));
  held.push_back(btAlignedAlloc(6000, 16));
  const long before = g_allocs.load();
  struct Case {
    size_t size;
    int align;
  } cases[] = {{3333, 16}, {3990, 64}, {1234, 128}, {77, 16}, {9000, 16}, {70001, 64}, {250000, 16}, {4100, 16}};
  for (const Case& c : cases) {
    auto* p = static_cast<unsigned char*>(btAlignedAlloc(c.size, c.align));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % uintptr_t(c.align), 0u) << c.size;
    std::fill(p, p + c.size, 0x5a);
    held.push_back(p);
  }
  EXPECT_EQ(g_allocs.load() - before, 0);
  for (void* p : held) btAlignedFree(p);
}

}  // namespace
}  // namespace physicstest
