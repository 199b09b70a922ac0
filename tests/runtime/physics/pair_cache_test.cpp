#include <gtest/gtest.h>

#include <vector>

#include "runtime/physics/pair_cache.h"

namespace physicstest {
namespace {

using rt::physics_detail::PairCache;

// Room taken with pairs in the cache keeps them in their order and findable, and the cache goes
// on adding and removing pairs as Bullet's own would.
TEST(PairCacheTest, ReservingWithPairsInsideKeepsThemInOrderAndFindable) {
  constexpr int kProxies = 40;
  std::vector<btBroadphaseProxy> proxies(kProxies);
  for (int i = 0; i < kProxies; ++i) {
    proxies[size_t(i)].m_uniqueId = 3 + 7 * i;  // ids apart, as the broad phase gives them
    proxies[size_t(i)].m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
    proxies[size_t(i)].m_collisionFilterMask = btBroadphaseProxy::AllFilter;
  }
  auto pairsOf = [](PairCache& cache) {
    std::vector<std::pair<int, int>> out;
    btBroadphasePairArray& a = cache.getOverlappingPairArray();
    for (int i = 0; i < a.size(); ++i) out.emplace_back(a[i].m_pProxy0->getUid(), a[i].m_pProxy1->getUid());
    return out;
  };
  PairCache grown, plain;
  for (PairCache* cache : {&grown, &plain})
    for (int i = 0; i < kProxies; ++i)
      for (int j = i + 1; j < kProxies; j += 3) cache->addOverlappingPair(&proxies[size_t(i)], &proxies[size_t(j)]);
  const int count = grown.getNumOverlappingPairs();
  ASSERT_GT(count, 200);

  grown.Reserve(4 * count);
  EXPECT_GE(grown.getOverlappingPairArray().capacity(), 4 * count);
  EXPECT_EQ(pairsOf(grown), pairsOf(plain));
  for (int i = 0; i < kProxies; ++i)
    for (int j = i + 1; j < kProxies; ++j) {
      const bool there = (j - i - 1) % 3 == 0;
      btBroadphaseProxy* a = &proxies[size_t(i)];
      btBroadphaseProxy* b = &proxies[size_t(j)];
      EXPECT_EQ(grown.findPair(a, b) != nullptr, there) << i << " " << j;
      // Adding a pair that is there finds it instead of adding it twice.
      if (there) {
        EXPECT_EQ(grown.addOverlappingPair(a, b), grown.findPair(a, b));
      }
    }
  EXPECT_EQ(grown.getNumOverlappingPairs(), count);

  // Removals and additions after the room go as in a cache that grew by itself.
  for (PairCache* cache : {&grown, &plain}) {
    for (int i = 0; i < kProxies; i += 2)
      cache->removeOverlappingPair(&proxies[size_t(i)], &proxies[size_t(i + 1)], nullptr);
    for (int i = 0; i + 2 < kProxies; i += 2) cache->addOverlappingPair(&proxies[size_t(i)], &proxies[size_t(i + 2)]);
  }
  EXPECT_EQ(pairsOf(grown), pairsOf(plain));
  for (int i = 0; i + 2 < kProxies; i += 2)
    EXPECT_NE(grown.findPair(&proxies[size_t(i)], &proxies[size_t(i + 2)]), nullptr);
}

}  // namespace
}  // namespace physicstest
