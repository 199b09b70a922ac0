// The broad phase's own search for new pairs must add exactly Bullet's pairs in exactly Bullet's
// order (pair order is solver order), whatever the scene does between steps; the packed filter
// words must refuse only what the world's pair rule refuses.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/physics/pair_filter.h"
#include "runtime/physics/step_broadphase.h"
#include "runtime/physics/physics_world.h"
#include "tests/runtime/physics/chain_scene.h"
#include "tests/runtime/physics/physics_fixture.h"

namespace physicstest {
using namespace rt;

namespace {

constexpr int kLayerA = 8, kLayerB = 9;

struct PairRun {
  std::vector<uint32_t> trace;  // per step: the pair list in order, then every body's state bits
  long searches = 0, offers = 0, walks = 0;
  int mostPairs = 0, fewestPairs = 1 << 30;
};

// A random scene of what the game builds: static ground and walls, a static trigger, jointed
// chains, compound bodies with a trigger riding on one, loose shapes on layers that ignore each
// other, a kinematic pusher, a body that stops detecting collisions. Between steps it teleports
// bodies, casts rays (which refresh the bounds between steps), spawns and destroys bodies.
struct Scene {
  std::mt19937 rng;
  std::vector<Rigidbody*> bodies;
  Rigidbody* pusher = nullptr;
  Rigidbody* deaf = nullptr;
  std::vector<Collider*> loose;

  // With a crowd, hundreds of small static boxes stud the floor (more objects than the broad
  // phase keeps pair bits for).
  explicit Scene(unsigned seed, bool ignoreList, bool crowd = false) : rng(seed) {
    Physics::IgnoreLayerCollision(kLayerA, kLayerB);
    PhysicsTest::Ground();
    PhysicsTest::Box("WallL", {0, 1, -7}, {14, 2, 0.4f}, false);
    PhysicsTest::Box("WallR", {0, 1, 7}, {14, 2, 0.4f}, false);
    PhysicsTest::Box("Zone", {0, 1, 0}, {4, 2, 4}, false)->GetComponent<BoxCollider>()->SetIsTrigger(true);
    for (int c = 0; c < 3; ++c)
      for (Rigidbody* rb :
           Chain("Chain" + std::to_string(c), {Uniform(-3, 3), 0.6f, Uniform(-5, 5)}, 5, Uniform(-20, 20)))
        bodies.push_back(rb);
    for (int k = 0; k < 3; ++k) {
      auto* go = GameObject::Create("Compound" + std::to_string(k));
      go->transform()->SetPosition({Uniform(-3, 3), 2.f + k, Uniform(-4, 4)});
      bodies.push_back(go->AddComponent<Rigidbody>());
      auto* arm = GameObject::Create("Arm", go->transform());
      arm->transform()->SetLocalPosition({0.5f, 0, 0});
      arm->AddComponent<BoxCollider>()->SetSize({1, 0.2f, 0.2f});
      auto* head = GameObject::Create("Head", go->transform());
      head->transform()->SetLocalPosition({-0.3f, 0.3f, 0});
      head->AddComponent<SphereCollider>()->SetRadius(0.3f);
      if (k == 0) {
        auto* sensor = GameObject::Create("Sensor", go->transform());
        sensor->AddComponent<SphereCollider>()->SetRadius(0.8f);
        sensor->GetComponent<SphereCollider>()->SetIsTrigger(true);
      }
    }
    for (int i = 0; i < 16; ++i) Spawn(i);
    for (int i = 0; crowd && i < 540; ++i)
      PhysicsTest::Box("Stud", {-5.4f + 0.4f * float(i % 27), -0.05f, -6 + 0.6f * float(i / 27)}, {0.2f, 0.2f, 0.2f},
                       false);
    auto* pad = PhysicsTest::Box("Pusher", {-4, 0.4f, 0}, {1, 0.6f, 1}, true);
    pusher = pad->GetComponent<Rigidbody>();
    pusher->SetIsKinematic(true);
    deaf = bodies[size_t(Pick(int(bodies.size())))];
    if (ignoreList) Physics::IgnoreCollision(loose[0], loose[1]);
  }

  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  void Spawn(int i) {
    auto* go = GameObject::Create("Loose" + std::to_string(i));
    go->transform()->SetPosition({Uniform(-4, 4), Uniform(0.5f, 4), Uniform(-5, 5)});
    go->transform()->SetRotation(Quaternion::Euler(Uniform(0, 90), Uniform(0, 90), 0));
    Collider* c = nullptr;
    switch (i % 3) {
      case 0:
        c = go->AddComponent<BoxCollider>();
        break;
      case 1:
        c = go->AddComponent<SphereCollider>();
        break;
      default:
        c = go->AddComponent<CapsuleCollider>();
        break;
    }
    const int layers[] = {0, kLayerA, kLayerB};
    go->SetLayer(layers[Pick(3)]);
    go->AddComponent<Rigidbody>()->SetMass(Uniform(0.3f, 2));
    bodies.push_back(go->GetComponent<Rigidbody>());
    loose.push_back(c);
  }

