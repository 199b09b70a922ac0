#include "runtime/engine/nested_scratch.h"

#include <gtest/gtest.h>

namespace {

// Each nesting level has its own list, an outer list survives the inner levels, and a list handed
// back keeps its room for the next caller of its level.
TEST(NestedScratchTest, LevelsKeepTheirOwnListsAndTheirRoom) {
  rt::NestedScratch<int> scratch;
  const int* outerData = nullptr;
  {
    auto outer = scratch.Take();
    outer->assign({1, 2, 3});
    outerData = outer->data();
    {
      auto inner = scratch.Take();
      EXPECT_TRUE(inner->empty());
      inner->assign(100, 7);
      {
        auto innermost = scratch.Take();
        EXPECT_TRUE(innermost->empty());
        innermost->push_back(9);
      }
      EXPECT_EQ(inner->size(), 100u);
    }
    EXPECT_EQ(*outer, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(outer->data(), outerData);
  }
  auto again = scratch.Take();
  EXPECT_TRUE(again->empty());
  EXPECT_GE(again->capacity(), 3u);
  again->assign({4, 5});
  EXPECT_EQ(again->data(), outerData);
  auto second = scratch.Take();
  EXPECT_GE(second->capacity(), 100u);
}

// The first nested levels already have room when first entered, so a nested walk of a few dozen
// entries does not grow its list.
TEST(NestedScratchTest, TheFirstLevelsStartWithRoom) {
  rt::NestedScratch<int> scratch;
  auto l0 = scratch.Take();
  auto l1 = scratch.Take();
  auto l2 = scratch.Take();
  auto l3 = scratch.Take();
  for (auto* l : {&*l0, &*l1, &*l2, &*l3}) {
    const int* data = l->data();
    l->resize(rt::NestedScratch<int>::kPrimedRoom);
    EXPECT_EQ(l->data(), data);
  }
}

}  // namespace
