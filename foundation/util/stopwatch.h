#pragma once
// Elapsed time on the platform's high-resolution counter, read in milliseconds.
#include <cstdint>

class Stopwatch {
 public:
  // Where the counter is read (ticks, and ticks per second); tests install a clock of their own.
  static inline int64_t (*ticks)() = nullptr;
  static inline int64_t ticksPerSecond = 1'000'000'000;

  void Start();
  void Stop();
  // Stopped at zero.
  void Reset();
  void Restart() {
    Reset();
    Start();
  }
  bool IsRunning() const { return running_; }
  // Elapsed ticks / ticks per second x 1000, the current run included.
  double ElapsedMilliseconds() const;

 private:
  static int64_t Now();
  int64_t elapsed_ = 0;
  int64_t startedAt_ = 0;
  bool running_ = false;
};
