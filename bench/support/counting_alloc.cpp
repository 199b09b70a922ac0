#include "bench/support/counting_alloc.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <new>

#include <malloc.h>

// glibc's allocator under its internal names: the replacements below forward to them.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long> g_allocs{0};
std::atomic<bool> g_track{false};
std::atomic<long> g_bytes{0}, g_peak{0};
inline void Count() { g_allocs.fetch_add(1, std::memory_order_relaxed); }
inline void* Took(void* p) {
  if (p && g_track.load(std::memory_order_relaxed)) {
    const long now = g_bytes.fetch_add(long(malloc_usable_size(p)), std::memory_order_relaxed) + long(malloc_usable_size(p));
    long peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
  }
  return p;
}
inline void Gave(void* p) {
  if (p && g_track.load(std::memory_order_relaxed))
    g_bytes.fetch_sub(long(malloc_usable_size(p)), std::memory_order_relaxed);
}
}  // namespace

long bench::AllocCount() { return g_allocs.load(std::memory_order_relaxed); }
void bench::TrackBytes(bool on) { g_track.store(on, std::memory_order_relaxed); }
void bench::ResetPeakBytes() {
  g_bytes.store(0, std::memory_order_relaxed);
  g_peak.store(0, std::memory_order_relaxed);
}
long bench::PeakBytes() { return g_peak.load(std::memory_order_relaxed); }

// The C allocator of the whole process: the executable's definitions win over libc's.
extern "C" {
void* malloc(size_t n) {
  Count();
  return Took(__libc_malloc(n));
}
void* calloc(size_t n, size_t size) {
  Count();
  return Took(__libc_calloc(n, size));
}
void* realloc(void* p, size_t n) {
  if (n != 0) Count();  // realloc(p, 0) frees
  Gave(p);
  return Took(__libc_realloc(p, n));
}
void free(void* p) {
  Gave(p);
  __libc_free(p);
}
void* memalign(size_t align, size_t n) {
  Count();
  return Took(__libc_memalign(align, n));
}
void* aligned_alloc(size_t align, size_t n) {
  Count();
  return Took(__libc_memalign(align, n));
}
int posix_memalign(void** out, size_t align, size_t n) {
  if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
  Count();
  void* p = Took(__libc_memalign(align, n));
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}

// operator new counts once: it takes memory from glibc directly, not through the counted malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
void* New(std::size_t n) {
  Count();
  if (void* p = Took(__libc_malloc(n ? n : 1))) return p;
  throw std::bad_alloc();
}
void* NewAligned(std::size_t n, std::align_val_t a) {
  Count();
  if (void* p = Took(__libc_memalign(std::size_t(a), n ? n : 1))) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return New(n); }
void* operator new[](std::size_t n) { return New(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  Count();
  return Took(__libc_malloc(n ? n : 1));
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) { return NewAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return NewAligned(n, a); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { free(p); }
