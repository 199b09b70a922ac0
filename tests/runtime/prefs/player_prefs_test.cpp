/*
 * Drives the static PlayerPrefs store through its public calls, with a fixture that points it at a
 * file in a temporary folder and counts what it logs. A test sets values, saves, then calls
 * ReloadForTests in place of a program restart, so that later reads come from the file and not
 * from memory. Others damage, replace or move the file between those steps and check the values,
 * the result of Save and the number of errors. The store and the log handlers are shared by the
 * whole process, so SetUp must choose the path before any access and TearDown must unhook the
 * handler.
 */
#include "runtime/prefs/player_prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "runtime/engine/application.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "tests/support/log_capture.h"
#include "tests/support/pipe_watchdog.h"
#include "tests/support/temp_dir.h"

namespace rt {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Gives an empty vector when the file can't be opened, so callers that need content check the
// size.
std::vector<char> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes just the first n bytes and drops whatever the file held before, which is how a truncated
// file is made. n must not exceed bytes.size().
void WriteFile(const fs::path& p, const std::vector<char>& bytes, size_t n) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(n));
}

// A private folder per test, the store pointed into it, and a count of logged entries by kind.
class PlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never touch the real user data folder, even through the default path.
    Application::SetPersistentDataPath((dir_ / "default").string());
    file_ = dir_ / "prefs.dat";
    PlayerPrefs::SetFilePath(file_.string());
    Debug::SetConsoleOutput(false);
    // The handler captures this, so it has to be removed before the fixture is destroyed. It is
    // hooked up last: what the path setup logs isn't counted.
    token_ = LogEvents::AddThreaded([this](const std::string&, const std::string&, LogType type) {
      (type == LogType::Error ? errors_ : others_)++;
    });
  }
  void TearDown() override {
    LogEvents::Remove(token_);
    Debug::SetConsoleOutput(true);
  }
  // Reads and clears the count in one step, so each pass of a loop can check its own errors.
  int ResetErrors() { return errors_.exchange(0); }

  testsupport::TempDir dir_{"rt_prefs_test"};
  fs::path file_;

  // Atomic because the concurrent test uses the store, and so may log, from several threads.
  std::atomic<int> errors_{0}, others_{0};
  int token_ = 0;
};

TEST_F(PlayerPrefsTest, MissingKeysReturnTheGivenDefault) {
  EXPECT_EQ(PlayerPrefs::GetInt("none"), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("none", -5), -5);
  EXPECT_EQ(PlayerPrefs::GetFloat("none"), 0.0f);
  EXPECT_EQ(PlayerPrefs::GetFloat("none", 2.5f), 2.5f);
  EXPECT_EQ(PlayerPrefs::GetString("none"), "");
  EXPECT_EQ(PlayerPrefs::GetString("none", "fallback"), "fallback");
  // Still absent after the reads above: asking with a default must not create the key.
  EXPECT_FALSE(PlayerPrefs::HasKey("none"));
}

TEST_F(PlayerPrefsTest, EachTypeReadsBackAndOtherTypesSeeTheDefault) {
  PlayerPrefs::SetInt("i", -42);
  PlayerPrefs::SetFloat("f", 0.25f);
  PlayerPrefs::SetString("s", "hello");
  EXPECT_EQ(PlayerPrefs::GetInt("i", 9), -42);
  EXPECT_EQ(PlayerPrefs::GetFloat("f", 9.0f), 0.25f);
  EXPECT_EQ(PlayerPrefs::GetString("s", "d"), "hello");

  // No conversion between types: the int -42 read as a float gives the default 9, not -42.
  EXPECT_EQ(PlayerPrefs::GetFloat("i", 9.0f), 9.0f);
  EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
  EXPECT_EQ(PlayerPrefs::GetInt("f", 9), 9);
  EXPECT_EQ(PlayerPrefs::GetString("f", "d"), "d");
  EXPECT_EQ(PlayerPrefs::GetInt("s", 9), 9);
  EXPECT_EQ(PlayerPrefs::GetFloat("s", 9.0f), 9.0f);
}

