#pragma once
// The round-trip figure of account requests that the scripts may ask for.
#include <cstdint>
#include <deque>

class AverageTimeSpan {
 public:
  // At most five recent round trips (ms) are kept.
  static inline std::deque<int64_t> timespansQueue;
  static void Enquene(int64_t time) {
    while (timespansQueue.size() > 4) timespansQueue.pop_front();
    timespansQueue.push_back(time);
  }
  // Always 30: the figure the scripts are shown.
  static int32_t GetRecentAverageTimeSpan() { return 30; }
};
