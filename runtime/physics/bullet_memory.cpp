#include "runtime/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>

#include "runtime/engine/recycled_blocks.h"

namespace rt::physics_detail {
namespace {

// Blocks up to 4 KiB (bodies, shapes, broadphase proxies, tree nodes, small arrays) are recycled.
thread_local rt::detail::RecycledBlocks<16, 257> t_blocks;
// Each block starts with its size, so a block freed on another thread (a worker's array freed by
// the step's caller) goes to that thread's list of the right class.
constexpr std::size_t kHeader = 16;

void* Alloc(size_t size) {
  auto* block = static_cast<std::size_t*>(t_blocks.Take(size + kHeader));
  *block = size + kHeader;
  return reinterpret_cast<char*>(block) + kHeader;
}

void Free(void* p) {
  if (!p) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - kHeader);
  t_blocks.Give(block, *block);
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