TEST_F(PlayerPrefsTest, SettingAnotherTypeReplacesTheValue) {
  PlayerPrefs::SetInt("k", 3);
  PlayerPrefs::SetString("k", "now text");
  // The default shows that the old 3 is gone, not kept beside the text under the same key.
  EXPECT_EQ(PlayerPrefs::GetInt("k", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetString("k"), "now text");
  PlayerPrefs::SetInt("k", 4);
  EXPECT_EQ(PlayerPrefs::GetInt("k"), 4);
}

TEST_F(PlayerPrefsTest, DeleteKeyAndDeleteAll) {
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetFloat("b", 2.0f);
  PlayerPrefs::SetString("c", "3");
  PlayerPrefs::DeleteKey("b");
  PlayerPrefs::DeleteKey("never set");
  EXPECT_TRUE(PlayerPrefs::HasKey("a"));
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  EXPECT_EQ(PlayerPrefs::GetFloat("b", -1.0f), -1.0f);
  EXPECT_TRUE(PlayerPrefs::HasKey("c"));
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_FALSE(PlayerPrefs::HasKey("c"));
}

TEST_F(PlayerPrefsTest, OnlySavedValuesSurviveARestart) {
  PlayerPrefs::SetInt("unsaved", 1);
  PlayerPrefs::ReloadForTests();
  EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));

  PlayerPrefs::SetInt("score", 1200);
  PlayerPrefs::SetFloat("volume", 0.75f);
  PlayerPrefs::SetString("name", "player one");
  // The s suffix keeps the embedded NUL, so this key has 7 characters. A store that cut it at the
  // NUL would hold "nul" instead, which the HasKey check below rules out.
  PlayerPrefs::SetString("nul\0key"s, "a\0b"s);
  PlayerPrefs::SetString("", "empty key");
  ASSERT_TRUE(PlayerPrefs::Save());
  // Changes made after the save must be lost in the reload: the score is 1200 again, not 5, and
  // the name is back.
  PlayerPrefs::SetInt("score", 5);
  PlayerPrefs::DeleteKey("name");
  PlayerPrefs::ReloadForTests();

  EXPECT_EQ(PlayerPrefs::GetInt("score"), 1200);
  EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.75f);
  EXPECT_EQ(PlayerPrefs::GetString("name"), "player one");
  EXPECT_EQ(PlayerPrefs::GetString("nul\0key"s), "a\0b"s);
  EXPECT_FALSE(PlayerPrefs::HasKey("nul"));
  EXPECT_EQ(PlayerPrefs::GetString(""), "empty key");
  EXPECT_EQ(errors_, 0);
}

TEST_F(PlayerPrefsTest, SaveBeforeAnyAccessKeepsTheFile) {
  PlayerPrefs::SetInt("kept", 7);
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::ReloadForTests();
  // The first call after the reload, with nothing read yet. Writing out an empty store here would
  // wipe the saved 7.
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::ReloadForTests();
  EXPECT_EQ(PlayerPrefs::GetInt("kept"), 7);
}

TEST_F(PlayerPrefsTest, MissingFileIsAFirstRunWithoutLogging) {
  ASSERT_FALSE(fs::exists(file_));
  EXPECT_FALSE(PlayerPrefs::HasKey("anything"));
  EXPECT_EQ(errors_, 0);
  EXPECT_EQ(others_, 0);
}

