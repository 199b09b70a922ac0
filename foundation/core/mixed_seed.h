#pragma once
// Seeds the shared generator through a mixing step (splitmix64): the engine's own seeding gives
// nearby seeds the same first draws, and so the same fight.
#include <cstdint>

#include "runtime/math/random.h"

namespace Base {

inline void SeedRandomMixed(uint64_t seed) {
  uint64_t z = seed + 0x9E3779B97F4A7C15ull;
  auto next = [&z] {
    uint64_t r = (z += 0x9E3779B97F4A7C15ull);
    r = (r ^ (r >> 30)) * 0xBF58476D1CE4E5B9ull;
    r = (r ^ (r >> 27)) * 0x94D049BB133111EBull;
    return uint32_t(r ^ (r >> 31));
  };
  rt::Random::SetState({next(), next(), next(), next()});
}

}  // namespace Base
