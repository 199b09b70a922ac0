#include "runtime/engine/inline_list.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The list against std::vector over pushes, ordered erasures, insertions and clears, across the
// move from its own room to the heap and back to short lengths.
TEST(InlineListTest, MatchesAVectorAcrossGrowthEraseAndInsert) {
  rt::InlineList<int, 4> list;
  std::vector<int> model;
  std::mt19937 rng(7);
  for (int step = 0; step < 2000; ++step) {
    const int op = int(rng() % 10);
    if (op < 5 || model.empty()) {
      list.push_back(step);
      model.push_back(step);
    } else if (op < 7) {
      const size_t at = rng() % model.size(), n = std::min<size_t>(1 + rng() % 3, model.size() - at);
      list.erase(list.begin() + at, list.begin() + at + n);
      model.erase(model.begin() + long(at), model.begin() + long(at + n));
    } else if (op < 9) {
      const size_t at = rng() % (model.size() + 1);
      list.insert(list.begin() + at, -step);
      model.insert(model.begin() + long(at), -step);
    } else if (rng() % 20 == 0) {
      list.clear();
      model.clear();
    } else {
      list.pop_back();
      model.pop_back();
    }
    ASSERT_EQ(std::vector<int>(list.begin(), list.end()), model) << "step " << step;
  }
}

TEST(InlineListTest, StaysInItsOwnRoomUpToItsSize) {
  rt::InlineList<int, 3> list;
  const int* room = list.data();
  for (int i = 0; i < 3; ++i) list.push_back(i);
  EXPECT_EQ(list.data(), room);
  list.push_back(3);
  EXPECT_NE(list.data(), room);
  EXPECT_EQ(list.capacity(), 6u);
  EXPECT_EQ(list[3], 3);
}

// Beyond its own room the list takes the thread's object blocks: the room a spilled list gave back
// is what the next one of that size takes.
TEST(InlineListTest, ASpilledListsRoomGoesToTheNextOne) {
  const int* spilled = nullptr;
  {
    rt::InlineList<int, 3> a;
    for (int i = 0; i < 4; ++i) a.push_back(i);
    spilled = a.data();
  }
  rt::InlineList<int, 3> b;
  for (int i = 0; i < 4; ++i) b.push_back(10 + i);
  if (rt::detail::kRecycleBlocks) {
    EXPECT_EQ(b.data(), spilled);
  }
  EXPECT_EQ(std::vector<int>(b.begin(), b.end()), (std::vector<int>{10, 11, 12, 13}));
}

}  // namespace
