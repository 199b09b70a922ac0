// Several client processes share one home folder and save their preferences at the same moment.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/prefs/prefs_file.h"
#include "tests/runtime/prefs/prefs_writer_values.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes the file as the store would; empty text when it holds exactly one writer's save.
std::string CheckFile(const fs::path& file) {
  const std::vector<uint8_t> bytes = ReadBytes(file);
  rt::PrefsMap prefs;
  std::string why;
  if (!rt::PrefsFile::Decode(bytes.data(), bytes.size(), prefs, &why)) return "does not parse: " + why;
  if (!prefswriter::HoldsOneSave(prefs, &why)) return why;
  return {};
}

TEST(PrefsProcesses, SixProcessesSavingTwentyRoundsEachLeaveOneWholeSave) {
  constexpr int kWriters = 6, kRounds = 20;
  const testsupport::TempDir dir("rt_prefs_procs");
  const fs::path file = dir / "prefs.dat";

  // Writers block on this pipe until every one of them is running.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  ASSERT_EQ(::fcntl(start[1], F_SETFD, FD_CLOEXEC), 0);
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    std::vector<std::string> args = {RT_PREFS_SAVE_WRITER, file.string(), std::to_string(w), std::to_string(kRounds),
                                     std::to_string(start[0])};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, RT_PREFS_SAVE_WRITER, nullptr, nullptr, argv.data(), environ), 0);
    pids.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);

  // While they run, every file seen must be one whole save.
  std::vector<std::string> damaged;
  int checks = 0;
  std::vector<int> statuses(kWriters, -1);
  for (size_t running = pids.size(); running > 0;) {
    if (fs::exists(file)) {
      ++checks;
      if (std::string why = CheckFile(file); !why.empty() && damaged.size() < 5) damaged.push_back(why);
    }
    for (size_t i = 0; i < pids.size(); ++i) {
      if (statuses[i] != -1) continue;
      int status = 0;
      if (::waitpid(pids[i], &status, WNOHANG) == pids[i]) {
        statuses[i] = status;
        --running;
      }
    }
  }
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_TRUE(WIFEXITED(statuses[w]) && WEXITSTATUS(statuses[w]) == 0) << "writer " << w << " status " << statuses[w];
  }
  EXPECT_TRUE(damaged.empty()) << damaged.front() << " (" << damaged.size() << " of " << checks << " reads)";
  EXPECT_EQ(CheckFile(file), "");
  // The survivor is some writer's last round, and no temporary is left behind.
  rt::PrefsMap prefs;
  const std::vector<uint8_t> bytes = ReadBytes(file);
  ASSERT_TRUE(rt::PrefsFile::Decode(bytes.data(), bytes.size(), prefs, nullptr));
  EXPECT_EQ(std::get<int32_t>(prefs.at("round")), kRounds - 1);
  std::vector<fs::path> left(fs::directory_iterator(dir), fs::directory_iterator{});
  EXPECT_EQ(left.size(), 1u);
}

}  // namespace
