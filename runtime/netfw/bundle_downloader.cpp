/*
 * Fetches a JSON list of bundles, works out which ones differ from the local copies, then
 * downloads, checks and stages those and applies them together. StartAsync does the first half and
 * leaves its result in Shared; DownloadAsync reads it from there, so await StartAsync first. Each
 * runs on a worker thread, one at a time, and posts its outcome to the synchronisation context it
 * was called on. Starting either one stops and joins a previous worker, except that DownloadAsync
 * returns false at once while a download is in progress.
 */
#include "runtime/netfw/bundle_downloader.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "runtime/engine/clock.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/netfw/sync_context.h"
#include "runtime/web/http_client.h"

namespace fs = std::filesystem;

namespace rt::net {

namespace {

// 16 MiB, the limit passed when reading the list answer.
constexpr size_t kMaxListBytes = size_t(16) << 20;

// Returns lowercase hex, or an empty string when the file cannot be opened or read. An empty
// string never equals a listed digest, since those must have 32 characters, so a failed read
// counts as a mismatch.
std::string FileMd5(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
  char buf[64 * 1024];
  while (in) {
    in.read(buf, sizeof buf);
    // The last read usually hits the end of file and fails while still delivering bytes, so the
    // count decides, not the stream state.
    if (in.gcount() > 0) EVP_DigestUpdate(ctx, buf, size_t(in.gcount()));
  }
  const bool bad = in.bad();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx, digest, &len);
  EVP_MD_CTX_free(ctx);
  if (bad) return "";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) out += fmt::format("{:02x}", digest[i]);
  return out;
}

}  // namespace

// Accepts names made of segments joined by single slashes, so that a listed file cannot climb out
// of its folder with "..".
bool SafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos)
    return false;
  size_t start = 0;
  // The bound includes size() so that a trailing slash is caught: for "a/" the second pass starts
  // at 2, finds an empty segment and refuses.
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view seg = path.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    start = end + 1;
  }
  return true;
}

// Uppercase is refused because digests are compared as plain text with FileMd5's lowercase output
// and could never match.
bool IsMd5Hex(std::string_view digest) {
  if (digest.size() != 32) return false;
  for (char c : digest)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Stops at the first bad entry, with the entries before it still in out, so a caller must discard
// out on false. error is written only on failure.
bool ParseBundleList(std::string_view json, std::vector<BundleEntry>& out, std::string& error) {
  out.clear();
  // With exceptions off, malformed text yields a discarded value, which the next test catches.
  const nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("files") || !j["files"].is_array()) {
    error = "not a bundle list";
    return false;
  }
  for (const auto& e : j["files"]) {
    BundleEntry b;
    if (!e.is_object() || !e.contains("file") || !e["file"].is_string() || !e.contains("md5") ||
        !e["md5"].is_string() || !e.contains("size") || !e["size"].is_number_integer()) {
      error = "an entry without file, md5 or size: " + e.dump();
      return false;
    }
    b.file = e["file"].get<std::string>();
    b.md5 = e["md5"].get<std::string>();
    b.size = e["size"].get<int64_t>();
    // An unsigned size too large for int64_t turns negative in the conversion above and is refused
    // here too.
    if (!SafeRelativePath(b.file) || !IsMd5Hex(b.md5) || b.size < 0) {
      error = "a bad entry: " + e.dump();
      return false;
    }
    out.push_back(std::move(b));
  }
  return true;
}

// State shared by the downloader and its worker. The atomics can be read at any time; needed,
// total and lastError need the lock. Posted callbacks hold only a weak pointer to it, which tells
// them whether the downloader still exists.
struct BundleDownloader::Shared {
  std::atomic<bool> abort{false};
  std::atomic<int64_t> bytes{0};
  std::atomic<int64_t> startTicks{-1};
  std::atomic<int> pauses{0};
  mutable std::mutex lock;
  std::condition_variable_any wake;
  std::vector<BundleEntry> needed;
  int64_t total = 0;
  std::string lastError;
};

