/*
 * Tests the log mirror that copies rt::Debug output into log.txt under the persistent data path.
 * The fixture points that path at a temporary directory, and most tests then call Init and run
 * physics steps of 0.02 s. Logging puts an entry in a queue and a step moves one entry to the
 * file, so the number of frames run decides how many lines a test may expect. Checks read the file
 * back as text.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/logging/debug_helper.h"
#include "runtime/engine/application.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class DebugHelperTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The path has to be in place before a test calls Init, since Init rotates and creates the log
    // files there.
    rt::Application::SetPersistentDataPath(dir.string());
    rt::Debug::SetConsoleOutput(false);
    // A fixed stack text lets the error test match what follows ==> exactly.
    rt::Debug::SetStackTraceProvider([] { return std::string("at Caller()"); });
  }
  void TearDown() override {
    EngineTest::TearDown();
    // Undoes the switch made in SetUp, so that console output is not left off for later tests.
    rt::Debug::SetConsoleOutput(true);
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The newline that ends the last entry yields no extra empty element, so the vector's size
  // equals the number of lines written.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::istringstream in(Read(dir / "log.txt"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Starts the mirror and writes its own start-up line (one physics step).
  DebugHelper* Start() {
    DebugHelper* h = DebugHelper::Instance();
    h->Init();
    // The start-up message waits in the queue like an ordinary entry. After this step the file
    // holds two lines, header and start-up line, and later counts begin from there.
    Frames(1, 0.02);
    return h;
  }
  testsupport::TempDir dir{"debug_helper"};
};

TEST_F(DebugHelperTest, StartRotatesTheFilesAndWritesAHeader) {
  std::ofstream(dir / "log.txt") << "current run\n";
  std::ofstream(dir / "log_old.txt") << "older run\n";
  DebugHelper::Instance()->Init();
  // The former log_old.txt content is gone: one earlier run is kept, not a growing series.
  EXPECT_EQ(Read(dir / "log_old.txt"), "current run\n");
  auto lines = Lines();
  // No frame has run, so the start-up line is still queued and the header stands alone.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[.+\] - \d{4}/\d\d/\d\d \d\d:\d\d:\d\d)"))) << lines[0];
  EXPECT_TRUE(DebugHelper::isInited());
}

TEST_F(DebugHelperTest, TenEntriesLandOnePerPhysicsStepInTheLineFormat) {
  Start();
  for (int i = 0; i < 9; ++i) rt::Debug::Log("entry " + std::to_string(i));
  // The tenth entry. After ten steps, lines[2] to lines[10] hold entries 0 to 8 and lines[11]
  // holds this error, the one that carries stack text.
  rt::Debug::LogError("broken");
  Frames(5, 0.02);
  EXPECT_EQ(Lines().size(), 2u + 5u);  // header, start-up line, five entries
  Frames(5, 0.02);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d\d:\d\d:\d\d\.\d\d-\[Log\]日志系统已启动)"))) << lines[1];
  for (int i = 0; i < 9; ++i)
    EXPECT_TRUE(std::regex_match(lines[2 + i], std::regex(R"(\d\d:\d\d:\d\d\.\d\d-\[Log\]entry )" + std::to_string(i))))
        << lines[2 + i];
  EXPECT_TRUE(std::regex_match(lines[11], std::regex(R"(\d\d:\d\d:\d\d\.\d\d-\[Error\]broken==>at Caller\(\))")))
      << lines[11];
}

TEST_F(DebugHelperTest, WarningHasNoStackAndLevelFilters) {
  DebugHelper* h = DebugHelper::Instance();
  // Set before Init so that the start-up line, a plain Log entry, is filtered as well. That leaves
  // the header and the warning, two lines.
  h->SaveLogLevel = LogLevel::WARNING;
  h->Init();
  rt::Debug::Log("dropped");
  rt::Debug::LogWarning("careful");
  Frames(3, 0.02);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d\d:\d\d:\d\d\.\d\d-\[Warning\]careful)"))) << lines[1];
}

TEST_F(DebugHelperTest, EntriesFromFourWorkersAllLand) {
  Start();
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([w] {
      for (int i = 0; i < 250; ++i) rt::Debug::Log(fmt::format("w{} {}", w, i));
    });
  for (auto& t : workers) t.join();
  // Four workers with 250 entries each need 1000 steps. With the header and the start-up line that
  // makes 1002 lines.
  Frames(1000, 0.02);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 1002u);
  std::vector<int> next(4, 0);
  for (size_t i = 2; i < lines.size(); ++i) {
    // Finds the end of the [Log] tag. In a line ending "[Log]w2 17" the character at pos + 2 is
    // the worker's digit 2, and the text from pos + 1 must equal that worker's next expected
    // entry.
    auto pos = lines[i].find("]w");
    ASSERT_NE(pos, std::string::npos) << lines[i];
    int w = lines[i][pos + 2] - '0';
    EXPECT_EQ(lines[i].substr(pos + 1), fmt::format("w{} {}", w, next[size_t(w)]++));  // each worker's order kept
  }
  EXPECT_THAT(next, ::testing::ElementsAre(250, 250, 250, 250));
  EXPECT_EQ(DebugHelper::Instance()->queued(), 0u);
}

TEST_F(DebugHelperTest, BeyondTheBoundTheOldestAreDroppedWithOneSummaryLine) {
  DebugHelper* h = Start();
  // Of n0 to n24 the newest ten stay, n15 to n24, and 25 - 10 = 15 are dropped. The summary line
  // is not part of queued() and is written ahead of the survivors.
  h->SetMaxQueued(10);
  for (int i = 0; i < 25; ++i) rt::Debug::Log("n" + std::to_string(i));
  EXPECT_EQ(h->queued(), 10u);
  Frames(20, 0.02);
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u + 1u + 10u);
  EXPECT_THAT(lines[2], ::testing::EndsWith("[Warning]DebugHelper: 15 log entries dropped"));
  EXPECT_THAT(lines[3], ::testing::EndsWith("]n15"));
  EXPECT_THAT(lines[12], ::testing::EndsWith("]n24"));
}

TEST_F(DebugHelperTest, SecondInstanceAfterStartDestroysItself) {
  Start();
  auto* other = rt::GameObject::Create("other")->AddComponent<DebugHelper>();
  // The Ref is taken while the object still exists. It turns false once the object is destroyed,
  // whereas the raw pointer must not be used after the frame below.
  rt::Ref<rt::GameObject> ref = other->gameObject();
  other->SetState();
  Frames(1, 0.02);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(DebugHelper::HasInstance());
}

TEST_F(DebugHelperTest, FileErrorsAreLoggedNotThrown) {
  std::ofstream(dir / "plainfile") << "x";
  // A regular file now stands where a directory is needed, so no log file can be created beneath
  // it.
  rt::Application::SetPersistentDataPath((dir / "plainfile").string());
  std::vector<std::string> errors;
  int token = rt::LogEvents::AddThreaded([&](const std::string& m, const std::string&, rt::LogType t) {
    if (t == rt::LogType::Error) errors.push_back(m);
  });
  EXPECT_NO_THROW(DebugHelper::Instance()->Init());
  // Removed before the assertions because the listener refers to the local vector, and a failing
  // ASSERT leaves the function early.
  rt::LogEvents::Remove(token);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], ::testing::HasSubstr("log file not started"));
}

}  // namespace
