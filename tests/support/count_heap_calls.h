#pragma once
// The C allocator's entry points, counting each call into testsupport::HeapCalls() and forwarding
// to glibc's own. Include in exactly one source file of a test binary; the others include
// heap_calls.h.
#include <cstddef>

#include "tests/support/heap_calls.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t n) {
  testsupport::g_heapCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  testsupport::g_heapCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  if (n != 0) testsupport::g_heapCalls.fetch_add(1, std::memory_order_relaxed);  // realloc(p, 0) frees
  return __libc_realloc(p, n);
}
}
#endif