TEST_F(PlayerPrefsTest, FileTruncatedAtEveryOffsetLoadsEmptyWithOneError) {
  PlayerPrefs::SetInt("int", 1);
  PlayerPrefs::SetFloat("float", 2.0f);
  PlayerPrefs::SetString("str", "three");
  ASSERT_TRUE(PlayerPrefs::Save());
  const auto bytes = ReadFile(file_);
  // With no entries the PrefsFile layout takes 16 bytes (magic, version, count and checksum, four
  // each), so a longer file has entries to cut through.
  ASSERT_GT(bytes.size(), 16u);
  ResetErrors();

  // Starts at length 0: an empty file counts as damaged, unlike a missing one. Two reads follow
  // each reload, yet just one error may be logged.
  for (size_t n = 0; n < bytes.size(); ++n) {
    WriteFile(file_, bytes, n);
    PlayerPrefs::ReloadForTests();
    EXPECT_FALSE(PlayerPrefs::HasKey("int")) << "length " << n;
    EXPECT_EQ(PlayerPrefs::GetString("str", "d"), "d") << "length " << n;
    EXPECT_EQ(ResetErrors(), 1) << "length " << n;
  }
  // The uncut bytes load again, so the failures above came from the cuts alone.
  WriteFile(file_, bytes, bytes.size());
  PlayerPrefs::ReloadForTests();
  EXPECT_EQ(PlayerPrefs::GetInt("int"), 1);
  EXPECT_EQ(ResetErrors(), 0);
}

TEST_F(PlayerPrefsTest, FlippedByteIsDetectedAndTheNextSaveRepairsTheFile) {
  PlayerPrefs::SetString("key", "value");
  ASSERT_TRUE(PlayerPrefs::Save());
  auto bytes = ReadFile(file_);
  // The checksum fills the last four bytes, so size - 5 is the final 'e' (0x65), which becomes 'd'
  // (0x64). The length still fits.
  bytes[bytes.size() - 5] ^= 0x01;  // last byte of "value": only the checksum can tell
  WriteFile(file_, bytes, bytes.size());
  PlayerPrefs::ReloadForTests();

  EXPECT_FALSE(PlayerPrefs::HasKey("key"));
  EXPECT_EQ(errors_, 1);
  PlayerPrefs::SetInt("fresh", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::ReloadForTests();
  EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
  EXPECT_EQ(errors_, 1);
}

// Two accesses, one error: the failed load must not be reported again by the second call.
TEST_F(PlayerPrefsTest, UnreadablePathIsReportedOnce) {
  fs::create_directories(file_);  // a folder where the file should be
  EXPECT_FALSE(PlayerPrefs::HasKey("x"));
  PlayerPrefs::SetInt("x", 1);
  EXPECT_EQ(errors_, 1);
}

// A named pipe in place of the file would wait for a writer forever: it is refused at once, with
// a reason that says what it is, and the next save puts a real file there.
TEST_F(PlayerPrefsTest, APipeInPlaceOfTheFileIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
  // Set up before the first access, since that is the call that could block on the pipe.
  testsupport::PipeWatchdog watchdog({file_});
  testsupport::LogCapture log;
  EXPECT_FALSE(PlayerPrefs::HasKey("x"));
  EXPECT_FALSE(watchdog.Stop()) << "the store waited for a writer of the pipe";
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"PlayerPrefs: ignoring unreadable file " + file_.string() +
                                                   ": a named pipe, not a file"});
  PlayerPrefs::SetInt("x", 7);
  ASSERT_TRUE(PlayerPrefs::Save());
  EXPECT_TRUE(fs::is_regular_file(file_));
  // The reset drops the custom path along with the values, so the path is set again and the 7 has
  // to come from the new file.
  Statics::ResetAll();
  PlayerPrefs::SetFilePath(file_.string());
  EXPECT_EQ(PlayerPrefs::GetInt("x"), 7);
}

