#pragma once
// Ids the peers hand out (entry tickets, gate keys): positive 63-bit values from a seeded
// sequence, so runs repeat.
#include <cstdint>

namespace peers {

class IdSequence {
 public:
  explicit IdSequence(uint64_t seed) : state_(seed) {}
  // A positive int64 (never 0).
  int64_t Next() {
    for (;;) {
      uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      const int64_t id = int64_t((z ^ (z >> 31)) >> 1);
      if (id != 0) return id;
    }
  }

 private:
  uint64_t state_;
};

}  // namespace peers
