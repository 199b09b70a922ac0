// The patcher's costs: a 64 MB patch of 16 files fetched over loopback (each file downloaded and
// its digest checked, as the download run does) against copying the same files; MD5Code over a
// 1,000-file list against bare OpenSSL MD5; the file verification's workers against one thread.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/patcher/md5_code.h"
#include "app/patcher/patcher.h"
#include "app/patcher/wise_download.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "runtime/engine/clock.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/engine/threads.h"
#include "tools/peers/http_file_server.h"

namespace {

namespace fs = std::filesystem;

// Times patcher work on generated files kept under one temporary folder per process. The download
// and copy benchmarks share one set of large files, and the two MD5 benchmarks share a list of
// small ones; both sets are built on first use and kept for later benchmarks. The verification
// benchmark writes its own data folder with a matching JSON list, then ticks the engine until the
// patcher reports that it is done. The main function prepares the engine first and deletes the
// folder after the last benchmark.
fs::path Root() {
  // The process id keeps two runs at the same time from writing into each other's files.
  static const fs::path root = fs::temp_directory_path() / ("patcher_bench_" + std::to_string(::getpid()));
  return root;
}

// The same seed gives the same bytes on every run; each byte is the low eight bits of one random
// number.
std::string Bytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (auto& c : out) c = char(random());
  return out;
}

// A clock whose waits end at once (time jumps to their end): the download's pauses between
// files are left out, the transfer is measured.
class JumpClock final : public rt::Clock {
 public:
  // Real time plus all skipped waits: after SleepFor(2) the clock reads two seconds later at once,
  // while real transfer time still counts.
  int64_t NowTicks() const override {
    const auto real = std::chrono::steady_clock::now().time_since_epoch();
    return rt::SecondsToTicks(std::chrono::duration<double>(real).count()) + jumped_.load();
  }
  int64_t UtcMicros() const override { return 0; }
  void SleepFor(double seconds) override { jumped_ += rt::SecondsToTicks(seconds); }
  // Never blocks and leaves the lock held. If the condition is false, the whole timeout counts as
  // elapsed and the condition is tested once more, so a false result reads as a timeout.
  bool WaitFor(std::unique_lock<std::mutex>&, std::condition_variable_any&, double seconds,
               const std::function<bool()>& pred) override {
    if (!pred()) jumped_ += rt::SecondsToTicks(seconds);
    return pred();
  }

 private:
  // Atomic because the benchmark only polls for completion while the download, which uses this
  // clock, runs elsewhere.
  std::atomic<int64_t> jumped_{0};
};

constexpr int kPatchFiles = 16;
// 4 MiB, so 16 files make 64 MiB.
constexpr size_t kPatchFileSize = size_t(4) << 20;

const fs::path& PatchFolder() {
  static const fs::path dir = [] {
    const fs::path d = Root() / "release";
    fs::create_directories(d);
    for (int i = 0; i < kPatchFiles; ++i)
      std::ofstream(d / fmt::format("b{}.ab", i), std::ios::binary) << Bytes(kPatchFileSize, uint32_t(i));
    return d;
  }();
  return dir;
}

void BM_DownloadPatch64MB(benchmark::State& state) {
  peers::HttpFileServer server;
  // Asking for the folder here writes the patch files before the timed loop begins.
  server.Mount("/", PatchFolder());
  JumpClock clock;
  const std::string tmp = (Root() / "PatchStorage" / "tmp.bytes").string();
  for (auto _ : state) {
    for (int i = 0; i < kPatchFiles; ++i) {
      // Every download goes to the same temporary file, so each one must be finished and hashed
      // before the next starts. The object is destroyed at the end of each pass.
      Patches::WiseDownload d(server.BaseUrl() + fmt::format("/b{}.ab", i), tmp, "", &clock);
      while (!d.isDone) std::this_thread::yield();
      if (d.isError) state.SkipWithError("a download failed");
      benchmark::DoNotOptimize(Patches::MD5Code::GetMD5HashFromFile(tmp));
    }
  }
  // The 64-bit casts matter: at 67,108,864 bytes per iteration, a 32-bit int would overflow at 32
  // iterations.
  state.SetBytesProcessed(int64_t(state.iterations()) * kPatchFiles * int64_t(kPatchFileSize));
}
BENCHMARK(BM_DownloadPatch64MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyPatch64MB(benchmark::State& state) {
  const fs::path out = Root() / "copy";
  fs::create_directories(out);
  for (auto _ : state)
    for (int i = 0; i < kPatchFiles; ++i)
      fs::copy_file(PatchFolder() / fmt::format("b{}.ab", i), out / "tmp.bytes", fs::copy_options::overwrite_existing);
  state.SetBytesProcessed(int64_t(state.iterations()) * kPatchFiles * int64_t(kPatchFileSize));
}
BENCHMARK(BM_CopyPatch64MB)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kListFiles = 1000;

// 1,000 files of 4 to 36 KiB, as a patch folder holds them.
const std::vector<std::string>& ListFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    const fs::path d = Root() / "list";
    fs::create_directories(d);
    for (int i = 0; i < kListFiles; ++i) {
      const fs::path p = d / fmt::format("f{}.ab", i);
      // Sizes repeat every nine files: index 0 gives 4,096 bytes, index 8 gives 36,864, and index
      // 9 is back at 4,096. The stream is a temporary, so the file is closed when the statement
      // ends.
      std::ofstream(p, std::ios::binary) << Bytes(4096 + size_t(i % 9) * 4096, uint32_t(1000 + i));
      out.push_back(p.string());
    }
    return out;
  }();
  return files;
}