  void BetweenSteps(int s) {
    pusher->MovePosition({-4 + 0.05f * float(s % 160), 0.4f, 2 * std::sin(0.05f * float(s))});
    if (s == 120) deaf->SetDetectCollisions(false);
    if (s == 200) deaf->SetDetectCollisions(true);
    if (s % 37 == 5) {
      // A teleport: a transform write outside the step moves the body's bounds at once.
      Rigidbody* rb = bodies[size_t(Pick(int(bodies.size())))];
      rb->transform()->SetPosition({Uniform(-3, 3), Uniform(1, 3), Uniform(-4, 4)});
    }
    if (s % 3 == 0) {
      RaycastHit hit;
      Physics::Raycast({Uniform(-4, 4), 5, Uniform(-4, 4)}, {0, -1, 0}, hit);
    }
    if (s == 150) {
      // One goes, one comes: proxies made and dropped mid-run.
      Rigidbody* gone = bodies.back();
      bodies.pop_back();
      loose.pop_back();
      Object::Destroy(gone->gameObject());
      Spawn(99);
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
      if (!bodies[i]) continue;
      float phase = float((s + int(i) * 11) % 70) / 70.f;
      bodies[i]->AddForce({0, (phase < 0.1f ? 30.f : 0.f), (phase < 0.5f ? 5.f : -5.f)}, ForceMode::Acceleration);
    }
  }
};

// With bulletsSearch the broad phase is Bullet's own; with bulletsDamping every body is damped by
// Bullet's code, and two bodies have damping of their own.
PairRun RunScene(ManualClock& clock, unsigned seed, bool ignoreList, bool bulletsSearch, bool bulletsDamping = false,
                 bool damped = false, bool crowd = false) {
  Statics::ResetAll();
  Time::SetClock(&clock);
  Engine::Init();
  Physics::SetWorkerThreads(1);
  physics_detail::World& world = physics_detail::World::Ensure();
  world.broadphase->SetOwnWalk(!bulletsSearch);
  world.dynamics->SetSkipZeroDamping(!bulletsDamping);
  Scene scene(seed, ignoreList, crowd);
  PairRun run;
  for (int s = 0; s < 300; ++s) {
    scene.BetweenSteps(s);
    if (damped && s == 1)
      for (size_t i : {size_t(2), size_t(9)})
        for (auto& o : world.objects)
          if (o->IsBodyObject() && o->body == scene.bodies[i]) o->rb()->setDamping(0.3f, 0.1f * float(i));
    Engine::Run(1, 0.02);
    const btBroadphasePairArray& pairs = world.pairs->getOverlappingPairArray();
    run.trace.push_back(0xfeed0000u + uint32_t(pairs.size()));
    run.mostPairs = std::max(run.mostPairs, pairs.size());
    run.fewestPairs = std::min(run.fewestPairs, pairs.size());
    for (int i = 0; i < pairs.size(); ++i) {
      run.trace.push_back(uint32_t(pairs[i].m_pProxy0->getUid()));
      run.trace.push_back(uint32_t(pairs[i].m_pProxy1->getUid()));
    }
    for (Rigidbody* rb : scene.bodies) {
      Vector3 p = rb->position(), v = rb->velocity();
      Quaternion q = rb->rotation();
      PushBits(run.trace, {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z});
    }
  }
  run.searches = world.broadphase->searches();
  run.offers = world.broadphase->offers();
  run.walks = world.broadphase->walks();
  Statics::ResetAll();
  Time::SetClock(nullptr);
  return run;
}

size_t FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

TEST_F(PhysicsTest, OurPairSearchAddsBulletsPairsInBulletsOrderEveryStep) {
  struct Case {
    unsigned seed;
    bool ignoreList;  // two colliders told to ignore each other: the filter words cannot settle all
    bool crowd = false;
  };
  for (const Case& c : {Case{1, false}, Case{2, true}, Case{3, false}, Case{4, true}, Case{6, false, true}}) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + (c.ignoreList ? " with an ignore list" : "") +
                 (c.crowd ? " in a crowd" : ""));
    const PairRun bullets = RunScene(clock, c.seed, c.ignoreList, true, false, false, c.crowd);
    const PairRun ours = RunScene(clock, c.seed, c.ignoreList, false, false, false, c.crowd);
    EXPECT_EQ(bullets.searches, 0);
    EXPECT_GT(ours.offers, ours.searches) << "the boxes that outgrew their volume found others";
    // Most searches were settled by the scan; those with several new pairs walked the trees.
    EXPECT_GT(ours.walks, 0);
    EXPECT_LT(ours.walks, ours.searches / 2);
    // Pairs came and went.
    EXPECT_GT(bullets.mostPairs, bullets.fewestPairs + 10);
    ASSERT_EQ(ours.trace.size(), bullets.trace.size());
    EXPECT_TRUE(ours.trace == bullets.trace)
        << "runs part at word " << FirstDifference(ours.trace, bullets.trace) << " of " << bullets.trace.size();
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The scan's overlap tests against the tree's scalar one, on boxes that touch at an edge, hold a
// NaN or reach to infinity, at slot counts that leave partial words.
TEST(ScanHitsTest, EveryInstructionSetHitsTheSlotsTheScalarTestHits) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-2, 2);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (size_t n : {size_t(8), size_t(64), size_t(72), size_t(200)}) {
    std::vector<float> bounds[6];
    for (size_t i = 0; i < n; ++i) {
      for (int a = 0; a < 3; ++a) {
        float lo = u(rng), hi = lo + std::abs(u(rng));
        if (i % 17 == 3) hi = lo;  // flat
        if (i % 23 == 5) lo = -inf;
        bounds[a].push_back(lo);
        bounds[3 + a].push_back(hi);
      }
      // A NaN in each of the six bounds in turn.
      if (i % 13 == 7) bounds[(i / 13) % 6].back() = nan;
    }
    for (int q = 0; q < 50; ++q) {
      btVector3 mn(u(rng), u(rng), u(rng));
      btVector3 mx = mn + btVector3(std::abs(u(rng)), std::abs(u(rng)), std::abs(u(rng)));
      // Every fifth query takes a slot's exact edge: touching boxes overlap.
      if (q % 5 == 0) mn.setX(bounds[3][size_t(q) % n]);
      if (q == 7) mx.setY(nan);
      if (q == 9) mn.setX(nan);
      if (q == 11) mx.setZ(nan);
      const btDbvtVolume v = btDbvtVolume::FromMM(mn, mx);
      const size_t words = (n + 63) / 64;
      std::vector<uint64_t> want(words, 0), sse(words, 0xdeadu), wide(words, 0xdeadu);
      for (size_t i = 0; i < n; ++i) {
        bool hit = true;
        for (int a = 0; a < 3; ++a) hit = hit && bounds[a][i] <= v.Maxs()[a] && bounds[3 + a][i] >= v.Mins()[a];
        if (hit) want[i / 64] |= uint64_t(1) << (i % 64);
      }
      physics_detail::scan_hits::Sse(bounds, n, v, sse.data());
      EXPECT_EQ(sse, want) << n << " slots, query " << q;
      if (physics_detail::scan_hits::HasAvx2()) {
        physics_detail::scan_hits::Avx2(bounds, n, v, wide.data());
        EXPECT_EQ(wide, want) << n << " slots, query " << q;
      }
      // Queries do hit something, not all.
      if (q == 1) {
        EXPECT_NE(want, std::vector<uint64_t>(words, 0));
      }
    }
  }
}
#endif

