#pragma once
// Developer records without users.
#include <string>

#include "runtime/engine/component.h"

struct Person {
  std::string name = "111";
  int Age = 5;
  float AAA = 5.5f;
  double AAAAA = 6.5;
};

// A comparer that always answers -1.
struct McmpBalls {
  template <class A, class B>
  int Compare(const A&, const B&) const {
    return -1;
  }
};

// An empty component.
class MiscStuff : public rt::ScriptBehaviour {};