TEST_F(PlayerPrefsTest, SaveReplacesAtomicallyAndLeavesNoTempFile) {
  PlayerPrefs::SetInt("a", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::SetInt("a", 2);
  ASSERT_TRUE(PlayerPrefs::Save());
  EXPECT_TRUE(fs::is_regular_file(file_));
  // The one entry is the store itself; a temporary left by either save would be a second.
  std::vector<fs::path> entries(fs::directory_iterator(dir_), fs::directory_iterator{});
  EXPECT_EQ(entries.size(), 1u);
}

TEST_F(PlayerPrefsTest, DefaultPathIsUnderPersistentDataAndFolderIsCreated) {
  // An empty path selects the default, prefs.dat under the persistent data path, which is two
  // folders deep here so that more than one level has to be created.
  PlayerPrefs::SetFilePath("");
  const fs::path data = dir_ / "nested" / "data";
  Application::SetPersistentDataPath(data.string());
  EXPECT_EQ(PlayerPrefs::filePath(), data.string() + "/prefs.dat");
  PlayerPrefs::SetInt("v", 3);
  ASSERT_TRUE(PlayerPrefs::Save());
  EXPECT_TRUE(fs::is_regular_file(data / "prefs.dat"));
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(PlayerPrefsTest, SaveFailureIsLoggedReturnsFalseAndCleansUp) {
  std::ofstream(dir_ / "plain_file") << "x";
  fs::create_directories(dir_ / "full_folder" / "child");
  const fs::path targets[] = {
      dir_ / "plain_file" / "prefs.dat",  // temp file cannot be created
      dir_ / "full_folder",               // temp file written, rename refused
  };
  // Lists the whole tree, because a temporary could be left beside either target. Sorted, since
  // directory iteration has no fixed order and the lists are compared as they are.
  const auto names = [this] {
    std::vector<fs::path> all(fs::recursive_directory_iterator(dir_), fs::recursive_directory_iterator{});
    std::sort(all.begin(), all.end());
    return all;
  };
  const auto before = names();
  for (const auto& target : targets) {
    PlayerPrefs::SetFilePath(target.string());
    PlayerPrefs::SetInt("v", 1);
    // The second target is a folder, which already logs an error when it is loaded as a file.
    // Clearing the count here leaves the 1 below to Save alone.
    ResetErrors();
    EXPECT_FALSE(PlayerPrefs::Save()) << target;
    EXPECT_EQ(ResetErrors(), 1) << target;
    // A failed save must not cost the value in memory.
    EXPECT_EQ(PlayerPrefs::GetInt("v"), 1) << target;
    EXPECT_EQ(names(), before) << target;  // no temporary left anywhere
  }
}

// A new path drops the values in memory, so the 1 found after switching back was read from the
// first file. Without the save it would be lost.
TEST_F(PlayerPrefsTest, ChangingThePathReadsTheOtherFile) {
  PlayerPrefs::SetInt("where", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::SetFilePath((dir_ / "other.dat").string());
  EXPECT_FALSE(PlayerPrefs::HasKey("where"));
  PlayerPrefs::SetFilePath(file_.string());
  EXPECT_EQ(PlayerPrefs::GetInt("where"), 1);
}

TEST_F(PlayerPrefsTest, StaticsResetDropsValuesAndCustomPath) {
  PlayerPrefs::SetInt("v", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  Statics::ResetAll();
  const fs::path data = dir_ / "after_reset";
  // Set after the reset, so that the default path in use from here on lies in the temporary
  // folder.
  Application::SetPersistentDataPath(data.string());
  EXPECT_EQ(PlayerPrefs::filePath(), data.string() + "/prefs.dat");
  EXPECT_FALSE(PlayerPrefs::HasKey("v"));
}

// Each thread writes 50 keys of its own and saves at k = 0, 10, 20, 30 and 40, which makes 20
// saves that can overlap with each other and with writes. The results of those saves are ignored
// here; a failed one would show in the error count at the end. The last save runs after the joins,
// so it must hold all 200 keys.
TEST_F(PlayerPrefsTest, ConcurrentWritersAndSavesLoseNothing) {
  constexpr int kThreads = 4, kKeys = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int k = 0; k < kKeys; ++k) {
        PlayerPrefs::SetInt("t" + std::to_string(t) + "_" + std::to_string(k), k);
        if (k % 10 == 0) PlayerPrefs::Save();
      }
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_TRUE(PlayerPrefs::Save());
  PlayerPrefs::ReloadForTests();
  // The default -1 is never a stored value, so a lost key can't pass, not even k = 0.
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < kKeys; ++k)
      EXPECT_EQ(PlayerPrefs::GetInt("t" + std::to_string(t) + "_" + std::to_string(k), -1), k);
  EXPECT_EQ(errors_, 0);
  std::vector<fs::path> entries(fs::directory_iterator(dir_), fs::directory_iterator{});
  EXPECT_EQ(entries.size(), 1u);
}

}  // namespace
}  // namespace rt
