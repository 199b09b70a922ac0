#pragma once
// The framework's bundle downloader: compares a remote bundle list with what the client holds,
// then fetches the files that differ on a worker thread, checks each by its MD5 and hands it to
// the owner's staging; once all arrived the owner applies them on the context's thread. The
// framework does not know where bundles live: the owner says how to read local digests, where a
// checked file goes and how the set is applied.
//
//   auto& d = framework.AddBundleDownloader(options);
//   if (co_await d.StartAsync()) { ... co_await d.DownloadAsync(); }
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/netfw/task.h"

namespace rt {
class Clock;
}

namespace rt::net {

struct BundleEntry {
  std::string file;  // path below the bundle folder, "/" separators
  std::string md5;   // 32 lower-case hex digits
  int64_t size = 0;
};

// A path that stays below the folder it is joined to: relative, "/" separators, no empty, "."
// or ".." segment, no backslash or NUL.
bool SafeRelativePath(std::string_view path);
// 32 lower-case hex digits.
bool IsMd5Hex(std::string_view digest);

// Reads {"files": [{"file", "md5", "size"}, ...]}. The list comes from the web: an entry whose
// path could leave the folder it is joined to, whose md5 is not 32 lower-case hex digits or whose
// size is negative makes the list unreadable (false, `error` naming the entry).
bool ParseBundleList(std::string_view json, std::vector<BundleEntry>& out, std::string& error);

class BundleDownloader {
 public:
  struct Options {
    // The remote list, and the base every file's URL is joined to ("<base>/<file>").
    std::string listUrl;
    std::string fileBase;
    // Where a file arrives before it is checked (one at a time).
    std::string tempFile;
    // The digest of the client's copy of a listed file; "" when it holds none. Runs on a worker.
    std::function<std::string(const std::string& file)> localMd5;
    // Takes a checked file away from `tempFile`; false with `why` set. Runs on a worker.
    std::function<bool(const std::string& tempFile, const std::string& file, std::string& why)> stage;
    // Puts the staged set in place; false with `why` set. Runs on the context's thread.
    std::function<bool(const std::vector<std::string>& files, std::string& why)> apply;
    // Runs on the context's thread when a download has ended, whether or not it succeeded.
    std::function<void()> completion;
    // Tries per file, and the pause between two (on the clock).
    int attempts = 3;
    double retryPauseSeconds = 1.0;
    int timeoutMs = 10000;
    // Null: the engine's injected clock.
    Clock* clock = nullptr;
  };

  explicit BundleDownloader(Options options);
  BundleDownloader(const BundleDownloader&) = delete;
  BundleDownloader& operator=(const BundleDownloader&) = delete;
  // Stops a transfer under way and waits for the worker.
  ~BundleDownloader();

  // The start step: fetches the remote list and keeps the entries whose digest differs from the
  // client's. True when something must be fetched; an unreadable or unreachable list is logged
  // and counts as nothing to fetch. Await it on a thread with a synchronisation context.
  Task<bool> StartAsync();
  // Fetches what the start step kept; true when every file arrived and the set was applied.
  // Calls `completion` at its end. A second call while one runs returns false at once.
  Task<bool> DownloadAsync();

  // The entries the start step kept, and their total size.
  std::vector<BundleEntry> needed() const;
  int64_t TotalSize() const;
  // Bytes of the kept entries received so far (files that failed count again from zero).
  int64_t DownloadedBytes() const;
  // A whole percentage of TotalSize().
  int Progress() const;
  // Bytes per second since the download started, on the clock; 0 before it.
  double Speed() const;
  // Pauses before another try begun so far; each one's end is fixed when it counts (lets a test
  // move a manual clock past it).
  int pauses() const;
  // The last failure's text ("" when none).
  std::string LastError() const;

 private:
  struct Shared;
  void Join();

  Options options_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  bool downloading_ = false;
};

}  // namespace rt::net
