#include "runtime/engine/file_io.h"
#include "tests/support/pipe_watchdog.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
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

// Every kind of path a damaged or hostile home folder can hold where a file is expected: each is
// refused at once with words naming what it is, and only a missing file counts as missing.
TEST_F(FileIoTest, ReadWholeFileRefusesWhatIsNoFileWithoutWaiting) {
  std::ofstream(dir_ / "plain.dat", std::ios::binary) << std::string("bytes\0more", 10);
  std::ofstream(dir_ / "empty.dat");
  std::ofstream(dir_ / "big.dat") << std::string(101, 'b');
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  fs::create_symlink(dir_ / "pipe", dir_ / "link_to_pipe");
  fs::create_symlink(dir_ / "plain.dat", dir_ / "link_to_plain");
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = (dir_ / "sock").string();
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  struct Case {
    fs::path path;
    bool ok;
    std::string contents;  // when ok
    const char* reason;    // when not
    bool missing;
  } cases[] = {
      {dir_ / "plain.dat", true, std::string("bytes\0more", 10), "", false},
      {dir_ / "empty.dat", true, "", "", false},
      {dir_ / "link_to_plain", true, std::string("bytes\0more", 10), "", false},
      {dir_ / "absent.dat", false, "", "No such file or directory", true},
      {dir_ / "dangling", false, "", "No such file or directory", true},
      {dir_ / "plain.dat" / "below", false, "", "Not a directory", false},
      {dir_ / "folder", false, "", "a folder, not a file", false},
      {dir_ / "pipe", false, "", "a named pipe, not a file", false},
      {dir_ / "link_to_pipe", false, "", "a named pipe, not a file", false},
      {dir_ / "sock", false, "", "a socket, not a file", false},
      {"/dev/zero", false, "", "a device, not a file", false},
      {dir_ / "big.dat", false, "", "101 bytes, over the limit of 100 bytes", false},
  };
  testsupport::PipeWatchdog watchdog({dir_ / "pipe"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::vector<uint8_t> out{1, 2, 3};
    std::string why;
    bool missing = !c.missing;
    EXPECT_EQ(rt::ReadWholeFile(c.path.string(), 100, out, &why, &missing), c.ok) << why;
    EXPECT_EQ(missing, c.missing);
    if (c.ok) {
      EXPECT_EQ(std::string(out.begin(), out.end()), c.contents);
    } else {
      EXPECT_TRUE(out.empty());
      EXPECT_EQ(why, c.reason);
    }
  }
  EXPECT_FALSE(watchdog.Stop()) << "a read waited for a writer of the pipe";
  ::close(sock);
}

std::set<std::string> Planted(const fs::path& dir) {
  std::set<std::string> out = Names(dir);
  out.erase("data.bin");
  return out;
}

// Temporaries a killed save left are removed by the next save of that file; nothing else is
// touched: not a temporary a live writer holds, not other names, folders, links or pipes.
TEST_F(FileIoTest, ASaveRemovesStaleTemporariesOfItsFileOnly) {
  const fs::path dir = dir_ / "store";
  fs::create_directories(dir / ".data.bin.Qq11Qq");
  auto plant = [&](const std::string& name) { std::ofstream(dir / name) << "half a save"; };
  plant(".data.bin.Ab12Cd");  // stale
  plant(".data.bin.a0Z9x8");  // stale
  plant(".data.bin.Zz99yy");  // held below, as a writer in another process holds its own
  plant(".data.bin.Ab12C");
  plant(".data.bin.Ab12Cd7");
  plant(".data.bin.Ab-2Cd");
  plant("data.bin.Ab12Cd");
  plant("..data.bin.Ab12Cd");
  plant(".other.bin.Ab12Cd");
  plant(".data.binXAb12Cd");
  std::ofstream(dir_ / "outside") << "not ours";
  fs::create_symlink(dir_ / "outside", dir / ".data.bin.Ll00Ll");
  ASSERT_EQ(::mkfifo((dir / ".data.bin.Ff00Ff").c_str(), 0600), 0);
  const int live = ::open((dir / ".data.bin.Zz99yy").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  std::set<std::string> kept = Planted(dir);
  kept.erase(".data.bin.Ab12Cd");
  kept.erase(".data.bin.a0Z9x8");
  testsupport::PipeWatchdog watchdog({dir / ".data.bin.Ff00Ff"});
  std::string why;
  ASSERT_TRUE(rt::WriteFileAtomically((dir / "data.bin").string(), "whole", &why)) << why;
  EXPECT_FALSE(watchdog.Stop()) << "the save waited on a pipe";
  EXPECT_EQ(Slurp(dir / "data.bin"), "whole");
  EXPECT_EQ(Planted(dir), kept);
  EXPECT_EQ(Slurp(dir_ / "outside"), "not ours");
  ::close(live);
}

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
      {dir_ / "plain" / "f.dat", "cannot create the folder"},  // a file where the folder should be
      {dir_ / "busy", "cannot replace"},                       // a non-empty folder in place of the file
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
  rlimit saved{};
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