void BM_Md5CodeOverAFileList(benchmark::State& state) {
  for (auto _ : state)
    for (const std::string& f : ListFiles()) benchmark::DoNotOptimize(Patches::MD5Code::GetMD5HashFromFile(f));
  state.SetItemsProcessed(int64_t(state.iterations()) * kListFiles);
}
BENCHMARK(BM_Md5CodeOverAFileList)->Unit(benchmark::kMillisecond);

// The same digests, each file read whole and hashed in one call.
void BM_BareOpenSslMd5OverAFileList(benchmark::State& state) {
  // Kept outside the loops so that its capacity is reused from file to file.
  std::vector<char> buffer;
  for (auto _ : state)
    for (const std::string& f : ListFiles()) {
      std::FILE* in = std::fopen(f.c_str(), "rb");
      // The file size is found by seeking to the end, then the position is reset for the read.
      std::fseek(in, 0, SEEK_END);
      buffer.resize(size_t(std::ftell(in)));
      std::fseek(in, 0, SEEK_SET);
      const size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
      std::fclose(in);
      unsigned char digest[EVP_MAX_MD_SIZE];
      unsigned int len = 0;
      EVP_Digest(buffer.data(), n, digest, &len, EVP_md5(), nullptr);
      benchmark::DoNotOptimize(digest);
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kListFiles);
}
BENCHMARK(BM_BareOpenSslMd5OverAFileList)->Unit(benchmark::kMillisecond);

// The verification of a patch folder of 1,000 files against their list (every digest computed, as
// while an update is pending); argument: worker threads (0: as many as the machine gives).
void BM_VerifyPatchFolder(benchmark::State& state) {
  const fs::path data = Root() / "data";
  rt::Application::SetPersistentDataPath(data.string());
  std::string list;
  for (int i = 0; i < kListFiles; ++i) {
    const std::string bytes = Bytes(4096 + size_t(i % 9) * 4096, uint32_t(5000 + i));
    const fs::path p = data / "Patch3" / "AssetBundles" / fmt::format("f{}.ab", i);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
    std::string hex;
    // Two lowercase digits per byte with the leading zero kept, so 0x0a becomes "0a" and the
    // 16-byte digest gives 32 characters.
    for (unsigned int k = 0; k < len; ++k) hex += fmt::format("{:02x}", digest[k]);
    list +=
        fmt::format(R"({}{{"file":"AssetBundles/f{}.ab","md5":"{}","size":{}}})", i ? "," : "", i, hex, bytes.size());
  }
  const std::string listText = R"({"files":[)" + list + "]}";
  rt::GameObject* host = rt::GameObject::Create("StartUp");
  auto* patcher = host->AddComponent<Patches::Patcher>();
  patcher->setUseLebian(false);
  patcher->LuaResponseOK();
  // The package's own list names no files, so the 1,000 entries appear only in the cached list.
  patcher->packageFileList = R"({"files":[]})";
  patcher->verifyWorkerCount = int(state.range(0));
  StaticData::ClientVersionHotUpdateStatus = CheckResult::NeedHotUpdate;
  for (auto _ : state) {
    // The list from the cache: no request.
    std::ofstream(data / "VersionListCache.json", std::ios::binary) << listText;
    // This starts the check; the loop below then ticks the engine in steps of a sixtieth of a
    // second until the flag clears.
    patcher->CheckFileVersionList(true);
    while (patcher->check_version_info) rt::Engine::Tick(1.0 / 60);
    // The listed digests and sizes come from the very bytes written to disk, so a file reported
    // here means the check itself went wrong.
    if (!patcher->invalid_file_list.empty()) state.SkipWithError("files judged wrong");
  }
  // Destroyed at once, because no further tick follows here and the next argument's run creates
  // its own host.
  rt::Object::DestroyImmediate(host);
  state.SetItemsProcessed(int64_t(state.iterations()) * kListFiles);
}
BENCHMARK(BM_VerifyPatchFolder)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The thread mark and the engine set-up come before any benchmark, since the verification
  // creates game objects and ticks the engine on this thread.
  rt::MarkGameThread();
  rt::Engine::Init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  // The error_code overload reports a failed clean-up without throwing, so it cannot turn a
  // finished run into a crash.
  fs::remove_all(Root(), ec);
  return 0;
}
