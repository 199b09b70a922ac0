// One file over HTTP on its own thread, against a local web server with faults, on a manual
// clock: the pauses between retries and the read time-outs take no real time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/patcher/patcher.h"
#include "app/patcher/wise_download.h"
#include "runtime/engine/clock.h"
#include "tests/app/patcher/patch_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/peers/http_file_server.h"

namespace {

using Patches::Patcher;
using Patches::WiseDownload;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using patchtest::Fault;

class WiseDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    body.resize(5000);
    for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + i % 26);
    server.Put("/f.bin", body);
    Patcher::LastErrorStr = "untouched";
  }
  // Runs the download to its end: the clock moves only while the thread pauses (to the pause's
  // end) and, with `stuckReads`, while it waits on the network (past the read time-out). Returns
  // the clock time that passed.
  double Drive(WiseDownload& d, bool stuckReads = false) {
    const double start = clock.NowSeconds();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!d.isDone && std::chrono::steady_clock::now() < deadline) {
      if (clock.waiters() > 0)
        clock.AdvanceToEarliestDeadline();
      else if (stuckReads && d.NetworkWaiting())
        PastReadTimeout(d);
      else
        std::this_thread::yield();
    }
    EXPECT_TRUE(d.isDone) << "the download never ended";
    return clock.NowSeconds() - start;
  }
  // Moves the clock once past the read time-out and waits until the thread has seen it.
  void PastReadTimeout(WiseDownload& d) {
    clock.Advance(10.5);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (d.NetworkWaiting() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }
  std::string Url(const std::string& path) const { return server.BaseUrl() + path; }

  patchtest::StepClock clock;
  peers::HttpFileServer server;
  testsupport::TempDir dir{"wise"};
  std::string body;
};

TEST_F(WiseDownloadTest, FailuresRetryTenTimesAndLeaveTheScriptsTheirText) {
  struct Case {
    const char* name;
    peers::HttpFault fault;
    std::string lastError;  // "" for the network errors the scripts get no text for
    std::string errorHas;   // part of the download's own error text
    double pauses;          // clock seconds waited (0.05 s per attempt, 2 s per retry)
  };
  const peers::HttpFault notFound = Fault([](peers::HttpFault& f) { f.status = 404; });
  const peers::HttpFault broken = Fault([](peers::HttpFault& f) { f.status = 500; });
  const peers::HttpFault noLength = Fault([](peers::HttpFault& f) { f.noLength = true; });
  const peers::HttpFault loop = Fault([](peers::HttpFault& f) { f.redirectTo = "/f.bin"; });
  const peers::HttpFault drip = Fault([](peers::HttpFault& f) {
    f.dripBytes = 100;
    f.dripEveryMs = 1000;
  });
  const Case cases[] = {
      {"not found", notFound, "", "(404)", 20.55},
      {"server error", broken, "The remote server returned an error: (500) Internal Server Error.", "(500)", 20.55},
      {"no length", noLength, "", "request data the length==-1", 20.55},
      // Eleven answers per attempt, ten of them followed; the restarts of a retried attempt pause too.
      {"redirect loop", loop, "too many redirects", "too many redirects", 121 * 0.05 + 110 * 2},
      {"drip slower than a read's time-out", drip, "", "timed", 20.55 + 11 * 10.5},
  };
  for (const Case& c : cases) {
    server.ClearFaults();
    server.SetFault("/f.bin", c.fault);
    const int before = server.Hits("/f.bin");
    const std::string save = (dir / "PatchStorage" / "tmp.bytes").string();
    WiseDownload d(Url("/f.bin"), save, "", &clock);
    const double waited = Drive(d, c.fault.dripBytes > 0);
    EXPECT_TRUE(d.isError) << c.name;
    EXPECT_EQ(d.retryTimes, WiseDownload::MAX_RETRY_TIMES) << c.name;
    EXPECT_EQ(Patcher::LastErrorStr, c.lastError) << c.name;
    EXPECT_NE(d.errorMsg.find(c.errorHas), std::string::npos) << c.name << ": " << d.errorMsg;
    EXPECT_GE(waited, c.pauses - 0.01) << c.name;
    // A drip's piece may land just as the clock moves: that read then needs a second move.
    EXPECT_LE(waited, c.pauses + (c.fault.dripBytes > 0 ? 11 * 10.5 : 0) + 0.01) << c.name;
    const int asked = c.fault.redirectTo.empty() ? 11 : 11 * 11;
    EXPECT_EQ(server.Hits("/f.bin") - before, asked) << c.name;
  }
}

