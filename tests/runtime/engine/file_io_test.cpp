#include "runtime/engine/file_io.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

class FileIoTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir_{"rt_file_io_test"};

};

TEST_F(FileIoTest, WritesReplacesAndLeavesOnlyTheFile) {
  const fs::path file = dir_ / "sub" / "deeper" / "data.bin";
  std::string why = "untouched";
  const std::string first("first\0with a NUL", 16);
  ASSERT_TRUE(rt::WriteFileAtomically(file.string(), first, &why)) << why;
  EXPECT_EQ(why, "untouched");
  EXPECT_EQ(Slurp(file), first);
  ASSERT_TRUE(rt::WriteFileAtomically(file.string(), "second"));
  EXPECT_EQ(Slurp(file), "second");
  ASSERT_TRUE(rt::WriteFileAtomically(file.string(), ""));
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_EQ(Names(file.parent_path()), std::set<std::string>{"data.bin"});
}

TEST_F(FileIoTest, KeepsTheModeOfTheFileItReplaces) {
  const fs::path file = dir_ / "mode.txt";
  ASSERT_TRUE(rt::WriteFileAtomically(file.string(), "a"));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  ASSERT_TRUE(rt::WriteFileAtomically(file.string(), "b"));
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Each case: the old file (if any) must stay as it was, nothing else may be left, and the reason
// must name the failed step and the system's error text.
TEST_F(FileIoTest, FailuresKeepTheOldFileRemoveTheTemporaryAndSayWhy) {
  std::ofstream(dir_ / "plain") << "x";
  fs::create_directories(dir_ / "busy" / "child");
  struct Case {
    fs::path target;
    const char* reasonPart;
  } cases[] = {
      {dir_ / "plain" / "f.dat", "cannot create the folder"},   // a file where the folder should be
      {dir_ / "busy", "cannot replace"},                        // a non-empty folder in place of the file
      {dir_ / "busy" / "..", "names a folder"},
      {"", "no file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.string());
    const auto before = Names(dir_);
    std::string why;
    EXPECT_FALSE(rt::WriteFileAtomically(c.target.string(), "new", &why));
    EXPECT_NE(why.find(c.reasonPart), std::string::npos) << why;
    EXPECT_EQ(Names(dir_), before);
    EXPECT_EQ(Names(dir_ / "busy"), std::set<std::string>{"child"});
    EXPECT_EQ(Slurp(dir_ / "plain"), "x");
  }
  // The system's reason is part of the text.
  std::string why;
  EXPECT_FALSE(rt::WriteFileAtomically((dir_ / "plain" / "f.dat").string(), "new", &why));
  EXPECT_NE(why.find("Not a directory"), std::string::npos) << why;
}

// A write that fails half way (the file-size limit stands in for a full disk) leaves the old file.
TEST_F(FileIoTest, AWriteFailingHalfWayKeepsTheOldFile) {
  const fs::path file = dir_ / "big.dat";
  ASSERT_TRUE(rt::WriteFileAtomically(file.string(), "old contents"));
  rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string why;
  const bool ok = rt::WriteFileAtomically(file.string(), std::string(64 * 1024, 'n'), &why);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
  EXPECT_NE(why.find("File too large"), std::string::npos) << why;
  EXPECT_EQ(Slurp(file), "old contents");
  EXPECT_EQ(Names(dir_), std::set<std::string>{"big.dat"});
}

// Threads writing one path at once: every save succeeds and the survivor is one writer's bytes.
TEST_F(FileIoTest, ConcurrentWritersEachLeaveAWholeFile) {
  const fs::path file = dir_ / "shared.dat";
  constexpr int kWriters = 6, kRounds = 20;
  std::vector<std::string> payloads;
  for (int w = 0; w < kWriters; ++w) payloads.push_back(std::string(48 * 1024 + w, char('a' + w)));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      for (int r = 0; r < kRounds; ++r)
        if (!rt::WriteFileAtomically(file.string(), payloads[w])) ++failures;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  const std::string left = Slurp(file);
  ASSERT_GE(left.size(), 48u * 1024);
  ASSERT_LT(left.size() - 48 * 1024, size_t(kWriters));
  EXPECT_EQ(left, payloads[left.size() - 48 * 1024]);
  EXPECT_EQ(Names(dir_), std::set<std::string>{"shared.dat"});
}

}  // namespace
