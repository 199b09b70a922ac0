#pragma once
// Calls of the global operator new since start-up, counted by the replacement in counting_new.cpp
// (linked into the benchmarks that check their steady state allocates nothing).
namespace bench {
long NewCount();
}
