/*
 * Tests the project's containers and small value helpers against results worked out by hand or,
 * for the ring, against a standard deque. Each test builds its own objects, so order between tests
 * does not matter. Several checks concern what a container must not do: keep a popped item alive,
 * add a key on lookup, or share a list with its clone. The list tests go through Walk, which
 * checks the links as well as the order.
 */
#include <gmock/gmock.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/bounds_impl.h"
#include "foundation/containers/counter.h"
#include "foundation/containers/hash_table.h"
#include "foundation/containers/lru.h"
#include "foundation/containers/ring_queue.h"
#include "foundation/containers/serializable_dictionary.h"
#include "foundation/containers/stable_sort.h"
#include "foundation/containers/vector.h"
#include "maps/level/ray_impl.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

using ::testing::ElementsAre;

namespace {

// Follows `next` from the head and checks that each `pre` points to the node just left, so a link
// broken in either direction shows up. Keys come back most recent first. For an empty list `last`
// stays null, which must equal the tail.
std::vector<int> Walk(const Base::LRU<int>& l) {
  std::vector<int> keys;
  const Base::LRU<int>::delist_node* last = nullptr;
  for (auto* n = l.Head(); n; n = n->next) {
    EXPECT_EQ(n->pre, last);
    keys.push_back(n->data);
    last = n;
  }
  EXPECT_EQ(last, l.Tail());
  return keys;
}

TEST(LRUTest, UseMovesToHeadDeleteKeepsChainConsistent) {
  Base::LRU<int> l;
  // An empty list allows this call and reports 0. Use returns the number of keys afterwards, hence
  // 1, 2, 3 and then 3 again when a known key only moves.
  EXPECT_EQ(l.DeleteTail(), 0);
  EXPECT_EQ(l.Use(1), 1);
  EXPECT_EQ(l.Use(2), 2);
  EXPECT_EQ(l.Use(3), 3);
  EXPECT_EQ(l.Use(2), 3);  // middle key to the head
  EXPECT_THAT(Walk(l), ElementsAre(2, 3, 1));
  EXPECT_EQ(l.Use(1), 3);  // tail key to the head
  EXPECT_THAT(Walk(l), ElementsAre(1, 2, 3));
  // The result is the number of keys left, not the removed key, which was 3.
  EXPECT_EQ(l.DeleteTail(), 2);
  EXPECT_THAT(Walk(l), ElementsAre(1, 2));
  l.Delete(1);  // head
  EXPECT_THAT(Walk(l), ElementsAre(2));
  // Deleting an unknown key changes nothing. Deleting the only key must clear head and tail
  // together, or the next Use would link to a freed node.
  l.Delete(42);
  l.Delete(2);  // only key
  EXPECT_EQ(l.Size(), 0);
  EXPECT_EQ(l.Head(), nullptr);
  EXPECT_EQ(l.Tail(), nullptr);
  l.Use(7);
  EXPECT_THAT(Walk(l), ElementsAre(7));
}

TEST(LRUTest, AutoTestLogsMostRecentFirst) {
  std::vector<std::string> lines;
  // The callback refers to the local `lines`, so it has to be removed before the test ends. Only
  // error lines are kept, as AutoTest reports its keys at that level.
  int token = rt::LogEvents::AddThreaded([&](const std::string& m, const std::string&, rt::LogType t) {
    if (t == rt::LogType::Error) lines.push_back(m);
  });
  Base::LRU<int>::AutoTest();
  rt::LogEvents::Remove(token);
  EXPECT_THAT(lines, ElementsAre("10", "2", "1"));
}

// The ring gives what a deque gives for any run of pushes and pops, across wrap-arounds and
// growth with the head in the middle, and releases what it pops.
TEST(RingQueueTest, KeepsFirstInFirstOutOrderThroughWrapsAndGrowthAsADequeDoes) {
  // Each step: pushes then pops.
  const std::vector<std::vector<std::pair<int, int>>> runs = {
      {{3, 2}, {7, 0}, {0, 8}},                   // fill past the first ring, drain
      {{6, 4}, {6, 4}, {6, 4}, {9, 0}, {0, 15}},  // head moves, then growth while wrapped
      {{1, 1}, {1, 1}, {1, 1}, {20, 19}, {40, 41}},
  };
  // Pushes and pops balance over a run. In the second, three rounds of 6 in and 4 out leave 6
  // entries; 9 more make 15, and the last step drains them.
  for (size_t r = 0; r < runs.size(); ++r) {
    RingQueue<int> ring;
    std::deque<int> reference;
    // Counts on across the steps of a run, so values never repeat and an entry from a wrong slot
    // shows as a wrong number.
    int next = 0;
    for (auto [pushes, pops] : runs[r]) {
      for (int i = 0; i < pushes; ++i, ++next) {
        ring.push_back(next);
        reference.push_back(next);
      }
      for (int i = 0; i < pops; ++i) {
        ASSERT_FALSE(ring.empty()) << "run " << r;
        EXPECT_EQ(ring.front(), reference.front()) << "run " << r;
        ring.pop_front();
        reference.pop_front();
      }
      EXPECT_EQ(ring.size(), reference.size()) << "run " << r;
    }
  }
  // The use count reveals a copy left behind: it is 2 while the item is queued and must be 1 again
  // after a pop or a clear.
  RingQueue<std::shared_ptr<int>> held;
  auto item = std::make_shared<int>(1);
  held.push_back(item);
  held.pop_front();
  EXPECT_EQ(item.use_count(), 1) << "a popped slot keeps nothing alive";
  held.push_back(item);
  held.clear();
  EXPECT_TRUE(held.empty());
  EXPECT_EQ(item.use_count(), 1);
}

TEST(RingQueueTest, AReservedOrClearedRingTakesItsEntriesInTheRoomItHas) {
  RingQueue<int> ring;
  ring.reserve(20);
  // The ring may round the request up, so the real capacity is recorded and compared instead of
  // 20.
  const size_t room = ring.capacity();
  EXPECT_GE(room, 20u);
  // The second round fills a ring that was used and cleared, which must take 20 entries again
  // without growing.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 20; ++i) ring.push_back(i);
    EXPECT_EQ(ring.capacity(), room) << "round " << round;
    EXPECT_EQ(ring.front(), 0);
    ring.pop_front();
    EXPECT_EQ(ring.front(), 1);
    ring.clear();
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.capacity(), room) << "cleared, the ring keeps its size";
  }
}

