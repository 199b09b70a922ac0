// The scene-object pool: reuse, the per-template bound, the lowest tier, sweeping and the
// pooled-object root; the template cache.
#include <gtest/gtest.h>

#include "app/pools/game_object_recycleable.h"
#include "foundation/config/dev_config.h"
#include "foundation/core/singleton.h"
#include "foundation/pools/game_object_pool.h"
#include "runtime/engine/log.h"
#include "runtime/engine/type_registry.h"
#include "runtime/engine/template.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/count_heap_calls.h"

using Base::GameObjectPool;

namespace pooltest {
struct Tracker : GameObjectRecycleable {
  int allocs = 0, recycles = 0;
  void OnAlloc() override { ++allocs; }
  void OnRecycle() override { ++recycles; }
};
}  // namespace pooltest
RT_TYPE(pooltest::Tracker, GameObjectRecycleable) {}

namespace {
using pooltest::Tracker;

struct Lines {
  std::vector<std::pair<rt::LogType, std::string>> all;
  int token = rt::LogEvents::AddThreaded(
      [this](const std::string& m, const std::string&, rt::LogType t) { all.emplace_back(t, m); });
  ~Lines() { rt::LogEvents::Remove(token); }
  std::vector<std::string> logs() const {
    std::vector<std::string> out;
    for (auto& l : all)
      if (l.first == rt::LogType::Log) out.push_back(l.second);
    return out;
  }
};

class GameObjectPoolTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    DevConfig::MemoryUseageType = MemoryUseageType::Normal;
    DevConfig::CpuUseageType = CpuUseageType::Normal;
    proto = rt::GameObject::Create("Spark");
    proto->AddComponent<GameObjectRecycleableRoot>();
    proto->AddComponent<Tracker>();
  }
  rt::GameObject* proto = nullptr;
};

TEST_F(GameObjectPoolTest, RecycledInstancesAreReusedAndDeactivated) {
  EXPECT_FALSE(GameObjectPool::Alloc(nullptr));
  rt::GameObject* a = GameObjectPool::Alloc(proto);
  ASSERT_TRUE(a);
  EXPECT_NE(a, proto);
  auto* tracker = a->GetComponent<Tracker>();
  EXPECT_EQ(tracker->allocs, 1);
  EXPECT_TRUE(a->GetComponent<GameObjectRecycleableRoot>()->HasCallAlloc);

  rt::GameObject* held = a;
  GameObjectPool::Recycle(held);
  EXPECT_EQ(held, nullptr);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(tracker->recycles, 1);
  EXPECT_EQ(GameObjectPool::GetAliveCounts(), 1);

  // Giving an already cached, live instance back again changes nothing.
  rt::GameObject* again = a;
  GameObjectPool::Recycle(again);
  EXPECT_EQ(again, a);
  EXPECT_EQ(tracker->recycles, 1);

  rt::GameObject* b = GameObjectPool::Alloc(proto);
  EXPECT_EQ(b, a);  // reused; the caller activates it
  EXPECT_EQ(tracker->allocs, 2);
  EXPECT_EQ(GameObjectPool::GetAliveCounts(), 0);

  // An instance the pool never made is destroyed.
  rt::GameObject* stranger = rt::GameObject::Create("Stranger");
  rt::Ref<rt::GameObject> ref(stranger);
  GameObjectPool::Recycle(stranger);
  EXPECT_EQ(stranger, nullptr);
  Frames(1);
  EXPECT_FALSE(ref);
}

TEST_F(GameObjectPoolTest, AtMost128CachedPerTemplate) {
  std::vector<rt::GameObject*> made;
  for (int i = 0; i < 129; ++i) made.push_back(GameObjectPool::Alloc(proto));
  rt::Ref<rt::GameObject> last(made.back());
  for (auto* go : made) GameObjectPool::Recycle(go);
  EXPECT_EQ(GameObjectPool::CachedCount(proto), GameObjectPool::MAX_QUEUE_SIZE);
  Frames(1);
  EXPECT_FALSE(last);  // the 129th was destroyed
  EXPECT_EQ(GameObjectPool::GetAliveCounts(), 128);
}

TEST_F(GameObjectPoolTest, LowestTierAlwaysCopiesAndDestroys) {
  DevConfig::MemoryUseageType = MemoryUseageType::Tie;
  rt::GameObject* a = GameObjectPool::Alloc(proto);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetComponent<Tracker>()->allocs, 1);  // the root still hears of it
  rt::Ref<rt::GameObject> ref(a);
  GameObjectPool::Recycle(a);
  EXPECT_EQ(a, nullptr);
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(GameObjectPool::CachedCount(proto), 0);
  rt::GameObject* b = GameObjectPool::Alloc(proto);
  rt::GameObject* c = GameObjectPool::Alloc(proto);
  EXPECT_NE(b, c);
  EXPECT_EQ(GameObjectPool::GetAliveCounts(), 0);
}

