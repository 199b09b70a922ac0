/*
 * Counts the process's heap allocations by putting its own malloc family and operator new and
 * delete in front of glibc's, and can tell which call chains made them. An allocation goes through
 * Count, then the glibc entry, then Took; a release goes through Gave. Count raises the process
 * and thread counters and, while sampling is on, has Record file the call stack in a fixed table.
 * PrintAllocSites later turns those stacks into names and merges them into chains. Counting needs
 * no setup, but sampling works only if BENCH_ALLOC_SITES was set when the program started; byte
 * tracking has its own switch.
 */
#include "bench/support/counting_alloc.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <execinfo.h>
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
// Usable bytes taken less those given back since the last reset. Freeing a block taken before the
// reset can bring g_bytes below zero; g_peak starts at 0 and only rises until the next reset.
std::atomic<long> g_bytes{0}, g_peak{0};

// Call stacks of sampled allocations: a fixed open-addressed table, so recording never allocates.
constexpr int kDepth = 40;
constexpr int kSkip = 2;  // Record and Count
// Must stay a power of two: Record wraps its probes with the mask kSlots - 1.
constexpr int kSlots = 1 << 13;
struct Site {
  void* frames[kDepth];
  int depth;
  // Zero marks an empty slot, where a probe stops, so clearing one slot alone could hide a stack
  // stored further along the same probe path.
  long count;
};
Site g_sites[kSlots];
long g_markedCounts[kSlots];  // each site's count at the last MarkAllocSites
std::atomic<bool> g_sampling{false};
std::atomic_flag g_sitesLock = ATOMIC_FLAG_INIT;
long g_lostSites = 0;
thread_local bool t_recording = false;
// Sampling switch of this thread alone; Count samples if either this or g_sampling is on.
thread_local bool t_sampling = false;
thread_local long t_allocs = 0;

// Files the current call stack under its hash with linear probing: an equal stack raises its
// slot's count, an empty slot takes a new stack. t_recording is set before the lock is taken, so
// an allocation made in here returns at once instead of spinning on a lock its own thread holds.
__attribute__((noinline)) void Record() {
  if (t_recording) return;  // backtrace itself allocates once, when it first loads the unwinder
  t_recording = true;
  void* frames[kDepth + kSkip];
  const int got = backtrace(frames, kDepth + kSkip);
  const int depth = std::max(0, got - kSkip);
  size_t hash = size_t(depth);
  for (int i = 0; i < depth; ++i) hash = (hash ^ reinterpret_cast<size_t>(frames[kSkip + i])) * 1099511628211ull;
  while (g_sitesLock.test_and_set(std::memory_order_acquire)) {
  }
  for (int probe = 0; probe < kSlots; ++probe) {
    Site& site = g_sites[(hash + size_t(probe)) & (kSlots - 1)];
    if (site.count == 0) {
      std::memcpy(site.frames, frames + kSkip, sizeof(void*) * size_t(depth));
      site.depth = depth;
    } else if (site.depth != depth || std::memcmp(site.frames, frames + kSkip, sizeof(void*) * size_t(depth)) != 0) {
      // The last probe has been round the whole table without a match or an empty slot, so this
      // stack is dropped and only noted as lost.
      if (probe == kSlots - 1) ++g_lostSites;
      continue;
    }
    ++site.count;
    break;
  }
  g_sitesLock.clear(std::memory_order_release);
  t_recording = false;
}

inline void Count() {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  ++t_allocs;
  if (t_sampling || g_sampling.load(std::memory_order_relaxed)) Record();
}

// How many chains to print, 0 for sampling off. Unset or empty gives 0, "50" gives 50, and "1"
// gives the default of 20.
int SitesToPrint() {
  const char* v = std::getenv("BENCH_ALLOC_SITES");
  if (!v || !*v) return 0;
  const int n = std::atoi(v);
  return n > 1 ? n : 20;
}
// Adds the block's usable size, not the requested one, since Gave can read the same figure again
// from the pointer alone. A null from a failed allocation passes through uncounted.
inline void* Took(void* p) {
  if (p && g_track.load(std::memory_order_relaxed)) {
    const long now =
        g_bytes.fetch_add(long(malloc_usable_size(p)), std::memory_order_relaxed) + long(malloc_usable_size(p));
    long peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this thread has stored its value or
    // another has stored one at least as high.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
  }
  return p;
}
// Has to run before the block is released, while its size can still be read.
inline void Gave(void* p) {
  if (p && g_track.load(std::memory_order_relaxed))
    g_bytes.fetch_sub(long(malloc_usable_size(p)), std::memory_order_relaxed);
}
}  // namespace

