#pragma once
// A list a component owns that each new copy fills again (clips to pick from, a line's points, a
// curve's keys): a std::vector whose room comes from the calling thread's object blocks, so copies
// made mid-fight take the room destroyed ones gave back. Reflection reads and writes it as the
// plain list of its elements (the same list type as std::vector<T>).
#include <span>
#include <vector>

#include "runtime/engine/recycled_blocks.h"

namespace rt {

template <class T>
using BlockList = std::vector<T, detail::ObjectBlockAllocator<T>>;

// `to` becomes a copy of `from`, which may be `to` itself or a part of it.
template <class T>
void AssignList(BlockList<T>& to, std::span<const T> from) {
  const T* own = to.data();
  if (from.data() >= own && from.data() < own + to.size()) {
    BlockList<T> copy(from.begin(), from.end());
    to.swap(copy);
    return;
  }
  to.assign(from.begin(), from.end());
}

}  // namespace rt