TEST_F(GameObjectPoolTest, TemplateAssetsPoolLikeSceneObjects) {
  auto tpl =
      rt::Template::Parse(R"({"objects": [{"name": "Shell", "components": [{"type": "GameObjectRecycleableRoot"}]}]})");
  ASSERT_TRUE(tpl);
  auto* prefab = rt::Object::New<rt::Prefab>(tpl);
  rt::GameObject* a = GameObjectPool::Alloc(prefab);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name(), "Shell(Clone)");
  GameObjectPool::Recycle(a);
  EXPECT_EQ(GameObjectPool::CachedCount(prefab), 1);
}

TEST_F(GameObjectPoolTest, PrintStatusSweepsAndDestroyAllCachedEmpties) {
  auto* other = rt::GameObject::Create("Smoke");
  std::vector<rt::GameObject*> sparks = {GameObjectPool::Alloc(proto), GameObjectPool::Alloc(proto),
                                         GameObjectPool::Alloc(proto)};
  rt::GameObject* smoke = GameObjectPool::Alloc(other);
  rt::GameObject* doomed = sparks[0];
  for (auto* go : sparks) GameObjectPool::Recycle(go);
  GameObjectPool::Recycle(smoke);
  rt::Object::DestroyImmediate(doomed);                        // destroyed elsewhere
  rt::Object::DestroyImmediate(GameObjectPool::Alloc(other));  // the template's only instance, taken and gone
  Lines lines;
  EXPECT_EQ(GameObjectPool::PrintStatus(true), 2);
  auto logs = lines.logs();
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_EQ(logs[0], "GameObjectPoolCache:  start");
  EXPECT_EQ(logs[1], "GameObjectPoolCache:id=" + std::to_string(proto->GetInstanceID()) + " num=2 name=Spark(Clone)");
  EXPECT_EQ(logs[2], "GameObjectPoolCache:  end  alive=2 gc1=1 gc2=1");
  EXPECT_EQ(GameObjectPool::CachedCount(proto), 2);

  rt::Ref<rt::GameObject> kept(GameObjectPool::Alloc(proto));
  rt::GameObject* back = kept.get();
  GameObjectPool::Recycle(back);
  GameObjectPool::DestroyAllCached();
  EXPECT_EQ(GameObjectPool::GetAliveCounts(), 0);
  Frames(1);
  EXPECT_FALSE(kept);
}

TEST_F(GameObjectPoolTest, HandsOutTheLowestLiveIdAndEmptiedMapsServeTheNextTemplateEmpty) {
  std::vector<rt::GameObject*> made;
  for (int i = 0; i < 3; ++i) made.push_back(GameObjectPool::Alloc(proto));
  std::vector<rt::GameObject*> backwards(made.rbegin(), made.rend());
  for (auto* go : backwards) GameObjectPool::Recycle(go);
  rt::Object::DestroyImmediate(made[0]);
  // The walk passes the destroyed lowest entry (and drops it), then takes the next one.
  EXPECT_EQ(GameObjectPool::Alloc(proto), made[1]);
  EXPECT_EQ(GameObjectPool::CachedCount(proto), 1);

  // Emptied maps keep their room for later templates; none of their entries comes along.
  GameObjectPool::DestroyAllCached();
  auto* other = rt::GameObject::Create("Smoke");
  rt::GameObject* smoke = GameObjectPool::Alloc(other);
  ASSERT_TRUE(smoke);
  EXPECT_EQ(smoke->name(), "Smoke(Clone)");
  EXPECT_EQ(GameObjectPool::CachedCount(other), 0);
  GameObjectPool::Recycle(smoke);
  EXPECT_EQ(GameObjectPool::CachedCount(other), 1);
  EXPECT_EQ(GameObjectPool::CachedCount(proto), 0);
  rt::GameObject* spark = GameObjectPool::Alloc(proto);
  ASSERT_TRUE(spark);
  EXPECT_EQ(spark->name(), "Spark(Clone)");
  EXPECT_EQ(GameObjectPool::GetAliveCounts(), 1);
}