TEST(HashTableTest, GetParsesAndDefaults) {
  auto t = HashTable::Create();
  t->Set("n", "42");
  t->Set("bad", "abc");
  t->Set("big", "9000000000");
  t->Set("f", "2.5");
  t->Set("neg", "-3");
  EXPECT_EQ(t->Get("missing"), "");
  EXPECT_EQ(t->GetInt("n"), 42);
  EXPECT_EQ(t->GetInt("bad"), 0);
  EXPECT_EQ(t->GetInt("missing"), 0);
  EXPECT_EQ(t->GetInt("big"), 0);  // out of 32-bit range
  // 9000000000 is above 2147483647 but fits in 64 bits, so only the wider getter returns it.
  EXPECT_EQ(t->GetLong("big"), 9000000000LL);
  // A negative number reads as 0 here; it does not wrap to a huge unsigned value.
  EXPECT_EQ(t->GetUlong("neg"), 0u);
  EXPECT_EQ(t->GetInt("neg"), -3);
  EXPECT_FLOAT_EQ(t->GetFloat("f"), 2.5f);
  EXPECT_EQ(t->GetFloat("bad"), 0.0f);
  t->Set("n", "7");
  (*t)["m"] = "x";
  EXPECT_EQ(t->Get("n"), "7");
  // Five keys were set at first and "m" makes six. Setting "n" again replaces its value, and
  // looking up "missing" added nothing.
  EXPECT_EQ(t->Count(), 6);
  EXPECT_EQ(t->Get("m"), "x");

  // The default form holds values of any type. A missing key gives the type's zero through the
  // typed getter and an empty value through the plain one.
  auto any = HashTableT<>::Create();
  any->Set("i", 5);
  EXPECT_EQ(any->Get<int>("i"), 5);
  EXPECT_EQ(any->Get<int>("none"), 0);
  EXPECT_FALSE(any->Get("none").has_value());
  EXPECT_EQ(any->ToJson(), "");
  EXPECT_EQ(HashTableT<>::CreateWithJson("a:1,"), nullptr);
}

TEST(CounterTest, TicksUpToMax) {
  auto c = Counter::Create(3);
  EXPECT_TRUE(c->Tick());
  // Tick returns true only while the count stays below the maximum: 1 and 2 pass, and the third
  // call reaches 3 and returns false.
  EXPECT_TRUE(c->Tick());
  EXPECT_FALSE(c->IsMax());
  EXPECT_FALSE(c->Tick());
  EXPECT_TRUE(c->IsMax());
  c->Reset();
  EXPECT_EQ(c->GetCurrent(), 0);
  c->TickMax();
  EXPECT_TRUE(c->IsMax());
}

struct IntKVP : SerializableKVP<std::string, int> {
  using SerializableKVP::SerializableKVP;
};