long bench::AllocCount() { return g_allocs.load(std::memory_order_relaxed); }
long bench::ThreadAllocCount() { return t_allocs; }
void bench::TrackBytes(bool on) { g_track.store(on, std::memory_order_relaxed); }
void bench::ResetPeakBytes() {
  g_bytes.store(0, std::memory_order_relaxed);
  g_peak.store(0, std::memory_order_relaxed);
}
long bench::PeakBytes() { return g_peak.load(std::memory_order_relaxed); }

namespace {
// Set up before main: loading the unwinder and registering the report allocate, and a benchmark's
// first sampled window would count them.
const bool g_sitesReady = [] {
  if (SitesToPrint() == 0) return false;
  void* warm[4];
  backtrace(warm, 4);
  std::atexit(bench::PrintAllocSites);
  return true;
}();
}  // namespace

// Does nothing unless g_sitesReady was set at startup, so benchmarks can call it whether or not a
// report is wanted.
void bench::SampleAllocSites(bool on) {
  if (g_sitesReady) g_sampling.store(on, std::memory_order_relaxed);
}
void bench::SampleThreadAllocSites(bool on) {
  if (g_sitesReady) t_sampling = on;
}
// Remembers every slot's count so that DropAllocSitesSinceMark can undo what is sampled in
// between. The copy must not allocate: with sampling on, Record would wait for the lock held here.
void bench::MarkAllocSites() {
  if (!g_sitesReady) return;
  while (g_sitesLock.test_and_set(std::memory_order_acquire)) {
  }
  for (int i = 0; i < kSlots; ++i) g_markedCounts[i] = g_sites[i].count;
  g_sitesLock.clear(std::memory_order_release);
}
void bench::DropAllocSitesSinceMark() {
  if (!g_sitesReady) return;
  while (g_sitesLock.test_and_set(std::memory_order_acquire)) {
  }
  // Sites first seen since the mark go back to empty slots; no older site's probe passed them.
  for (int i = 0; i < kSlots; ++i) g_sites[i].count = g_markedCounts[i];
  g_sitesLock.clear(std::memory_order_release);
}

namespace {
// "ns::Type<A>::Method(args) const" -> "ns::Type::Method": template and argument lists dropped.
std::string ShortName(const std::string& full) {
  std::string out;
  int depth = 0;
  // Copies only characters outside brackets: "A<int>::f(int) const" becomes "A::f const", and the
  // ending is cut off below. The depth is held at 0 or more so that the unpaired '>' of
  // "operator->" doesn't upset the nesting.
  for (size_t i = 0; i < full.size(); ++i) {
    const char c = full[i];
    if (full.compare(i, 8, "operator") == 0 && depth == 0) {
      out += "operator";
      i += 7;
      continue;
    }
    if (c == '<' || c == '(')
      ++depth;
    else if (c == '>' || c == ')')
      depth = std::max(0, depth - 1);
    else if (depth == 0)
      out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() > 6 && out.compare(out.size() - 6, 6, " const") == 0) out.resize(out.size() - 6);
  return out;
}

bool LibraryFrame(const std::string& name) {
  for (const char* prefix : {"std::", "nlohmann::", "__gnu_cxx::", "operator new", "malloc", "calloc", "realloc",
                             "(anonymous namespace)::New", "void std::", "bool nlohmann::", "void nlohmann::"})
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

// Function names of the given return addresses (inlined frames first), one addr2line run per module.
std::map<const void*, std::vector<std::string>> Resolve(const std::vector<const void*>& addresses) {
  // Addresses are grouped by module because addr2line reads one binary per run. Those of a module
  // whose temporary file or pipe can't be opened get no entry, and the caller skips them.
  std::map<std::string, std::vector<std::pair<const void*, uintptr_t>>> byModule;
  std::map<const void*, std::vector<std::string>> names;
  for (const void* a : addresses) {
    Dl_info info{};
    if (!dladdr(a, &info) || !info.dli_fname) {
      names[a] = {"??"};
      continue;
    }
    // A return address points past its call, so one byte is taken off to land inside the call
    // instruction. With base 0x1000, address 0x1a35 becomes offset 0xa34.
    byModule[info.dli_fname].push_back(
        {a, reinterpret_cast<uintptr_t>(a) - reinterpret_cast<uintptr_t>(info.dli_fbase) - 1});
  }
  for (const auto& [module, list] : byModule) {
    char input[] = "/tmp/alloc_sites_XXXXXX";
    const int fd = mkstemp(input);
    if (fd < 0) continue;
    // A null address after each one marks where its frames end: its name is always "??".
    FILE* file = fdopen(fd, "w");
    for (const auto& [address, offset] : list) std::fprintf(file, "0x%lx\n0x0\n", static_cast<unsigned long>(offset));
    // Closing flushes the list to disk before addr2line reads it.
    std::fclose(file);
    const std::string command = "addr2line -C -f -i -e '" + module + "' < " + input;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
      std::remove(input);
      continue;
    }
    char* line = nullptr;
    size_t room = 0;
    size_t next = 0;
    std::vector<std::string> current;
    // addr2line -f writes a name line and then a file and line number for each frame, so only
    // every other line is used.
    bool nameLine = true;
    while (getline(&line, &room, pipe) > 0 && next < list.size()) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      if (nameLine) {
        if (text == "??" && !current.empty()) {
          names[list[next++].first] = current;
          current.clear();
        } else if (text != "??" || current.empty()) {
          current.push_back(text);
        }
      }
      nameLine = !nameLine;
    }
    std::free(line);
    pclose(pipe);
    std::remove(input);
  }
  return names;
}
}  // namespace

