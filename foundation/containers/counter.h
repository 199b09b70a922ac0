#pragma once
// A bounded counter (the frame-counted timers count their frames with it).
#include <memory>

class Counter {
 public:
  int tick = 0;
  int max = 0;

  static std::shared_ptr<Counter> Create(int max) {
    auto c = std::make_shared<Counter>();
    c->max = max;
    return c;
  }
  // Counts one; whether the count is still below the maximum.
  bool Tick() { return ++tick < max; }
  void TickMax() { tick = max; }
  void Reset() { tick = 0; }
  void SetMax(int m) { max = m; }
  bool IsMax() const { return tick >= max; }
  int GetMax() const { return max; }
  int GetCurrent() const { return tick; }
};