TEST(SerializableDictionaryTest, FirstPairWinsNullSkippedLaterChangesUnseen) {
  SerializableDictionary<std::string, int, IntKVP> d;
  // This lookup must not fix an empty map, or the list assigned next would never be seen.
  EXPECT_EQ(d["a"], 0);  // neither list nor map
  d.m_KVList = std::make_shared<std::vector<std::shared_ptr<IntKVP>>>();
  d.m_KVList->push_back(std::make_shared<IntKVP>("a", 1));
  d.m_KVList->push_back(nullptr);
  d.m_KVList->push_back(std::make_shared<IntKVP>("a", 2));
  d.m_KVList->push_back(std::make_shared<IntKVP>("b", 3));
  // The first lookup with a list present builds the map: "a" becomes 1, the null entry is passed
  // over, the second "a" is ignored and "b" becomes 3.
  EXPECT_EQ(d["a"], 1);
  EXPECT_EQ(d["b"], 3);
  EXPECT_EQ(d["c"], 0);
  // The map has been built by now, so a pair added to the list no longer reaches lookups.
  d.m_KVList->push_back(std::make_shared<IntKVP>("c", 4));
  EXPECT_EQ(d["c"], 0);
}

TEST(VectorTest, RemoveAllAndCountsByIdentity) {
  rt::Statics::ResetAll();
  auto a = std::make_shared<QXObject>();
  auto b = std::make_shared<QXObject>();
  Vector v;
  v.PushBack(a);
  v.PushBack(b);
  v.PushBack(a);
  v.PushFront(a);
  EXPECT_EQ(v.GetCount(a.get()), 3);
  // Cloned while the list is a, a, b, a, so the removals below must not change its count of 4.
  auto copy = v.Clone();
  // Drops only the first match, leaving a, b, a. Had the last one gone, index 1 would hold a.
  v.Remove(a.get());
  EXPECT_EQ(v.Count(), 3);
  EXPECT_EQ(v[0], a);
  EXPECT_EQ(v[1], b);
  v.RemoveAll(a.get());
  EXPECT_EQ(v.Count(), 1);
  EXPECT_FALSE(v.Contains(a.get()));
  EXPECT_EQ(copy->Count(), 4);  // the clone is a separate list
}

TEST(StableSortTest, OrdersGreatestFirst) {
  std::vector<int> list{1, 2, 3};
  // A positive result means x goes before y, so this comparator, which would sort upwards in most
  // libraries, sorts downwards here.
  StableSort::Sort(list, [](int x, int y) { return x - y; });
  EXPECT_THAT(list, ElementsAre(3, 2, 1));
  std::vector<int> more{5, 1, 4, 2, 3, 9};
  // Returns just -1, 0 or 1, so the sort may rely on the sign but not on the size of the result.
  StableSort::Sort(more, [](int x, int y) { return x < y ? -1 : x > y; });
  EXPECT_THAT(more, ElementsAre(9, 5, 4, 3, 2, 1));
}

TEST(BoundsImplTest, TwoDimensionalTakesDefaultZAndForwards) {
  // Both centre and size take 0.1 as their z, so half the depth is 0.05.
  auto b = BoundsImpl::Create(rt::Vector2{1, 2}, rt::Vector2{4, 6});
  EXPECT_EQ(b->center(), (rt::Vector3{1, 2, 0.1f}));
  EXPECT_EQ(b->size(), (rt::Vector3{4, 6, 0.1f}));
  EXPECT_NEAR(b->extents().x, 2, 1e-6);
  EXPECT_NEAR(b->extents().y, 3, 1e-6);
  EXPECT_NEAR(b->extents().z, 0.05, 1e-6);
  // A 2D point has z 0, below the 2D box's depth of 0.05 to 0.15.
  EXPECT_FALSE(b->Contains(rt::Vector2{2, 4}));
  EXPECT_TRUE(b->Contains(rt::Vector3{2, 4, 0.1f}));
  BoundsImpl flat(rt::Vector3{0, 0, 0}, rt::Vector3{2, 2, 2});
  // This box spans -1 to 1 on each axis, so a 2D point, taken at z 0, lies inside.
  EXPECT_TRUE(flat.Contains(rt::Vector2{0.5f, 0.5f}));
  EXPECT_FALSE(flat.Contains(rt::Vector3{3, 0, 0}));
  RayImpl ray(rt::Vector3{-5, 0, 0}, rt::Vector3{1, 0, 0});
  float d = 0;
  EXPECT_TRUE(flat.IntersectRayImpl(ray, d));
  // The ray starts at x -5 and meets the near face at x -1, a distance of 4. The next ray runs at
  // y 5, above the top at 1, and misses.
  EXPECT_NEAR(d, 4, 1e-5);
  EXPECT_FALSE(flat.IntersectRayImpl(RayImpl(rt::Vector3{-5, 5, 0}, rt::Vector3{1, 0, 0})));
  // Equality has a tolerance: a centre shifted by 1e-6 still counts as equal, one shifted by 1e-3
  // does not.
  BoundsImpl near(rt::Vector3{0, 0, 1e-6f}, rt::Vector3{2, 2, 2});
  EXPECT_TRUE(flat == near);
  BoundsImpl far(rt::Vector3{0, 0, 1e-3f}, rt::Vector3{2, 2, 2});
  EXPECT_TRUE(flat != far);
  EXPECT_NE(flat.GetHashCode(), far.GetHashCode());
}

}  // namespace