void bench::PrintAllocSites() {
  const int printed = SitesToPrint();
  if (printed == 0) return;
  // Process-wide sampling is off during the report, as the containers below allocate and would
  // change the table being read.
  const bool was = g_sampling.exchange(false);
  std::vector<const Site*> sites;
  std::vector<const void*> addresses;
  long total = 0;
  for (const Site& site : g_sites)
    if (site.count > 0) {
      sites.push_back(&site);
      total += site.count;
      addresses.insert(addresses.end(), site.frames, site.frames + site.depth);
    }
  if (sites.empty()) {
    g_sampling.store(was);
    return;
  }
  // Stacks share many frames, so each address is looked up only once.
  std::sort(addresses.begin(), addresses.end());
  addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
  const auto names = Resolve(addresses);

  // A site is the chain of our own functions from the allocation up to the frame loop's entry.
  std::map<std::string, long> chains;
  for (const Site* site : sites) {
    std::string chain;
    bool done = false;
    for (int i = 0; i < site->depth && !done; ++i) {
      auto it = names.find(site->frames[i]);
      if (it == names.end()) continue;
      for (const std::string& full : it->second) {
        const std::string name = ShortName(full);
        if (name.empty() || (chain.empty() && LibraryFrame(name))) continue;
        if (LibraryFrame(name)) continue;
        chain += "    " + name + "\n";
        if (name == "rt::Engine::Tick" || name == "main") {
          done = true;
          break;
        }
      }
    }
    // Stacks that differ only in library frames, template arguments or call positions give the
    // same chain and are added up: counts of 3 and 5 print as 8.
    chains[chain] += site->count;
  }
  std::vector<std::pair<long, std::string>> sorted;
  for (auto& [chain, count] : chains) sorted.push_back({count, chain});
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::fprintf(stderr, "allocation sites: %ld sampled allocations, %zu sites%s\n", total, sorted.size(),
               g_lostSites ? " (stack table full: some not recorded)" : "");
  for (size_t i = 0; i < sorted.size() && int(i) < printed; ++i)
    std::fprintf(stderr, "%ld allocations (%.1f%%) at:\n%s", sorted[i].first,
                 100.0 * double(sorted[i].first) / double(total), sorted[i].second.c_str());
  // Empties the whole table, so a later report covers only what is sampled after this one.
  for (Site& site : g_sites) site.count = 0;
  g_lostSites = 0;
  g_sampling.store(was);
}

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
  // The old size is taken off first, as p may no longer be valid after the call.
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
  // Takes only powers of two no smaller than a pointer: 24 & 23 is 16, so 24 is refused, while 16
  // & 15 is 0. Failures are returned as error codes and leave *out untouched.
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
  // Size 0 is raised to 1, since operator new must return a non-null pointer even then.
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
// The nothrow form returns null on failure where New throws.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  Count();
  return Took(__libc_malloc(n ? n : 1));
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) { return NewAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return NewAligned(n, a); }
// All forms of delete end in the free above, which takes the bytes off; glibc's free also accepts
// blocks from memalign, so the aligned forms need no path of their own.
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, std::size_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { free(p); }
