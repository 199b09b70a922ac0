#pragma once
// Allocations since start-up: every global operator new and every malloc, calloc, realloc and
// aligned allocation (Bullet and Lua allocate through the C functions), counted by the
// replacements in counting_alloc.cpp, linked into every benchmark.
namespace bench {
long AllocCount();
}
