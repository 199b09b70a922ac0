/*
 * Checks rt::DynamicCast against the language's own dynamic_cast, which supplies most of the
 * expected pointers. The small class shapes provide plain, cross, virtual and ambiguous casts, and
 * repeated passes ask the same questions again so that remembered answers are compared as well as
 * fresh ones. Later tests push many distinct dynamic types through the cast, then run it from two
 * threads over shared objects.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/engine/type_cast.h"

namespace {

struct Base {
  virtual ~Base() = default;
  int b = 0;
};
struct Left : Base {
  int l = 1;
};
struct Iface {
  virtual ~Iface() = default;
  int i = 2;
};
// The interface sits after Base: a cast to it moves the pointer.
struct Both : Left, Iface {
  int x = 3;
};
struct Shared {
  virtual ~Shared() = default;
};
struct VA : virtual Shared {};
struct VB : virtual Shared {};
struct Diamond : Base, VA, VB {};
struct Right : Base {};
// Two Base subobjects: from its interface, a cast to Base is ambiguous and gives null.
struct Ambiguous : Left, Right, Iface {};

// Every N gives a distinct type with its own type information. The padding runs from 1 to 5 bytes:
// N = 7 gives 3, N = 149 gives 5.
template <int N>
struct Many : Base {
  char pad[N % 5 + 1] = {};
};

// Compares pointer values, so a cast that finds the right type but the wrong subobject fails too.
// The failure message evaluates typeid(*p), which throws on null, so pass a live object.
template <class T, class From>
void ExpectSameAsDynamicCast(From* p) {
  EXPECT_EQ(rt::DynamicCast<T>(p), dynamic_cast<T*>(p)) << typeid(*p).name() << " -> " << typeid(T).name();
}

// The comma fold pushes in sequence order, so element k holds a Many<k>.
template <int... N>
std::vector<std::unique_ptr<Base>> MakeMany(std::integer_sequence<int, N...>) {
  std::vector<std::unique_ptr<Base>> v;
  (v.push_back(std::make_unique<Many<N>>()), ...);
  return v;
}

TEST(TypeCastTest, AgreesWithDynamicCastForEveryShapeOfHierarchy) {
  Left left;
  Both both;
  Diamond diamond;
  Ambiguous ambiguous;
  // Ambiguous has two Base parts, so the route through Right is needed to name one of them; a
  // direct conversion would not compile.
  std::vector<Base*> objects = {&left, static_cast<Left*>(&both), &diamond, static_cast<Right*>(&ambiguous)};
  std::vector<Iface*> faces = {&both, &ambiguous};
  // Twice over: the second pass reads what the first one remembered.
  for (int pass = 0; pass < 2; ++pass) {
    for (Base* p : objects) {
      ExpectSameAsDynamicCast<Left>(p);
      ExpectSameAsDynamicCast<Iface>(p);
      ExpectSameAsDynamicCast<Both>(p);
      ExpectSameAsDynamicCast<Shared>(p);
      ExpectSameAsDynamicCast<VB>(p);
      ExpectSameAsDynamicCast<Diamond>(p);
      ExpectSameAsDynamicCast<Ambiguous>(p);
      ExpectSameAsDynamicCast<Right>(p);
    }
    for (Iface* f : faces) {
      ExpectSameAsDynamicCast<Base>(f);
      ExpectSameAsDynamicCast<Left>(f);
      ExpectSameAsDynamicCast<Right>(f);
      ExpectSameAsDynamicCast<Both>(f);
    }
  }
  EXPECT_EQ(rt::DynamicCast<Base>(static_cast<Iface*>(&ambiguous)), nullptr);
  EXPECT_NE(rt::DynamicCast<Right>(static_cast<Iface*>(&ambiguous)), nullptr);
  // Cross casts that move the pointer, and one through a virtual base.
  Iface* asIface = rt::DynamicCast<Iface>(static_cast<Base*>(static_cast<Left*>(&both)));
  ASSERT_NE(asIface, nullptr);
  EXPECT_EQ(asIface->i, 2);
  EXPECT_NE(static_cast<void*>(asIface), static_cast<void*>(static_cast<Base*>(static_cast<Left*>(&both))));
  EXPECT_EQ(rt::DynamicCast<Both>(asIface), &both);
  // VA and VB inherit Shared virtually, so Diamond holds a single Shared and the route through VA
  // names the same address.
  EXPECT_EQ(rt::DynamicCast<Shared>(static_cast<Base*>(&diamond)), static_cast<Shared*>(static_cast<VA*>(&diamond)));
  // Null in, null out; an upcast needs no table.
  EXPECT_EQ(rt::DynamicCast<Left>(static_cast<Base*>(nullptr)), nullptr);
  EXPECT_EQ(rt::DynamicCast<Base>(&left), static_cast<Base*>(&left));
}

TEST(TypeCastTest, MoreTypesThanSlotsStillCastRight) {
  auto many = MakeMany(std::make_integer_sequence<int, 150>{});
  Both both;
  // The null entry stands for the Both object, the one element for which the Iface and Left casts
  // succeed.
  many.push_back(nullptr);
  for (int round = 0; round < 3; ++round)
    for (auto& p : many) {
      Base* b = p ? p.get() : static_cast<Left*>(&both);
      ExpectSameAsDynamicCast<Many<7>>(b);
      ExpectSameAsDynamicCast<Many<149>>(b);
      ExpectSameAsDynamicCast<Iface>(b);
      ExpectSameAsDynamicCast<Left>(b);
    }
}

TEST(TypeCastTest, EachThreadKeepsItsOwnTable) {
  auto many = MakeMany(std::make_integer_sequence<int, 40>{});
  Both both;
  // Each thread writes only its own element, and the totals are read after join, so the counters
  // need no lock.
  int wrong[2] = {0, 0};
  auto scan = [&](int who) {
    for (int round = 0; round < 2000; ++round)
      for (auto& p : many) {
        // Thread 0 takes the Both object in rounds 0, 3, 6 and thread 1 in rounds 2, 5, 8, so in
        // those rounds the two ask about different types.
        Base* b = (round + who) % 3 ? p.get() : static_cast<Left*>(&both);
        if (rt::DynamicCast<Iface>(b) != dynamic_cast<Iface*>(b)) ++wrong[who];
        if (rt::DynamicCast<Many<3>>(b) != dynamic_cast<Many<3>*>(b)) ++wrong[who];
      }
  };
  std::thread other(scan, 1);
  scan(0);
  other.join();
  EXPECT_EQ(wrong[0], 0);
  EXPECT_EQ(wrong[1], 0);
}

}  // namespace
