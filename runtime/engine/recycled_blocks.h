#pragma once
// Freed memory blocks kept by size class for the next allocation of that class, per thread: what a
// running game makes and destroys over and over (routine frames, engine objects) reuses memory
// instead of asking the heap. Blocks are never handed back to the heap; the lists stay as large as
// the most that was ever alive at once. Sanitizer builds allocate every block, so a use after free
// is still caught.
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
// destructible, so a block freed late at exit still finds its list.
template <std::size_t Grain, std::size_t Classes>
struct RecycledBlocks {
  struct Free {
    Free* next;
  };
  static_assert(Grain >= sizeof(Free) && Grain % alignof(std::max_align_t) == 0);
  Free* heads[Classes] = {};
  uint64_t reused = 0;

  static constexpr std::size_t ClassOf(std::size_t size) { return (size + Grain - 1) / Grain; }

  void* Take(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (!kRecycleBlocks || c >= Classes) return ::operator new(size);
    if (Free* f = heads[c]) {
      heads[c] = f->next;
      ++reused;
      return f;
    }
    return ::operator new(c * Grain);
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