BundleDownloader::BundleDownloader(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {}

BundleDownloader::~BundleDownloader() { Join(); }

// Asks the worker to stop and waits for it; the wake-up is meant for one sitting in a retry pause.
// The flag is cleared only after the join, or the next worker would stop at once.
void BundleDownloader::Join() {
  shared_->abort = true;
  shared_->wake.notify_all();
  if (worker_.joinable()) worker_.join();
  shared_->abort = false;
}

std::vector<BundleEntry> BundleDownloader::needed() const {
  std::lock_guard g(shared_->lock);
  return shared_->needed;
}
int64_t BundleDownloader::TotalSize() const {
  std::lock_guard g(shared_->lock);
  return shared_->total;
}
int BundleDownloader::pauses() const { return shared_->pauses.load(); }
int64_t BundleDownloader::DownloadedBytes() const { return shared_->bytes.load(); }
std::string BundleDownloader::LastError() const {
  std::lock_guard g(shared_->lock);
  return shared_->lastError;
}

int BundleDownloader::Progress() const {
  const int64_t total = TotalSize();
  // With nothing to fetch this reports 100, also before a list has been loaded. Otherwise 512 of
  // 2048 bytes gives 25.
  if (total <= 0) return downloading_ ? 0 : 100;
  return int(std::clamp<int64_t>(DownloadedBytes() * 100 / total, 0, 100));
}

double BundleDownloader::Speed() const {
  const int64_t start = shared_->startTicks.load();
  // Negative until the first DownloadAsync. The result is an average since that call, retry pauses
  // included.
  if (start < 0) return 0;
  Clock& clock = options_.clock ? *options_.clock : Time::clock();
  const double seconds = TicksToSeconds(clock.NowTicks() - start);
  return seconds > 0 ? double(DownloadedBytes()) / seconds : 0;
}

Task<bool> BundleDownloader::StartAsync() {
  SyncContext* context = SyncContext::Current();
  if (!context) throw std::logic_error("BundleDownloader.StartAsync without a synchronisation context");
  Join();
  auto source = std::make_shared<TaskSource<bool>>();
  Task<bool> task = source->GetTask();
  std::shared_ptr<Shared> shared = shared_;
  std::weak_ptr<Shared> weak = shared_;
  Options o = options_;
  worker_ = std::thread([shared, weak, o, context, source]() mutable {
    std::vector<BundleEntry> list;
    std::string why;
    try {
      HttpGetOptions get;
      get.url = o.listUrl;
      get.answerTimeoutMs = get.readWriteTimeoutMs = o.timeoutMs;
      get.abort = &shared->abort;
      get.clock = o.clock;
      auto answer = HttpResponse::Get(get);
      if (answer->status() != 200) throw HttpError(HttpError::Kind::Status, fmt::format("status {}", answer->status()));
      // A partly parsed list is dropped, so a broken list downloads nothing instead of a subset.
      if (!ParseBundleList(answer->ReadAll(kMaxListBytes), list, why)) list.clear();
    } catch (const std::exception& e) {
      why = e.what();
    }
    std::vector<BundleEntry> needed;
    int64_t total = 0;
    for (BundleEntry& e : list) {
      // Skips bundles whose local digest already matches. Without a localMd5 callback every entry
      // is needed. The callback runs on the worker thread.
      if (o.localMd5 && o.localMd5(e.file) == e.md5) continue;
      total += e.size;
      needed.push_back(std::move(e));
    }
    {
      std::lock_guard g(shared->lock);
      shared->needed = needed;
      shared->total = total;
      // Empty on success. As the task gives false both for a failed list and for nothing to do,
      // this text tells them apart.
      shared->lastError = why;
    }
    if (!why.empty()) Debug::LogError("Bundle list " + o.listUrl + " unusable: " + why);
    // Completed on the context's thread, always through its queue: the awaiter goes on there.
    const bool fetch = !needed.empty();
    // Captures weak and not shared: a strong reference would keep Shared alive and defeat the
    // test. If the downloader is gone, no result is set.
    context->Post([weak, source, fetch] {
      if (weak.lock()) source->SetResult(fetch);
    });
  });
  return task;
}

Task<bool> BundleDownloader::DownloadAsync() {
  if (downloading_) return FromResult(false);
  SyncContext* context = SyncContext::Current();
  if (!context) throw std::logic_error("BundleDownloader.DownloadAsync without a synchronisation context");
  // Also stops a list fetch that is still running. The byte count is reset only afterwards, when
  // no worker can add to it.
  Join();
  downloading_ = true;
  shared_->bytes = 0;
  {
    Clock& clock = options_.clock ? *options_.clock : Time::clock();
    shared_->startTicks = clock.NowTicks();
  }
  TaskSource<bool> source;
  Task<bool> task = source.GetTask();
  std::shared_ptr<Shared> shared = shared_;
  Options o = options_;
  std::weak_ptr<Shared> weak = shared_;
  worker_ = std::thread([this, weak, shared, o, context, source = std::move(source)]() mutable {
    Clock& clock = o.clock ? *o.clock : Time::clock();
    // Copies the list under the lock, so the long download loop runs without holding it.
    const std::vector<BundleEntry> list = [&] {
      std::lock_guard g(shared->lock);
      return shared->needed;
    }();
    std::vector<std::string> staged;
    std::string failure;
    for (const BundleEntry& e : list) {
      const std::string url = o.fileBase + "/" + e.file;
      std::string why;
      bool ok = false;
      // At least one attempt is made even when attempts is 0 or less. With attempts 3 there are at
      // most two pauses, as the first try starts at once.
      for (int attempt = 0; attempt < std::max(1, o.attempts) && !ok && !shared->abort; ++attempt) {
        if (attempt > 0) {
          // The end is fixed before the pause shows, so a clock moved at once still ends it.
          const int64_t until = clock.NowTicks() + SecondsToTicks(o.retryPauseSeconds);
          const auto over = [&] { return shared->abort.load() || clock.NowTicks() >= until; };
          std::unique_lock l(shared->lock);
          ++shared->pauses;
          while (!over()) clock.WaitFor(l, shared->wake, TicksToSeconds(until - clock.NowTicks()), over);
        }
        int64_t got = 0;
        try {
          HttpGetOptions get;
          get.url = url;
          get.answerTimeoutMs = get.readWriteTimeoutMs = o.timeoutMs;
          get.abort = &shared->abort;
          get.clock = o.clock;
          auto answer = HttpResponse::Get(get);
          if (answer->status() != 200) throw HttpError(HttpError::Kind::Status, fmt::format("status {}", answer->status()));
          fs::create_directories(fs::path(o.tempFile).parent_path());
          // Every bundle and every attempt reuses this one path, and trunc discards what an
          // earlier try left.
          std::ofstream out(o.tempFile, std::ios::binary | std::ios::trunc);
          if (!out) throw std::runtime_error("cannot write " + o.tempFile);
          char buf[64 * 1024];
          for (;;) {
            const size_t n = answer->Read(buf, sizeof buf);
            if (n == 0) break;
            got += int64_t(n);
            // Gives up at the first chunk that passes the listed size, before that chunk is
            // written, rather than reading an endless answer.
            if (got > e.size) throw std::runtime_error(fmt::format("more than the listed {} bytes", e.size));
            shared->bytes += int64_t(n);
            out.write(buf, std::streamsize(n));
          }
          // Closing flushes the buffer, so a full disk may show only now. The digest below also
          // needs the complete file.
          out.close();
          if (!out) throw std::runtime_error("cannot write " + o.tempFile);
          if (got != e.size) throw std::runtime_error(fmt::format("{} of {} bytes", got, e.size));
          const std::string md5 = FileMd5(o.tempFile);
          if (md5 != e.md5) throw std::runtime_error(fmt::format("digest {} where the list says {}", md5, e.md5));
          // Inside the try, so a refusal by stage counts as a failed attempt and is retried. stage
          // must finish with the temporary file before returning, since the path is reused or
          // removed afterwards.
          if (o.stage && !o.stage(o.tempFile, e.file, why)) throw std::runtime_error(why);
          ok = true;
        } catch (const std::exception& ex) {
          shared->bytes -= got;
          why = ex.what();
          Debug::LogWarning(fmt::format("Bundle download of {} from {} failed: {}", e.file, url, why));
        }
      }
      // One bundle that fails all its attempts ends the whole download. An abort between bundles
      // lands here too: the attempt loop is skipped, ok stays false and the text reads "stopped".
      if (!ok) {
        failure = fmt::format("{} from {}: {}", e.file, url, shared->abort ? "stopped" : why);
        break;
      }
      staged.push_back(e.file);
    }
    std::error_code ec;
    // The error code overload does not throw, and a file already moved away by stage is no error.
    fs::remove(o.tempFile, ec);
    // Held by shared pointer so that the closure posted below can be copied.
    auto done = std::make_shared<TaskSource<bool>>(std::move(source));
    context->Post([this, weak, o, staged, failure, done] {
      std::shared_ptr<Shared> alive = weak.lock();
      if (!alive) return;  // the downloader went; its task was abandoned with the source
      std::string why = failure;
      // Applies all bundles in one call on the context's thread, and only if every one was staged.
      // On failure the staged files are left as they are.
      if (why.empty() && o.apply && !o.apply(staged, why)) why = "cannot apply the bundles: " + why;
      if (!why.empty()) {
        Debug::LogError("Bundle download failed: " + why);
        std::lock_guard g(alive->lock);
        alive->lastError = why;
      }
      // Cleared before the callback and the result, so either may start another download at once.
      // From here on only captured values are used, not the downloader's members.
      downloading_ = false;
      if (o.completion) o.completion();
      done->SetResult(why.empty());
    });
  });
  return task;
}

}  // namespace rt::net