TEST_F(WiseDownloadTest, RedirectsAndCutBodiesStillDeliverTheWholeFile) {
  struct Case {
    const char* name;
    std::string path;
    peers::HttpFault fault;
    int retries;
  };
  server.SetFault("/moved", Fault([](peers::HttpFault& f) { f.redirectTo = "/f.bin"; }));
  const Case cases[] = {
      {"plain", "/f.bin", {}, 0},
      {"a redirect uses no retry", "/moved", {}, 0},
      {"a body cut twice is fetched again from an empty file", "/f.bin", Fault([](peers::HttpFault& f) {
         f.truncateAt = 1000;
         f.times = 2;
       }),
       2},
      {"no length once", "/f.bin", Fault([](peers::HttpFault& f) {
         f.noLength = true;
         f.times = 1;
       }),
       1},
      {"a server error once", "/f.bin", Fault([](peers::HttpFault& f) {
         f.status = 503;
         f.times = 1;
       }),
       1},
  };
  for (const Case& c : cases) {
    server.ClearFaults();
    server.SetFault("/moved", Fault([](peers::HttpFault& f) { f.redirectTo = "/f.bin"; }));
    if (c.fault.times != -1) server.SetFault(c.path, c.fault);
    const fs::path save = dir / "PatchStorage" / "tmp.bytes";
    // A stale file is emptied first.
    fs::create_directories(save.parent_path());
    std::ofstream(save, std::ios::binary) << std::string(9000, 'x');
    WiseDownload d(Url(c.path), save.string(), "", &clock);
    Drive(d);
    EXPECT_FALSE(d.isError) << c.name;
    EXPECT_EQ(d.retryTimes, c.retries) << c.name;
    EXPECT_EQ(d.downloadByte, int64_t(body.size())) << c.name;
    EXPECT_EQ(d.totalByte, int64_t(body.size())) << c.name;
    EXPECT_EQ(ReadFile(save), body) << c.name;
    EXPECT_EQ(Patcher::LastErrorStr, "") << c.name;
  }
}

TEST_F(WiseDownloadTest, TerminalStopsAStalledTransferAndAPause) {
  server.SetFault("/f.bin", Fault([](peers::HttpFault& f) { f.stall = true; }));
  {
    WiseDownload d(Url("/f.bin"), (dir / "a.bytes").string(), "", &clock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.Hits("/f.bin") < 1 && std::chrono::steady_clock::now() < deadline)
      if (clock.waiters() > 0) clock.AdvanceToEarliestDeadline();
    ASSERT_EQ(server.Hits("/f.bin"), 1);
    d.Terminal();
    EXPECT_FALSE(d.isDone);
  }
  server.SetFault("/f.bin", Fault([](peers::HttpFault& f) { f.status = 404; }));
  WiseDownload d(Url("/f.bin"), (dir / "b.bytes").string(), "", &clock);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (d.retryTimes < 1 && std::chrono::steady_clock::now() < deadline)
    if (clock.waiters() > 0) clock.AdvanceToEarliestDeadline();
  d.Terminal();
  EXPECT_FALSE(d.isDone);
  EXPECT_EQ(Patcher::LastErrorStr, "untouched");
}

}  // namespace
