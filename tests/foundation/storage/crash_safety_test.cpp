// A writer process is killed in the middle of a large whole-file write: the stores then read
// either the old or the new value, never a mix or a cut.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/storage/local_cache_mgr.h"
#include "runtime/engine/application.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr size_t kValueBytes = 8 << 20;

// Value i: its number, a colon, then one letter repeated.
std::string Value(int i) { return std::to_string(i) + ":" + std::string(kValueBytes, char('a' + i % 26)); }

// The value number when `text` is exactly one whole value, else -1.
int WholeValue(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon > 9) return -1;
  const int i = std::atoi(text.substr(0, colon).c_str());
  return text == Value(i) ? i : -1;
}

void Mark(int fd, char what, int i) {
  const std::string line = std::string(1, what) + " " + std::to_string(i) + "\n";
  (void)!::write(fd, line.data(), line.size());
}

// Runs only inside the spawned writer: writes values 0, 1, 2 ... to both stores, telling the
// parent on the pipe when each write starts ("s"), halfway ("m") and when both are done ("d").
TEST(CacheWriterChild, Run) {
  const char* dir = std::getenv("RT_CACHE_WRITER_DIR");
  const char* fd = std::getenv("RT_CACHE_WRITER_FD");
  if (!dir || !fd) GTEST_SKIP() << "only run by the crash-safety test";
  rt::Application::SetPersistentDataPath(dir);
  const int out = std::atoi(fd);
  for (int i = 0; i < 1000; ++i) {
    const std::string v = Value(i);
    Mark(out, 's', i);
    LocalCacheMgr::SetString("ns", "big", v);
    Mark(out, 'm', i);
    LocalDynamicDataMgr::saveLocalData("big", v);
    Mark(out, 'd', i);
  }
}

TEST(CrashSafety, AWriterKilledMidWriteLeavesTheOldOrTheNewValue) {
  const testsupport::TempDir dir("crash_safety");
  rt::Application::SetPersistentDataPath(dir.string());
  const fs::path cacheDir = dir / "LocalCache" / "ns";
  const fs::path dynamicDir = dir / "LocalDynamicData";

  int strays = 0;
  for (int round = 0; round < 4; ++round) {
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    ASSERT_EQ(::fcntl(pipefd[0], F_SETFD, FD_CLOEXEC), 0);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--gtest_filter=CacheWriterChild.Run"};
    std::vector<std::string> env = {"RT_CACHE_WRITER_DIR=" + dir.string(),
                                    "RT_CACHE_WRITER_FD=" + std::to_string(pipefd[1])};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The writer's own test output is not ours.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, self.c_str(), &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    ASSERT_EQ(spawned, 0);
    ::close(pipefd[1]);

    // Kill during the second write of the cache file (even rounds) or of the dynamic file (odd):
    // once that write has announced itself, as soon as its temporary file shows up (or, should it
    // be done before we look, at the next announcement).
    const std::string killAt = round % 2 == 0 ? "s 1\n" : "m 1\n";
    const fs::path watched = round % 2 == 0 ? cacheDir : dynamicDir;
    ASSERT_EQ(::fcntl(pipefd[0], F_SETFL, O_NONBLOCK), 0);
    std::string got;
    bool armed = false, killed = false;
    auto readSome = [&] {
      char buf[256];
      ssize_t n = ::read(pipefd[0], buf, sizeof buf);
      if (n > 0) got.append(buf, size_t(n));
      return n;
    };
    auto tempExists = [&] {
      std::error_code ec;
      for (fs::directory_iterator it(watched, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(".big.", 0) == 0) return true;
      return false;
    };
    while (!killed) {
      const ssize_t n = readSome();
      if (n == 0) break;  // the writer ended
      if (!armed) {
        if (size_t at = got.find(killAt); at != std::string::npos) {
          armed = true;
          got.erase(0, at + killAt.size());
        }
        continue;
      }
      if (tempExists() || !got.empty()) {
        ::kill(pid, SIGKILL);
        killed = true;
      }
    }
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(killed) << "the writer ended before it was killed";

    const int cache = WholeValue(LocalCacheMgr::GetString("ns", "big"));
    const int dynamic = WholeValue(LocalDynamicDataMgr::GetDataFromLocal("big"));
    EXPECT_TRUE(cache == 0 || cache == 1) << "round " << round << ": the cache holds " << cache;
    EXPECT_TRUE(dynamic == 0 || dynamic == 1) << "round " << round << ": the dynamic file holds " << dynamic;
    if (round % 2 == 1) {
      EXPECT_EQ(cache, 1) << "the cache write had finished";
    }

    // A killed write leaves its temporary behind, never in place of the file.
    for (const fs::path& d : {cacheDir, dynamicDir})
      for (const auto& e : fs::directory_iterator(d))
        if (e.path().filename() != "big.txt" && e.path().filename() != "big.json") {
          ++strays;
          fs::remove(e.path());
        }
  }
  EXPECT_GT(strays, 0) << "no kill landed inside a write";
}

}  // namespace