// The templates of a level's effects, each first pooled mid-fight: the pool's own lists have their
// room from the start, so handing out a template's first copy costs what the copy costs, no more.
TEST_F(GameObjectPoolTest, TemplatesFirstPooledMidFightCostThePoolNoHeapCall) {
  if (!testsupport::kHeapCallsCounted) GTEST_SKIP() << "sanitizer builds keep their own allocator";
  std::vector<rt::Prefab*> templates;
  for (const char* name : {"Warm", "Warm2", "Spark", "Smoke", "Shell", "Flash", "Dust", "Blood", "Glass", "Ring",
                           "Trail", "Beam", "Fire", "Ash"}) {
    auto tpl = rt::Template::Parse(std::string(R"({"objects": [{"name": ")") + name +
                                   R"(", "components": [{"type": "GameObjectRecycleableRoot"}]}]})");
    ASSERT_TRUE(tpl) << name;
    templates.push_back(rt::Object::New<rt::Prefab>(tpl));
  }
  // Heap calls of a template's first pooled copy, and of handing that copy out again once given back.
  const auto pooled = [&](rt::Prefab* t) -> std::pair<long, long> {
    // A copy made and dropped first: the next copy reuses its memory, and what is left is the pool's.
    rt::Object::DestroyImmediate(rt::Object::Instantiate(t));
    long before = testsupport::HeapCalls();
    rt::GameObject* copy = GameObjectPool::Alloc(t);
    const long first = testsupport::HeapCalls() - before;
    EXPECT_TRUE(copy);
    rt::GameObject* back = copy;
    GameObjectPool::Recycle(back);
    before = testsupport::HeapCalls();
    EXPECT_EQ(GameObjectPool::Alloc(t), copy);
    const long again = testsupport::HeapCalls() - before;
    // Gone again, and a frame run, so that the engine's own lists of live objects stay as long as
    // they were.
    rt::Object::DestroyImmediate(copy);
    Frames(1);
    return {first, again};
  };
  // The first templates pay what any first use in the process pays (lookups made once, the engine's
  // lists' first room).
  pooled(templates[0]);
  pooled(templates[1]);
  for (size_t i = 2; i < templates.size(); ++i)
    EXPECT_EQ(pooled(templates[i]), std::make_pair(0L, 0L)) << "template " << i;
}

TEST_F(GameObjectPoolTest, RecycleableRootRefusesWrongOrder) {
  auto* go = rt::GameObject::Create("Loose");
  auto* root = go->AddComponent<GameObjectRecycleableRoot>();
  auto* tracker = go->AddComponent<Tracker>();
  Lines lines;
  root->OnRecycle();  // never handed out
  ASSERT_EQ(lines.all.size(), 1u);
  EXPECT_EQ(lines.all[0].second, "invalid pool object status Loose");
  root->OnAlloc();
  root->OnAlloc();
  EXPECT_EQ(tracker->allocs, 1);
  EXPECT_EQ(lines.all.size(), 2u);
  rt::Object::DestroyImmediate(go);  // destroyed while handed out: given back first
  EXPECT_EQ(tracker->recycles, 1);
}

TEST_F(GameObjectPoolTest, PrefabsCacheKeepsSceneObjectsByName) {
  auto& cache = Singleton<PrefabsCache>::ins();
  Lines lines;
  cache->AddPrefabs("null", nullptr);
  ASSERT_EQ(lines.all.size(), 1u);
  EXPECT_EQ(lines.all[0].second, "Can not be null");
  auto* a = rt::GameObject::Create("A");
  auto* b = rt::GameObject::Create("B");
  cache->AddPrefabs("x", a);
  cache->AddPrefabs("x", b);
  EXPECT_EQ(cache->GetPrefabs("x"), b);
  EXPECT_FALSE(cache->GetPrefabs("y"));
  auto* asset = rt::Object::New<rt::Prefab>();
  cache->AddPrefabs("asset", asset);
  EXPECT_FALSE(cache->GetPrefabs("asset"));  // not a scene object
  PrefabsCache::PrintCacheStatus();
  EXPECT_EQ(lines.logs(),
            (std::vector<std::string>{"PrefabsCache: 2 in Cache", "PrefabsCache: asset", "PrefabsCache: x"}));
  rt::Ref<rt::GameObject> rb(b);
  cache->Clear();
  EXPECT_FALSE(rb);
  EXPECT_TRUE(cache->hash.empty());
}

}  // namespace

#include "foundation/pools/physics_common.h"

namespace {

TEST(PhysicsCommonTest, SharedHitBufferLivesWhileUsed) {
  rt::Statics::ResetAll();
  auto first = PhysicsCommon::GetReuseRaycastHits();
  auto second = PhysicsCommon::GetReuseRaycastHits();
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->size(), 60u);
  PhysicsCommon::SetReuseRaycastHits(0);
  EXPECT_EQ(PhysicsCommon::reuseRaycastHits, first);  // one user left
  PhysicsCommon::SetReuseRaycastHits(0);
  EXPECT_FALSE(PhysicsCommon::reuseRaycastHits);
  auto fresh = PhysicsCommon::GetReuseRaycastHits();
  EXPECT_NE(fresh, first);
  EXPECT_EQ(fresh->size(), 60u);
  PhysicsCommon::SetReuseRaycastHits(8);
  EXPECT_EQ(PhysicsCommon::reuseRaycastHits->size(), 8u);
  EXPECT_EQ(PhysicsCommon::reuseRaycastHitsReferenceCount, 1);
}

}  // namespace
