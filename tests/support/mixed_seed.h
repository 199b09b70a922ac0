#pragma once
// Tests seed the shared generator the way the client's --seed does.
#include <cstdint>

#include "foundation/core/mixed_seed.h"

namespace testsupport {

inline void SeedRandomMixed(int seed) { Base::SeedRandomMixed(uint64_t(int64_t(seed))); }

}  // namespace testsupport
