#include "runtime/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstddef>

#include "runtime/engine/recycled_blocks.h"

namespace rt::physics_detail {
namespace {

// Blocks up to 4 KiB (bodies, shapes, broadphase proxies, tree nodes, small arrays) are recycled,
// through one set of lists for all threads: the step's workers make collision algorithms that the
// step's caller frees later, and per-thread lists would move those blocks to the caller's lists
// for good while the workers kept asking the heap.
rt::detail::RecycledBlocks<16, 257> g_blocks;
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
struct Hold {
  Hold() {
    while (g_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Hold() { g_lock.clear(std::memory_order_release); }
};
// Each block starts with its size, as Bullet's free hands back only the pointer.
constexpr std::size_t kHeader = 16;

void* Alloc(size_t size) {
  std::size_t* block;
  {
    Hold hold;
    block = static_cast<std::size_t*>(g_blocks.Take(size + kHeader));
  }
  *block = size + kHeader;
  return reinterpret_cast<char*>(block) + kHeader;
}

void Free(void* p) {
  if (!p) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - kHeader);
  Hold hold;
  g_blocks.Give(block, *block);
}

// Installed before main, so that no block Bullet frees came from the plain heap.
struct Install {
  Install() {
    if (rt::detail::kRecycleBlocks) btAlignedAllocSetCustom(Alloc, Free);
  }
} install;

}  // namespace

bool BulletMemoryRecycled() { return rt::detail::kRecycleBlocks; }

}  // namespace rt::physics_detail
