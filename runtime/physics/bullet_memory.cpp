#include "runtime/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "runtime/engine/recycled_blocks.h"

namespace rt::physics_detail {
namespace {

// Blocks up to 4 KiB (bodies, shapes, broadphase proxies, tree nodes, small arrays) are recycled
// through one set of lists for all threads: the step's workers make collision algorithms that the
// step's caller frees later, and per-thread lists would move those blocks to the caller's lists
// for good while the workers kept asking the heap.
// The first slabs hold what the first world of a fight of four carves as bodies come in mid-fight
// (about 0.3 MiB of small blocks and 6 MiB of large ones with four solving threads): the process's
// first fight then takes no slab mid-way. Pages come only as blocks are carved.
rt::detail::RecycledBlocks<16, 257, std::size_t(1) << 20> g_blocks;
// Larger ones (the solver's and pair cache's room) in 4 KiB steps up to 1 MiB: a new world's room
// grows through the same sizes as the last one's, and takes the last one's blocks.
rt::detail::RecycledBlocks<4096, 257, std::size_t(16) << 20> g_largeBlocks;
constexpr std::size_t kSmallMost = 4096;
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
struct Hold {
  Hold() {
    while (g_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Hold() { g_lock.clear(std::memory_order_release); }
};

// In front of each block, as Bullet's free hands back only the pointer: the block's size, where it
// starts (alignments above 16 are padded) and a mark telling ours from blocks Bullet's own
// allocator took before ours was installed.
struct Header {
  uint64_t size;
  uint32_t offset;
  uint32_t mark;
};
constexpr std::size_t kHeader = 16;
static_assert(sizeof(Header) == kHeader);
uint32_t MarkOf(uint64_t size) { return 0x9e3779b9u ^ uint32_t(size) ^ uint32_t(size >> 32); }

// The aligned slot, not the unaligned one under Bullet's own aligning wrapper: a program that puts
// a hook of its own in the unaligned slot (tests counting Bullet's heap calls) leaves this one in
// place, and the recycler's heap calls are operator new's.
void* Alloc(size_t size, int alignment) {
  const std::size_t align = alignment > 16 ? std::size_t(alignment) : 16;
  const std::size_t total = size + kHeader + (align - 16);
  char* block;
  {
    Hold hold;
    block = static_cast<char*>(total <= kSmallMost ? g_blocks.Take(total) : g_largeBlocks.Take(total));
  }
  const uintptr_t start = reinterpret_cast<uintptr_t>(block);
  char* p = block + ((start + kHeader + align - 1) / align * align - start);
  Header* h = reinterpret_cast<Header*>(p) - 1;
  h->size = total;
  h->offset = uint32_t(p - block);
  h->mark = MarkOf(total);
  return p;
}

void Free(void* p) {
  if (!p) return;
  const Header* h = static_cast<const Header*>(p) - 1;
  if (h->mark != MarkOf(h->size)) {
    // Bullet's own: its unaligned allocator's block, whose start is in the word before.
    std::free(*(static_cast<void**>(p) - 1));
    return;
  }
  char* block = static_cast<char*>(p) - h->offset;
  const std::size_t size = std::size_t(h->size);
  Hold hold;
  if (size <= kSmallMost) {
    g_blocks.Give(block, size);
  } else {
    g_largeBlocks.Give(block, size);
  }
}

// Before every other static initialiser, so that no block Bullet frees came from its own allocator.
struct Install {
  Install() {
    if (rt::detail::kRecycleBlocks) InstallBulletMemory();
  }
} install __attribute__((init_priority(101)));

}  // namespace

bool BulletMemoryRecycled() { return rt::detail::kRecycleBlocks; }

void InstallBulletMemory() { btAlignedAllocSetCustomAligned(Alloc, Free); }

}  // namespace rt::physics_detail