// Motion prediction without Bullet's damping pass for undamped bodies: the same bits, with damped
// bodies among them.
TEST_F(PhysicsTest, MotionPredictionWithoutZeroDampingGivesBulletsBits) {
  for (bool damped : {false, true}) {
    SCOPED_TRACE(damped ? "with damped bodies" : "no damping");
    const PairRun bullets = RunScene(clock, 5, false, false, true, damped);
    const PairRun ours = RunScene(clock, 5, false, false, false, damped);
    ASSERT_EQ(ours.trace.size(), bullets.trace.size());
    EXPECT_TRUE(ours.trace == bullets.trace)
        << "runs part at word " << FirstDifference(ours.trace, bullets.trace) << " of " << bullets.trace.size();
  }
  // Damping does change the run.
  EXPECT_NE(RunScene(clock, 5, false, false, false, true).trace, RunScene(clock, 5, false, false, false, false).trace);
}

// Over every pair of the scene's objects, at moments when bodies are kinematic, deaf, triggers,
// on ignoring layers or on one body: the words refuse exactly what ShouldPair refuses (and with an
// ignore list, never more).
TEST_F(PhysicsTest, FilterWordsRefuseWhatThePairRuleRefuses) {
  for (bool ignoreList : {false, true}) {
    SCOPED_TRACE(ignoreList ? "with an ignore list" : "without an ignore list");
    Statics::ResetAll();
    Time::SetClock(&clock);
    Engine::Init();
    Scene scene(7, ignoreList);
    physics_detail::World& world = physics_detail::World::Ensure();
    int refused = 0, accepted = 0, sameBody = 0;
    for (int s = 0; s < 260; ++s) {
      scene.BetweenSteps(s);
      if (s == 60) scene.bodies[3]->SetIsKinematic(true);
      if (s == 90) scene.bodies[3]->SetIsKinematic(false);
      if (s == 100) scene.bodies[5]->gameObject()->SetLayer(kLayerA);
      Engine::Run(1, 0.02);
      if (s % 20 != 0 && s != 121) continue;
      world.Sync();
      world.RefreshPairWords();
      for (size_t i = 0; i < world.objects.size(); ++i)
        for (size_t j = 0; j < world.objects.size(); ++j) {
          const physics_detail::PhysObject* a = world.objects[i].get();
          const physics_detail::PhysObject* b = world.objects[j].get();
          if (i == j || !a->inWorld || !b->inWorld) continue;
          const bool pass = world.ShouldPair(a, b);
          const auto v =
              physics_detail::pair_filter::Judge(a->co.get(), b->co.get(), physics_detail::settings().ignoreLayers);
          ASSERT_NE(v, physics_detail::pair_filter::Verdict::Ask) << "every object of the world has a word";
          const bool refusedHere = v == physics_detail::pair_filter::Verdict::Refused;
          if (refusedHere) {
            ASSERT_FALSE(pass) << "step " << s << ": objects " << i << " and " << j << " refused by the words only";
          } else if (!ignoreList) {
            ASSERT_TRUE(pass) << "step " << s << ": objects " << i << " and " << j << " accepted by the words only";
          }
          refused += refusedHere;
          accepted += !refusedHere;
          sameBody += a->body && a->body == b->body;
        }
    }
    // Both answers were given, and parts of one body were among the pairs judged.
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 0);
    EXPECT_GT(sameBody, 0);
  }
}

}  // namespace
}  // namespace physicstest
