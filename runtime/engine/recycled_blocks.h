#pragma once
// Freed memory blocks kept by size class for the next allocation of that class, per thread: what a
// running game makes and destroys over and over (routine frames, engine objects) reuses memory
// instead of asking the heap. A class with no free block carves a new one from the current slab, a
// region taken from the heap at once (each next slab twice the last, up to a bound), so a size
// first seen mid-game costs no heap call either. Blocks and slabs are never handed back to the
// heap; the lists stay as large as the most that was ever alive at once. Sanitizer builds allocate
// every block, so a use after free is still caught.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

namespace rt::detail {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kRecycleBlocks = false;
#else
inline constexpr bool kRecycleBlocks = true;
#endif

// Blocks of up to Grain * (Classes - 1) bytes are recycled, larger ones go to the heap. Trivially
// destructible and zero-initialised, so a block freed late at exit still finds its list. A set
// whose first use is known to be large names its first slab's size (0: the default below).
template <std::size_t Grain, std::size_t Classes, std::size_t FirstSlab = 0>
struct RecycledBlocks {
  struct Free {
    Free* next;
  };
  static_assert(Grain >= sizeof(Free) && Grain % alignof(std::max_align_t) == 0);
  static constexpr std::size_t kLargest = Grain * (Classes - 1);
  // Slabs start at a quarter MiB (at least four of the largest blocks) and double up to 64 times
  // that: the heap maps regions this large lazily, so a thread pays in pages only for what it uses.
  static constexpr std::size_t kFirstSlab = std::max<std::size_t>({std::size_t(256) << 10, 4 * kLargest, FirstSlab});
  static constexpr unsigned kMostDoublings = 6;
  Free* heads[Classes] = {};
  uint64_t reused = 0;
  // Carving goes up through the slab: blocks first taken one after another lie in ascending order,
  // as they did from the heap (some users' layouts follow block addresses).
  char* slabNext = nullptr;
  char* slabEnd = nullptr;
  uint64_t slabs = 0;

  static constexpr std::size_t ClassOf(std::size_t size) { return (size + Grain - 1) / Grain; }

  void* Take(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (!kRecycleBlocks || c >= Classes) return ::operator new(size);
    if (Free* f = heads[c]) {
      heads[c] = f->next;
      ++reused;
      return f;
    }
    return Carve(c * Grain);
  }
  void Give(void* block, std::size_t size) noexcept {
    const std::size_t c = ClassOf(size);
    if (!kRecycleBlocks || c >= Classes) {
      ::operator delete(block);
      return;
    }
    auto* f = static_cast<Free*>(block);
    f->next = heads[c];
    heads[c] = f;
  }

 private:
  void* Carve(std::size_t bytes) {
    if (std::size_t(slabEnd - slabNext) < bytes) {
      const std::size_t room = kFirstSlab << std::min<uint64_t>(slabs, kMostDoublings);
      char* slab = static_cast<char*>(::operator new(room));
      // The last slab's tail is left untouched: the heap never gave it pages.
      slabNext = slab;
      slabEnd = slab + room;
      ++slabs;
    }
    char* block = slabNext;
    slabNext += bytes;
    return block;
  }
};

// The calling thread's blocks for engine objects (up to 4 KiB: the larger components too), shared
// with the lists engine objects own. Zero-initialised at load: no guard on any thread's first use.
using ObjectBlocks = RecycledBlocks<16, 257>;
inline thread_local ObjectBlocks t_objectBlocks;
inline ObjectBlocks& ThreadObjectBlocks() { return t_objectBlocks; }

// A standard allocator on the calling thread's object blocks, for a component's own list that each
// new copy fills again (a bullet's trail). Larger lists go to the heap.
template <class T>
struct ObjectBlockAllocator {
  static_assert(alignof(T) <= alignof(std::max_align_t));
  using value_type = T;
  ObjectBlockAllocator() = default;
  template <class U>
  ObjectBlockAllocator(const ObjectBlockAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(ThreadObjectBlocks().Take(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { ThreadObjectBlocks().Give(p, n * sizeof(T)); }
  friend bool operator==(const ObjectBlockAllocator&, const ObjectBlockAllocator&) { return true; }
};

}  // namespace rt::detail
