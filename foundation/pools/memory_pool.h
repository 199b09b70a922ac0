#pragma once
// Byte arrays by size class, shared by the game thread and the socket threads. Three bands of
// classes (16-byte steps to 512, 64-byte steps to 2048, 256-byte steps to 102400); larger requests
// up to 3 MiB are made fresh and never pooled. An empty vector stands for "no array".
#include <cstdint>
#include <vector>

namespace Base {

class MemoryPool {
 public:
  using Bytes = std::vector<uint8_t>;

  static constexpr int MAX_SIZE = 102400;
  static constexpr int FatalErrorSize = 3145728;
  static constexpr int MaxQueueSize = 512;

  // At least `size` bytes, or empty for a size <= 0 or above FatalErrorSize.
  static Bytes Alloc(int size);
  // Gives an array back and clears the caller's reference; arrays below 16 bytes are left alone.
  static void Recycle(Bytes& bytes);
  // Puts `perClass` arrays in every class that serves sizes up to `upTo` (at most 2048), so that a
  // road whose messages take and give back arrays allocates nothing for them in steady play.
  static void Prime(int upTo, int perClass);
  // Drops the arrays kept for sizes above 2048.
  static void Clear();
  // The length of a new array for a request (rounded up to its band's step).
  static int ToAllocSize(int request_size);
  // Arrays waiting in the class that serves `size` (0 when its band was never made).
  static int QueueLength(int size);
  // Called once by the pool's test component; the pool keeps no report to print or check.
  static void PrintStatus() {}
  static void AutoTest() {}
};

}  // namespace Base
